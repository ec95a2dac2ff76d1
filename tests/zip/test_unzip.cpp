// TMiniZip on well-formed archives: placement, overwriting, archive switching, dates, events.
#include "tests/zip/archive_builder.h"
#include "platform/path.h"
#include "zip/file_time.h"
#include "zip/member_reader.h"
#include "zip/mini_zip.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <sstream>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::ListDir;
using test::ReadFile;
using test::WriteZip;
using test::ZipMember;

// Each test gets its own scratch folder. zipPath and dest are built from dir, so dir must stay
// declared above them: members are initialised in declaration order.
class Unzip : public ::testing::Test {
  protected:
    test::ScratchDir dir;
    fs::path zipPath = dir / "in.zip";
    fs::path dest = dir / "out";
    TMiniZip zip;

    // Writes the archive, points the component at it and runs the whole walk. The result is
    // UnzipAll's own, which can still be true when members were skipped.
    bool UnzipMembers(const std::vector<ZipMember>& members) {
        WriteZip(zipPath, members);
        zip.ZipFileName(zipPath.string());
        return zip.UnzipAll(dest.string());
    }
};

// With no members, success comes without even creating dest, so folders appear only when a member
// needs them.
TEST_F(Unzip, EmptyArchiveSucceedsAndCreatesNothing) {
    EXPECT_TRUE(UnzipMembers({}));
    EXPECT_FALSE(fs::exists(dest));
}

