#pragma once
// Windows build only (force-included by cmake/Windows.cmake): the POSIX file calls that the
// Qt-free code is written with, carried by the wide Windows API, so the code that works relative
// to an open folder keeps working the same way.
//
// - Names are UTF-8 and reach the system as UTF-16; '/' and '\' both separate.
// - A folder descriptor holds a folder handle opened without FILE_SHARE_DELETE: while it is held
//   the folder cannot be renamed, removed or replaced, so a name below it cannot be steered
//   elsewhere. Names relative to it are resolved from the handle's current path (where the
//   system cannot name it, as on RAM disks, from the path it was opened with), and must stay
//   below it: an absolute name, a drive, a stream (":") or a ".." step is refused with EACCES.
// - The narrow C runtime calls that take file names are refused at build time
//   (narrow_guard_win.h): they would read the UTF-8 names in the ANSI code page.
// - O_NOFOLLOW refuses a reparse point (symbolic link, junction, mount point) as the last step
//   with ELOOP, as it refuses a symbolic link on POSIX.
// - Every descriptor is binary (no CR LF translation) and not inherited by started programs.
// - Windows keeps no owner execute bit and no POSIX mode: fchmod does nothing; fstat reports
//   folders as 0700 and files as 0600 of the current user (uid 0, as geteuid answers); the
//   per-user TEMP and the reparse-point refusal take the place of the owner checks.
#include "narrow_guard_win.h"

#include <direct.h>
#include <dirent.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <string>

#define O_NOFOLLOW 0x01000000
#define O_DIRECTORY 0x02000000
#define O_PATH 0x04000000
#define O_CLOEXEC 0  // handles are never inherited here
#define O_NONBLOCK 0 // a Windows folder holds no FIFO that an open could block on
#define AT_FDCWD (-100)
#define AT_SYMLINK_NOFOLLOW 0x100
#define AT_REMOVEDIR 0x200
#define AT_EMPTY_PATH 0x1000
#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m) & 0xF000) == S_IFLNK)
#endif

int openat(int folder, const char* name, int flags, ...);
int mkdirat(int folder, const char* name, mode_t mode);
int unlinkat(int folder, const char* name, int flags);
int renameat(int fromFolder, const char* from, int toFolder, const char* to);
int fstatat(int folder, const char* name, struct stat* st, int flags);
int vx_fstat(int fd, struct stat* st);
int vx_lstat(const char* name, struct stat* st);
ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset);
// Listing an open folder: the names come from its handle (never from its path again) and
// reach the caller as UTF-8; the folder descriptor belongs to the listing until closedir.
struct vx_dirent {
    char d_name[1024]; // 255 UTF-16 units take at most 765 bytes of UTF-8
};
struct vx_DIR;
vx_DIR* vx_fdopendir(int folder);
vx_dirent* vx_readdir(vx_DIR* list);
int vx_closedir(vx_DIR* list);
#define DIR vx_DIR
#define dirent vx_dirent
#define fdopendir vx_fdopendir
#define readdir vx_readdir
#define closedir vx_closedir
inline int fchmod(int, mode_t) { return 0; }
// The thread-safe local time (the CRT's localtime_s).
inline struct tm* localtime_r(const time_t* t, struct tm* out) {
    return localtime_s(out, t) == 0 ? out : nullptr;
}
// Random bytes from the system (sys/random.h on Linux).
ssize_t getrandom(void* buffer, std::size_t length, unsigned flags);
// Replaces the trailing "XXXXXX" with random letters and creates that folder.
char* mkdtemp(char* pattern);
// Windows has no in-kernel copy between descriptors: callers take their read/write path.
using loff_t = long long;
inline ssize_t copy_file_range(int, loff_t*, int, loff_t*, std::size_t, unsigned) {
    errno = ENOSYS;
    return -1;
}
// Access and modification times of an open file; UTIME_OMIT leaves one as it is.
#define UTIME_NOW ((1L << 30) - 1L)
#define UTIME_OMIT ((1L << 30) - 2L)
int futimens(int fd, const struct timespec times[2]);
#define F_DUPFD_CLOEXEC 1030
// Only the duplication of a descriptor is carried.
int fcntl(int fd, int command, int argument);
inline int geteuid() { return 0; }

#undef fstat
#define fstat vx_fstat
#define lstat vx_lstat
