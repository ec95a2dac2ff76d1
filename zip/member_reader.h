#pragma once
// The data of minizip's current member: minizip opens it in raw mode (local header checked, data
// located), the raw bytes come through the archive tap, and they are inflated here and checked
// against the member's CRC-32 and size. Pieces come out of one fixed output buffer, full except
// for the last, so memory does not grow with the member.
#include "zip/archive_tap.h"
#include "zip/inflate.h"

#include <minizip/unzip.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx::zip {

class MemberReader {
  public:
    // Measured on the benchmark's 256 MiB archives (CPU time, input/output KiB): 256/256 was
    // the fastest; 64/64 took a fifth more, 1024/1024 a seventh more (cache misses).
    static constexpr std::size_t kOutputBytes = 256 << 10;
    static constexpr std::size_t kInputBytes = 256 << 10;

    // Opens the current member of `zip`, which was opened through `tap` (stored or deflated;
    // the caller checks). minizip's result code.
    int Open(unzFile zip, const unz_file_info& info, ArchiveTap& tap);
    // Decodes the next piece into Data(): its size, 0 once the data is complete, or a negative
    // code: UNZ_ERRNO when the archive runs short, Z_DATA_ERROR for damaged deflate data,
    // Z_BUF_ERROR when the deflate data ends too early.
    int Read();
    const char* Data() const { return reinterpret_cast<const char*>(out_.get()); }
    // Closes the member: UNZ_CRCERROR when complete data does not match the member's CRC-32
    // or size, else minizip's result.
    int Close();

  private:
    int ReadRaw(unsigned char* buffer, std::size_t size);
    int ReadDeflated(std::size_t room);

    unzFile zip_ = nullptr;
    ArchiveTap* tap_ = nullptr;
    std::uint64_t rawPos_ = 0; // where the raw bytes not yet read start in the archive
    std::uint64_t rawLeft_ = 0;
    bool deflated_ = false;
    bool done_ = false;
    bool inputEnd_ = false;
    bool streamEnd_ = false;
    std::uint64_t left_ = 0; // declared bytes not yet produced
    std::uint64_t total_ = 0;
    std::uint64_t expectedSize_ = 0;
    std::uint32_t crc_ = 0;
    std::uint32_t expectedCrc_ = 0;
    std::size_t inPos_ = 0;
    std::size_t inSize_ = 0;
    std::unique_ptr<unsigned char[]> out_; // allocated on first use, kept
    std::unique_ptr<unsigned char[]> in_;
    std::unique_ptr<Inflater> inflater_;
};

} // namespace vx::zip
