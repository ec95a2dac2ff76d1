// The POSIX file calls on the wide Windows API (see posix_at_win.h for the rules they keep).
#include "platform/utf16_win.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The CRT's system random numbers (declared by stdlib.h only when asked for before its first
// inclusion, which the forced include comes before).
extern "C" errno_t __cdecl rand_s(unsigned int* value);

namespace {

// Sets errno and returns -1, so each POSIX-style call below can fail in a single return statement.
int Fail(int error) {
    errno = error;
    return -1;
}

// Maps a Win32 error code to the nearest errno, then fails with it. For example,
// ERROR_SHARING_VIOLATION becomes EACCES and ERROR_DIRECTORY becomes ENOTDIR. Any code not listed
// becomes EIO.
int FailWith(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return Fail(ENOENT);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Fail(EEXIST);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return Fail(EACCES);
    case ERROR_DIR_NOT_EMPTY:
        return Fail(ENOTEMPTY);
    case ERROR_DIRECTORY:
        return Fail(ENOTDIR);
    case ERROR_NOT_SAME_DEVICE:
        return Fail(EXDEV);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Fail(ENOSPC);
    case ERROR_INVALID_HANDLE:
        return Fail(EBADF);
    default:
        return Fail(EIO);
    }
}

// _get_osfhandle gives INVALID_HANDLE_VALUE for a descriptor that is not open, and every caller
// tests for exactly that value.
HANDLE OsHandle(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The full path each descriptor was opened with, for where the system cannot name an open
// folder. An entry counts only while its descriptor still holds the same handle to the same
// file: descriptor numbers and handles are reused after a close, which this layer never sees.
struct OpenedAs {
    // The handle, together with the volume serial and the file index, identifies the file the
    // descriptor held when its path was remembered.
    HANDLE handle = INVALID_HANDLE_VALUE;
    DWORD volume = 0, indexHigh = 0, indexLow = 0;
    std::wstring path;
};
std::mutex g_openedMutex;
// A function-local static is built on its first use, so the map exists even when it is reached
// during static initialisation. Every access to it holds g_openedMutex.
std::unordered_map<int, OpenedAs>& Opened() {
    static std::unordered_map<int, OpenedAs> opened;
    return opened;
}
// When set, FinalPath returns nothing, so DescriptorPath falls back to the remembered paths.
std::atomic<bool> g_finalPathFails{false};

// Overwrites any stale entry for this descriptor number. Closed descriptors are never erased here;
// RememberedPath rejects their entries instead.
void RememberPath(int fd, HANDLE handle, const BY_HANDLE_FILE_INFORMATION& info, std::wstring path) {
    const std::lock_guard<std::mutex> lock(g_openedMutex);
    Opened()[fd] = {handle, info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow,
                    std::move(path)};
}

// The entry is copied under the lock, so the system calls that check it run without holding the
// mutex.
std::wstring RememberedPath(int fd) {
    OpenedAs entry;
    {
        const std::lock_guard<std::mutex> lock(g_openedMutex);
        const auto found = Opened().find(fd);
        if (found == Opened().end())
            return {};
        entry = found->second;
    }
    const HANDLE handle = OsHandle(fd);
    BY_HANDLE_FILE_INFORMATION info;
    // The path counts only if the descriptor still maps to the same handle, and that handle still
    // reaches the same volume and file index.
    if (handle != entry.handle || !GetFileInformationByHandle(handle, &info) ||
        info.dwVolumeSerialNumber != entry.volume || info.nFileIndexHigh != entry.indexHigh ||
        info.nFileIndexLow != entry.indexLow)
        return {};
    return entry.path;
}

// Asks the system for the normalised DOS path behind the handle, and returns an empty string on
// failure.
std::wstring FinalPath(HANDLE handle) {
    if (g_finalPathFails)
        return {};
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(handle, buf.data(), static_cast<DWORD>(buf.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return {};
        // On success the call returns the length without the terminator. When the buffer is too
        // small it returns the size it needs, terminator included. For a 300-character path, the
        // first call returns 301, the buffer grows to 302, and the second call returns 300.
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(n + 1);
    }
}

// A leading backslash covers both rooted and UNC names; a colon in the second character means a
// drive letter.
bool IsAbsolute(const std::wstring& name) {
    return (!name.empty() && name[0] == L'\\') || (name.size() >= 2 && name[1] == L':');
}

// Checks every backslash-separated component for exactly "..". So "a\..\b" climbs out, while
// "a..b" and "..x" do not.
bool ClimbsOut(const std::wstring& name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find(L'\\', start);
        if (name.compare(start, end == std::wstring::npos ? std::wstring::npos : end - start, L"..") == 0)
            return true;
        if (end == std::wstring::npos)
            return false;
        start = end + 1;
    }
}

// The full name of `name` below `folder` (AT_FDCWD: as given, relative to the current folder);
// false with errno set when the folder descriptor has no path.
bool Resolve(int folder, const char* name, std::wstring& out) {
    // Slashes become backslashes, so names written POSIX-style work with the wide API.
    std::wstring wide = vx::platform::Widen(name);
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    // Relative to the current folder, the name is passed on unchanged and may be absolute or climb
    // out.
    if (folder == AT_FDCWD) {
        out = wide;
        return true;
    }
    // Below a folder a name stays below it: no drive, no stream, no root, no step up. (POSIX
    // would let an absolute name leave the folder; nothing here asks for that.)
    if (IsAbsolute(wide) || wide.find(L':') != std::wstring::npos || ClimbsOut(wide)) {
        errno = EACCES;
        return false;
    }
    // The folder's own path comes from its descriptor, through the system lookup or the remembered
    // path.
    std::wstring base = vx::platform::DescriptorPath(folder);
    if (base.empty()) {
        errno = EBADF;
        return false;
    }
    // An empty name or "." resolves to the folder itself.
    if (wide.empty() || wide == L".") {
        out = base;
        return true;
    }
    if (base.back() != L'\\')
        base += L'\\';
    out = base + wide;
    return true;
}

// Joins two 32-bit halves into one 64-bit value, as used for file sizes and FILETIME ticks.
std::int64_t Join(DWORD high, DWORD low) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

// FILETIME counts 100-nanosecond ticks since 1601. Dividing by 10^7 gives seconds, and 11644473600
// seconds separate 1601 from 1970. For example, ticks of 116444736000000000 become time 0.
time_t UnixTime(const FILETIME& t) {
    const std::int64_t ticks = Join(t.dwHighDateTime, t.dwLowDateTime);
    return static_cast<time_t>(ticks / 10000000 - 11644473600LL);
}

int FillStat(HANDLE h, struct stat* st) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info))
        return FailWith(GetLastError());
    *st = {};
    const DWORD a = info.dwFileAttributes;
    // A reparse point is tested before the directory flag, so a linked folder reports S_IFLNK
    // rather than S_IFDIR.
    if (a & FILE_ATTRIBUTE_REPARSE_POINT)
        st->st_mode = S_IFLNK | 0777;
    else if (a & FILE_ATTRIBUTE_DIRECTORY)
        st->st_mode = S_IFDIR | 0700;
    else
        st->st_mode = S_IFREG | ((a & FILE_ATTRIBUTE_READONLY) ? 0400 : 0600);
    st->st_size = Join(info.nFileSizeHigh, info.nFileSizeLow);
    st->st_dev = static_cast<decltype(st->st_dev)>(info.dwVolumeSerialNumber);
    // The CRT's inode field is narrow: the low bits of the file index, mixed with the high ones.
    st->st_ino = static_cast<decltype(st->st_ino)>(info.nFileIndexLow ^ info.nFileIndexHigh);
    st->st_nlink = static_cast<decltype(st->st_nlink)>(info.nNumberOfLinks);
    st->st_mtime = UnixTime(info.ftLastWriteTime);
    st->st_atime = UnixTime(info.ftLastAccessTime);
    st->st_ctime = UnixTime(info.ftCreationTime);
    return 0;
}

} // namespace

