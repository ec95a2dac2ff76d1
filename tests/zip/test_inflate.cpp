// The inflate backend (ISA-L or zlib, whichever the build uses) on raw deflate streams fed in
// pieces of every size, on damaged and cut streams, and its CRC-32 in pieces.
#include "zip/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

namespace vx::zip {
namespace {

std::string Sample(std::size_t size) {
    std::mt19937 rng(5);
    std::string s;
    while (s.size() < size) {
        if (rng() % 4 == 0)
            for (int i = 0; i < 300; ++i)
                s.push_back(static_cast<char>(rng())); // incompressible stretches
        else
            s += "line " + std::to_string(rng() % 1000) + " of the sample text\n";
    }
    s.resize(size);
    return s;
}

std::string RawDeflate(const std::string& data, int level) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Outcome {
    std::string out;
    bool ended = false;
    bool damaged = false;
};

// Feeds `in` in pieces of `inPiece` bytes with `outPiece` bytes of room per call, as the member
// reader does: unconsumed input is offered again with the next piece appended.
Outcome Feed(Inflater& inflater, const std::string& in, std::size_t inPiece, std::size_t outPiece) {
    Outcome r;
    std::string room(outPiece, '\0');
    std::size_t pos = 0, avail = 0;
    for (int idle = 0; idle < 3;) {
        avail = std::min(in.size() - pos, std::max(avail, inPiece));
        const auto step =
            inflater.Inflate(reinterpret_cast<const unsigned char*>(in.data() + pos), avail,
                             reinterpret_cast<unsigned char*>(room.data()), room.size());
        r.out.append(room, 0, step.produced);
        pos += step.consumed;
        avail -= step.consumed;
        idle = step.consumed == 0 && step.produced == 0 ? idle + 1 : 0;
        if (step.status == Inflater::Status::Damaged) {
            r.damaged = true;
            break;
        }
        if (step.status == Inflater::Status::End) {
            r.ended = true;
            break;
        }
        avail += std::min(inPiece, in.size() - pos - avail);
    }
    return r;
}

TEST(Inflater, DecodesInPiecesOfAnySize) {
    const std::string data = Sample(200000);
    Inflater inflater; // one object for all streams: Reset must start each one clean
    for (int level : {0, 1, 9}) {
        const std::string stream = RawDeflate(data, level);
        for (auto [in, out] : {std::pair<std::size_t, std::size_t>{1, 1},
                               {7, 13},
                               {4096, 65536},
                               {65536, 1000},
                               {stream.size(), data.size() + 10}}) {
            SCOPED_TRACE(std::string(InflateLibrary()) + " level " + std::to_string(level) +
                         " in " + std::to_string(in) + " out " + std::to_string(out));
            inflater.Reset();
            const Outcome r = Feed(inflater, stream, in, out);
            EXPECT_TRUE(r.ended);
            EXPECT_FALSE(r.damaged);
            EXPECT_TRUE(r.out == data) << r.out.size() << " of " << data.size() << " bytes";
        }
    }
}

TEST(Inflater, DamagedAndCutStreamsNeverEnd) {
    const std::string data = Sample(50000);
    const std::string stream = RawDeflate(data, 6);
    Inflater inflater;
    // Block type 3 does not exist.
    EXPECT_TRUE(Feed(inflater, std::string("\xFF\xFF\xFF\xFF", 4), 4, 100).damaged);
    // A stored block whose length check does not match.
    inflater.Reset();
    EXPECT_TRUE(Feed(inflater, std::string("\x01\x05\x00\x05\x00hello", 10), 10, 100).damaged);

    inflater.Reset();
    const Outcome cut = Feed(inflater, stream.substr(0, stream.size() / 2), 1000, 4096);
    EXPECT_FALSE(cut.ended);
    EXPECT_LT(cut.out.size(), data.size());
    EXPECT_EQ(cut.out, data.substr(0, cut.out.size()));
}

TEST(Crc32, MatchesZipsCrcInAnyPieces) {
    const auto* check = reinterpret_cast<const unsigned char*>("123456789");
    EXPECT_EQ(Crc32(0, check, 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, check, 0), 0u);
    const std::string data = Sample(100000);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const auto whole = static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(data.size())));
    for (std::size_t piece : {1, 3, 64, 4097, 100000}) {
        std::uint32_t crc = 0;
        for (std::size_t at = 0; at < data.size(); at += piece)
            crc = Crc32(crc, bytes + at, std::min(piece, data.size() - at));
        EXPECT_EQ(crc, whole) << "pieces of " << piece;
    }
}

} // namespace
} // namespace vx::zip
