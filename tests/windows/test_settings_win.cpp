// Paths, drives and the host settings on Windows, run under wine. Wine maps C: to its prefix's
// drive_c and Z: to the Linux root folder; the comments say where a real Windows differs.
#include "settings/encoding.h"
#include "settings/errors.h"
#include "settings/host_settings.h"
#include "settings/paths.h"
#include "settings/settings_io.h"
#include "settings/text.h"
#include "transfer/proxy_info.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "scratch_win.h"

using namespace vx;
using vx::test::ReadAll;
using vx::test::U8;
using vx::test::W;
namespace fs = std::filesystem;

namespace {

bool UnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// The drive letter the test program runs from (Z: under wine, which starts it from the Linux
// build folder), taken from the system directly.
std::string ProgramDriveLetter() {
    wchar_t name[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, name, MAX_PATH);
    return U8(std::wstring(1, name[0]));
}

// A scratch folder whose name has capitals and a non-ASCII letter ("Pr\u00fcfung"), so every
// path the tests hand over goes through the UTF-8 to UTF-16 conversion.
class Scratch {
  public:
    Scratch() : root_(scratch_.Path() / L"Vx Pr\u00fcfung") { fs::create_directories(root_); }
    const fs::path& root() const { return root_; }
    std::string path(const std::wstring& relative = L"") const {
        return U8((relative.empty() ? root_ : root_ / relative).wstring());
    }
    std::string Folder(const std::wstring& relative) const {
        fs::create_directories(root_ / relative);
        return path(relative);
    }
    std::string Write(const std::wstring& relative, const std::string& bytes) const {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << bytes;
        return path(relative);
    }

  private:
    vx::test::WinScratch scratch_;
    fs::path root_;
};

} // namespace

TEST(WinPaths, NativeAbsoluteAndFloppy) {
    struct Case { std::string path, native; bool absolute; };
    const Case cases[] = {
        {"c:/daten//x", "c:\\daten\\x", true},
        {"C:\\Windows\\", "C:\\Windows\\", true},
        {"C:", "C:", true},            // the current folder of drive C, still not relative
        {"d:x", "d:x", true},
        {"\\\\server\\share\\\\d", "\\\\server\\share\\d", true}, // network path keeps "\\"
        {"//server/share", "\\\\server\\share", true},
        {"\\\\\\x", "\\\\x", true},
        {"\\daten", "\\daten", true},  // root of the current drive
        {"a/b\\c", "a\\b\\c", false},
        {"1:\\x", "1:\\x", false},     // no drive letter
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativePath(c.path), c.native) << c.path;
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
    }
    EXPECT_EQ(AddBackslash("c:\\x"), "c:\\x\\");
    EXPECT_EQ(AddBackslash("c:/x/"), "c:/x/");
    EXPECT_EQ(PathCase("C:\\Programme\\\xC3\x9C"), "c:\\programme\\\xC3\x9C"); // ASCII only
    for (const char* p : {"a:", "A:\\x", "b:\\", "B:"})
        EXPECT_TRUE(IsFloppyPath(p)) << p;
    for (const char* p : {"c:\\", "a", "", "\\a:", "ab:"})
        EXPECT_FALSE(IsFloppyPath(p)) << p;
}

