// The Windows side of the platform layer, run under wine. Where wine answers differently from a
// real Windows the test says so and checks the answer against a second Windows call instead of
// a fixed value.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <shlobj.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <vector>

#include "platform/admin.h"
#include "platform/admin_rules.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/system_proxy.h"
#include "platform/tempdir.h"
#include "scratch_win.h"

namespace vx::platform {
namespace {

using test::U8;
using test::W;
using test::WinScratch;

// Sets an environment variable of this process (and so of the programs it starts) for a scope.
class EnvScope {
  public:
    EnvScope(const wchar_t* name, const std::optional<std::wstring>& value) : name_(name) {
        wchar_t buf[32768];
        const DWORD n = ::GetEnvironmentVariableW(name, buf, 32768);
        if (n > 0 && n < 32768)
            old_ = std::wstring(buf, n);
        ::SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
    }
    ~EnvScope() { ::SetEnvironmentVariableW(name_, old_ ? old_->c_str() : nullptr); }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

  private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(TempDirectoryWin, FollowsTmpThenTemp) {
    WinScratch dir;
    const std::wstring tmp = (dir.Path() / L"tmp-\u00dc").wstring();
    const std::wstring temp = (dir.Path() / L"temp").wstring();
    {
        const EnvScope a(L"TMP", tmp), b(L"TEMP", temp);
        EXPECT_EQ(TempDirectory(), U8(tmp) + "\\");
    }
    {
        const EnvScope a(L"TMP", std::nullopt), b(L"TEMP", temp + L"\\");
        EXPECT_EQ(TempDirectory(), U8(temp) + "\\");
    }
}

TEST(FoldersWin, ProgramFolderHoldsThisProgram) {
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_TRUE(std::filesystem::is_regular_file(W(folder + "test_platform_win.exe"))) << folder;
}

TEST(FoldersWin, DocumentFoldersAreTheShellFolders) {
    // The older shell call (CSIDL 5 and 46) names the same folders.
    struct Case {
        std::string got;
        int csidl;
    };
    const Case cases[] = {{UserDocumentsFolder(), CSIDL_PERSONAL},
                          {SharedDocumentsFolder(), CSIDL_COMMON_DOCUMENTS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csidl);
        wchar_t path[MAX_PATH] = {};
        ASSERT_EQ(::SHGetFolderPathW(nullptr, c.csidl, nullptr, SHGFP_TYPE_CURRENT, path), S_OK);
        EXPECT_EQ(c.got, U8(path));
        ASSERT_FALSE(c.got.empty());
        EXPECT_NE(c.got.back(), '\\');
    }
    EXPECT_NE(UserDocumentsFolder(), SharedDocumentsFolder());
}

TEST(FoldersWin, MountRootIsTheDrive) {
    // Under wine this program lies on Z: (the Unix root) and the Windows folder on C:.
    wchar_t windows[MAX_PATH];
    ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 2u);
    const std::string program = ProgramFolder();
    for (const auto& path : {program, U8(windows)}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(MountRootOf(path), path.substr(0, 3));
    }
    EXPECT_EQ(MountRootOf(program + "not-there\\deeper"), program.substr(0, 3));
}

TEST(AdminWin, TokenMembershipAndOverride) {
    // Wine gives every user an elevated administrator's token, so the real answer there is "yes"
    // and the installer's verb "open". An enabled membership (the shell's own test) always means
    // an administrator; on a Windows with UAC a program that is not elevated is one too, by the
    // deny-only entry its filtered token holds (admin_rules.h has the table).
    const TokenFacts token = ProcessTokenFacts();
    ASSERT_TRUE(token.groupsRead);
    if (::IsUserAnAdmin()) {
        EXPECT_TRUE(UserIsAdministrator());
        EXPECT_EQ(InstallerVerb(token), StartVerb::Open) << "elevated already";
    }
    EXPECT_EQ(UserIsAdministrator(), IsAdministrator(token));
    SetAdministratorOverride(false);
    EXPECT_FALSE(UserIsAdministrator());
    SetAdministratorOverride(true);
    EXPECT_TRUE(UserIsAdministrator());
    SetAdministratorOverride(std::nullopt);
    EXPECT_EQ(UserIsAdministrator(), IsAdministrator(token));
}

// The user's WinINet settings, restored at the end.
class InternetSettings {
  public:
    InternetSettings() {
        ::RegCreateKeyExW(HKEY_CURRENT_USER, kPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                          nullptr);
        enable_ = Read(L"ProxyEnable");
        server_ = Read(L"ProxyServer");
        override_ = Read(L"ProxyOverride");
    }
    ~InternetSettings() {
        Restore(L"ProxyEnable", enable_);
        Restore(L"ProxyServer", server_);
        Restore(L"ProxyOverride", override_);
        ::RegCloseKey(key_);
    }
    InternetSettings(const InternetSettings&) = delete;
    InternetSettings& operator=(const InternetSettings&) = delete;

