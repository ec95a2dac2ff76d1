// TMiniZip on files that are not archives or whose members are damaged.
#include "tests/zip/archive_builder.h"
#include "zip/mini_zip.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <cstdint>
#include <random>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::ListDir;
using test::ReadFile;
using test::WriteZip;

// Reads a little-endian 32-bit value at at, taking the highest byte first: bytes 50 4B 05 06 give
// 0x06054B50. Four bytes from at must exist.
std::uint32_t Le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// Writes v as four little-endian bytes over s[at..at+3], lowest byte first; s must already be long
// enough.
void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
}

// The fixed seed gives the same bytes on every run, so the archive layout and the offsets derived
// from it repeat.
std::string Noise(std::size_t size) {
    std::mt19937 rng(7);
    std::string s(size, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

class Damaged : public ::testing::Test {
  protected:
    test::ScratchDir dir;
    fs::path zipPath = dir / "in.zip";
    fs::path dest = dir / "out";
    TMiniZip zip;

    // The first member alone, extracted with its own result code.
    int UnzipFirstMember() {
        // Callers switch to an unused name first, so this always gives a name different from the
        // last one.
        zip.ZipFileName(zipPath.string());
        zip.OpenZipFile();
        return zip.UnzipCurrentFile(dest.string() + "/");
    }
};

TEST_F(Damaged, NoArchiveMeansFalseAndNothingWritten) {
    zip.ZipFileName((dir / "missing.zip"));
    EXPECT_FALSE(zip.UnzipAll(dest.string()));
    // The text holds the end-of-central-directory signature without a valid record around it, so
    // the signature alone must not be enough to open.
    test::WriteFile(zipPath, "just some text, PK\x05\x06 but no archive\r\n");
    zip.ZipFileName(zipPath.string());
    EXPECT_FALSE(zip.UnzipAll(dest.string()));
    EXPECT_FALSE(zip.IsOpen());
    zip.ZipFileName(dir.Path()); // a folder is no archive either
    EXPECT_FALSE(zip.UnzipAll(dest.string()));
    // None of the three failures may even create the destination folder.
    EXPECT_FALSE(fs::exists(dest));
    // With no archive open, extracting the current member is refused as a parameter error.
    EXPECT_EQ(zip.UnzipCurrentFile(dest.string() + "/"), UNZ_PARAMERROR);
}

TEST_F(Damaged, FlippedDataByteStopsTheWalkWithACrcError) {
    const std::string payload = "payload that will be damaged";
    // Method 0 stores b.txt uncompressed, so its payload appears verbatim in the file and find can
    // locate the byte to damage.
    WriteZip(zipPath, {{.name = "a.txt", .data = "A"},
                       {.name = "b.txt", .data = payload, .method = 0},
                       {.name = "c.txt", .data = "C"}});
    std::string bytes = ReadFile(zipPath);
    const auto at = bytes.find(payload);
    ASSERT_NE(at, std::string::npos);
    // Flipping bit 0x20 turns the fourth character 'l' into 'L', which keeps the size but breaks
    // the stored CRC.
    bytes[at + 3] ^= 0x20;
    test::WriteFile(zipPath, bytes);

    zip.ZipFileName(zipPath.string());
    // UnzipAll still reports true: a.txt is written, the walk stops at b.txt, and c.txt is never
    // reached.
    EXPECT_TRUE(zip.UnzipAll(dest.string()));
    EXPECT_EQ(ReadFile(dest / "a.txt"), "A");
    EXPECT_FALSE(fs::exists(dest / "b.txt")); // a damaged member is never put in place
    EXPECT_EQ(ListDir(dest), (std::vector<std::string>{"a.txt"})); // nor a part of it
    EXPECT_FALSE(fs::exists(dest / "c.txt"));

    WriteZip(zipPath, {{.name = "b.txt", .data = payload, .method = 0}});
    bytes = ReadFile(zipPath);
    // With b.txt as the only member, flipping its first data byte makes the first member's own
    // code UNZ_CRCERROR.
    bytes[bytes.find(payload)] ^= 0x01;
    test::WriteFile(zipPath, bytes);
    zip.ZipFileName((dir / "none.zip"));
    EXPECT_EQ(UnzipFirstMember(), UNZ_CRCERROR);
}

TEST_F(Damaged, TruncatedMemberDataStopsTheWalkWithAnError) {
    // Cut the second member's data in half and move the central directory up behind it, so
    // the directory still opens but the member runs out of data.
    const std::string big = Noise(200000);
    WriteZip(zipPath, {{.name = "a.txt", .data = "A"},
                       {.name = "big.bin", .data = big},
                       {.name = "c.txt", .data = "C"}});
    const std::string bytes = ReadFile(zipPath);
    // With no archive comment, the end-of-central-directory record is the last 22 bytes; its
    // fields at 12 and 16 hold the directory's size and offset.
    const std::size_t eocd = bytes.size() - 22;
    ASSERT_EQ(Le32(bytes, eocd), 0x06054b50u);
    const std::size_t dirSize = Le32(bytes, eocd + 12);
    const std::size_t dirOffset = Le32(bytes, eocd + 16);
    // Keeping only the first cut bytes drops the back half of the member data: with the directory
    // at 200100, everything from 100050 on is gone before the directory and record are appended.
    const std::size_t cut = dirOffset / 2;
    std::string shortened = bytes.substr(0, cut) + bytes.substr(dirOffset, dirSize + 22);
    // The record now starts at cut + dirSize, so its offset field is rewritten to cut, where the
    // directory now begins.
    PutLe32(shortened, cut + dirSize + 16, static_cast<std::uint32_t>(cut));
    test::WriteFile(zipPath, shortened);

    std::vector<std::int32_t> lastCounts;
    // Records the count passed with each progress call; the last one is expected to be the
    // negative code that ended big.bin.
    zip.OnProgress = [&](TMiniZip&, PrgsType, const std::string&, std::int32_t n) {
        lastCounts.push_back(n);
    };
    zip.ZipFileName(zipPath.string());
    EXPECT_TRUE(zip.UnzipAll(dest.string()));
    EXPECT_EQ(ReadFile(dest / "a.txt"), "A");
    EXPECT_FALSE(fs::exists(dest / "c.txt"));
    ASSERT_FALSE(lastCounts.empty());
    EXPECT_LT(lastCounts.back(), 0); // the member's own error ended the copy loop
    EXPECT_LT(ReadFile(dest / "big.bin").size(), big.size());
}

TEST_F(Damaged, MethodsOtherThanStoredAndDeflatedAreRefused) {
    // Each pass rewrites the archive, so one method's change never carries into the next.
    for (char method : {12 /* bzip2 */, 14 /* LZMA */, 99}) {
        SCOPED_TRACE(int(method));
        WriteZip(zipPath, {{.name = "m.txt", .data = "stored"}, {.name = "n.txt", .data = "n"}});
        std::string bytes = ReadFile(zipPath);
        // Byte 8 of the first local header is the low byte of its compression method; the first
        // central directory entry holds the same field at offset 10.
        bytes[8] = method; // in the local header
        const std::size_t dirOffset = Le32(bytes, bytes.size() - 22 + 16);
        bytes[dirOffset + 10] = method; // and in the central directory
        test::WriteFile(zipPath, bytes);
        zip.ZipFileName((dir / "none.zip"));
        // The first member alone is refused as a bad zip file.
        EXPECT_EQ(UnzipFirstMember(), UNZ_BADZIPFILE);
        // The whole walk still returns true, yet it stops at m.txt, so n.txt is not written and
        // dest is never created.
        EXPECT_TRUE(zip.UnzipAll(dest.string()));
        EXPECT_FALSE(fs::exists(dest));
    }
}

// Reads a little-endian 16-bit value, low byte first.
std::uint32_t Le16(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

TEST_F(Damaged, ArchiveCutShortFailsToOpen) {
    WriteZip(zipPath, {{.name = "a.txt", .data = "A"}, {.name = "b.txt", .data = "B"}});
    const std::string whole = ReadFile(zipPath);
    // Every cut removes at least one byte of the 22-byte end record; 30 also bites into the
    // central directory before it.
    for (std::size_t cut : {1, 2, 3, 6, 12, 21, 22, 30}) {
        SCOPED_TRACE(cut);
        test::WriteFile(zipPath, whole.substr(0, whole.size() - cut));
        zip.ZipFileName((dir / "none.zip"));
        zip.ZipFileName(zipPath.string());
        zip.OpenZipFile();
        EXPECT_FALSE(zip.IsOpen());
        EXPECT_FALSE(zip.UnzipAll(dest.string()));
        EXPECT_FALSE(fs::exists(dest));
    }
}

// Changes the first member's declared size in its local header and its directory entry.
void Resize(std::string& bytes, std::size_t dirAt, int by) {
    // Offset 22 of the first local header and offset 24 of its directory entry both hold the
    // uncompressed size; both move by the same amount, so the two still agree.
    PutLe32(bytes, 22, Le32(bytes, 22) + static_cast<std::uint32_t>(by));
    PutLe32(bytes, dirAt + 24, Le32(bytes, dirAt + 24) + static_cast<std::uint32_t>(by));
}

// One deflated member whose data or declared size was changed after writing.
TEST_F(Damaged, BadDeflateDataOrSizeFailsTheMember) {
    const std::string data = Noise(5000) + std::string(300000, 'z') + Noise(5000);
    struct Case {
        const char* what;
        // damage gets the archive bytes, the offset of the first member's data and the central
        // directory's offset.
        void (*damage)(std::string& bytes, std::size_t dataAt, std::size_t dirAt);
        int code;
    };
    // Setting the first data byte to 0xFF sets its block-type bits to 3, which deflate does not
    // define; the two size cases make the declared size one byte more or less than the data.
    const Case cases[] = {
        {"block type 3", [](std::string& b, std::size_t at, std::size_t) { b[at] = '\xFF'; },
         Z_DATA_ERROR},
        {"data ends before the declared size",
         [](std::string& b, std::size_t, std::size_t dir) { Resize(b, dir, +1); }, UNZ_CRCERROR},
        {"declared size cuts the data",
         [](std::string& b, std::size_t, std::size_t dir) { Resize(b, dir, -1); }, UNZ_CRCERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteZip(zipPath, {{.name = "d.bin", .data = data}, {.name = "e.txt", .data = "E"}});
        std::string bytes = ReadFile(zipPath);
        // The local header is 30 bytes plus the name and extra field, whose lengths sit at offsets
        // 26 and 28, so this is where the first member's data starts.
        const std::size_t dataAt = 30 + Le16(bytes, 26) + Le16(bytes, 28);
        c.damage(bytes, dataAt, Le32(bytes, bytes.size() - 22 + 16));
        test::WriteFile(zipPath, bytes);
        zip.ZipFileName((dir / "none.zip"));
        EXPECT_EQ(UnzipFirstMember(), c.code);
        fs::remove_all(dest);
        // last starts at 1, so the check below fails if the callback never runs.
        std::int32_t last = 1;
        zip.OnProgress = [&](TMiniZip&, PrgsType, const std::string&, std::int32_t n) { last = n; };
        EXPECT_TRUE(zip.UnzipAll(dest.string()));
        // The callback captures last by reference, so it is cleared before last goes out of scope.
        zip.OnProgress = nullptr;
        // A bad block is passed on as Z_DATA_ERROR, while the size cases end with 0 in the last
        // progress call even though the member fails.
        EXPECT_EQ(last, c.code == Z_DATA_ERROR ? Z_DATA_ERROR : 0);
        EXPECT_EQ(ListDir(dest), std::vector<std::string>{}); // nothing of the damaged member
        EXPECT_FALSE(fs::exists(dest / "e.txt"));
    }
}

} // namespace
} // namespace vx
