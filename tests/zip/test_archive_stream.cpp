// The read-ahead layer under minizip must return exactly the file's bytes for any pattern of
// seeks and reads, across window borders and past the end, and report a read cut short by the
// end of the file as an error (minizip would take the missing bytes for zeros).
#include "tests/zip/archive_builder.h"
#include "zip/archive_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace vx::zip {
namespace {

TEST(ArchiveStream, RandomSeeksAndReadsMatchTheFile) {
    test::ScratchDir dir;
    std::string bytes(3 * kReadAheadWindow + 777, '\0');
    std::mt19937 rng(3);
    for (auto& c : bytes)
        c = static_cast<char>(rng());
    test::WriteFile(dir / "f", bytes);

    auto memory = std::make_unique<char[]>(kReadAheadBytes);
    ArchiveSource source{memory.get()};
    zlib_filefunc64_def io = ArchiveStreamFunctions(&source);
    voidpf stream = io.zopen64_file(io.opaque, (dir / "f").c_str(),
                                    ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    ASSERT_NE(stream, nullptr);

    ASSERT_EQ(io.zseek64_file(io.opaque, stream, 0, ZLIB_FILEFUNC_SEEK_END), 0);
    EXPECT_EQ(io.ztell64_file(io.opaque, stream), bytes.size());

    std::string out(2 * kReadAheadWindow, '\0');
    std::uint64_t pos = 0;
    bool cutShort = false;
    for (int i = 0; i < 2000; ++i) {
        const int how = static_cast<int>(rng() % 3);
        const std::uint64_t to = rng() % (bytes.size() + 100);
        if (how == 0) {
            ASSERT_EQ(io.zseek64_file(io.opaque, stream, to, ZLIB_FILEFUNC_SEEK_SET), 0);
            pos = to;
        } else if (how == 1 && to % 2 == 0) {
            ASSERT_EQ(io.zseek64_file(io.opaque, stream, 10, ZLIB_FILEFUNC_SEEK_CUR), 0);
            pos += 10;
        }
        // Mostly small reads like minizip's headers, sometimes larger than a window.
        const uLong want = rng() % 8 == 0 ? rng() % out.size() : rng() % 70 + 1;
        const uLong got = io.zread_file(io.opaque, stream, out.data(), want);
        const std::uint64_t expected =
            pos >= bytes.size() ? 0 : std::min<std::uint64_t>(want, bytes.size() - pos);
        ASSERT_EQ(got, expected) << "at " << pos;
        EXPECT_EQ(io.zerror_file(io.opaque, stream) != 0, cutShort || got < want) << "at " << pos;
        cutShort = cutShort || got < want;
        if (got > 0) {
            ASSERT_EQ(out.compare(0, got, bytes, pos, got), 0) << "at " << pos;
        }
        pos += got;
        ASSERT_EQ(io.ztell64_file(io.opaque, stream), pos);
    }
    EXPECT_TRUE(cutShort);
    EXPECT_EQ(io.zclose_file(io.opaque, stream), 0);
    EXPECT_EQ(io.zopen64_file(io.opaque, dir.Path().c_str(), ZLIB_FILEFUNC_MODE_READ), nullptr);
}

} // namespace
} // namespace vx::zip
