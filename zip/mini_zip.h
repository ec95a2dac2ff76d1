#pragma once
// TMiniZip: unpacks the members of a zip archive into a folder, over minizip's unz* reader.
// Not thread-safe; events are raised synchronously from the calling thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "zip/archive_stream.h"
#include "zip/unique_fd.h"

namespace vx::zip {
class ArchiveTap;
class MemberReader;
} // namespace vx::zip

namespace vx {

class TMiniZip;

enum class PrgsType : int { Unzip = 1 };

// What the last UnzipAll did, member by member, so that a caller can tell a complete unpack
// from one that stopped or left members out.
struct UnzipReport {
    enum class Problem {
        None,
        NoArchive,     // no archive could be opened or walked
        NameRefused,   // a member name that would leave the destination or is not allowed
        FolderFailed,  // a member's folder could not be made
        FileFailed,    // the member's file could not be created, written or put in place
        ExistingKept,  // the target exists and was not to be replaced
        MemberDamaged, // read, CRC or format error of the member's data
    };
    bool walked = false;              // every member was visited
    std::vector<std::string> written; // member names (as in the archive) put in place
    Problem problem = Problem::None;  // the first problem met
    std::string problemMember;
    int error = 0; // errno for FolderFailed/FileFailed, the minizip code for MemberDamaged
    bool Complete() const { return walked && problem == Problem::None; }
};

// Raised after every read from a member: the count just read, 0 at the end, negative on error.
using TPrgsEvent = std::function<void(TMiniZip& Sender, PrgsType ProgrType,
                                      const std::string& Filename, std::int32_t uncompressed_size)>;
// Raised once per member before its target is written; the handler may change CanOverwrite.
// LastWriteTime: the stored local date as a file time (100 ns units since 1601), unconverted.
using TUnzipFileEvent = std::function<void(
    TMiniZip& Sender, std::int64_t& LastWriteTime, std::int32_t uncompressed_size,
    std::int32_t compressed_size, const std::string& DestFilename, bool& CanOverwrite)>;
// Part of the published interface; no operation raises it.
using TListFileEvent = std::function<void(TMiniZip& Sender, std::int64_t& LastWriteTime,
                                          const std::string& Filename, std::int32_t Ratio,
                                          std::int32_t uncompressed_size,
                                          std::int32_t compressed_size)>;

class TMiniZip {
  public:
    // UnzipCurrentFile's own result: the target exists and may not be replaced.
    static constexpr int kTargetExists = 1;
    // The destination that sends member data to MemStream instead of the file system.
    static constexpr const char* kMemoryDestination = "WriteToMemStream";

    TMiniZip();
    ~TMiniZip();
    TMiniZip(const TMiniZip&) = delete;
    TMiniZip& operator=(const TMiniZip&) = delete;

    TPrgsEvent OnProgress;
    TUnzipFileEvent OnUnzipFile;
    TListFileEvent OnListFile;

    const std::string& ZipFileName() const { return zip_file_name_; }
    // A different path closes the open archive; the new one is opened by the next UnzipAll.
    void ZipFileName(const std::string& path);
    // The archive `name` below the open folder `folder` (borrowed: it must stay open while the
    // archive is used), looked up there without following a link and never by path.
    void ZipFileAt(int folder, const std::string& name);
    bool UzWithoutPath() const { return uz_without_path_; }
    void UzWithoutPath(bool value) { uz_without_path_ = value; }
    bool UzOverwrite() const { return uz_overwrite_; }
    void UzOverwrite(bool value) { uz_overwrite_ = value; }

    // The stream that memory mode appends to; owned from here on. Memory mode without a stream
    // answers UNZ_PARAMERROR.
    void MemStream(std::unique_ptr<std::ostream> stream) { mem_stream_ = std::move(stream); }
    std::ostream* MemStream() const { return mem_stream_.get(); }

    // Opens ZipFileName if nothing is open and it names an existing file; a file that is not a
    // zip archive leaves the component without an archive.
    void OpenZipFile();
    bool IsOpen() const { return handle_ != nullptr || empty_open_; }

    // Extracts every member in directory order below DestPath. False when no archive can be
    // opened or the directory cannot be walked; True otherwise, also when a member stopped the
    // walk (existing target, read, CRC or write error). Members that cannot be placed (folder or
    // file not creatable, absolute names, names leaving the destination) are skipped. A member
    // is put in place only when complete and intact; LastReport() tells what happened.
    bool UnzipAll(std::string DestPath);
    // What the last UnzipAll / UnzipAllInto did.
    const UnzipReport& LastReport() const { return report_; }
    // UnzipAll into the open folder `folder`: members and their folders are created relative to
    // it, never by path; `shownPath` (the folder's path) only prefixes the names in the events.
    bool UnzipAllInto(int folder, std::string shownPath);
    // Extracts the member at the current position; DestPath is prefixed literally to the member
    // name, so it should end in "/". Returns 0 (also for a skipped member), kTargetExists, or a
    // minizip / zlib error code (UNZ_PARAMERROR when no archive is open or a call is running).
    int UnzipCurrentFile(const std::string& DestPath);

  private:
    class BusyScope;
    class WalkScope;
    void CloseArchive();
    void NoteProblem(UnzipReport::Problem problem, const std::string& member, int error);
    // The member's folder during UnzipAll, kept open for the following members (-1: none).
    int WalkFolder(const std::string& base, std::vector<std::string> folders);

    void* handle_ = nullptr; // unzFile
    zip::ArchiveSource source_;
    int dest_folder_ = -1; // during UnzipAllInto
    std::string zip_file_name_;
    bool uz_without_path_ = false;
    bool uz_overwrite_ = true;
    bool empty_open_ = false; // an archive without entries, which minizip cannot open
    bool busy_ = false;
    bool close_pending_ = false;
    std::unique_ptr<zip::ArchiveTap> tap_;      // the archive stream, for member data
    std::unique_ptr<zip::MemberReader> reader_; // its buffers are kept from member to member
    std::unique_ptr<char[]> read_ahead_; // read-ahead windows of the open archive
    bool walking_ = false;
    struct {
        std::string base;
        std::vector<std::string> folders;
        zip::UniqueFd fd;
    } folder_;
    std::unique_ptr<std::ostream> mem_stream_;
    UnzipReport report_;
};

} // namespace vx
