/*
 * Extracts zip members into folders or a memory stream, using minizip for the directory and
 * MemberReader for the data. OpenZipFile opens the named archive on first use through stream
 * functions wrapped by the tap, and falls back to recognising an empty archive. UnzipAll walks the
 * entries in order. UnzipCurrentFile checks each member's method, resolves its name below the
 * destination, opens its folder, writes through a TargetFile and commits only when the reader's
 * CRC check passes. busy_, close_pending_ and walking_ hold back handler calls that would close
 * the archive or start a walk mid-member. report_ keeps the first problem met and the members
 * written.
 */
#include "zip/mini_zip.h"

#include "platform/beneath.h"
#include "platform/path.h"
#include "zip/archive_stream.h"
#include "zip/archive_tap.h"
#include "zip/empty_archive.h"
#include "zip/file_time.h"
#include "zip/folder.h"
#include "zip/member_name.h"
#include "zip/member_reader.h"
#include "zip/target_file.h"

#include <minizip/unzip.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace vx {
namespace {

// General-purpose flag bit 0: the member's data is encrypted.
constexpr uLong kEncryptedFlag = 1;

unzFile Handle(void* handle) { return static_cast<unzFile>(handle); }

// The tap forwards to the source's stream functions and remembers the stream, so the member reader
// can read raw data from it later. The tap must outlive the returned handle.
unzFile OpenArchive(const std::string& name, zip::ArchiveSource& source, zip::ArchiveTap& tap) {
    zlib_filefunc64_def io = tap.Wrap(zip::ArchiveStreamFunctions(&source));
    return unzOpen2_64(name.c_str(), &io);
}

// Only regular files count. Below a folder the name is opened with O_PATH, which is enough for
// fstat without opening the file for reading.
bool IsExistingFile(int folder, const std::string& name) {
    struct stat st {};
    if (name.empty())
        return false;
    if (folder < 0)
        return ::fstatat(AT_FDCWD, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
    const platform::UniqueFd fd = platform::OpenFileBeneath(folder, name, O_PATH);
    return fd && ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Handlers may call back into the component; an archive they close or a walk they start while
// the current member is being read would pull the reader away under it, so both wait.
class TMiniZip::BusyScope {
  public:
    explicit BusyScope(TMiniZip& owner) : owner_(owner) { owner_.busy_ = true; }
    // A close requested by a handler during the member is carried out here, once the reader is
    // idle.
    ~BusyScope() {
        owner_.busy_ = false;
        if (owner_.close_pending_)
            owner_.CloseArchive();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    TMiniZip& owner_;
};

// Members of one folder usually follow each other; within one walk the folder opened for the
// previous member serves the next one with the same folder.
class TMiniZip::WalkScope {
  public:
    explicit WalkScope(TMiniZip& owner) : owner_(owner) { owner_.walking_ = true; }
    // Dropping the cached folder at the end means the next walk or single member opens its folder
    // afresh.
    ~WalkScope() {
        owner_.walking_ = false;
        owner_.folder_.fd.Reset();
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

  private:
    TMiniZip& owner_;
};

// Returns the cached descriptor when base and folders equal the previous member's, e.g. a/x
// followed by a/y. Otherwise it opens anew, below dest_folder_ when that is set. A failed open is
// cached as invalid, so it is retried on the next member. The cache owns the descriptor.
int TMiniZip::WalkFolder(const std::string& base, std::vector<std::string> folders) {
    if (folder_.fd && folder_.base == base && folder_.folders == folders)
        return folder_.fd.Get();
    folder_.fd = dest_folder_ >= 0 ? zip::OpenMemberFolderAt(dest_folder_, folders)
                                   : zip::OpenMemberFolder(base, folders);
    folder_.base = base;
    folder_.folders = std::move(folders);
    return folder_.fd.Get();
}

TMiniZip::TMiniZip()
    : tap_(std::make_unique<zip::ArchiveTap>()), reader_(std::make_unique<zip::MemberReader>()) {}

TMiniZip::~TMiniZip() { CloseArchive(); }

void TMiniZip::CloseArchive() {
    close_pending_ = false;
    empty_open_ = false;
    if (handle_) {
        // The current member is closed first, so the archive can be closed even when a member was
        // left open.
        unzCloseCurrentFile(Handle(handle_));
        unzClose(Handle(handle_));
        handle_ = nullptr;
    }
}

void TMiniZip::ZipFileName(const std::string& path) { ZipFileAt(-1, path); }

void TMiniZip::ZipFileAt(int folder, const std::string& name) {
    // Naming the same archive again keeps it open. Another name closes the current archive,
    // deferred while a member is being read, and is only opened by the next OpenZipFile.
    if (name == zip_file_name_ && folder == source_.folder)
        return;
    if (busy_)
        close_pending_ = true;
    else
        CloseArchive();
    zip_file_name_ = name;
    source_.folder = folder;
}

void TMiniZip::OpenZipFile() {
    if (IsOpen() || busy_ || !IsExistingFile(source_.folder, zip_file_name_))
        return;
    // The read-ahead buffer is allocated once and reused for every archive.
    if (!read_ahead_)
        read_ahead_.reset(new char[zip::kReadAheadBytes]);
    source_.readAhead = read_ahead_.get();
    handle_ = OpenArchive(zip_file_name_, source_, *tap_);
    // minizip refuses an archive made only of an end record. On failure the file is checked for
    // that case, and empty_open_ lets UnzipAll succeed with nothing written.
    if (!handle_)
        empty_open_ = zip::IsEmptyArchiveFile(source_.folder, zip_file_name_);
}

bool TMiniZip::UnzipAllInto(int folder, std::string shownPath) {
    if (busy_ || walking_ || folder < 0)
        return false;
    // Because shownPath ends with a separator, all of it becomes the base. Folders are then
    // derived from the member name alone, below `folder`, and shownPath only appears in the paths
    // given to handlers.
    if (!platform::EndsWithPathSep(shownPath))
        shownPath += platform::kPathSep;
    dest_folder_ = folder;
    // Restore sets dest_folder_ back to -1 on every return, so later calls use path destinations
    // again.
    struct Restore {
        int& fd;
        ~Restore() { fd = -1; }
    } restore{dest_folder_};
    return UnzipAll(std::move(shownPath));
}

void TMiniZip::NoteProblem(UnzipReport::Problem problem, const std::string& member, int error) {
    // Only the first problem of a run is kept.
    if (report_.problem != UnzipReport::Problem::None)
        return;
    report_.problem = problem;
    report_.problemMember = member;
    report_.error = error;
}

bool TMiniZip::UnzipAll(std::string DestPath) {
    if (busy_)
        return false;
    report_ = UnzipReport{};
    OpenZipFile();
    if (empty_open_) {
        report_.walked = true;
        return true;
    }
    unz_global_info global{};
    if (!handle_ || unzGetGlobalInfo(Handle(handle_), &global) != UNZ_OK) {
        NoteProblem(UnzipReport::Problem::NoArchive, std::string(), 0);
        return false;
    }
    // The separator makes members land inside DestPath rather than extending its last name.
    if (!DestPath.empty() && !platform::EndsWithPathSep(DestPath))
        DestPath += platform::kPathSep;
    unzGoToFirstFile(Handle(handle_));
    WalkScope walk(*this);
    for (uLong i = 0; i < global.number_entry; ++i) {
        // A refused name or a failed folder or file returns UNZ_OK and the walk goes on. Any other
        // code stops it with true returned and walked still false, and the report tells why.
        if (UnzipCurrentFile(DestPath) != UNZ_OK)
            return true;
        if (!handle_) { // a handler named another archive
            NoteProblem(UnzipReport::Problem::NoArchive, std::string(), 0);
            return true;
        }
        // The next entry is only sought while one remains, so the last member never steps past the
        // end.
        if (i + 1 < global.number_entry && unzGoToNextFile(Handle(handle_)) != UNZ_OK) {
            NoteProblem(UnzipReport::Problem::NoArchive, std::string(), 0);
            return false;
        }
    }
    report_.walked = true;
    return true;
}

int TMiniZip::UnzipCurrentFile(const std::string& DestPath) {
    if (!handle_ || busy_)
        return UNZ_PARAMERROR;
    BusyScope busy(*this);
    const unzFile zip = Handle(handle_);

    unz_file_info info{};
    char raw[zip::kMaxNameBytes + 1];
    int code = unzGetCurrentFileInfo(zip, &info, raw, zip::kMaxNameBytes, nullptr, 0, nullptr, 0);
    if (code != UNZ_OK)
        return code;
    // minizip fills at most kMaxNameBytes, so the terminator goes at the stored length or that
    // limit, whichever is smaller. A 300-byte name is cut at 256.
    raw[std::min<uLong>(info.size_filename, zip::kMaxNameBytes)] = '\0';
    std::string name = zip::DecodeMemberName(std::string_view(raw, std::strlen(raw)),
                                             (info.flag & zip::kUtf8NameFlag) != 0);

    // Other methods (bzip2 among them) and encrypted data would come out as unchecked bytes.
    if ((info.compression_method != 0 && info.compression_method != Z_DEFLATED) ||
        (info.flag & kEncryptedFlag) != 0) {
        NoteProblem(UnzipReport::Problem::MemberDamaged, name, UNZ_BADZIPFILE);
        return UNZ_BADZIPFILE;
    }

    // The memory destination skips name resolution and folders and writes to mem_stream_. It fails
    // when no stream is set.
    const bool toMemory = DestPath == kMemoryDestination;
    if (toMemory && !mem_stream_)
        return UNZ_PARAMERROR;
    if (uz_without_path_)
        name = zip::CutFolderPart(name);

    zip::MemberReader& reader = *reader_;
    code = reader.Open(zip, info, *tap_);
    if (code != UNZ_OK) {
        NoteProblem(UnzipReport::Problem::MemberDamaged, name, code);
        return code;
    }
    // Every exit after a successful Open must close minizip's current member, and leaveMember
    // pairs that with the result.
    auto leaveMember = [&](int result) {
        unzCloseCurrentFile(zip);
        return result;
    };

    std::string target = DestPath;
    for (char c : name)
        target.push_back(platform::IsPathSep(c) ? platform::kPathSep : c);

    // The destination's own path is trusted up to its last "/"; whatever follows it belongs to
    // the member name and is held to the same rules.
    const auto baseEnd = DestPath.find_last_of(platform::kPathSeps);
    // For example, DestPath "out/pre_" gives base "out/", and the member "x" is resolved as
    // "pre_x" below "out/".
    const std::string base = baseEnd == std::string::npos ? "" : DestPath.substr(0, baseEnd + 1);
    int folder = -1;
    zip::UniqueFd ownFolder; // outside a walk the folder is opened for this member alone
    std::string leaf;
    if (!toMemory) {
        auto path = zip::ResolveMemberPath(DestPath.substr(base.size()) + name);
        if (!path) {
            NoteProblem(UnzipReport::Problem::NameRefused, name, 0);
            // A refused name is skipped with UNZ_OK, so a walk moves on to the next member.
            return leaveMember(UNZ_OK);
        }
        if (walking_) {
            // During a walk the cache owns this descriptor; outside one, ownFolder closes it when
            // the member is done.
            folder = WalkFolder(base, std::move(path->folders)); // below dest_folder_ when set
        } else {
            ownFolder = zip::OpenMemberFolder(base, path->folders);
            folder = ownFolder.Get();
        }
        if (folder < 0) {
            NoteProblem(UnzipReport::Problem::FolderFailed, name, errno);
            return leaveMember(UNZ_OK);
        }
        leaf = path->leaf;
        if (leaf.empty()) // a folder entry: its folder is all there is to it
            return leaveMember(UNZ_OK);
    }

    bool canOverwrite = uz_overwrite_;
    if (OnUnzipFile) {
        std::int64_t lastWrite = zip::DosDateToFileTime(info.tmu_date);
        // The handler sees the stored date and both sizes cut to 32 bits, and may change
        // canOverwrite for this member.
        OnUnzipFile(*this, lastWrite, static_cast<std::int32_t>(info.uncompressed_size),
                    static_cast<std::int32_t>(info.compressed_size), target, canOverwrite);
    }

    zip::TargetFile file;
    if (!toMemory) {
        if (!canOverwrite && zip::TargetExists(folder, leaf)) {
            NoteProblem(UnzipReport::Problem::ExistingKept, name, 0);
            // Keeping an existing file returns kTargetExists, which ends a walk.
            return leaveMember(kTargetExists);
        }
        if (!file.Create(folder, leaf)) {
            NoteProblem(UnzipReport::Problem::FileFailed, name, file.Error());
            return leaveMember(UNZ_OK);
        }
    }

    for (;;) {
        // OnProgress receives every result, including the final 0 or a negative code.
        const int count = reader.Read();
        if (OnProgress)
            OnProgress(*this, PrgsType::Unzip, target, count);
        if (count <= 0) {
            code = count;
            break;
        }
        const auto size = static_cast<std::size_t>(count);
        if (toMemory) {
            if (!mem_stream_->write(reader.Data(), static_cast<std::streamsize>(size))) {
                code = UNZ_ERRNO;
                break;
            }
        } else if (!file.Write(reader.Data(), size)) {
            code = UNZ_ERRNO;
            break;
        }
    }

    // The reader's close checks the CRC: only an intact member is put in place.
    const int closed = reader.Close();
    // A read or write error takes precedence; otherwise Close's verdict, such as a CRC or size
    // mismatch, decides.
    if (code == UNZ_OK)
        code = closed;
    if (toMemory)
        return code;
    if (code != UNZ_OK) {
        // UNZ_ERRNO comes both from a short archive and from a failed write. A nonzero file error
        // shows it was the write.
        const bool writeFailed = code == UNZ_ERRNO && file.Error() != 0;
        NoteProblem(writeFailed ? UnzipReport::Problem::FileFailed
                                : UnzipReport::Problem::MemberDamaged,
                    name, writeFailed ? file.Error() : code);
        file.Discard();
        return code;
    }
    // The stored date, read as local time, is given to Commit.
    if (!file.Commit(zip::DosDateToUnixTime(info.tmu_date))) {
        NoteProblem(UnzipReport::Problem::FileFailed, name, file.Error());
        return UNZ_ERRNO;
    }
    // Only committed members are listed, under their decoded name.
    report_.written.push_back(name);
    return UNZ_OK;
}

} // namespace vx