namespace vx::platform {

// Prefers the system's current name for the handle, which follows renames. It falls back to the
// path remembered at open when the system cannot name the handle.
std::wstring DescriptorPath(int fd) {
    const HANDLE handle = OsHandle(fd);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    std::wstring path = FinalPath(handle);
    return path.empty() ? RememberedPath(fd) : path;
}

void SetFinalPathLookupFails(bool fails) { g_finalPathFails = fails; }

} // namespace vx::platform

// The optional mode argument is not read; files get the attributes set below.
int openat(int folder, const char* name, int flags, ...) {
    std::wstring path;
    if (!Resolve(folder, name, path))
        return -1;
    DWORD access = 0;
    switch (flags & O_ACCMODE) {
    case O_WRONLY: access = GENERIC_WRITE; break;
    case O_RDWR: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
    }
    // O_PATH replaces the access mode and asks only to read attributes, so such an open needs no
    // read or write right.
    if (flags & O_PATH)
        access = FILE_READ_ATTRIBUTES;
    // Creation flags map onto dispositions: O_CREAT|O_EXCL fails on an existing file,
    // O_CREAT|O_TRUNC creates or empties, O_CREAT alone creates or opens, and O_TRUNC alone
    // empties an existing file.
    DWORD disposition = OPEN_EXISTING;
    if ((flags & O_CREAT) && (flags & O_EXCL))
        disposition = CREATE_NEW;
    else if ((flags & O_CREAT) && (flags & O_TRUNC))
        disposition = CREATE_ALWAYS;
    else if (flags & O_CREAT)
        disposition = OPEN_ALWAYS;
    else if (flags & O_TRUNC)
        disposition = TRUNCATE_EXISTING;
    // A held folder may not be renamed or removed under us; files may, as on POSIX.
    const DWORD share = (flags & O_DIRECTORY) ? FILE_SHARE_READ | FILE_SHARE_WRITE
                                              : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Backup semantics are what allow CreateFileW to open a folder at all.
    DWORD attributes = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;
    if (flags & O_NOFOLLOW)
        attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, disposition, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FailWith(GetLastError());
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
        const DWORD error = GetLastError();
        CloseHandle(h);
        return FailWith(error);
    }
    // These checks run after the open, because CreateFileW itself does not distinguish files from
    // folders here.
    const bool isFolder = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    int error = 0;
    if ((flags & O_NOFOLLOW) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        error = ELOOP;
    else if ((flags & O_DIRECTORY) && !isFolder)
        error = ENOTDIR;
    else if (!(flags & O_DIRECTORY) && isFolder && (flags & O_ACCMODE) != O_RDONLY)
        error = EISDIR;
    if (error) {
        CloseHandle(h);
        return Fail(error);
    }
    // The CRT descriptor keeps the access mode and O_APPEND, is binary, and is not inherited by
    // child processes, matching O_CLOEXEC.
    const int crtFlags = (flags & (O_ACCMODE | O_APPEND)) | _O_BINARY | _O_NOINHERIT;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), crtFlags);
    // If _open_osfhandle fails, the handle has no owner, so it is closed here.
    if (fd < 0) {
        CloseHandle(h);
        return Fail(EMFILE);
    }
    // A name relative to the current folder is made full, because the current folder may change
    // later. A name below a folder descriptor is already built on that folder's full path.
    RememberPath(fd, h, info, folder == AT_FDCWD ? vx::platform::FullPath(path) : path);
    return fd;
}

