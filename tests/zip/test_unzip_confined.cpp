// Members never land outside the destination: not by their names, not through planted links.
#include "tests/zip/archive_builder.h"
#include "zip/mini_zip.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::ListDir;
using test::ReadFile;
using test::WriteZip;
using Names = std::vector<std::string>;

// scratch/in.zip, scratch/outside/ (must stay as it is), scratch/work/dest/ (the destination).
class Confined : public ::testing::Test {
  protected:
    // Each test gets its own scratch folder. dest sits two levels down, so "../evil" would land in
    // work and "../../outside/victim" would reach the victim, both places the checks below watch.
    test::ScratchDir dir;
    fs::path zipPath = dir / "in.zip";
    fs::path outside = dir / "outside";
    fs::path work = dir / "work";
    fs::path dest = work / "dest";
    TMiniZip zip;

    void SetUp() override {
        fs::create_directories(outside);
        fs::create_directories(dest);
        test::WriteFile(outside / "victim", "keep");
    }

    // Writes the members to in.zip and unpacks them into dest. The name is first set to an unused
    // file and then back, so the object is given a new name on each call even when the archive
    // path repeats.
    bool Unzip(const std::vector<test::ZipMember>& members) {
        WriteZip(zipPath, members);
        zip.ZipFileName((dir / "none.zip"));
        zip.ZipFileName(zipPath.string());
        return zip.UnzipAll(dest.string());
    }

    // A file that a member placed outside dest shows up here as an extra entry: beside in.zip,
    // inside outside, or next to dest in work. victim must also still read "keep".
    void ExpectOutsideUntouched() {
        EXPECT_EQ(ListDir(dir.Path()), (Names{"in.zip", "outside", "work"}));
        EXPECT_EQ(ListDir(outside), (Names{"victim"}));
        EXPECT_EQ(ReadFile(outside / "victim"), "keep");
        EXPECT_EQ(ListDir(work), (Names{"dest"}));
    }
};

TEST_F(Confined, NamesLeavingTheDestinationAreSkipped) {
    // The process id keeps this absolute folder name apart from one left by another run, so the
    // exists check below sees only this run.
    const std::string absFolder = "/vx_zip_abs_" + std::to_string(::getpid());
    const std::string names[] = {
        "../evil",          "..\\evil",         "a/../../evil",       "../../outside/victim",
        absFolder + "/evil", "\\" + absFolder.substr(1) + "\\evil", "C:\\evil", "C:evil",
        (dir / "outside/victim")};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // dest is emptied each round, so the listing below shows only what this name's archive
        // produced.
        fs::remove_all(dest);
        fs::create_directories(dest);
        // A refused name does not fail the unpack: UnzipAll still returns true and the member
        // after it is written.
        EXPECT_TRUE(Unzip({{.name = name, .data = "evil"}, {.name = "ok.txt", .data = "ok"}}));
        ExpectOutsideUntouched();
        EXPECT_FALSE(fs::exists(absFolder));
        EXPECT_EQ(ListDir(dest), (Names{"ok.txt"}));
    }
}

TEST_F(Confined, PlantedFolderLinkIsNotFollowed) {
    fs::create_directory_symlink(outside, dest / "link");
    fs::create_directories(dest / "real");
    // up is a relative link whose target is itself a link to outside, so following either one
    // leads out of dest.
    fs::create_directory_symlink("../link", dest / "real/up");
    EXPECT_TRUE(Unzip({{.name = "link/evil.txt", .data = "evil"},
                       {.name = "real/up/evil.txt", .data = "evil"},
                       {.name = "link\\victim", .data = "evil"},
                       {.name = "ok.txt", .data = "ok"}}));
    ExpectOutsideUntouched();
    EXPECT_EQ(ReadFile(dest / "ok.txt"), "ok");
}

TEST_F(Confined, PlantedFileLinkIsNotWrittenThrough) {
    fs::create_symlink(outside / "victim", dest / "t.txt");
    // Both overwrite settings must leave the link as it is; ok.txt is removed after each pass, so
    // the second pass has to write it again.
    for (bool overwrite : {true, false}) {
        zip.UzOverwrite(overwrite);
        EXPECT_TRUE(Unzip({{.name = "t.txt", .data = "evil"}, {.name = "ok.txt", .data = "ok"}}));
        ExpectOutsideUntouched();
        EXPECT_TRUE(fs::is_symlink(dest / "t.txt"));
        EXPECT_EQ(ReadFile(dest / "ok.txt"), "ok");
        fs::remove(dest / "ok.txt");
    }
}

TEST_F(Confined, LinkMemberCannotCarryALaterMemberOut) {
    // lnk is stored as a link to outside; the member after it would pass through that link if the
    // link were made.
    EXPECT_TRUE(Unzip({{.name = "lnk", .data = outside.string(), .symlink = true},
                       {.name = "lnk/evil.txt", .data = "evil"},
                       {.name = "ok.txt", .data = "ok"}}));
    ExpectOutsideUntouched();
    EXPECT_EQ(ListDir(dest), (Names{"lnk", "ok.txt"}));
    // lnk is listed in dest but not as a symbolic link.
    EXPECT_FALSE(fs::is_symlink(dest / "lnk"));
}

TEST_F(Confined, PlantedFifoNeitherBlocksNorIsWritten) {
    ASSERT_EQ(::mkfifo((dest / "pipe").c_str(), 0666), 0);
    // A blocking open for writing on a FIFO waits for a reader that never comes, so this call
    // returning shows the fifo was not opened that way.
    EXPECT_TRUE(Unzip({{.name = "pipe", .data = "data"}, {.name = "ok.txt", .data = "ok"}}));
    EXPECT_TRUE(fs::is_fifo(dest / "pipe"));
    EXPECT_EQ(ReadFile(dest / "ok.txt"), "ok");
}

} // namespace
} // namespace vx
