// Program starts with real processes: record-args and small scripts write what they were
// started with into a record file, which the tests poll (bounded) after OpenFile returns.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/pe_writer.h"
#include "platform/unique_fd.h"
#include "platform/process.h"
#include "scratch_dir.h"

namespace vx::platform {
namespace {

using Args = std::vector<std::string>;

// Parameters are split by the Windows rules. Blanks separate, quotes group and are dropped, and an
// unclosed quote runs to the end. Backslashes are literal except before a quote, where 2n of them
// give n and a grouping quote, and 2n+1 give n and a literal quote.
TEST(SplitCommandLine, WindowsRules) {
    const struct {
        const char* in;
        Args out;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"  lead   trail  ", {"lead", "trail"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"("/silent")", {"/silent"}},
        {R"("")", {""}},
        {R"(a "" b)", {"a", "", "b"}},
        {R"(ab"c d"ef)", {"abc def"}},
        {R"("open)", {"open"}},
        {R"(C:\P\host.exe \\server\share)", {R"(C:\P\host.exe)", R"(\\server\share)"}},
        {R"(\"x\")", {R"("x")"}},             // odd count: literal quote
        {R"(a\\\"b)", {R"(a\"b)"}},           // 3 backslashes + quote
        {R"(a\\"b c")", {R"(a\b c)"}},        // 2 backslashes + quote: grouping
        {R"("C:\dir x\\" next)", {R"(C:\dir x\)", "next"}},
        {R"(a\\\\"b")", {R"(a\\b)"}},
        {R"(tail\)", {R"(tail\)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SplitCommandLine(c.in), c.out);
    }
}

// Each test gets its own scratch folder. SetUp exports the record file's path as VX_RECORD_FILE so
// started programs, which inherit the environment, append there. TearDown removes it so later
// tests start with no record file set.
class OpenFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        record_ = dir_ / "record.log";
        ::setenv("VX_RECORD_FILE", record_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("VX_RECORD_FILE"); }

    // The record's lines once it has `n` of them, or what it has after 10 seconds.
    std::vector<std::string> WaitForLines(std::size_t n) const {
        // The started programs are detached and write later, so the file is reread whole every 10
        // ms. With n of 0 the first read returns at once.
        std::vector<std::string> lines;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            lines.clear();
            std::ifstream in(record_);
            for (std::string l; std::getline(in, l);)
                lines.push_back(l);
            if (lines.size() >= n)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (std::chrono::steady_clock::now() < end);
        return lines;
    }

    std::string WriteFile(const std::string& name, const std::string& text, mode_t mode) const {
        const std::string path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }

    // printf reuses its format for each argument, so the script appends one line per argument: its
    // name, a tab and the argument.
    static std::string RecorderScript(const std::string& name) {
        return "#!/bin/sh\nprintf '" + name + "\\t%s\\n' \"$@\" >> \"$VX_RECORD_FILE\"\n";
    }

    // Neither the helper child nor the started program may be left as our child (a zombie).
    static void ExpectNoChildren() {
        // waitpid with -1 and WNOHANG fails with ECHILD only when no child exists at all; a
        // running child gives 0 and a zombie gives its pid. errno is cleared first so a stale
        // ECHILD cannot pass.
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }

    test::ScratchDir dir_;
    std::string record_;
};

TEST_F(OpenFileTest, StartsProgramDetachedWithSplitParameters) {
    // The parameter string splits into "a b" and c, and record-args writes them tab-separated
    // after its name.
    ASSERT_TRUE(OpenFile(VX_RECORD_ARGS, R"("a b" c)"));
    EXPECT_EQ(WaitForLines(1), Args{"record-args\ta b\tc"});
    ExpectNoChildren();
}

// Each file is written without execute bits, and OpenFile must add the owner's bit before starting
// it. The cases cover .exe names in either case, .sh, and unknown names with #! or ELF content.
TEST_F(OpenFileTest, ProgramWithoutExecuteBitIsMadeExecutable) {
    std::ifstream elf(VX_RECORD_ARGS, std::ios::binary);
    const std::string elfBytes{std::istreambuf_iterator<char>(elf), {}};
    const struct {
        const char* name;
        std::string content;
        const char* recorded;
    } cases[] = {
        {"x.exe", RecorderScript("x.exe"), "x.exe\t/silent"},
        {"SETUP.EXE", RecorderScript("SETUP.EXE"), "SETUP.EXE\t/silent"},
        {"install.sh", RecorderScript("install.sh"), "install.sh\t/silent"},
        {"runme", RecorderScript("runme"), "runme\t/silent"},     // "#!" without a known name
        {"update", elfBytes, "update\t/silent"},                  // ELF without a known name
    };
    std::size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile(c.name, c.content, 0644);
        ASSERT_TRUE(OpenFile(path, "/silent"));
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR);
        const auto lines = WaitForLines(++expected);
        ASSERT_EQ(lines.size(), expected);
        EXPECT_EQ(lines.back(), c.recorded);
    }
    ExpectNoChildren();
}

// None of these may start: a missing file, a folder, a real Windows PE, an executable script
// without #!, a Windows path and an empty name.
TEST_F(OpenFileTest, FailsWhenNothingCouldBeExecuted) {
    const std::string windowsInstaller = dir_ / "setup.exe";
    ASSERT_TRUE(WritePeFile(windowsInstaller, FileVersion{4, 6, 0, 0}));
    const std::string noShebang = WriteFile("tool", "echo hi\n", 0755);
    std::filesystem::create_directory(dir_ / "folder.exe");
    for (const std::string& file :
         {dir_ / "missing.exe", dir_ / "folder.exe", windowsInstaller, noShebang,
          std::string(R"(C:\P\host.exe)"), std::string()}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(OpenFile(file, "/silent"));
    }
    ExpectNoChildren();
}

TEST_F(OpenFileTest, ProgramTheUserMayNotRunFails) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may run and change every file";
    // Owned by us but in a folder we cannot enter: neither chmod nor exec can reach it.
    std::filesystem::create_directory(dir_ / "locked");
    const std::string path = dir_ / "locked/x.exe";
    std::ofstream(path) << RecorderScript("x.exe");
    ::chmod((dir_ / "locked").c_str(), 0600);
    // The folder's mode 0600 lacks the search bit. It is given back afterwards so ScratchDir can
    // remove the folder's contents.
    EXPECT_FALSE(OpenFile(path, ""));
    ::chmod((dir_ / "locked").c_str(), 0700);
}