TEST(WinPaths, PlaceholdersExpandToWindowsFolders) {
    const std::string docs = GetUserDocumentsFolder();
    const std::string shared = GetSharedDocumentsFolder();
    ASSERT_TRUE(IsAbsolutePath(docs)) << docs;
    ASSERT_TRUE(IsAbsolutePath(shared)) << shared;
    ASSERT_NE(docs.back(), '\\');
    const std::string drive = ProgramDriveLetter();
    struct Case { std::string text, want; };
    const Case cases[] = {
        {"[userfolder]\\vextorin\\", docs + "\\vextorin\\"},
        {"[user]", docs + "\\"},
        {"[user]\\data\\", docs + "\\data\\"}, // the doubled "\" is collapsed
        {"x[shared]y", shared + "\\y\\"},
        {"[User]", "[User]\\"},
        {"[usb]", drive + ":\\vextorin\\"},
        {"[usb]data", drive + ":\\data\\"},
        {"[usb]\\data\\", drive + ":\\data\\"},
        {"c:\\daten", "c:\\daten\\"},
        {"c:/daten/", "c:\\daten\\"},
        {"\\\\server\\share\\daten", "\\\\server\\share\\daten\\"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFolderPlaceholders(c.text), c.want) << c.text;
    EXPECT_EQ(UsbFolder(), drive + ":\\vextorin\\");
}

TEST(WinDrives, DrivePresent) {
    EXPECT_TRUE(DrivePresent('C'));
    EXPECT_TRUE(DrivePresent('c'));
    // A letter the system does not list is absent.
    const DWORD drives = ::GetLogicalDrives();
    for (char d = 'Z'; d >= 'D'; --d) {
        if (!(drives & (1u << (d - 'A')))) {
            EXPECT_FALSE(DrivePresent(d)) << d;
            break;
        }
    }
    if (UnderWine()) {
        // Wine has no floppy drives and maps Z: to "/". A real Windows has A: only with a
        // floppy drive, which then counts only with a disk in it (asked without a dialog).
        for (const char d : {'A', 'b'})
            EXPECT_FALSE(DrivePresent(d)) << d;
        EXPECT_TRUE(DrivePresent('z'));
    }
    for (const char c : {'1', ':', '\\', '\0', '['}) {
        try {
            DrivePresent(c);
            ADD_FAILURE() << "no error for " << int(c);
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), "Laufwerk nicht vorhanden");
        }
    }
}

TEST(WinDrives, FolderReachable) {
    Scratch s;
    const std::string dir = s.Folder(L"Daten \u00dc");
    const std::string file = s.Write(L"datei.txt", "x");
    wchar_t cwdBefore[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, cwdBefore);
    struct Case { std::string path; bool want; };
    const Case cases[] = {
        {dir, true},
        {dir + "\\", true},
        {dir + "/", true},
        {LowerAscii(dir), true}, // case does not matter on Windows
        {"C:\\", true},
        {"c:", true},
        {file, false},
        {dir + "\\fehlt", false},
        {"", false},
        {"A:\\", false}, // no floppy drive (or no disk): no system dialog either
        {"B:", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FolderReachable(c.path), c.want) << c.path;
    if (UnderWine()) {
        EXPECT_TRUE(FolderReachable("Z:\\")); // the Linux root folder
    }
    wchar_t cwdAfter[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, cwdAfter);
    EXPECT_EQ(std::wstring(cwdAfter), std::wstring(cwdBefore));
}

TEST(WinSettingsFiles, WideNamesDevicesAndExclusiveCreation) {
    Scratch s;
    const std::string folder = s.path(L"Ordner \u00c4\\Unter");
    CreateFolders(folder + "\\");
    EXPECT_TRUE(fs::is_directory(s.root() / L"Ordner \u00c4" / L"Unter"));

    const std::string name = folder + "\\vextorin4-my.ini";
    EXPECT_FALSE(NameTaken(name));
    WriteNewFile(name, "[print]\r\nb=\xE4\r\n");
    EXPECT_TRUE(NameTaken(name));
    EXPECT_TRUE(SettingsFileExists(name));
    EXPECT_EQ(ReadFileBytes(name), "[print]\r\nb=\xE4\r\n");
    // Never written over, never left half-written.
    EXPECT_THROW(WriteNewFile(name, "other"), FileError);
    EXPECT_EQ(ReadFileBytes(name), "[print]\r\nb=\xE4\r\n");
    EXPECT_THROW(WriteNewFile(s.path(L"fehlt\\x.ini"), "x"), FileError);
    EXPECT_FALSE(NameTaken(s.path(L"fehlt")));

    // A folder, a device or a missing file in a settings file's place is refused, at once.
    EXPECT_FALSE(SettingsFileExists(folder));
    EXPECT_FALSE(SettingsFileExists(""));
    for (const std::string& bad : {folder, std::string("NUL"), std::string("CON"),
                                   s.path(L"fehlt.ini"), std::string("\xC3(")})
        EXPECT_THROW(ReadFileBytes(bad), FileError) << bad;
}

namespace {

class WinHostSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        oldCwd_ = fs::current_path();
        // Relative folders (an empty data folder) land in the scratch folder.
        fs::current_path(s_.root());
        program_ = s_.Folder(L"Programme\\Vextorin") + "\\";
        ResetHostSettings();
        ResetCurrentProxy();
    }
    void TearDown() override {
        fs::current_path(oldCwd_);
        ResetHostSettings();
        ResetCurrentProxy();
    }
    std::string MainFile() const { return program_ + "Vextorin4.INI"; }
    // The host writes its settings file in Windows-1252: "\u00dc" becomes the byte 0xDC.
    void WriteMain(const std::string& utf8) const {
        std::ofstream(fs::path(W(MainFile())), std::ios::binary) << Utf8ToWindows1252(utf8);
    }
    void Load() { LoadHostSettings(MainFile(), program_); }

    Scratch s_;
    fs::path oldCwd_;
    std::string program_;
};

} // namespace