// The mode is not used; the folder gets default security.
int mkdirat(int folder, const char* name, mode_t) {
    std::wstring path;
    if (!Resolve(folder, name, path))
        return -1;
    return CreateDirectoryW(path.c_str(), nullptr) ? 0 : FailWith(GetLastError());
}

// Fills the buffer one byte at a time, each from the low 8 bits of one rand_s value. A failed
// rand_s gives -1 with EIO.
ssize_t getrandom(void* buffer, std::size_t length, unsigned) {
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::size_t i = 0; i < length; ++i) {
        unsigned int r = 0;
        if (rand_s(&r) != 0)
            return Fail(EIO);
        out[i] = static_cast<unsigned char>(r);
    }
    return static_cast<ssize_t>(length);
}

// Replaces the trailing six X's with characters from a 36-symbol alphabet. It tries up to 100
// names, and retries only when a name already exists.
char* mkdtemp(char* pattern) {
    const std::size_t n = std::strlen(pattern);
    if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        for (std::size_t i = n - 6; i < n; ++i) {
            unsigned int r = 0;
            rand_s(&r);
            pattern[i] = kLetters[r % (sizeof kLetters - 1)];
        }
        if (mkdirat(AT_FDCWD, pattern, 0700) == 0)
            return pattern;
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

// Only F_DUPFD_CLOEXEC is accepted. The remembered path is copied to the new descriptor with its
// own handle, so DescriptorPath still works on the copy when the system cannot name it.
int fcntl(int fd, int command, int) {
    if (command != F_DUPFD_CLOEXEC)
        return Fail(EINVAL);
    const int copy = _dup(fd);
    BY_HANDLE_FILE_INFORMATION info;
    if (copy >= 0 && GetFileInformationByHandle(OsHandle(copy), &info))
        if (std::wstring path = RememberedPath(fd); !path.empty())
            RememberPath(copy, OsHandle(copy), info, std::move(path));
    return copy;
}

int unlinkat(int folder, const char* name, int flags) {
    std::wstring path;
    if (!Resolve(folder, name, path))
        return -1;
    // AT_REMOVEDIR selects folder removal; otherwise only a file is deleted.
    const BOOL done = (flags & AT_REMOVEDIR) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
    return done ? 0 : FailWith(GetLastError());
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    std::wstring source, target;
    if (!Resolve(fromFolder, from, source) || !Resolve(toFolder, to, target))
        return -1;
    // Replacing an existing target matches POSIX rename, which overwrites its destination.
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)
               ? 0
               : FailWith(GetLastError());
}

