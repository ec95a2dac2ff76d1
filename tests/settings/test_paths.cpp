#include "settings/errors.h"
#include "settings/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/folders.h"
#include "scratch.h"

using namespace vx;
using vxtest::Scratch;

TEST(Placeholders, StripLeavesWhatFollows) {
    struct Case { std::string text, placeholder; bool hit; std::string want; };
    const Case cases[] = {
        {"[user]", "[user]", true, ""},
        {"[user]\\data\\", "[user]", true, "\\data\\"},
        {"[user]\\data", "[user]", true, "\\data"},
        {"[user]data\\", "[user]", true, "data\\"},
        {"x[shared]y", "[shared]", true, "y"},
        {"[User]\\data", "[user]", false, "[User]\\data"},
        {"c:\\daten", "[usb]", false, "c:\\daten"},
    };
    for (auto c : cases) {
        EXPECT_EQ(StripPlaceholder(c.text, c.placeholder), c.hit) << c.text;
        EXPECT_EQ(c.text, c.want);
    }
    std::string longText = "[usb]" + std::string(400, 'x');
    EXPECT_TRUE(StripPlaceholder(longText, "[usb]"));
    EXPECT_EQ(longText.size(), 254u); // at most 255 from the "]" on, which is then dropped
}

TEST(Placeholders, ExpandToNativeFolders) {
    Scratch s;
    s.Set("XDG_DOCUMENTS_DIR", "/home/anna/Dokumente");
    s.Set("XDG_PUBLICSHARE_DIR", "/srv/Public/");
    const std::string usbRoot = platform::MountRootOf(platform::ProgramFolder());
    struct Case { std::string text, want; };
    const Case cases[] = {
        {"[userfolder]\\vextorin\\", "/home/anna/Dokumente/vextorin/"},
        {"[user]", "/home/anna/Dokumente/"},
        {"[user]\\data\\", "/home/anna/Dokumente/data/"},
        {"x[shared]y", "/srv/Public/y/"},
        {"[User]", "[User]/"},
        {"[usb]", usbRoot + "vextorin/"},
        {"[usb]data", usbRoot + "data/"},
        {"[usb]\\data\\", usbRoot + "data/"},
        {"c:\\daten", "/daten/"},
        {"/opt/Vextorin/Daten", "/opt/Vextorin/Daten/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFolderPlaceholders(c.text), c.want) << c.text;

    EXPECT_EQ(GetSpecialFolder(nullptr, 5), "/home/anna/Dokumente");
    EXPECT_EQ(GetSpecialFolder(nullptr, 46), "/srv/Public");
    EXPECT_EQ(GetSpecialFolder(nullptr, 26), "");
}

TEST(Paths, NativePathAndFloppy) {
    struct Case { std::string path, want; };
    const Case cases[] = {
        {"c:\\windows\\", "/windows/"}, {"C:", "/"},          {"d:\\x", "d:/x"},
        {"a\\\\b//c", "a/b/c"},         {"/usr/lib", "/usr/lib"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NativePath(c.path), c.want) << c.path;
    for (const char* p : {"a:", "A:\\x", "b:\\", "B:"})
        EXPECT_TRUE(IsFloppyPath(p)) << p;
    for (const char* p : {"c:\\", "a", "", "/a:", "ab:"})
        EXPECT_FALSE(IsFloppyPath(p)) << p;
}

TEST(Paths, DrivePresent) {
    for (const char c : {'A', 'b', 'D', 'z'})
        EXPECT_FALSE(DrivePresent(c)) << c;
    EXPECT_TRUE(DrivePresent('c'));
    EXPECT_TRUE(DrivePresent('C'));
    for (const char c : {'1', ':', '\\', '\0'}) {
        try {
            DrivePresent(c);
            ADD_FAILURE() << "no error for " << int(c);
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), "Laufwerk nicht vorhanden");
        }
    }
}

TEST(Paths, FolderReachable) {
    Scratch s;
    const std::string dir = (s.root() / "Daten").string();
    std::filesystem::create_directories(dir);
    const std::string file = s.Write("file.txt", "x");
    const std::string cwd = std::filesystem::current_path().string();
    EXPECT_TRUE(FolderReachable(dir));
    EXPECT_TRUE(FolderReachable(dir + "/"));
    EXPECT_TRUE(FolderReachable(dir + "\\"));
    EXPECT_TRUE(FolderReachable("/"));
    EXPECT_TRUE(FolderReachable("c:\\"));
    EXPECT_FALSE(FolderReachable((s.root() / "daten").string())); // case matters here
    EXPECT_FALSE(FolderReachable(file));
    EXPECT_FALSE(FolderReachable(dir + "/missing"));
    EXPECT_FALSE(FolderReachable("A:\\"));
    EXPECT_FALSE(FolderReachable(""));
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
}