TEST_F(WinHostSettings, StartsWithTheFloppyDrive) {
    const auto& s = HostSettings();
    EXPECT_EQ(s.copypath, "A:\\");
    EXPECT_FALSE(s.ExeFolder.empty());
    EXPECT_EQ(s.ExeFolder.back(), '\\');
    EXPECT_EQ(s.CurrentFolder, s.ExeFolder);
    // Loading without a settings file keeps it: gap filling only fills an empty copy path.
    Load();
    EXPECT_EQ(s.copypath, "A:\\");
    EXPECT_EQ(s.MainSettingsFile, LowerAscii(program_) + "vextorin4.ini");
    EXPECT_EQ(s.UserSettingsFile, s.MainSettingsFile);
    EXPECT_EQ(s.DataFolder, LowerAscii(program_));
    EXPECT_EQ(s.temppath, LowerAscii(program_) + "temp\\");
    EXPECT_TRUE(fs::is_directory(W(program_ + "Temp")));
    EXPECT_EQ(s.CdFolder, LowerAscii(program_) + "cd\\");
    EXPECT_EQ(s.printstyle, LowerAscii(program_) + "vextorin4.stv");
}

TEST_F(WinHostSettings, PathValuesOfAWindowsSettingsFile) {
    const std::string daten = s_.Folder(L"Daten \u00dc");
    const std::string style = s_.Write(L"Stile\\Druck.STV", "x");
    const std::string lower = LowerAscii(s_.path());
    using Check = std::function<void(const THostSettings&)>;
    struct Case { const char* name; std::string ini; Check check; };
    const Case cases[] = {
        {"data folder lower-cased, temp created",
         "DataPath=" + daten + "\r\n", [&](auto& st) {
             EXPECT_EQ(st.DataFolder, LowerAscii(daten) + "\\");
             EXPECT_EQ(st.temppath, LowerAscii(daten) + "\\temp\\");
             EXPECT_TRUE(fs::is_directory(W(daten + "\\temp")));
             EXPECT_EQ(st.copypath, "A:\\"); // the start value stands
             EXPECT_EQ(st.configpath, st.DataFolder);
         }},
        {"reachable folders with either separator",
         "TempPath=" + daten + "\r\nConfigPath=" + s_.path() + "/Daten \xC3\x9C/\r\n"
         "CopyPath=" + daten + "\\\r\n", [&](auto& st) {
             EXPECT_EQ(st.temppath, LowerAscii(daten) + "\\");
             EXPECT_EQ(st.configpath, LowerAscii(daten) + "\\");
             EXPECT_EQ(st.copypath, LowerAscii(daten) + "\\");
         }},
        {"floppy copy path without a drive test", "copypath=B:\r\n",
         [](auto& st) { EXPECT_EQ(st.copypath, "b:\\"); }},
        {"unreachable folders change nothing",
         "CopyPath=" + daten + "\\fehlt\r\nTempPath=Q:\\\r\nConfigPath=A:\\\r\n",
         [&](auto& st) {
             EXPECT_EQ(st.copypath, "A:\\");
             EXPECT_EQ(st.temppath, LowerAscii(program_) + "temp\\");
             EXPECT_EQ(st.configpath, LowerAscii(program_));
         }},
        {"style files", "PrintStyle=" + style + "\r\nHtmlStyle=Stile\\Druck.STV\r\n",
         [&](auto& st) {
             // An absolute name that exists stays as it is (lower-cased); a relative one found
             // against the current folder is taken in the program folder.
             EXPECT_EQ(st.printstyle, LowerAscii(style));
             EXPECT_EQ(st.htmlstyle, st.ExeFolder + "stile\\druck.stv");
         }},
        {"missing style file", "PrintStyle=C:\\fehlt.stv\r\n", [](auto& st) {
             EXPECT_EQ(st.printstyle, st.ExeFolder + "vextorin4.stv");
         }},
        {"client first: relative temp folder", "datapath=client\r\n", [&](auto& st) {
             EXPECT_EQ(st.DataFolder, "");
             EXPECT_EQ(st.temppath, "temp\\");
             EXPECT_TRUE(fs::is_directory(s_.root() / L"temp"));
         }},
        {"cd path kept as text", "CdPath=D:\\CD-Rom\r\n",
         [&](auto& st) { EXPECT_EQ(st.cdpath, "d:\\cd-rom"); }},
    };
    EXPECT_TRUE(lower.find("pr\xC3\xBC" "fung") != std::string::npos); // ASCII-only lowering
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHostSettings();
        ResetCurrentProxy();
        WriteMain(c.ini);
        Load();
        c.check(HostSettings());
    }
}