    void Set(DWORD enable, const std::wstring& server, const std::wstring& bypass = L"") {
        if (bypass.empty())
            ::RegDeleteValueW(key_, L"ProxyOverride");
        else
            ::RegSetValueExW(key_, L"ProxyOverride", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(bypass.c_str()),
                             static_cast<DWORD>((bypass.size() + 1) * sizeof(wchar_t)));
        ::RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&enable),
                         sizeof enable);
        ::RegSetValueExW(key_, L"ProxyServer", 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(server.c_str()),
                         static_cast<DWORD>((server.size() + 1) * sizeof(wchar_t)));
    }

  private:
    static constexpr const wchar_t* kPath =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    struct Value {
        DWORD type = 0;
        std::vector<BYTE> bytes;
    };
    std::optional<Value> Read(const wchar_t* name) {
        DWORD type = 0, size = 0;
        if (::RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        Value v{type, std::vector<BYTE>(size)};
        ::RegQueryValueExW(key_, name, nullptr, &type, v.bytes.data(), &size);
        return v;
    }
    void Restore(const wchar_t* name, const std::optional<Value>& v) {
        if (v)
            ::RegSetValueExW(key_, name, 0, v->type, v->bytes.data(),
                             static_cast<DWORD>(v->bytes.size()));
        else
            ::RegDeleteValueW(key_, name);
    }
    HKEY key_ = nullptr;
    std::optional<Value> enable_, server_, override_;
};

TEST(SystemProxyWin, TakenFromTheInternetSettings) {
    // Wine falls back to http_proxy when the settings name no proxy: keep it out of the way.
    const EnvScope lower(L"http_proxy", std::nullopt), upper(L"HTTP_PROXY", std::nullopt);
    InternetSettings settings;
    struct Case {
        DWORD enable;
        const wchar_t* server;
        const char* want;
    };
    const Case cases[] = {
        {1, L"proxy.lan:3128", "proxy.lan:3128"},
        {1, L"ftp=f:21;http=web.lan:8080;https=sec.lan:443", "web.lan:8080"},
        {0, L"proxy.lan:3128", ""}, // switched off: direct
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.server));
        settings.Set(c.enable, c.server);
        EXPECT_EQ(SystemProxyText(), c.want);
    }
}

TEST(SystemProxyWin, BypassListIsWinInetsNotTheEnvironment) {
    const EnvScope lower(L"no_proxy", L"from.environment"), upper(L"NO_PROXY", L"from.environment");
    InternetSettings settings;
    settings.Set(1, L"proxy.lan:3128", L"*.intern.lan;10.*;<local>");
    EXPECT_EQ(SystemProxyBypass(), (std::vector<std::string>{"*.intern.lan", "10.*", "<local>"}));
    settings.Set(1, L"proxy.lan:3128");
    EXPECT_EQ(SystemProxyBypass(), std::vector<std::string>{});
}

// Starting programs through the shell: record-args.exe (built beside this program) writes
// what Windows handed it as its arguments.
class OpenFileWin : public ::testing::Test {
  protected:
    void SetUp() override {
        program_ = dir_ / "record-args.exe";
        std::filesystem::copy_file(W(ProgramFolder() + "record-args.exe"), W(program_));
    }
    // The lines recorded so far, after waiting for `count` of them.
    std::vector<std::string> Lines(std::size_t count) {
        std::vector<std::string> lines;
        test::WaitFor([&] {
            std::istringstream in(test::ReadAll(W(log_)));
            lines.clear();
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            return lines.size() >= count;
        });
        return lines;
    }

    WinScratch dir_;
    std::string program_;
    std::string log_ = dir_ / "record.log";
    EnvScope record_{L"VX_RECORD_FILE", W(log_)};
};

std::string Joined(const std::string& name, const std::vector<std::string>& args) {
    std::string line = name;
    for (const auto& a : args)
        line += "\t" + a;
    return line;
}

TEST_F(OpenFileWin, ParametersArriveAsOurSplitterReadsThem) {
    // Windows itself splits the parameter text in the started program; our splitter (used on
    // POSIX) must read the same arguments from it.
    const char* params[] = {
        "",
        "/silent",
        "a \"b c\" d",
        "x\\\"y \"\" z",
        "\\\\server\\share \"C:\\Program Files\\\\\"",
        "Gr\xC3\xBC\xC3\x9F\t\xE2\x82\xAC",
    };
    std::size_t n = 0;
    for (const char* p : params) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(OpenFile(program_, p));
        const auto lines = Lines(++n);
        ASSERT_EQ(lines.size(), n);
        EXPECT_EQ(lines.back(), Joined("record-args.exe", SplitCommandLine(p)));
    }
}

