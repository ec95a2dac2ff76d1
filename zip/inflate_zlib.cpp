// Inflater and Crc32 over zlib, where ISA-L is not available.
#include "zip/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace vx::zip {

const char* InflateLibrary() {
    return "zlib";
}

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    // zlib's crc32 takes a uInt length, so larger sizes are fed in pieces of at most that maximum.
    // Each piece continues from the previous result, which gives the same CRC as one call over the
    // whole buffer.
    constexpr std::size_t kMax = std::numeric_limits<uInt>::max();
    while (size > 0) {
        const std::size_t n = std::min(size, kMax);
        crc = static_cast<std::uint32_t>(::crc32(crc, data, static_cast<uInt>(n)));
        data += n;
        size -= n;
    }
    return crc;
}

struct Inflater::State {
    z_stream z{};
    ~State() { inflateEnd(&z); }
};

Inflater::Inflater() : state_(std::make_unique<State>()) {
    // Negative window bits select a raw deflate stream without zlib's header or checksum, the form
    // a zip member stores. A failed setup is reported as an allocation failure.
    if (inflateInit2(&state_->z, -MAX_WBITS) != Z_OK)
        throw std::bad_alloc();
}

Inflater::~Inflater() = default;

void Inflater::Reset() {
    // This keeps the window and state allocated by the constructor, so a new member costs no
    // allocation.
    inflateReset(&state_->z);
}

Inflater::Step Inflater::Inflate(const unsigned char* in, std::size_t inSize, unsigned char* out,
                                 std::size_t outSize) {
    constexpr std::size_t kMax = std::numeric_limits<uInt>::max();
    z_stream& z = state_->z;
    z.next_in = const_cast<Bytef*>(in); // zlib does not write through it
    // Sizes beyond uInt's range are clipped here. The returned step tells how much was really
    // taken, so the caller offers the rest again.
    z.avail_in = static_cast<uInt>(std::min(inSize, kMax));
    z.next_out = out;
    z.avail_out = static_cast<uInt>(std::min(outSize, kMax));
    const uInt inBefore = z.avail_in;
    const uInt outBefore = z.avail_out;
    const int rc = inflate(&z, Z_NO_FLUSH);
    Step step;
    step.consumed = inBefore - z.avail_in;
    step.produced = outBefore - z.avail_out;
    // Z_BUF_ERROR only means no progress was possible with this input and output, so the status
    // stays More. The caller tells a stall apart by the zero counts.
    if (rc == Z_STREAM_END)
        step.status = Status::End;
    else if (rc != Z_OK && rc != Z_BUF_ERROR)
        step.status = Status::Damaged;
    return step;
}

} // namespace vx::zip