int vx_fstat(int fd, struct stat* st) {
    const HANDLE h = OsHandle(fd);
    if (h == INVALID_HANDLE_VALUE)
        return Fail(EBADF);
    // Pipes, consoles and other non-disk handles have no file index, so they go to the CRT's own
    // stat.
    if (GetFileType(h) != FILE_TYPE_DISK)
        return _fstat64(fd, st);
    return FillStat(h, st);
}

int fstatat(int folder, const char* name, struct stat* st, int flags) {
    // With AT_EMPTY_PATH and an empty name, the descriptor itself is described.
    if ((flags & AT_EMPTY_PATH) && name[0] == '\0')
        return vx_fstat(folder, st);
    std::wstring path;
    if (!Resolve(folder, name, path))
        return -1;
    DWORD attributes = FILE_FLAG_BACKUP_SEMANTICS;
    if (flags & AT_SYMLINK_NOFOLLOW)
        attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    // Opens only for attributes and shares everything, so asking about a file does not stop others
    // from using, renaming or deleting it.
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return FailWith(GetLastError());
    const int result = FillStat(h, st);
    CloseHandle(h);
    return result;
}

int vx_lstat(const char* name, struct stat* st) {
    return fstatat(AT_FDCWD, name, st, AT_SYMLINK_NOFOLLOW);
}

