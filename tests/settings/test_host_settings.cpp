// LoadHostSettings over real settings files in a scratch folder.
#include "settings/encoding.h"
#include "settings/errors.h"
#include "settings/setting_values.h"
#include "settings/host_settings.h"
#include "settings/text.h"
#include "transfer/proxy_info.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "scratch.h"

using namespace vx;
using vxtest::ReadAll;
using vxtest::Scratch;
namespace fs = std::filesystem;

namespace {

// Windows-1252 bytes of "ö" and the UTF-8 text the settings hold for them.
const std::string kOe1252 = "\xF6";

class HostSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldCwd_ = fs::current_path();
        // Relative folders (an empty data folder) land in the scratch folder.
        fs::create_directories(s_.root() / "cwd");
        fs::current_path(s_.root() / "cwd");
        docs_ = (s_.root() / "Eigene Dateien").string();
        s_.Set("XDG_DOCUMENTS_DIR", docs_);
        program_ = (s_.root() / "Programme" / "Vextorin").string() + "/";
        fs::create_directories(program_);
        ResetHostSettings();
        ResetCurrentProxy();
        SetFieldSep(';');
    }
    void TearDown() override {
        fs::current_path(oldCwd_);
        ResetHostSettings();
        ResetCurrentProxy();
    }

    std::string MainFile() const { return program_ + "vextorin4.ini"; }
    void WriteMain(const std::string& bytes) const {
        std::ofstream(MainFile(), std::ios::binary) << bytes;
    }
    void Load() { LoadHostSettings(MainFile(), program_); }

    Scratch s_;
    fs::path oldCwd_;
    std::string docs_;
    std::string program_;
};

} // namespace

