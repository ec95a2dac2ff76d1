// The platform pieces the host settings rely on: XDG folders, ini reader, system proxy,
// administrator test.
#include "platform/admin.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/system_proxy.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch.h"

using namespace vx::platform;
using vxtest::Scratch;

TEST(PlatformFolders, EnvironmentThenUserDirsFileThenDefaults) {
    Scratch s;
    const std::string home = s.home();
    EXPECT_EQ(UserDocumentsFolder(), home + "/Documents");
    EXPECT_EQ(SharedDocumentsFolder(), home + "/Public");

    s.Write("home/.config/user-dirs.dirs",
            "# written by a desktop\n"
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/\"\n"
            "XDG_PUBLICSHARE_DIR=\"/srv/\\\"quoted\\\" share\"\n");
    EXPECT_EQ(UserDocumentsFolder(), home + "/Dokumente");
    EXPECT_EQ(SharedDocumentsFolder(), "/srv/\"quoted\" share");

    // XDG_CONFIG_HOME points elsewhere: that file counts, the one in ~/.config does not.
    s.Set("XDG_CONFIG_HOME", (s.root() / "cfg").string());
    s.Write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=relative/ignored\n");
    EXPECT_EQ(UserDocumentsFolder(), home + "/Documents");

    s.Set("XDG_DOCUMENTS_DIR", "/data/docs/");
    s.Set("XDG_PUBLICSHARE_DIR", "/data/public");
    EXPECT_EQ(UserDocumentsFolder(), "/data/docs");
    EXPECT_EQ(SharedDocumentsFolder(), "/data/public");
}

TEST(PlatformFolders, ProgramFolderAndMountRoot) {
    const std::string program = ProgramFolder();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.back(), '/');
    EXPECT_EQ(access((program + "test_settings_platform").c_str(), X_OK), 0) << program;
    const std::string root = MountRootOf(program);
    EXPECT_EQ(root.back(), '/');
    EXPECT_EQ(program.rfind(root == "/" ? "/" : root, 0), 0u) << root;
    EXPECT_EQ(MountRootOf("/proc/self"), "/proc/");
    EXPECT_EQ(MountRootOf("/no/such/folder"), "/");
}

TEST(PlatformIni, WindowsSemantics) {
    Scratch s;
    const std::string file = s.Write("a.ini",
                                     "top=outside\r\n"
                                     "[Data]\r\n"
                                     "  DataPath =  [userfolder]\\x\\  \r\n"
                                     "datapath=second\r\n"
                                     "empty=\r\n"
                                     "quoted=\" a b \"\r\n"
                                     "[ print ]\n"
                                     "borders=1,2\n"
                                     "[data]\n"
                                     "late=1\n");
    struct Case { const char* section; const char* key; const char* want; };
    const Case cases[] = {
        {"data", "DATAPATH", "[userfolder]\\x\\"}, // case-insensitive, trimmed, first wins
        {"Data", "empty", ""},                       // empty value, not the default
        {"data", "quoted", " a b "},                 // enclosing quotes removed
        {"PRINT", "borders", "1,2"},
        {"data", "top", "dflt"},                     // keys before any section belong to none
        {"data", "late", "dflt"},                    // only the first such section is read
        {"print", "missing", "dflt"},
        {"nosection", "borders", "dflt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadIniString(file, c.section, c.key, "dflt"), c.want) << c.section << "/" << c.key;
    EXPECT_EQ(ReadIniString((s.root() / "missing.ini").string(), "data", "x", "dflt"), "dflt");
}

TEST(PlatformProxy, TextFromEnvironment) {
    Scratch s;
    EXPECT_EQ(SystemProxyText(), "");
    struct Case { const char* value; const char* want; };
    const Case cases[] = {
        {"http://host:3128/", "host:3128"},
        {"host:3128", "host:3128"},
        {"http://user:p%40ss@proxy.lan:8080", "proxy.lan:8080"},
        {"http://proxy.lan/", "proxy.lan"},
    };
    for (const auto& c : cases) {
        s.Set("http_proxy", c.value);
        EXPECT_EQ(SystemProxyText(), c.want) << c.value;
    }
    s.Set("http_proxy", std::nullopt);
    s.Set("HTTP_PROXY", "http://upper:81");
    EXPECT_EQ(SystemProxyText(), "upper:81");
    s.Set("http_proxy", "lower:82");
    EXPECT_EQ(SystemProxyText(), "lower:82");
}

TEST(PlatformAdmin, RealAnswerAndOverride) {
    const bool real = UserIsAdministrator();
    if (geteuid() == 0) {
        EXPECT_TRUE(real);
    }
    SetAdministratorOverride(!real);
    EXPECT_EQ(UserIsAdministrator(), !real);
    SetAdministratorOverride(std::nullopt);
    EXPECT_EQ(UserIsAdministrator(), real);
}

// As root, a child drops to an ordinary user with chosen groups: membership of sudo (as a
// supplementary or as the primary group) makes an administrator, other groups do not.
TEST(PlatformAdmin, GroupMembershipOfOrdinaryUser) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to switch users";
    const group* sudo = getgrnam("sudo");
    if (!sudo)
        GTEST_SKIP() << "no group sudo";
    const gid_t sudoGid = sudo->gr_gid;
    struct Case { gid_t primary; std::vector<gid_t> extra; bool want; };
    const Case cases[] = {
        {65534, {}, false},
        {65534, {sudoGid}, true},
        {sudoGid, {}, true},
        {65534, {65534}, false},
    };
    for (const auto& c : cases) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (setgroups(c.extra.size(), c.extra.data()) != 0 || setgid(c.primary) != 0 ||
                setuid(65534) != 0)
                _exit(3);
            _exit(UserIsAdministrator() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.want ? 1 : 0) << "primary " << c.primary;
    }
}