TEST_F(WinHostSettings, SettingsFileHeldExclusivelyFillsGapsThenFails) {
    WriteMain("proxyname=abcd\r\n");
    // Another program holds the file open without sharing it.
    const HANDLE h = ::CreateFileW(W(MainFile()).c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_THROW(Load(), FileError);
    ::CloseHandle(h);
    EXPECT_EQ(HostSettings().temppath, LowerAscii(program_) + "temp\\");
    EXPECT_TRUE(fs::is_directory(W(program_ + "temp")));
    EXPECT_FALSE(ProxyKnown());
}

TEST_F(WinHostSettings, PerUserFileInTheDocumentsFolder) {
    // The per-user file lives below the user's documents folder. Wine runs each test in a
    // throwaway prefix; a real Windows would get a folder in the user's own documents.
    if (!UnderWine())
        GTEST_SKIP() << "writes below the real documents folder";
    const std::string sub = "Vx Test " + std::to_string(std::random_device{}());
    const std::string docs = GetUserDocumentsFolder();
    // The per-user file's name comes from the ini reader as written; the data folder from the
    // lower-cased line. Both name the same folder on Windows.
    const std::string folder = docs + "\\" + sub + "\\";
    struct Cleanup {
        std::wstring path;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{W(folder)};
    WriteMain("[Data]\r\nDatapath=[userfolder]\\" + sub + "\\\r\n"
              "[Print]\r\nBorders=5,5,5,5\r\n[International]\r\nDecimal=,\r\n");
    Load();
    const auto& s = HostSettings();
    EXPECT_EQ(s.UserSettingsFile, folder + "vextorin4-my.ini");
    EXPECT_EQ(s.DataFolder, docs + "\\" + LowerAscii(sub) + "\\");
    EXPECT_EQ(ReadAll(W(s.UserSettingsFile)),
              "[print]\r\nborders=5,5,5,5\r\n[international]\r\ndecimal=,\r\n");
    EXPECT_EQ(s.borders, "5,5,5,5");
    EXPECT_DOUBLE_EQ(s.Zoom, 0.5);

    // Found again whatever the case of its name, and never replaced.
    const std::string own = "[Print]\r\nborders=7,7,7,7\r\n[Preview]\r\nzoompos=3\r\n";
    fs::remove(W(s.UserSettingsFile));
    std::ofstream(fs::path(W(folder + "VEXTORIN4-MY.INI")), std::ios::binary) << own;
    Load();
    EXPECT_EQ(ReadAll(W(folder + "vextorin4-my.ini")), own);
    EXPECT_EQ(s.borders, "7,7,7,7");
    EXPECT_EQ(s.ZoomPos, 3);
}
