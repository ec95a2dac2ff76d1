/*
 * Loads the host settings in three steps: presets, then the lines of the main settings file, then
 * derived values for whatever is still empty. Every step writes into the process-wide
 * HostSettings() record and CurrentProxy(). The user print settings load last, and only when the
 * main file was read without an exception.
 */
#include "settings/encoding.h"
#include "settings/host_proxy.h"
#include "settings/host_settings.h"
#include "settings/paths.h"
#include "settings/setting_line.h"
#include "settings/settings_file.h"
#include "settings/text.h"
#include "settings/user_print.h"
#include "transfer/proxy_info.h"

namespace vx {
namespace {

void Presets(THostSettings& s, TProxyInfo& proxy, const std::string& programFolder) {
    s.userwindow = false;
    s.userwidth = 1024;
    s.userheight = 768;
    s.userleft = 0;
    s.usertop = 5;
    s.interviewlock = false;
    s.configpath.clear();
    s.temppath.clear();
    s.CurrentFolder.clear();
    s.CdFolder.clear();
    s.DataFolder = programFolder;
    s.level = 1;
    s.userrights = 15;
    s.printstyle = programFolder + "vextorin4.stv";
    s.htmlstyle = programFolder + "vextorin4.stw";
    s.interviewfont = "Arial";
    s.maxprints = 99;
    s.flatbuttons = false;
    s.serverip = "0.0.0.101";
    s.borders.clear();
    s.minborders = "10,10,10,10";
    proxy.UseProxy = false;
    proxy.ProxyName.clear();
    s.httpport = 80;
    s.linelenlimit = 100000;
    s.email = false;
}

void ReadMainFile(const std::string& file, THostSettings& s, TProxyInfo& proxy) {
    // A missing or empty file leaves the presets and MainSettingsFile untouched.
    if (!SettingsFileExists(file))
        return;
    const auto lines = SplitLines(ReadFileBytes(file));
    if (lines.empty())
        return;
    s.MainSettingsFile = file;
    for (const auto& line : lines)
        ApplySettingLine(CutSettingLine(DecodeHostText(line)), s, proxy);
    s.EffectiveNetMode = s.netmode;
    // Automatic mode becomes master when masterip equals LocalAddress, and client otherwise.
    if (s.netmode == kNetModeAutomatic)
        s.EffectiveNetMode = s.masterip == s.LocalAddress ? kNetModeMaster : kNetModeClient;
}

void FillGaps(THostSettings& s, TProxyInfo& proxy) {
    if (s.temppath.empty()) {
        // The folders derive from DataFolder as the file left it, so a "datapath" line moves temp
        // and cd along with it.
        s.temppath = AddBackslash(s.DataFolder + "temp");
        CreateFolders(s.temppath); // a folder that cannot be created is simply left missing
    }
    if (s.CdFolder.empty())
        s.CdFolder = AddBackslash(s.DataFolder + "cd");
    if (s.CurrentFolder.empty())
        s.CurrentFolder = s.DataFolder;
    if (s.copypath.empty())
        s.copypath = s.DataFolder;
    if (s.configpath.empty())
        s.configpath = s.DataFolder;
    // The system proxy is used only when the file did not switch a proxy on.
    if (!proxy.UseProxy)
        TakeSystemProxy();
    // This counts characters, not bytes, so a three-letter name with one two-byte character is
    // still too short.
    s.ProxyKnown = Utf8Length(proxy.ProxyName) >= 4;
}

std::string FolderOf(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    // "c:\x\a.ini" gives "c:\x\", and a name without a separator gives an empty folder.
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

} // namespace

void LoadHostSettings(const std::string& iniFileName, const std::string& programFolder) {
    auto& s = HostSettings();
    auto& proxy = CurrentProxy();
    // Paths are lower-cased only where case does not matter; elsewhere that would lose them.
    // The program folder gets its separator, so "temp" lands inside it even when given without.
    Presets(s, proxy, AddBackslash(PathCase(programFolder)));
    try {
        ReadMainFile(LocateSettingsFile(FolderOf(PathCase(iniFileName))), s, proxy);
    } catch (...) {
        FillGaps(s, proxy);
        throw;
    }
    FillGaps(s, proxy);
    LoadUserPrintSettings();
}

} // namespace vx