TEST_F(OpenFileWin, FailsWithoutStartingAnything) {
    std::filesystem::create_directory(dir_.Path() / L"folder.exe");
    wchar_t before[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir_.Path().c_str()));
    const bool bare = OpenFile("vx-no-such-program.exe", "");
    ::SetCurrentDirectoryW(before);
    EXPECT_FALSE(bare);
    // The shell answers 32 or less: no program for the file's type, no valid program image.
    const std::string noType = dir_.Write("data.vx-no-such-type", "data");
    const std::string notAProgram = dir_.Write("text.exe", "not a program");
    for (const auto& file :
         {dir_ / "missing.exe", dir_ / "folder.exe", std::string(), noType, notAProgram}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(OpenFile(file, ""));
    }
    EXPECT_TRUE(test::ReadAll(W(log_)).empty());
}

TEST_F(OpenFileWin, BareNameIsSearchedForAsTheShellDoes) {
    // The caller named without a folder ("vextorin4.exe"), started from elsewhere: the shell
    // finds it on PATH, as its own start would.
    WinScratch elsewhere;
    wchar_t before[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, before), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(elsewhere.Path().c_str()));
    wchar_t path[32768];
    const DWORD n = ::GetEnvironmentVariableW(L"PATH", path, 32768);
    const EnvScope searched(L"PATH", dir_.Path().wstring() + L";" + std::wstring(path, n < 32768 ? n : 0));
    const bool started = OpenFile("record-args.exe", "abc");
    ::SetCurrentDirectoryW(before);
    EXPECT_TRUE(started);
    const auto lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "record-args.exe\tabc");
}

// A folder descriptor as the download step holds one.
int OpenFolder(const std::string& path) {
    return ::openat(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

TEST_F(OpenFileWin, OpenFileAtStartsTheFileBelowTheFolder) {
    const int folder = OpenFolder(U8(dir_.Path().wstring()));
    ASSERT_GE(folder, 0);
    EXPECT_TRUE(OpenFileAt(folder, "record-args.exe", "/silent \"x y\"", "ignored"));
    const auto lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "record-args.exe\t/silent\tx y");
    ::close(folder);
}

TEST_F(OpenFileWin, OpenFileAtRefusesWhatIsNotAPlainFileBelowTheFolder) {
    std::filesystem::create_directories(dir_.Path() / L"sub" / L"folder.exe");
    std::filesystem::copy_file(W(program_), dir_.Path() / L"sub" / L"inner.exe");
    const int folder = OpenFolder(dir_ / "sub");
    ASSERT_GE(folder, 0);
    std::vector<std::string> refused = {"folder.exe",
                                        "missing.exe",
                                        "..\\record-args.exe",
                                        "../record-args.exe",
                                        "inner.exe:stream",
                                        ""};
    // A symbolic link to the program outside, where wine can make one.
    const std::wstring link = (dir_.Path() / L"sub" / L"link.exe").wstring();
    // Wine 8 answers success without making anything, so the link is looked for afterwards.
    const bool planted = ::CreateSymbolicLinkW(link.c_str(), W(program_).c_str(), 0x2) &&
                         ::GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES &&
                         (::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    if (planted)
        refused.push_back("link.exe");
    else
        std::cout << "the system made no symbolic link: that row is skipped\n";
    for (const auto& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(OpenFileAt(folder, name, "", name));
    }
    // The check above would pass for a function that refuses everything.
    EXPECT_TRUE(OpenFileAt(folder, "inner.exe", "", "inner.exe"));
    ::close(folder);
    const auto lines = Lines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "inner.exe");
}

// Written by an exit handler, which ending the process at once must not run.
void MarkExitHandler() {
    wchar_t mark[MAX_PATH];
    if (::GetEnvironmentVariableW(L"VX_EXIT_MARK", mark, MAX_PATH) > 0)
        std::ofstream(mark) << "exit handlers ran";
}

TEST(EndProcessWin, EndsAtOnceWithoutExitHandlers) {
    WinScratch dir;
    const std::string mark = dir / "mark.txt";
    const EnvScope env(L"VX_EXIT_MARK", W(mark));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(MarkExitHandler);
            EndProcess();
            std::exit(3); // not reached
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(W(mark)));

    int calls = 0;
    SetEndProcessHook([&] { ++calls; });
    EndProcess();
    SetEndProcessHook({});
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace vx::platform
