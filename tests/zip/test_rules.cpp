// Decisions about member names, dates and folders, without archives.
#include "tests/zip/archive_builder.h"
#include "zip/empty_archive.h"
#include "zip/file_time.h"
#include "zip/folder.h"
#include "zip/member_name.h"

#include <gtest/gtest.h>

#include <optional>

namespace vx::zip {
namespace {

// The long name is 200 'a', a slash and 99 'b', 300 bytes in all, and only its first 256 bytes are
// kept: 200 + 1 + 55 'b'. Unflagged bytes are taken as Windows-1252 and come back as UTF-8, while
// a name flagged as UTF-8 passes unchanged. A NUL ends the name even though the std::string holds
// all five bytes.
TEST(MemberName, DecodeCutsAt256BytesAndFirstNulAndHonoursUtf8Flag) {
    const std::string longName = std::string(200, 'a') + "/" + std::string(99, 'b');
    EXPECT_EQ(DecodeMemberName(longName, false), longName.substr(0, 256));
    EXPECT_EQ(DecodeMemberName(std::string("ab\0cd", 5), false), "ab");
    EXPECT_EQ(DecodeMemberName("\xE4rger.txt", false), "\xC3\xA4rger.txt");  // Windows-1252
    EXPECT_EQ(DecodeMemberName("\x80.txt", false), "\xE2\x82\xAC.txt");       // euro sign
    EXPECT_EQ(DecodeMemberName("\xC3\xA4rger.txt", true), "\xC3\xA4rger.txt"); // UTF-8 flag
}

// A forward slash never splits, so "sub/a.txt" survives whole. The cut falls after the last
// backslash or colon, so in "C:x/y\\z/a.txt" everything up to the backslash goes. A trailing
// backslash leaves an empty leaf.
TEST(MemberName, CutFolderPartSplitsOnlyAtBackslashAndColon) {
    EXPECT_EQ(CutFolderPart("sub\\a.txt"), "a.txt");
    EXPECT_EQ(CutFolderPart("sub/a.txt"), "sub/a.txt");
    EXPECT_EQ(CutFolderPart("C:x/y\\z/a.txt"), "z/a.txt");
    EXPECT_EQ(CutFolderPart("dir\\"), "");
}

// A nullopt in the folders column means the name must be refused. A trailing separator yields an
// empty leaf, which marks a folder member. Empty and "." segments are dropped, and ".." removes
// the folder before it. Any name that climbs above the root, starts with a separator, or starts
// with a drive prefix is refused, but "C:x" after a folder is an ordinary leaf.
TEST(MemberName, ResolveMemberPath) {
    struct Case {
        const char* name;
        std::optional<std::vector<std::string>> folders; // nullopt: refused
        const char* leaf;
    };
    using V = std::vector<std::string>;
    const Case cases[] = {
        {"a.txt", V{}, "a.txt"},
        {"sub/dir/a.txt", V{"sub", "dir"}, "a.txt"},
        {"sub\\dir\\a.txt", V{"sub", "dir"}, "a.txt"},
        {"sub//./a.txt", V{"sub"}, "a.txt"},
        {"sub/dir/", V{"sub", "dir"}, ""},
        {"a/../b.txt", V{}, "b.txt"},
        {"a/b/..", V{"a"}, ""},
        {"sub/C:x", V{"sub"}, "C:x"},
        {"..", std::nullopt, ""},
        {"../evil", std::nullopt, ""},
        {"..\\evil", std::nullopt, ""},
        {"a/../../evil", std::nullopt, ""},
        {"/abs/evil", std::nullopt, ""},
        {"\\abs\\evil", std::nullopt, ""},
        {"C:\\evil", std::nullopt, ""},
        {"C:evil", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = ResolveMemberPath(c.name);
        // Stop at a mismatch in refusal, so *c.folders is only read when both sides hold a value.
        ASSERT_EQ(path.has_value(), c.folders.has_value());
        if (path) {
            EXPECT_EQ(path->folders, *c.folders);
            EXPECT_EQ(path->leaf, c.leaf);
        }
    }
}

// The end record is 22 bytes: a four-byte signature and 18 zero bytes, so it counts no entries and
// has no comment. Byte 20 is the low byte of the comment length, so "hi" plus a length of 2 makes
// 24 valid bytes. Cutting it to 23 bytes, adding a byte, or setting byte 10 (the entry count)
// rejects it. A record shorter than 22 bytes, or a local header signature, is rejected too.
TEST(EmptyArchive, OnlyABareEndRecordWithItsCommentCounts) {
    const std::string bare("PK\x05\x06" + std::string(18, '\0'));
    EXPECT_TRUE(IsEmptyArchive(bare));
    std::string commented = bare + "hi";
    commented[20] = 2;
    EXPECT_TRUE(IsEmptyArchive(commented));
    EXPECT_FALSE(IsEmptyArchive(commented.substr(0, 23)));  // comment cut short
    EXPECT_FALSE(IsEmptyArchive(bare + "x"));               // trailing bytes
    std::string entries = bare;
    entries[10] = 1;                                         // declares an entry
    EXPECT_FALSE(IsEmptyArchive(entries));
    EXPECT_FALSE(IsEmptyArchive(bare.substr(0, 21)));
    EXPECT_FALSE(IsEmptyArchive("PK\x03\x04" + std::string(18, '\0')));
}

// The last pair lies two seconds apart across a year boundary, and their results differ by -2 *
// 10^7, so one unit is 100 ns. The fixed expected values show that no time zone offset is applied.
TEST(FileTime, StoredDateBecomesFileTimeWithoutZoneConversion) {
    EXPECT_EQ(DosDateToFileTime(tm_unz{0, 0, 0, 1, 0, 1980}), 119600064000000000LL);
    EXPECT_EQ(DosDateToFileTime(tm_unz{30, 20, 10, 15, 0, 2021}), 132551796300000000LL);
    EXPECT_EQ(DosDateToFileTime(tm_unz{58, 59, 23, 31, 11, 2107}) -
                  DosDateToFileTime(tm_unz{0, 0, 0, 1, 0, 2108}),
              -2 * 10000000LL);
}

// The July date keeps the same wall-clock 10:xx, so the result must follow the local offset,
// daylight saving included, and not one fixed offset.
TEST(FileTime, StoredDateIsReadAsLocalTime) {
    // Repeated minutes are answered from the last conversion: seconds must still count.
    for (const tm_unz& date : {tm_unz{30, 20, 10, 15, 0, 2021}, tm_unz{58, 20, 10, 15, 0, 2021},
                               tm_unz{0, 21, 10, 15, 0, 2021}, tm_unz{2, 20, 10, 15, 6, 2021},
                               tm_unz{30, 20, 10, 15, 0, 2021}}) {
        const std::time_t t = DosDateToUnixTime(date);
        std::tm local{};
        // tm_year counts from 1900, so 121 is 2021.
        localtime_r(&t, &local);
        EXPECT_EQ(local.tm_year, 121);
        EXPECT_EQ(local.tm_mon, static_cast<int>(date.tm_mon));
        EXPECT_EQ(local.tm_mday, 15);
        EXPECT_EQ(local.tm_hour, 10);
        EXPECT_EQ(local.tm_min, static_cast<int>(date.tm_min));
        EXPECT_EQ(local.tm_sec, static_cast<int>(date.tm_sec));
    }
}

// An empty path and the root are refused. A folder that already exists counts as success, and a
// trailing slash is allowed. A path that is a file, or lies below a file, fails.
TEST(Folder, CreateFolderPathWalksUpAndRefusesRootAndFiles) {
    test::ScratchDir dir;
    EXPECT_FALSE(CreateFolderPath(""));
    EXPECT_FALSE(CreateFolderPath("/"));
    EXPECT_TRUE(CreateFolderPath(dir.Path()));
    EXPECT_TRUE(CreateFolderPath((dir / "x/y/z/")));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "x/y/z"));
    test::WriteFile(dir / "file", "f");
    EXPECT_FALSE(CreateFolderPath((dir / "file")));
    EXPECT_FALSE(CreateFolderPath((dir / "file/below")));
}

// Both the root and an empty base are refused even with no member folders. Otherwise the base
// "new/" and the member folders a/b are created in one call.
TEST(Folder, OpenMemberFolderNeedsAFolderBelowTheRoot) {
    EXPECT_FALSE(OpenMemberFolder("/", {}));
    EXPECT_FALSE(OpenMemberFolder("", {}));
    test::ScratchDir dir;
    EXPECT_TRUE(OpenMemberFolder(dir.Path() + "/new/", {"a", "b"}));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "new/a/b"));
}

} // namespace
} // namespace vx::zip
