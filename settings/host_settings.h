#pragma once
// The host product's settings: one process-wide record, filled by LoadHostSettings once per
// run and only read afterwards. The proxy settings live in vx::CurrentProxy()
// (transfer/proxy_info.h); ProxyKnown is kept here beside them.
//
// Keyed settings carry the names of their keys in the settings file; "datapath" fills
// DataFolder, "off" SwitchedOffCodes, "useproxy" to "password" CurrentProxy().
#include <cstdint>
#include <string>

namespace vx {

struct THostSettings {
    std::string MainSettingsFile;
    std::string UserSettingsFile; // the per-user file, or MainSettingsFile
    std::string ExeFolder;        // folder of the running program, trailing separator
    std::string DataFolder;       // trailing separator once set
    std::string LastDataFolder;   // what the previous "datapath" line produced; kept across loads
    std::string CurrentFolder;
    std::string CdFolder;
    std::int32_t EffectiveNetMode = 0;
    std::string LocalAddress; // compared with masterip; nothing fills it
    std::string SwitchedOffCodes;
    bool ProxyKnown = false;
    double Zoom = 0.0;
    std::int32_t ZoomPos = 0;

    std::int32_t level = 0;
    std::int32_t userrights = 0;
    bool changepath = false;
    std::string interviewpassword;
    std::string crossbox;
    std::string printstyle;
    std::string copypath;
    std::string temppath;
    std::string configpath;
    double boxplotantenna = 0.0;
    bool interviewlock = false;
    std::int32_t maxprints = 0;
    std::string interviewfont;
    bool flatbuttons = false;
    std::int32_t netmode = 0;
    std::string serverip;
    std::string masterip;
    std::string borders;
    std::string minborders;
    std::string margin;
    bool email = false;
    std::string cdpath;
    bool autoadjust = false;
    std::string htmlstyle;
    std::int32_t crossboxcolor = 0;
    std::int32_t httpport = 0;
    std::int32_t linelenlimit = 0;
    bool scaninvert = false;
    bool userwindow = false;
    std::int32_t userwidth = 0;
    std::int32_t userheight = 0;
    std::int32_t userleft = 0;
    std::int32_t usertop = 0;
};

// Network modes of "netmode".
inline constexpr std::int32_t kNetModeServer = 1;
inline constexpr std::int32_t kNetModeClient = 2;
inline constexpr std::int32_t kNetModeAutomatic = 3;
inline constexpr std::int32_t kNetModeMaster = 4;

THostSettings& HostSettings();
// The proxy name has at least 4 characters (set by LoadHostSettings).
bool ProxyKnown();
// Back to the values at program start (LastDataFolder empty, ExeFolder the program's folder,
// no copy path: there are no floppy drives here, so the data folder takes its place).
void ResetHostSettings();

// Reads the host's settings ("vextorin4.ini" in the folder of `iniFileName`, the per-user file
// it names) into HostSettings() and CurrentProxy(), creates the data folder's "temp" folder
// and falls back to the system proxy. Throws FileError when a settings file cannot be read or
// the per-user file cannot be created (after the gaps have been filled), ConversionError for
// a malformed per-user crossboxcolor or zoompos (after the values before it were applied).
void LoadHostSettings(const std::string& iniFileName, const std::string& programFolder);

} // namespace vx