// The list mixes a 100000-byte stored member, a folder member marked by its trailing slash, and a
// backslash-separated name that must become real folders. ListDir shows that no other top-level
// entries appear.
TEST_F(Unzip, NestedMembersCreateTheirFolders) {
    const std::string big(100000, 'x'); // spans many reads through the copy buffer
    EXPECT_TRUE(UnzipMembers({{.name = "sub/dir/a.txt", .data = "alpha"},
                              {.name = "top.bin", .data = big, .method = 0},
                              {.name = "empty/", .data = ""},
                              {.name = "win\\style\\b.txt", .data = "beta"}}));
    EXPECT_EQ(ReadFile(dest / "sub/dir/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dest / "top.bin"), big);
    EXPECT_TRUE(fs::is_directory(dest / "empty"));
    EXPECT_EQ(ReadFile(dest / "win/style/b.txt"), "beta");
    EXPECT_EQ(ListDir(dest), (std::vector<std::string>{"empty", "sub", "top.bin", "win"}));
}

// Only backslash and colon parts are cut, so "sub/b.txt" keeps its folder while the drive-prefixed
// name ends up as plain "c.txt".
TEST_F(Unzip, WithoutPathCutsOnlyAtBackslashAndColon) {
    zip.UzWithoutPath(true);
    EXPECT_TRUE(UnzipMembers({{.name = "sub\\a.txt", .data = "1"},
                              {.name = "sub/b.txt", .data = "2"},
                              {.name = "C:\\deep\\c.txt", .data = "3"}}));
    EXPECT_EQ(ReadFile(dest / "a.txt"), "1");
    EXPECT_EQ(ReadFile(dest / "sub/b.txt"), "2");
    EXPECT_EQ(ReadFile(dest / "c.txt"), "3");
    EXPECT_EQ(ListDir(dest), (std::vector<std::string>{"a.txt", "c.txt", "sub"}));
}

// The old file held 5000 bytes, so reading back exactly "new" shows the file was truncated and not
// written over in place.
TEST_F(Unzip, ExistingTargetIsTruncatedWhenOverwriting) {
    fs::create_directories(dest);
    test::WriteFile(dest / "a.txt", std::string(5000, 'o'));
    EXPECT_TRUE(UnzipMembers({{.name = "a.txt", .data = "new"}}));
    EXPECT_EQ(ReadFile(dest / "a.txt"), "new");
}

// The walk stops at the first existing target: a.txt is written, b.txt keeps "old" and c.txt is
// never reached. UnzipAll still reports success.
TEST_F(Unzip, ExistingTargetStopsTheWalkWhenOverwriteIsOff) {
    fs::create_directories(dest);
    test::WriteFile(dest / "b.txt", "old");
    zip.UzOverwrite(false);
    EXPECT_TRUE(UnzipMembers({{.name = "a.txt", .data = "A"},
                              {.name = "b.txt", .data = "B"},
                              {.name = "c.txt", .data = "C"}}));
    EXPECT_EQ(ReadFile(dest / "a.txt"), "A");
    EXPECT_EQ(ReadFile(dest / "b.txt"), "old");
    EXPECT_FALSE(fs::exists(dest / "c.txt"));
}

// The handler's canOverwrite wins in both directions. False refuses under the default overwrite
// setting, and true writes even with UzOverwrite(false). The trailing "/" makes the destination a
// folder prefix for UnzipCurrentFile.
TEST_F(Unzip, HandlerDecidesAboutOverwriting) {
    fs::create_directories(dest);
    test::WriteFile(dest / "a.txt", "old");
    WriteZip(zipPath, {{.name = "a.txt", .data = "new"}});
    zip.ZipFileName(zipPath.string());
    zip.OpenZipFile();
    ASSERT_TRUE(zip.IsOpen());

    zip.OnUnzipFile = [](TMiniZip&, std::int64_t&, std::int32_t, std::int32_t,
                         const std::string&, bool& canOverwrite) { canOverwrite = false; };
    EXPECT_EQ(zip.UnzipCurrentFile(dest.string() + "/"), TMiniZip::kTargetExists);
    EXPECT_EQ(ReadFile(dest / "a.txt"), "old");

    zip.UzOverwrite(false);
    zip.OnUnzipFile = [](TMiniZip&, std::int64_t&, std::int32_t, std::int32_t,
                         const std::string&, bool& canOverwrite) { canOverwrite = true; };
    EXPECT_EQ(zip.UnzipCurrentFile(dest.string() + "/"), UNZ_OK);
    EXPECT_EQ(ReadFile(dest / "a.txt"), "new");
}

// Naming the same archive again keeps the open handle, so the archive renamed over it stays
// unseen. first.txt is removed first, so its return proves the old archive was walked again.
TEST_F(Unzip, SameNameKeepsTheArchiveOpenAndANewNameReadsTheNewArchive) {
    WriteZip(zipPath, {{.name = "first.txt", .data = "1"}});
    zip.ZipFileName(zipPath.string());
    ASSERT_TRUE(zip.UnzipAll(dest.string()));
    // Replace the file under the open handle: only a reopen would see the second archive.
    const fs::path second = dir / "second.zip";
    WriteZip(second, {{.name = "second.txt", .data = "2"}});
    std::error_code renamed;
    fs::rename(second, zipPath, renamed);
    if (renamed)
        GTEST_SKIP() << "this system does not replace a file that is held open";
    zip.ZipFileName(zipPath.string());
    fs::remove(dest / "first.txt");
    ASSERT_TRUE(zip.UnzipAll(dest.string()));
    EXPECT_EQ(ListDir(dest), (std::vector<std::string>{"first.txt"}));

    const fs::path third = dir / "third.zip";
    WriteZip(third, {{.name = "third.txt", .data = "3"}});
    zip.ZipFileName(third.string());
    // A different name closes the open archive at once, and the next UnzipAll opens the new one.
    EXPECT_FALSE(zip.IsOpen());
    ASSERT_TRUE(zip.UnzipAll(dest.string()));
    EXPECT_EQ(ReadFile(dest / "third.txt"), "3");
}

// The date is 2021-01-15 10:20:30. The handler receives the same 100 ns value that
// DosDateToFileTime gives, and the file's mtime read back in local time shows the stored
// wall-clock fields, with no UTC shift.
TEST_F(Unzip, StoredLocalDateBecomesModificationTime) {
    const tm_zip january{30, 20, 10, 15, 0, 2021};
    std::int64_t reported = 0;
    zip.OnUnzipFile = [&](TMiniZip&, std::int64_t& lastWrite, std::int32_t, std::int32_t,
                          const std::string&, bool&) { reported = lastWrite; };
    ASSERT_TRUE(UnzipMembers({{.name = "jan.txt", .data = "j", .date = january}}));
    EXPECT_EQ(reported, 132551796300000000LL);

    struct stat st {};
    ASSERT_EQ(::fstatat(AT_FDCWD, (dest / "jan.txt").string().c_str(), &st, 0), 0);
    std::tm local{};
    localtime_r(&st.st_mtime, &local);
    EXPECT_EQ(local.tm_mon, 0);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 10);
    EXPECT_EQ(local.tm_min, 20);
}

// 200 folder bytes, a slash and 55 of the 99 'f' make the 256 bytes kept, so only the shortened
// leaf exists.
TEST_F(Unzip, LongNameIsCutTo256Bytes) {
    const std::string folder(200, 'd');
    const std::string name = folder + "/" + std::string(99, 'f'); // 300 bytes
    ASSERT_TRUE(UnzipMembers({{.name = name, .data = "long"}}));
    EXPECT_EQ(ReadFile(dest / folder / std::string(55, 'f')), "long");
    EXPECT_EQ(ListDir(dest / folder), (std::vector<std::string>{std::string(55, 'f')}));
}

// The three names test conversion from Windows-1252 for unflagged bytes, a flagged UTF-8 name, and
// an unflagged name that is already valid UTF-8 and is kept as it is.
TEST_F(Unzip, NamesAreWindows1252UnlessFlaggedOrValidUtf8) {
    ASSERT_TRUE(UnzipMembers({{.name = "\xE4rger.txt", .data = "1252"},
                              {.name = "\xC3\xBC" "ber.txt", .data = "utf8", .utf8 = true},
                              {.name = "\xC3\x9C" "berblick.txt", .data = "unflagged utf8"}}));
    // The names are UTF-8 on every system (fs::path takes narrow text in the system code page).
    const auto utf8 = [](std::string_view name) { return fs::path(std::u8string(name.begin(), name.end())); };
    // Building the path from a u8string makes the lookup use the UTF-8 bytes whatever the narrow
    // code page is.
    EXPECT_EQ(ReadFile(dest / utf8("\xC3\xA4rger.txt")), "1252");
    EXPECT_EQ(ReadFile(dest / utf8("\xC3\xBC" "ber.txt")), "utf8");
    EXPECT_EQ(ReadFile(dest / utf8("\xC3\x9C" "berblick.txt")), "unflagged utf8");
}

// The member is stored, so progress comes per copy piece of kOutputBytes: two full pieces, then
// the 3616-byte remainder, then a 0 that marks the end. The shown target uses the platform
// separator even though the name used a backslash. The unpacked and packed sizes are equal because
// nothing is compressed.
TEST_F(Unzip, ProgressReportsEveryReadAndTheEnd) {
    const std::string sep(1, platform::kPathSep);
    const std::string shown = dest.string() + sep + "sub" + sep + "p.txt";
    constexpr auto kPiece = static_cast<std::int32_t>(zip::MemberReader::kOutputBytes);
    const std::string data(2 * kPiece + 3616, 'p');
    std::vector<std::int32_t> counts;
    std::vector<std::string> targets;
    std::vector<std::pair<std::int32_t, std::int32_t>> sizes;
    zip.OnProgress = [&](TMiniZip&, PrgsType type, const std::string& target, std::int32_t n) {
        EXPECT_EQ(type, PrgsType::Unzip);
        counts.push_back(n);
        targets.push_back(target);
    };
    zip.OnUnzipFile = [&](TMiniZip&, std::int64_t&, std::int32_t usize, std::int32_t csize,
                          const std::string& target, bool&) {
        sizes.emplace_back(usize, csize);
        EXPECT_EQ(target, shown);
    };
    ASSERT_TRUE(UnzipMembers({{.name = "sub\\p.txt", .data = data, .method = 0}}));
    EXPECT_EQ(counts, (std::vector<std::int32_t>{kPiece, kPiece, 3616, 0}));
    EXPECT_EQ(targets.front(), shown);
    const std::int32_t size = 2 * kPiece + 3616;
    EXPECT_EQ(sizes, (std::vector<std::pair<std::int32_t, std::int32_t>>{{size, size}}));
}

// Without a stream, the memory destination fails with UNZ_PARAMERROR. With one, the bytes go into
// the caller's stream, and the member's folder "sub" is not created on disk.
TEST_F(Unzip, MemoryModeAppendsToTheCallersStream) {
    WriteZip(zipPath, {{.name = "sub/m.txt", .data = "in memory"}});
    zip.ZipFileName(zipPath.string());
    zip.OpenZipFile();
    EXPECT_EQ(zip.UnzipCurrentFile(TMiniZip::kMemoryDestination), UNZ_PARAMERROR);

    auto stream = std::make_unique<std::ostringstream>();
    auto* out = stream.get();
    zip.MemStream(std::move(stream));
    EXPECT_EQ(zip.UnzipCurrentFile(TMiniZip::kMemoryDestination), UNZ_OK);
    EXPECT_EQ(out->str(), "in memory");
    EXPECT_EQ(ListDir(dir.Path()), (std::vector<std::string>{"in.zip"}));
}

// A link member is written as a regular file whose content is the target text, and the walk
// continues to the next member.
TEST_F(Unzip, SymbolicLinkMemberBecomesAPlainFile) {
    ASSERT_TRUE(UnzipMembers({{.name = "lnk", .data = "/etc", .symlink = true},
                              {.name = "after.txt", .data = "a"}}));
    EXPECT_FALSE(fs::is_symlink(dest / "lnk"));
    EXPECT_EQ(ReadFile(dest / "lnk"), "/etc");
    EXPECT_EQ(ReadFile(dest / "after.txt"), "a");
}

// Inside the progress handler, a nested UnzipAll is refused, and the archive switch waits until
// the member is done. So a.txt completes, b.txt is never written, the walk still returns true and
// the component ends up closed. Once the handler is cleared, the next walk reads the other
// archive.
TEST_F(Unzip, HandlerSwitchingArchivesMidWalkEndsTheWalkSafely) {
    const fs::path other = dir / "other.zip";
    WriteZip(other, {{.name = "o.txt", .data = "other"}});
    int calls = 0;
    zip.OnProgress = [&](TMiniZip& sender, PrgsType, const std::string&, std::int32_t) {
        ++calls;
        sender.ZipFileName(other.string());      // takes effect once the member is done
        EXPECT_FALSE(sender.UnzipAll(dest.string())); // no nested walk on a busy component
    };
    EXPECT_TRUE(UnzipMembers({{.name = "a.txt", .data = "A"}, {.name = "b.txt", .data = "B"}}));
    EXPECT_EQ(ReadFile(dest / "a.txt"), "A");
    EXPECT_FALSE(fs::exists(dest / "b.txt"));
    EXPECT_FALSE(zip.IsOpen());
    zip.OnProgress = nullptr;
    EXPECT_TRUE(zip.UnzipAll(dest.string()));
    EXPECT_EQ(ReadFile(dest / "o.txt"), "other");
    EXPECT_GT(calls, 0);
}

// Members of "a" arrive on both sides of a "b" member, and each must still land in its own folder.
TEST_F(Unzip, MembersOfInterleavedFoldersLandInTheirOwn) {
    EXPECT_TRUE(UnzipMembers({{.name = "a/1.txt", .data = "a1"},
                              {.name = "b/1.txt", .data = "b1"},
                              {.name = "a/2.txt", .data = "a2"},
                              {.name = "a/b/1.txt", .data = "ab1"}}));
    EXPECT_EQ(ListDir(dest / "a"), (std::vector<std::string>{"1.txt", "2.txt", "b"}));
    EXPECT_EQ(ReadFile(dest / "b/1.txt"), "b1");
    EXPECT_EQ(ReadFile(dest / "a/b/1.txt"), "ab1");
}

// "f/x.txt" is skipped because "f" is a file, yet ok.txt after it is still written. Extraction
// into "/" is refused, so no file appears there.
TEST_F(Unzip, UnplaceableMembersAreSkippedAndTheWalkGoesOn) {
    // "f" is a file, so "f/x.txt" has no folder; a member into the root has none either.
    EXPECT_TRUE(UnzipMembers({{.name = "f", .data = "file"},
                              {.name = "f/x.txt", .data = "x"},
                              {.name = "ok.txt", .data = "ok"}}));
    EXPECT_EQ(ListDir(dest), (std::vector<std::string>{"f", "ok.txt"}));

    // The process id makes the name unlikely to exist already in the root, so a leftover file
    // cannot decide the check.
    const std::string rootName = "vx_zip_root_" + std::to_string(::getpid()) + ".txt";
    WriteZip(zipPath, {{.name = rootName, .data = "r"}});
    zip.ZipFileName((dir / "other.zip")); // close, so the rewritten archive is read
    zip.ZipFileName(zipPath.string());
    EXPECT_TRUE(zip.UnzipAll("/"));
    EXPECT_FALSE(fs::exists("/" + rootName));
}

} // namespace
} // namespace vx