// times[0] is the access time and times[1] the modification time. A null FILETIME leaves that time
// unchanged, and the creation time is never touched.
int futimens(int fd, const struct timespec times[2]) {
    const HANDLE h = OsHandle(fd);
    if (h == INVALID_HANDLE_VALUE)
        return Fail(EBADF);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    FILETIME converted[2];
    const FILETIME* chosen[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i) {
        if (times[i].tv_nsec == UTIME_OMIT)
            continue;
        if (times[i].tv_nsec == UTIME_NOW) {
            converted[i] = now;
        } else {
            // Seconds are shifted to the 1601 epoch and scaled to 100 ns, then the nanoseconds are
            // added. For example, tv_sec 0 with tv_nsec 500 gives 116444736000000005 ticks.
            const std::uint64_t ticks =
                static_cast<std::uint64_t>(times[i].tv_sec + 11644473600LL) * 10000000u +
                static_cast<std::uint64_t>(times[i].tv_nsec / 100);
            converted[i].dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
            converted[i].dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        }
        chosen[i] = &converted[i];
    }
    return SetFileTime(h, nullptr, chosen[0], chosen[1]) ? 0 : FailWith(GetLastError());
}

ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
    const HANDLE h = OsHandle(fd);
    if (h == INVALID_HANDLE_VALUE)
        return Fail(EBADF);
    // ReadFile at an offset moves the file pointer of a synchronous handle; pread must not.
    LARGE_INTEGER zero{}, position{};
    if (!SetFilePointerEx(h, zero, &position, FILE_CURRENT))
        return FailWith(GetLastError());
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    // Clamped so the count fits both a DWORD and a positive ssize_t; the caller loops for the
    // rest.
    const DWORD want = count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(count);
    DWORD got = 0;
    const BOOL ok = ReadFile(h, buffer, want, &got, &at);
    const DWORD error = ok ? 0 : GetLastError();
    // Restores the saved position whether or not the read succeeded. Reading at or past the end
    // returns 0 rather than failing.
    SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
    if (!ok && error != ERROR_HANDLE_EOF)
        return FailWith(error);
    return static_cast<ssize_t>(got);
}

// An open folder listing that owns its descriptor, which vx_closedir closes.
struct vx_DIR {
    int fd;
    bool restart = true; // the first query starts at the folder's first entry
    // The records are read into 64 KiB of LONGLONG, which keeps them on 8-byte boundaries as the
    // structure needs.
    std::vector<LONGLONG> buffer = std::vector<LONGLONG>(64 * 1024 / sizeof(LONGLONG));
    // Walks the records through NextEntryOffset. Null means the buffer is used up and the next
    // call refills it.
    const FILE_ID_BOTH_DIR_INFO* next = nullptr; // the next entry in the buffer, if any
    vx_dirent entry{};
};

vx_DIR* vx_fdopendir(int folder) {
    if (OsHandle(folder) == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return nullptr;
    }
    return new vx_DIR{folder};
}

vx_dirent* vx_readdir(vx_DIR* list) {
    for (;;) {
        if (!list->next) {
            // Asked of the handle itself, so a folder reached through a RAM disk, a mapped
            // drive or any other path is listed the same way.
            const auto kind = list->restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo;
            if (!GetFileInformationByHandleEx(OsHandle(list->fd), kind, list->buffer.data(),
                                              static_cast<DWORD>(list->buffer.size() * sizeof(LONGLONG)))) {
                const DWORD error = GetLastError();
                if (error != ERROR_NO_MORE_FILES)
                    FailWith(error);
                return nullptr; // the end leaves errno as it was
            }
            list->restart = false;
            list->next = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(list->buffer.data());
        }
        const FILE_ID_BOTH_DIR_INFO* info = list->next;
        list->next = info->NextEntryOffset == 0
                         ? nullptr
                         : reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(
                               reinterpret_cast<const char*>(info) + info->NextEntryOffset);
        const std::string name = vx::platform::Narrow(
            std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)));
        // Skips names that are empty or that do not fit d_name with their terminator.
        if (name.empty() || name.size() >= sizeof list->entry.d_name)
            continue; // cannot be named back (not expected of any file system)
        std::memcpy(list->entry.d_name, name.c_str(), name.size() + 1);
        // Points into the listing itself, so the entry is overwritten by the next call and freed
        // by vx_closedir.
        return &list->entry;
    }
}

int vx_closedir(vx_DIR* list) {
    if (!list)
        return Fail(EBADF);
    // Closes the folder descriptor taken by vx_fdopendir, then frees the listing.
    const int result = ::close(list->fd);
    delete list;
    return result;
}
