/*
 * Wraps another set of minizip file functions and forwards every call to them. It also keeps the
 * stream that the last Open returned, so ReadAt can read at an absolute offset through that same
 * stream. Wrap must come before the returned functions are used, and their opaque is the tap
 * itself, so the tap must outlive the open archive. Only one stream is tracked: a later Open
 * replaces it.
 */
#include "zip/archive_tap.h"

#include <limits>

namespace vx::zip {
namespace {

ArchiveTap* Self(voidpf self) {
    return static_cast<ArchiveTap*>(self);
}

} // namespace

// Resets the tracked stream, so a tap re-wrapped for another archive never reads through a stream
// from an earlier one.
zlib_filefunc64_def ArchiveTap::Wrap(const zlib_filefunc64_def& inner) {
    inner_ = inner;
    stream_ = nullptr;
    zlib_filefunc64_def io{};
    io.zopen64_file = Open;
    io.zread_file = Read;
    io.zwrite_file = Write;
    io.ztell64_file = Tell;
    io.zseek64_file = Seek;
    io.zclose_file = Close;
    io.zerror_file = Error;
    io.opaque = this;
    return io;
}

// Returns -1 with no open stream, a size beyond uLong or a failed seek. Otherwise it returns the
// count read, which may be short. The stream's position is left after the bytes read.
long ArchiveTap::ReadAt(std::uint64_t offset, void* buffer, std::size_t size) {
    if (!stream_ || size > std::numeric_limits<uLong>::max() ||
        inner_.zseek64_file(inner_.opaque, stream_, offset, ZLIB_FILEFUNC_SEEK_SET) != 0)
        return -1;
    return static_cast<long>(
        inner_.zread_file(inner_.opaque, stream_, buffer, static_cast<uLong>(size)));
}

// A failed open stores null, which makes ReadAt fail until a later Open succeeds.
voidpf ArchiveTap::Open(voidpf self, const void* filename, int mode) {
    ArchiveTap& tap = *Self(self);
    tap.stream_ = tap.inner_.zopen64_file(tap.inner_.opaque, filename, mode);
    return tap.stream_;
}

uLong ArchiveTap::Read(voidpf self, voidpf stream, void* buffer, uLong size) {
    const ArchiveTap& tap = *Self(self);
    return tap.inner_.zread_file(tap.inner_.opaque, stream, buffer, size);
}

uLong ArchiveTap::Write(voidpf self, voidpf stream, const void* buffer, uLong size) {
    const ArchiveTap& tap = *Self(self);
    return tap.inner_.zwrite_file(tap.inner_.opaque, stream, buffer, size);
}

ZPOS64_T ArchiveTap::Tell(voidpf self, voidpf stream) {
    const ArchiveTap& tap = *Self(self);
    return tap.inner_.ztell64_file(tap.inner_.opaque, stream);
}

long ArchiveTap::Seek(voidpf self, voidpf stream, ZPOS64_T offset, int origin) {
    const ArchiveTap& tap = *Self(self);
    return tap.inner_.zseek64_file(tap.inner_.opaque, stream, offset, origin);
}

// Only the tracked stream is forgotten; closing any other leaves ReadAt working.
int ArchiveTap::Close(voidpf self, voidpf stream) {
    ArchiveTap& tap = *Self(self);
    if (stream == tap.stream_)
        tap.stream_ = nullptr;
    return tap.inner_.zclose_file(tap.inner_.opaque, stream);
}

int ArchiveTap::Error(voidpf self, voidpf stream) {
    const ArchiveTap& tap = *Self(self);
    return tap.inner_.zerror_file(tap.inner_.opaque, stream);
}

} // namespace vx::zip