TEST_F(OpenFileTest, OtherFilesGoToXdgOpen) {
    const std::string bin = dir_ / "bin";
    std::filesystem::create_directory(bin);
    const std::string doc = WriteFile("readme.txt", "hello", 0644);
    // The value is copied at once, because setenv may invalidate the pointer that getenv returned.
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";

    ::setenv("PATH", bin.c_str(), 1);
    EXPECT_FALSE(OpenFile(doc, "ignored")) << "without xdg-open nothing can open it";

    WriteFile("bin/xdg-open", RecorderScript("xdg-open"), 0755);
    // PATH is restored before the assertion, which would return early and leave it changed.
    const bool started = OpenFile(doc, "ignored");
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(started);
    EXPECT_EQ(WaitForLines(1), Args{"xdg-open\t" + doc});
    ExpectNoChildren();
}

// The file started is the one in the folder that was opened, even when the folder's path has
// since been renamed away and replaced by another folder (a link or a folder of the same name)
// holding a program of the same name.
TEST_F(OpenFileTest, OpenFileAtStartsTheFileOfTheOpenedFolder) {
    // Each case puts the program, at mode 0644, in own and opens own as a descriptor. It then
    // renames own to moved and puts a link to others at own, whose decoys would touch swapped.
    const std::filesystem::path root = dir_.Path();
    std::ifstream elf(VX_RECORD_ARGS, std::ios::binary);
    const std::string elfBytes{std::istreambuf_iterator<char>(elf), {}};
    const std::filesystem::path others = root / "others";
    std::filesystem::create_directories(others / "sub");
    for (const char* name : {"update.exe", "sub/update.exe"})
        std::ofstream(others / name) << "#!/bin/sh\ntouch \"" << (root / "swapped").string() << "\"\n";
    const struct {
        const char* content; // "elf" for the record-args program
        const char* name;
        const char* recorded;
    } cases[] = {
        {"script", "update.exe", "update.exe\t/silent"},
        {"elf", "update.exe", "update.exe\t/silent"},
        {"script", "sub/update.exe", "update.exe\t/silent"},
        {"elf", "sub/update.exe", "update.exe\t/silent"},
    };
    std::size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.content) + " " + c.name);
        const std::filesystem::path own = root / "own";
        // Clears the previous case: moved goes, and own, by now a link, is removed without
        // touching its target.
        std::filesystem::remove_all(root / "moved");
        std::filesystem::remove(own);
        std::filesystem::create_directories(own / "sub");
        const std::string content = std::string(c.content) == "elf" ? elfBytes : RecorderScript("update.exe");
        std::ofstream(own / c.name, std::ios::binary) << content;
        ::chmod((own / c.name).c_str(), 0644);
        // The folder is opened before the rename, so the descriptor stays bound to the folder now
        // named moved.
        const UniqueFd folder(::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder);
        std::filesystem::rename(own, root / "moved");
        std::filesystem::create_directory_symlink(others, own);

        ASSERT_TRUE(OpenFileAt(folder.Get(), c.name, "/silent", (own / c.name).string()));
        const auto lines = WaitForLines(++expected);
        ASSERT_EQ(lines.size(), expected);
        EXPECT_EQ(lines.back(), c.recorded);
        struct stat st{};
        // The execute bit on the moved copy shows that chmod reached the opened folder's file and
        // not the file behind the link.
        ASSERT_EQ(::stat((root / "moved" / c.name).c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR);
    }
    // A decoy started by mistake runs detached, so it gets time to create swapped.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(root / "swapped"));
    ExpectNoChildren();
}

