#pragma once
// Lets the member reader fetch a member's raw data from the archive stream minizip opened, in
// large pieces: minizip's own raw reading goes in 16 KiB steps, copies byte by byte and runs
// zlib's CRC-32 over the compressed bytes, which took half the time of a large member.
#include <minizip/ioapi.h>

#include <cstddef>
#include <cstdint>

namespace vx::zip {

class ArchiveTap {
  public:
    ArchiveTap() = default;
    ArchiveTap(const ArchiveTap&) = delete; // minizip keeps a pointer to it
    ArchiveTap& operator=(const ArchiveTap&) = delete;

    // File functions that forward to `inner` and remember the stream they open; this object
    // must outlive the archive opened with them.
    zlib_filefunc64_def Wrap(const zlib_filefunc64_def& inner);
    // Reads up to `size` bytes at `offset` of the open archive: the count read (short only at
    // the end of the file), or -1 when no archive is open or the offset cannot be reached.
    long ReadAt(std::uint64_t offset, void* buffer, std::size_t size);

  private:
    static voidpf Open(voidpf self, const void* filename, int mode);
    static uLong Read(voidpf self, voidpf stream, void* buffer, uLong size);
    static uLong Write(voidpf self, voidpf stream, const void* buffer, uLong size);
    static ZPOS64_T Tell(voidpf self, voidpf stream);
    static long Seek(voidpf self, voidpf stream, ZPOS64_T offset, int origin);
    static int Close(voidpf self, voidpf stream);
    static int Error(voidpf self, voidpf stream);

    zlib_filefunc64_def inner_{};
    voidpf stream_ = nullptr;
};

} // namespace vx::zip
