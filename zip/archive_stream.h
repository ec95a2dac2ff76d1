#pragma once
// minizip's file functions over pread with two read-ahead windows. minizip reads in pieces of
// a few bytes to 16 KiB and seeks before each; walking the central directory and reading a
// member's data alternate, so one window follows each and they do not evict each other.
#include <minizip/ioapi.h>

#include <cstddef>

namespace vx::zip {

inline constexpr std::size_t kReadAheadWindow = 64 << 10;
// Memory for the windows of one open archive, owned by the caller for as long as it is open.
inline constexpr std::size_t kReadAheadBytes = 2 * kReadAheadWindow;

// Where archives are opened and the memory they are read through; owned by the caller for as
// long as an archive opened with it is open.
struct ArchiveSource {
    char* readAhead = nullptr; // kReadAheadBytes
    // -1: names are paths. Otherwise names are looked up below this open folder only, without
    // following a symbolic link (see platform/beneath.h).
    int folder = -1;
};

// File functions for unzOpen2_64 that read through `source->readAhead`; read only.
zlib_filefunc64_def ArchiveStreamFunctions(ArchiveSource* source);

} // namespace vx::zip
