// What lies under a member's name is replaced as a name or refused, never written through; a
// member is put in place only when complete; the report tells a complete unpack from the rest.
#include "tests/zip/archive_builder.h"
#include "zip/mini_zip.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::ListDir;
using test::ReadFile;
using test::WriteZip;
using Names = std::vector<std::string>;
using Problem = UnzipReport::Problem;

// scratch/in.zip, scratch/outside/victim ("keep"), scratch/dest/ (the destination).
class Replace : public ::testing::Test {
  protected:
    test::ScratchDir dir;
    fs::path zipPath = dir / "in.zip";
    fs::path outside = dir / "outside";
    fs::path dest = dir / "dest";
    TMiniZip zip;

    void SetUp() override {
        fs::create_directories(outside);
        fs::create_directories(dest);
        test::WriteFile(outside / "victim", "keep");
    }

    // Writes the archive and unpacks it into `into`, ignoring the return value and reading the
    // outcome from LastReport. The name is cleared afterwards, so the next call sets a new one.
    const UnzipReport& Unzip(const std::vector<test::ZipMember>& members, const fs::path& into) {
        WriteZip(zipPath, members);
        zip.ZipFileName(zipPath.string());
        zip.UnzipAll(into.string());
        zip.ZipFileName(std::string());
        return zip.LastReport();
    }
};

TEST_F(Replace, WhatLiesUnderTheNameIsReplacedOrRefusedNeverWrittenThrough) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& at)> plant;
        bool replaced; // else refused, the entry left as it was
    };
    const fs::path victim = outside / "victim";
    // Each case plants something at dest/a.txt. An own file or a hard link is replaced by a new
    // file, while a link, fifo or folder is refused and left with the same inode and mode.
    const Case cases[] = {
        {"own file", [](const fs::path& at) { test::WriteFile(at, std::string(5000, 'o')); }, true},
        {"hard link to a file elsewhere",
         [&](const fs::path& at) { fs::create_hard_link(victim, at); }, true},
        {"symbolic link", [&](const fs::path& at) { fs::create_symlink(victim, at); }, false},
        {"fifo", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, false},
        {"folder", [](const fs::path& at) { fs::create_directory(at); }, false},
        {"file of another user",
         [](const fs::path& at) {
             test::WriteFile(at, "theirs");
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
             }
         },
         ::geteuid() != 0}, // without root the file is our own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dest);
        fs::create_directories(dest);
        const fs::path at = dest / "a.txt";
        c.plant(at);
        // lstat reads the entry itself rather than a link target, so inode and mode describe what
        // was planted.
        struct stat before {};
        ASSERT_EQ(::lstat(at.c_str(), &before), 0);

        const UnzipReport& report =
            Unzip({{.name = "a.txt", .data = "new"}, {.name = "b.txt", .data = "B"}}, dest);

        // The victim is the target in the hard link and symlink cases, so "keep" shows neither was
        // written through.
        EXPECT_EQ(ReadFile(victim), "keep");
        EXPECT_EQ(ReadFile(dest / "b.txt"), "B"); // the walk goes on past a refused member
        EXPECT_EQ(ListDir(dest), (Names{"a.txt", "b.txt"})); // no temporary file stays
        struct stat after {};
        ASSERT_EQ(::lstat(at.c_str(), &after), 0);
        if (c.replaced) {
            EXPECT_EQ(ReadFile(at), "new");
            // A link count of one means a.txt is a new file, not the planted hard link that shares
            // the victim's inode.
            EXPECT_EQ(after.st_nlink, 1u);
            EXPECT_TRUE(report.Complete());
            EXPECT_EQ(report.written, (Names{"a.txt", "b.txt"}));
        } else {
            // The same inode and mode show the planted entry was left in place.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_FALSE(report.Complete());
            EXPECT_EQ(report.problem, Problem::FileFailed);
            EXPECT_EQ(report.problemMember, "a.txt");
            EXPECT_EQ(report.error, EEXIST);
            EXPECT_EQ(report.written, (Names{"b.txt"}));
        }
    }
}

TEST_F(Replace, ReportNamesTheFirstProblem) {
    struct Case {
        const char* what;
        std::vector<test::ZipMember> members;
        Problem problem;
        const char* member;
    };
    // The third case writes ok as a file, so ok/x then needs a folder where that file stands.
    const Case cases[] = {
        {"all placed, folder entries included",
         {{.name = "sub/", .data = ""}, {.name = "sub/x.txt", .data = "x"}},
         Problem::None,
         ""},
        {"name leaving the destination",
         {{.name = "../evil", .data = "e"}, {.name = "ok", .data = "k"}},
         Problem::NameRefused,
         "../evil"},
        {"folder blocked by a file",
         {{.name = "ok", .data = "k"}, {.name = "ok/x", .data = "x"}},
         Problem::FolderFailed,
         "ok/x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dest);
        fs::create_directories(dest);
        const UnzipReport& report = Unzip(c.members, dest);
        EXPECT_EQ(report.problem, c.problem);
        EXPECT_EQ(report.problemMember, c.member);
        EXPECT_EQ(report.Complete(), c.problem == Problem::None);
        EXPECT_EQ(ReadFile(outside / "victim"), "keep");
    }
    // A missing archive still fills the report, with NoArchive.
    zip.ZipFileName(dir / "missing.zip");
    EXPECT_FALSE(zip.UnzipAll(dest.string()));
    EXPECT_EQ(zip.LastReport().problem, Problem::NoArchive);
    EXPECT_FALSE(zip.LastReport().Complete());
}

TEST_F(Replace, DamagedMemberLeavesTheOldFileAsItWas) {
    test::WriteFile(dest / "a.txt", "old");
    const std::string data(4096, 'D');
    // The member is stored, so its data appears verbatim and byte 100 of it can be replaced in
    // place.
    WriteZip(zipPath, {{.name = "a.txt", .data = data, .method = 0}});
    std::string raw = ReadFile(zipPath);
    raw[raw.find(data) + 100] = 'X'; // the CRC no longer matches
    test::WriteFile(zipPath, raw);
    zip.ZipFileName(zipPath.string());
    zip.UnzipAll(dest.string());
    EXPECT_EQ(zip.LastReport().problem, Problem::MemberDamaged);
    EXPECT_FALSE(zip.LastReport().Complete());
    EXPECT_EQ(ReadFile(dest / "a.txt"), "old");
    // Only the old a.txt is listed: no temporary file from the failed member remains.
    EXPECT_EQ(ListDir(dest), (Names{"a.txt"}));
}

// A full disk: needs root for a small tmpfs of its own.
TEST_F(Replace, FullDiskLeavesTheOldFileAndNoPartialFile) {
    const fs::path small = fs::path(dir / "small");
    fs::create_directories(small);
    // The mount is tried only as root because of the short-circuit; either failure skips the test.
    if (::geteuid() != 0 || ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    // Detaches the tmpfs when the test body leaves scope, whichever expectations failed before.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    test::WriteFile(small / "update.exe", "old");
    const UnzipReport& report =
        Unzip({{.name = "update.exe", .data = std::string(1 << 20, 'U'), .method = 0}}, small);
    EXPECT_FALSE(report.Complete());
    EXPECT_EQ(report.problem, Problem::FileFailed);
    EXPECT_EQ(report.error, ENOSPC);
    EXPECT_EQ(ReadFile(small / "update.exe"), "old");
    EXPECT_EQ(ListDir(small), (Names{"update.exe"}));
}

} // namespace
} // namespace vx