// Relative to f, these must all be refused: a link to a file outside, a path through a link to the
// parent, .., an absolute path, a folder, a FIFO, a missing name and an empty name.
TEST_F(OpenFileTest, OpenFileAtRefusesWhatLeavesTheFolderOrIsNoFile) {
    const std::filesystem::path root = dir_.Path();
    std::filesystem::create_directories(root / "f" / "dir");
    std::ofstream(root / "outside.exe") << RecorderScript("outside.exe");
    std::filesystem::create_symlink(root / "outside.exe", root / "f" / "link.exe");
    std::filesystem::create_directory_symlink(root, root / "f" / "up");
    ::mkfifo((root / "f" / "fifo.exe").c_str(), 0644);
    const UniqueFd folder(::open((root / "f").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const char* name : {"link.exe", "up/outside.exe", "../outside.exe", "dir", "fifo.exe",
                             "missing.exe", "", "/bin/true"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(OpenFileAt(folder.Get(), name, "", name));
    }
    // After a pause for any wrongly started program, WaitForLines(0) returns the record at once,
    // and it must be empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(WaitForLines(0).empty());
    ExpectNoChildren();
}

TEST(EndProcess, HookReplacesEndingTheProcess) {
    int calls = 0;
    // With a hook set, EndProcess calls the hook and returns instead of ending the process.
    SetEndProcessHook([&] { ++calls; });
    EndProcess();
    EndProcess();
    EXPECT_EQ(calls, 2);
    // The hook is cleared so that EndsAtOnceWithoutExitHandlers ends for real.
    SetEndProcessHook({});
}

void AtExitSignal() { std::fputs("atexit handler ran", stderr); }

TEST(EndProcess, EndsAtOnceWithoutExitHandlers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must end with code 0 and an empty stderr. A run atexit handler would print its
    // marker, and a return from EndProcess would print "returned" and exit with 3. The threadsafe
    // style runs the child in a freshly executed test binary.
    EXPECT_EXIT(
        {
            std::atexit(AtExitSignal);
            EndProcess();
            std::fputs("returned", stderr);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace
} // namespace vx::platform
