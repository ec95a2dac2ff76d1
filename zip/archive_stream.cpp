/*
 * Gives minizip read-only file functions that read an archive with pread through two read-ahead
 * windows, each kReadAheadWindow bytes of the caller's memory. Open finds the file by path or
 * below an open folder, accepts only a regular file, and hands minizip an ArchiveStream that keeps
 * the position, the file size and a sticky error flag. Read serves bytes from whichever window
 * covers the position. Otherwise it refills the least recently used window, or reads large
 * requests straight into minizip's buffer. Seek only moves the position, and Close deletes the
 * stream, which closes the descriptor.
 */
#include "zip/archive_stream.h"

#include "platform/beneath.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::zip {
namespace {

class ArchiveStream {
  public:
    // The two windows split `memory` into adjacent halves, so `memory` must hold kReadAheadBytes
    // for as long as the stream lives.
    ArchiveStream(int fd, std::uint64_t size, char* memory) : fd_(fd), size_(size) {
        windows_[0].data = memory;
        windows_[1].data = memory + kReadAheadWindow;
    }
    ~ArchiveStream() { ::close(fd_); }
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;

    // Each pass either copies from a window covering pos_ or fills one and loops. For example,
    // with pos_ 100 and a window holding 0 to 65535, a request for 30 bytes copies from offset 100
    // in one pass.
    uLong Read(char* out, uLong wanted) {
        uLong done = 0;
        while (done < wanted) {
            const uLong left = wanted - done;
            if (Window* w = Holding(pos_)) {
                const auto offset = static_cast<std::size_t>(pos_ - w->start);
                const std::size_t n = std::min<std::size_t>(left, w->length - offset);
                std::memcpy(out + done, w->data + offset, n);
                w->lastUse = ++clock_;
                pos_ += n;
                done += n;
                continue;
            }
            // A request of at least a whole window bypasses the windows, so neither window is
            // evicted by it.
            const bool direct = left >= kReadAheadWindow;
            // The window with the smaller lastUse is refilled, with ties going to window 0. Both
            // start at 0, so window 0 is filled first.
            Window& w = windows_[windows_[0].lastUse <= windows_[1].lastUse ? 0 : 1];
            char* target = direct ? out + done : w.data;
            const std::size_t want = direct ? left : kReadAheadWindow;
            ssize_t got;
            do
                got = ::pread(fd_, target, want, static_cast<off_t>(pos_));
            while (got < 0 && errno == EINTR);
            // End of file (got 0) also counts as an error, so a read past size_ after a seek fails
            // here.
            if (got <= 0) {
                // minizip takes a short read of a header field for a zero unless the stream
                // reports an error, and would open a cut archive as an empty one.
                error_ = 1;
                break;
            }
            if (direct) {
                pos_ += static_cast<std::uint64_t>(got);
                done += static_cast<uLong>(got);
            } else {
                // A short read just gives a shorter window; the next pass copies from it and reads
                // again after it if more is wanted.
                w.start = pos_;
                w.length = static_cast<std::size_t>(got);
            }
        }
        return done;
    }

    long Seek(ZPOS64_T offset, int origin) {
        std::uint64_t from = 0;
        if (origin == ZLIB_FILEFUNC_SEEK_CUR)
            from = pos_;
        else if (origin == ZLIB_FILEFUNC_SEEK_END)
            from = size_;
        // The bound is tested as offset > max - from so that from + offset cannot overflow; a
        // target past size_ is accepted here and fails on the next read.
        if (offset > std::uint64_t(std::numeric_limits<off_t>::max()) - from)
            return -1;
        pos_ = from + offset;
        return 0;
    }

    ZPOS64_T Tell() const { return pos_; }
    int Error() const { return error_; }

  private:
    struct Window {
        char* data = nullptr;
        std::uint64_t start = 0;
        std::size_t length = 0; // 0: empty
        unsigned long lastUse = 0;
    };

    Window* Holding(std::uint64_t pos) {
        for (auto& w : windows_)
            if (w.length > 0 && pos >= w.start && pos - w.start < w.length)
                return &w;
        return nullptr;
    }

    int fd_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
    int error_ = 0;
    // Bumped on every copy from a window; the stamps it gives decide which window is refilled.
    unsigned long clock_ = 0;
    Window windows_[2];
};

ArchiveStream* Stream(voidpf stream) { return static_cast<ArchiveStream*>(stream); }

// `opaque` is the ArchiveSource given to ArchiveStreamFunctions. Only plain read mode is accepted.
voidpf Open(voidpf opaque, const void* filename, int mode) {
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const auto* source = static_cast<const ArchiveSource*>(opaque);
    const char* name = static_cast<const char*>(filename);
    const int fd = source->folder < 0
                       ? ::openat(AT_FDCWD, name, O_RDONLY | O_CLOEXEC)
                       : platform::OpenFileBeneath(source->folder, name, O_RDONLY | O_NONBLOCK).Release();
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // st_size fixed here is what ZLIB_FILEFUNC_SEEK_END counts from; the file is not re-examined
    // later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return new ArchiveStream(fd, static_cast<std::uint64_t>(st.st_size),
                             source->readAhead);
}

uLong Read(voidpf, voidpf stream, void* buf, uLong size) {
    return Stream(stream)->Read(static_cast<char*>(buf), size);
}

// Writes never succeed: every call reports zero bytes.
uLong Write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T Tell(voidpf, voidpf stream) { return Stream(stream)->Tell(); }

long Seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    return Stream(stream)->Seek(offset, origin);
}

// Deleting the stream closes its descriptor in the destructor.
int Close(voidpf, voidpf stream) {
    delete Stream(stream);
    return 0;
}

int Error(voidpf, voidpf stream) { return Stream(stream)->Error(); }

} // namespace

zlib_filefunc64_def ArchiveStreamFunctions(ArchiveSource* source) {
    zlib_filefunc64_def io{};
    io.zopen64_file = Open;
    io.zread_file = Read;
    io.zwrite_file = Write;
    io.ztell64_file = Tell;
    io.zseek64_file = Seek;
    io.zclose_file = Close;
    io.zerror_file = Error;
    io.opaque = source;
    return io;
}

} // namespace vx::zip