TEST_F(HostSettingsTest, KeyTable) {
    using Check = std::function<void(const THostSettings&, const TProxyInfo&)>;
    struct Case { const char* name; std::string ini; Check check; };
    const std::string docs = docs_;
    const Case cases[] = {
        {"blanks and case", "UseProxy = 1\r\nproxyname=abcd\r\n",
         [](auto&, auto& p) { EXPECT_TRUE(p.UseProxy); }},
        {"comment after value", "proxyport=8080 * office\r\n",
         [](auto&, auto& p) { EXPECT_EQ(p.ProxyPort, "8080"); }},
        {"comment line", "*proxyport=9999\r\n*level=3\r\n",
         [](auto& s, auto& p) { EXPECT_EQ(p.ProxyPort, "1081"); EXPECT_EQ(s.level, 1); }},
        {"quote ends value", "interviewfont=Times \"New\" Roman\r\n",
         [](auto& s, auto&) { EXPECT_EQ(s.interviewfont, "times"); }},
        {"sections ignored", "[print]\r\nborders=1,2,3,4\r\n[Data]\r\ndatapath=[user]\\data\\\r\n",
         [docs](auto& s, auto&) {
             EXPECT_EQ(s.borders, "1,2,3,4");
             EXPECT_EQ(s.DataFolder, docs + "/data/");
             EXPECT_EQ(s.CurrentFolder, docs + "/data/");
             EXPECT_EQ(s.temppath, docs + "/data/temp/");
             EXPECT_EQ(s.CdFolder, docs + "/data/cd/");
         }},
        {"crypt before password", "crypt=1\r\npassword=9A3F\r\n",
         [](auto&, auto& p) { EXPECT_EQ(p.AuthPw, "9a3f"); }},
        {"crypt after password", "password=9a3f\r\ncrypt=1\r\n",
         [](auto&, auto& p) {
             // The lower-cased hex is read as upper case before unscrambling.
             EXPECT_EQ(p.AuthPw, Windows1252ToUtf8(UnscramblePassword("9A3F")));
             EXPECT_EQ(Utf8Length(p.AuthPw), 2u);
         }},
        {"integer ranges", "level=9\r\nuserwidth=700\r\nuserheight=$300\r\nmaxprints=0\r\n",
         [](auto& s, auto&) {
             EXPECT_EQ(s.level, 1);
             EXPECT_EQ(s.userwidth, 1024);
             EXPECT_EQ(s.userheight, 768);
             EXPECT_EQ(s.maxprints, 99);
         }},
        {"hexadecimal", "userwidth=$500\r\nhttpport=0x1F90\r\n",
         [](auto& s, auto&) { EXPECT_EQ(s.userwidth, 1280); EXPECT_EQ(s.httpport, 8080); }},
        {"antenna in range", "boxplotantenna=0,15\r\n",
         [](auto& s, auto&) { EXPECT_DOUBLE_EQ(s.boxplotantenna, 0.15); }},
        {"antenna too big", "boxplotantenna=0,3\r\n",
         [](auto& s, auto&) { EXPECT_DOUBLE_EQ(s.boxplotantenna, 0.1); }},
        {"crossbox #65", "crossbox=#65\r\n", [](auto& s, auto&) { EXPECT_EQ(s.crossbox, "A"); }},
        {"crossbox 65", "crossbox=65\r\n", [](auto& s, auto&) { EXPECT_EQ(s.crossbox, "A"); }},
        {"crossbox x", "crossbox=X\r\n", [](auto& s, auto&) { EXPECT_EQ(s.crossbox, "x"); }},
        {"crossbox 0", "crossbox=0\r\n", [](auto& s, auto&) { EXPECT_EQ(s.crossbox, "0"); }},
        {"off list 1252", "off=Druckausgabe;Daten l" + kOe1252 + "schen;" + kOe1252 + "ffnen\r\n",
         [](auto& s, auto&) { EXPECT_EQ(s.SwitchedOffCodes, "4;h;2"); }},
        {"off list blank", "off=druckausgabe; auswerten\r\n",
         [](auto& s, auto&) { EXPECT_EQ(s.SwitchedOffCodes, "4"); }},
        {"client first", "datapath=client\r\n", [](auto& s, auto&) {
             EXPECT_EQ(s.DataFolder, "");
             EXPECT_EQ(s.temppath, "temp/");
         }},
        {"client second", "datapath=[User]\\A\\\r\ndatapath=Client\r\n",
         [docs](auto& s, auto&) { EXPECT_EQ(s.DataFolder, docs + "/A/"); }},
        {"netmode automatic", "netmode=Automatic\r\n",
         [](auto& s, auto&) { EXPECT_EQ(s.netmode, 3); EXPECT_EQ(s.EffectiveNetMode, 4); }},
        {"netmode automatic with master", "netmode=automatic\r\nmasterip=10.0.0.1\r\n",
         [](auto& s, auto&) { EXPECT_EQ(s.EffectiveNetMode, 2); }},
        {"netmode plain", "netmode=usb\r\n", [](auto& s, auto&) { EXPECT_EQ(s.EffectiveNetMode, 9); }},
        {"flags and defaults", "changepath=ja\r\nemail=ja\r\nscaninvert=0\r\ninterviewlock=1\r\n",
         [](auto& s, auto&) {
             EXPECT_TRUE(s.changepath); // malformed: its default 1
             EXPECT_FALSE(s.email);     // malformed: its default 0
             EXPECT_FALSE(s.scaninvert);
             EXPECT_TRUE(s.interviewlock);
         }},
        {"later line wins", "maxprints=5\r\nmaxprints=7\r\n",
         [](auto& s, auto&) { EXPECT_EQ(s.maxprints, 7); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetHostSettings();
        ResetCurrentProxy();
        WriteMain(c.ini);
        Load();
        c.check(HostSettings(), CurrentProxy());
    }
}

TEST_F(HostSettingsTest, MissingOrEmptyFileLeavesPresets) {
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty file" : "no file");
        fs::remove_all(program_ + "temp");
        if (empty)
            WriteMain("");
        HostSettings().borders = "stale";
        HostSettings().Zoom = 2.0;
        Load();
        const auto& s = HostSettings();
        EXPECT_EQ(s.MainSettingsFile, MainFile());
        EXPECT_EQ(s.UserSettingsFile, s.MainSettingsFile);
        EXPECT_EQ(s.DataFolder, program_); // capitals kept
        EXPECT_EQ(s.temppath, program_ + "temp/");
        EXPECT_TRUE(fs::is_directory(program_ + "temp"));
        EXPECT_EQ(s.CdFolder, program_ + "cd/");
        EXPECT_FALSE(fs::exists(program_ + "cd"));
        EXPECT_EQ(s.CurrentFolder, program_);
        EXPECT_EQ(s.copypath, program_);
        EXPECT_EQ(s.configpath, program_);
        EXPECT_EQ(s.printstyle, program_ + "vextorin4.stv");
        EXPECT_EQ(s.htmlstyle, program_ + "vextorin4.stw");
        EXPECT_EQ(s.borders, "");
        EXPECT_EQ(s.minborders, "10,10,10,10");
        EXPECT_EQ(s.interviewfont, "Arial");
        EXPECT_EQ(s.serverip, "0.0.0.101");
        EXPECT_EQ(s.httpport, 80);
        EXPECT_EQ(s.linelenlimit, 100000);
        EXPECT_DOUBLE_EQ(s.Zoom, 2.0); // no per-user values read
        EXPECT_FALSE(ProxyKnown());
    }
}

TEST_F(HostSettingsTest, PathValuesKeepCase) {
    const std::string temp = (s_.root() / "Temp Ordner").string();
    fs::create_directories(temp);
    const std::string style = (s_.root() / "Stile" / "Druck.STV").string();
    s_.Write("Stile/Druck.STV", "x");
    WriteMain("DataPath=[UserFolder]\\Vextorin Daten\\\r\n"
              "TempPath=" + temp + "\r\n"
              "ConfigPath=" + temp + "/missing\r\n"
              "PrintStyle=" + style + "\r\n"
              "HtmlStyle=Stile/None.stw\r\n"
              "InterviewPassword=GeHeim\r\n");
    Load();
    const auto& s = HostSettings();
    EXPECT_EQ(s.DataFolder, docs_ + "/Vextorin Daten/");
    EXPECT_EQ(s.temppath, temp + "/");
    EXPECT_EQ(s.configpath, s.DataFolder); // not reachable: unchanged, then filled
    EXPECT_EQ(s.printstyle, style);
    EXPECT_EQ(s.htmlstyle, s.ExeFolder + "vextorin4.stw");
    EXPECT_EQ(s.interviewpassword, "geheim");
    EXPECT_FALSE(fs::exists(s.DataFolder + "temp"));
}

TEST_F(HostSettingsTest, LastDataFolderCarriesAcrossLoads) {
    WriteMain("datapath=[user]\\eins\\\r\nnetmode=server\r\n");
    Load();
    EXPECT_EQ(HostSettings().LastDataFolder, docs_ + "/eins/");
    WriteMain("datapath=client\r\n");
    Load();
    EXPECT_EQ(HostSettings().DataFolder, docs_ + "/eins/");
    EXPECT_EQ(HostSettings().netmode, 1); // not preset, carries over
}

TEST_F(HostSettingsTest, ProxyKnownAndSystemProxy) {
    struct Case { std::string ini; const char* env; bool known, use; const char* name, *port; };
    const Case cases[] = {
        {"useproxy=1\r\nproxyname=abc\r\n", nullptr, false, true, "abc", "1081"},
        {"useproxy=1\r\nproxyname=abcd\r\n", nullptr, true, true, "abcd", "1081"},
        {"useproxy=0\r\nproxyname=abcd\r\n", nullptr, true, false, "abcd", "1081"},
        {"useproxy=0\r\nproxyname=abcd\r\n", "http://host:3128/", true, true, "host", "3128"},
        {"useproxy=1\r\nproxyname=mine\r\nproxyport=1\r\n", "http://host:3128/", true, true,
         "mine", "1"},
        {"", "http://user:pw@cache.lan:8080123/", true, true, "cache.lan", "80801"},
        {"", "noport.lan", false, false, "", "1081"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini + (c.env ? c.env : ""));
        ResetCurrentProxy();
        CurrentProxy().AuthName = "kept";
        s_.Set("http_proxy", c.env ? std::optional<std::string>(c.env) : std::nullopt);
        WriteMain(c.ini);
        Load();
        EXPECT_EQ(ProxyKnown(), c.known);
        EXPECT_EQ(CurrentProxy().UseProxy, c.use);
        EXPECT_EQ(CurrentProxy().ProxyName, c.name);
        EXPECT_EQ(CurrentProxy().ProxyPort, c.port);
        EXPECT_EQ(CurrentProxy().AuthName, "kept");
    }
}

TEST_F(HostSettingsTest, UnreadableMainFileFillsGapsThenFails) {
    ASSERT_EQ(mkfifo(MainFile().c_str(), 0600), 0); // exists, but is no file to read
    s_.Set("http_proxy", "http://host:3128/");
    EXPECT_THROW(Load(), FileError);
    EXPECT_TRUE(fs::is_directory(program_ + "temp"));
    EXPECT_EQ(HostSettings().temppath, program_ + "temp/");
    EXPECT_EQ(CurrentProxy().ProxyName, "host");
    EXPECT_TRUE(ProxyKnown());
}

TEST_F(HostSettingsTest, PerUserFileCreatedOnceAndRead) {
    const std::string main = "[Data]\r\nDatapath=[userfolder]\\vextorin\\\r\n"
                             "[Print]\r\nBorders=5,5,5,5\r\nMargin=2 * mm\r\n"
                             "[Other]\r\nkey=1\r\n[International]\r\nDecimal=,";
    WriteMain(main);
    Load();
    const std::string userFile = docs_ + "/vextorin/vextorin4-my.ini";
    const auto& s = HostSettings();
    EXPECT_EQ(s.UserSettingsFile, userFile);
    EXPECT_EQ(s.DataFolder, docs_ + "/vextorin/");
    EXPECT_EQ(ReadAll(userFile),
              "[print]\r\nborders=5,5,5,5\r\nmargin=2 * mm\r\n[international]\r\ndecimal=,\r\n");
    EXPECT_EQ(s.borders, "5,5,5,5");
    EXPECT_EQ(s.margin, "2");
    EXPECT_DOUBLE_EQ(s.Zoom, 0.5); // no preview section
    EXPECT_EQ(s.ZoomPos, 5);

    // An existing per-user file is read, never replaced.
    const std::string own = "[Print]\r\nborders=7,7,7,7\r\ncrossboxcolor=12\r\n"
                            "[Preview]\r\nZoom=0,75\r\nzoompos=3\r\n";
    std::ofstream(userFile, std::ios::binary) << own;
    Load();
    EXPECT_EQ(ReadAll(userFile), own);
    EXPECT_EQ(s.borders, "7,7,7,7");
    EXPECT_EQ(s.crossboxcolor, 12); // no range check here
    EXPECT_DOUBLE_EQ(s.Zoom, 0.75);
    EXPECT_EQ(s.ZoomPos, 3);
}

TEST_F(HostSettingsTest, MalformedPerUserNumbersRaiseAfterEarlierValues) {
    WriteMain("[Data]\r\nDatapath=[user]\\v\\\r\n");
    const std::string userFile = docs_ + "/v/vextorin4-my.ini";
    struct Case { std::string user; std::string message; double zoom; };
    const Case cases[] = {
        {"[print]\r\nborders=1,1,1,1\r\ncrossboxcolor=rot\r\n[preview]\r\nzoom=3\r\n",
         "'rot' ist kein g\xC3\xBCltiger Integerwert", -1.0},
        {"[print]\r\nborders=1,1,1,1\r\n[preview]\r\nzoom=abc\r\nzoompos=\r\n",
         "'' ist kein g\xC3\xBCltiger Integerwert", 0.5},
        {"[print]\r\nborders=1,1,1,1\r\n[preview]\r\nzoom=2.5\r\nzoompos=x\r\n",
         "'x' ist kein g\xC3\xBCltiger Integerwert", 2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        fs::create_directories(docs_ + "/v");
        std::ofstream(userFile, std::ios::binary) << c.user;
        HostSettings().Zoom = -1.0;
        try {
            Load();
            ADD_FAILURE() << "no error";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(HostSettings().borders, "1,1,1,1");
        EXPECT_DOUBLE_EQ(HostSettings().Zoom, c.zoom);
    }
}

TEST_F(HostSettingsTest, PerUserFileThatCannotBeCreated) {
    WriteMain("[Data]\r\nDatapath=[user]\\blocked\\\r\nproxyname=abcd\r\n");
    s_.Write("Eigene Dateien/blocked", "a file where the folder should be");
    EXPECT_THROW(Load(), FileError);
    // Gap filling ran; the main file was never read.
    EXPECT_EQ(HostSettings().temppath, program_ + "temp/");
    EXPECT_TRUE(fs::is_directory(program_ + "temp"));
    EXPECT_FALSE(ProxyKnown());
}
