#pragma once
// Raw deflate decoding and the zip CRC-32, from ISA-L when built with VX_WITH_ISAL, else from
// zlib. Both give the same bytes and the same CRC; only the speed differs.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx::zip {

// The name of the library behind Inflater and Crc32 ("ISA-L" or "zlib").
const char* InflateLibrary();

// CRC-32 as zip and gzip use it; chain pieces by passing the previous result (start with 0).
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

// Decodes one raw deflate stream fed in pieces. Its state is allocated once and reused.
class Inflater {
  public:
    enum class Status { More, End, Damaged };
    struct Step {
        std::size_t consumed = 0; // input bytes taken
        std::size_t produced = 0; // output bytes written
        Status status = Status::More;
    };

    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Starts a new stream.
    void Reset();
    // Decodes until the input is used up, the output is full, the stream ends (End) or the
    // data is found invalid (Damaged). Input that was not consumed must be offered again.
    Step Inflate(const unsigned char* in, std::size_t inSize, unsigned char* out,
                 std::size_t outSize);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vx::zip
