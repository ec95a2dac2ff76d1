// The download folder on Windows: "vextorin" below TEMP is used only while it is a real folder,
// a reparse point planted under its name or as "temp.fil" is never followed, and the folder
// cannot be renamed or replaced while the update is written into it and started from it.
#include "app/download_folder.h"
#include "platform/utf16_win.h"
#include "transfer/download_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "scratch_dir.h"
#include "scratch_win.h"
#include "tests/zip/archive_builder.h"

namespace vx {
namespace {

// A symbolic link as another program could plant it; false where the system makes none (wine 8
// answers success without making anything, so the link is looked for afterwards).
bool PlantLink(const std::string& link, const std::string& target, bool folder) {
    const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2 /* unprivileged */;
    if (!CreateSymbolicLinkW(test::W(link).c_str(), test::W(target).c_str(), flags))
        return false;
    const DWORD attributes = GetFileAttributesW(test::W(link).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string WriteThrough(int folder, const std::string& leaf, const std::string& content) {
    const int fd = CreateExclusive(folder, leaf);
    if (fd < 0)
        return "refused";
    const bool written = WriteAll(fd, content.data(), content.size());
    ::close(fd);
    return written ? "written" : "write failed";
}

struct Temp {
    test::ScratchDir dir;
    std::string path = dir.Path() + "\\";
};

TEST(DownloadFolderWin, SharedFolderIsHeldWhileInUse) {
    Temp temp;
    DownloadFolder folder = PrepareDownloadFolder(temp.path);
    EXPECT_EQ(folder.path, temp.path + "vextorin\\");
    EXPECT_EQ(WriteThrough(folder.fd.Get(), "temp.fil", "body"), "written");
    EXPECT_EQ(test::ReadFile(temp.path + "vextorin\\temp.fil"), "body");

    // Nobody can move the folder away and put another in its place while it is held.
    EXPECT_FALSE(MoveFileExW(test::W(temp.path + "vextorin").c_str(), test::W(temp.path + "moved").c_str(), 0));
    EXPECT_FALSE(RemoveDirectoryW(test::W(temp.path + "vextorin").c_str()));
    // Files inside stay free to be replaced, as the download's rename onto its name needs.
    EXPECT_EQ(renameat(folder.fd.Get(), "temp.fil", folder.fd.Get(), "update.zip"), 0);

    folder.fd.Reset();
    EXPECT_TRUE(MoveFileExW(test::W(temp.path + "vextorin").c_str(), test::W(temp.path + "moved").c_str(), 0));
    EXPECT_EQ(test::ReadFile(temp.path + "moved\\update.zip"), "body");
}

TEST(DownloadFolderWin, ReparsePointsAreNeverFollowed) {
    Temp temp;
    test::ScratchDir elsewhere;
    if (!PlantLink(temp.path + "vextorin", elsewhere.Path(), true))
        GTEST_SKIP() << "the system makes no symbolic link here";

    // The planted name is left alone; a private folder of our own takes its place.
    DownloadFolder folder = PrepareDownloadFolder(temp.path);
    EXPECT_EQ(folder.path.rfind(temp.path + "vextorin-", 0), 0u) << folder.path;
    EXPECT_EQ(WriteThrough(folder.fd.Get(), "update.exe", "ours"), "written");
    EXPECT_EQ(test::ListDir(elsewhere.Path()), std::vector<std::string>{});

    // "temp.fil" planted as a link to a file elsewhere: opening it refuses the link, and the
    // exclusive creation never writes through it.
    test::WriteFile(elsewhere / "victim.txt", "keep");
    ASSERT_TRUE(PlantLink(folder.path + "temp.fil", elsewhere / "victim.txt", false));
    EXPECT_LT(openat(folder.fd.Get(), "temp.fil", O_WRONLY | O_NOFOLLOW), 0);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(WriteThrough(folder.fd.Get(), "temp.fil", "evil"), "refused");
    EXPECT_TRUE(RemoveIfExists(folder.fd.Get(), "temp.fil"));
    EXPECT_EQ(WriteThrough(folder.fd.Get(), "temp.fil", "body"), "written");
    EXPECT_EQ(test::ReadFile(elsewhere / "victim.txt"), "keep");

    // A later run finds its private folder again instead of making another.
    EXPECT_EQ(PrepareDownloadFolder(temp.path).path, folder.path);
}

TEST(DownloadFolderWin, NamesBelowAFolderStayBelowIt) {
    Temp temp;
    test::ScratchDir elsewhere;
    DownloadFolder folder = PrepareDownloadFolder(temp.path);
    const std::string outside = elsewhere / "x.txt";
    for (const std::string& name : {outside, std::string("..\\x.txt"), std::string("a\\..\\..\\x.txt"),
                                    std::string("C:x.txt"), std::string("x.txt:stream")}) {
        EXPECT_LT(openat(folder.fd.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666), 0) << name;
        EXPECT_LT(mkdirat(folder.fd.Get(), name.c_str(), 0700), 0) << name;
    }
    EXPECT_EQ(test::ListDir(elsewhere.Path()), std::vector<std::string>{});
    EXPECT_EQ(test::ListDir(temp.path), std::vector<std::string>{"vextorin"});
}

// RAM disks and drives made with DefineDosDevice, a common place for TEMP, answer the system's
// path lookup of an open folder with "Incorrect function": there every name below an open
// folder comes from the path the folder was opened with.
TEST(DownloadFolderWin, WorksWhereTheSystemCannotNameAnOpenFolder) {
    struct Restore {
        ~Restore() { platform::SetFinalPathLookupFails(false); }
    } restore;
    platform::SetFinalPathLookupFails(true);
    Temp temp;
    DownloadFolder folder = PrepareDownloadFolder(temp.path);
    EXPECT_EQ(folder.path, temp.path + "vextorin\\");
    EXPECT_EQ(WriteThrough(folder.fd.Get(), "temp.fil", "body"), "written");
    EXPECT_EQ(renameat(folder.fd.Get(), "temp.fil", folder.fd.Get(), "update.exe"), 0);
    EXPECT_EQ(test::ReadFile(temp.path + "vextorin\\update.exe"), "body");
    ASSERT_EQ(mkdirat(folder.fd.Get(), "daten", 0700), 0);
    const int sub = openat(folder.fd.Get(), "daten", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(sub, 0);
    const int copy = fcntl(sub, F_DUPFD_CLOEXEC, 0);
    ::close(sub);
    EXPECT_EQ(WriteThrough(copy, "liesmich.txt", "Neu"), "written") << "a copy knows its path too";
    ::close(copy);
    EXPECT_EQ(test::ReadFile(temp.path + "vextorin\\daten\\liesmich.txt"), "Neu");
    EXPECT_TRUE(EmptyFolder(folder.fd.Get()));
    EXPECT_EQ(test::ListDir(temp.path + "vextorin"), std::vector<std::string>{});
    // A number that now holds something else never lends the old path.
    const int reused = openat(AT_FDCWD, (temp.path + "vextorin").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(reused, 0);
    const HANDLE other = CreateFileW(test::W(temp.path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    ::close(reused);
    const int sameNumber = _open_osfhandle(reinterpret_cast<intptr_t>(other), _O_RDONLY);
    ASSERT_EQ(sameNumber, reused) << "the CRT gives the lowest free number";
    EXPECT_EQ(platform::DescriptorPath(sameNumber), L"");
    ::close(sameNumber);
}

} // namespace
} // namespace vx