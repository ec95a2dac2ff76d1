// Inflater and Crc32 over ISA-L: its streaming inflate and its folded CRC-32 run several times
// faster than zlib's on the same streams.
#include "zip/inflate.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <limits>

namespace vx::zip {

const char* InflateLibrary() {
    return "ISA-L";
}

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
    return crc32_gzip_refl(crc, data, size);
}

struct Inflater::State {
    inflate_state isal;
};

Inflater::Inflater() : state_(std::make_unique<State>()) {
    Reset();
}

Inflater::~Inflater() = default;

void Inflater::Reset() {
    isal_inflate_init(&state_->isal);
    state_->isal.crc_flag = ISAL_DEFLATE; // no wrapper; the caller checks the CRC
}

Inflater::Step Inflater::Inflate(const unsigned char* in, std::size_t inSize, unsigned char* out,
                                 std::size_t outSize) {
    constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
    inflate_state& s = state_->isal;
    s.next_in = const_cast<unsigned char*>(in); // ISA-L does not write through it
    s.avail_in = static_cast<std::uint32_t>(std::min(inSize, kMax));
    s.next_out = out;
    s.avail_out = static_cast<std::uint32_t>(std::min(outSize, kMax));
    const std::uint32_t inBefore = s.avail_in;
    const std::uint32_t outBefore = s.avail_out;
    const int rc = isal_inflate(&s);
    Step step;
    step.consumed = inBefore - s.avail_in;
    step.produced = outBefore - s.avail_out;
    if (rc < 0 || rc == ISAL_NEED_DICT)
        step.status = Status::Damaged;
    else if (s.block_state == ISAL_BLOCK_FINISH)
        step.status = Status::End;
    return step;
}

} // namespace vx::zip
