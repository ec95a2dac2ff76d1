/*
 * Turns one line of the main settings file into a change of the host settings or the current
 * proxy. CutSettingLine strips line ends and comments; ApplySettingLine splits at the first "=",
 * looks the lower-cased key up in kKeys and normalises the value's case before Apply stores it
 * through IntSetting, FloatSetting, Flag and the rules of setting_values. Apply reads state that
 * earlier lines left behind ("crypt" uses the password already set, "client" reuses
 * LastDataFolder), so lines are applied in file order.
 */
#include "settings/setting_line.h"

#include <array>

#include "settings/encoding.h"
#include "settings/numbers.h"
#include "settings/paths.h"
#include "settings/setting_values.h"
#include "settings/settings_file.h"
#include "settings/text.h"

namespace vx {
namespace {

// Counted by Utf8Prefix before blanks are trimmed, so leading blanks use up part of the limit.
constexpr std::size_t kMaxValueChars = 255;

// Placeholders are words of the settings rules, so they count in any case inside path values.
std::string LowerPlaceholders(std::string value) {
    // Positions found in the lower-cased copy are reused in `value`, and each replacement has the
    // same length, so "D:\Data\[USER]\x" becomes "D:\Data\[user]\x" with the rest untouched.
    const std::string lower = LowerAscii(value);
    for (const char* word : {"[userfolder]", "[user]", "[shared]", "[usb]"}) {
        const std::string w = word;
        for (auto p = lower.find(w); p != std::string::npos; p = lower.find(w, p + w.size()))
            value.replace(p, w.size(), w);
    }
    return value;
}

// A name that is not found falls back to the standard file; `exeFolder` is put directly before a
// name, so it needs its trailing separator.
std::string StyleFile(const std::string& value, const std::string& exeFolder,
                      const char* standardName) {
    const std::string name = NativePath(value);
    if (!SettingsFileExists(name))
        return exeFolder + standardName;
    // An absolute name stands on its own; putting the program folder before it would name
    // a file that does not exist.
    return IsAbsolutePath(name) ? name : exeFolder + name;
}

// Any value outside 0..1, or no number at all, gives `fallback`: with fallback 1, "2" and "yes"
// both read as true.
bool Flag(const std::string& value, std::int32_t fallback) {
    return IntSetting(value, 0, 1, fallback) == 1;
}

// A key has an effect only when it has both a row in kKeys and a case in Apply.
enum class Key {
    datapath, level, userrights, changepath, interviewpassword, crossbox, printstyle, copypath,
    openanswers, temppath, configpath, boxplotantenna, interviewlock, off, maxprints,
    interviewfont, flatbuttons, netmode, serverip, masterip, borders, minborders, margin,
    useproxy, proxyname, proxyport, authorization, authname, password, crypt, email, cdpath,
    autoadjust, htmlstyle, crossboxcolor, httpport, linelenlimit, scaninvert, userwindow,
    userwidth, userheight, userleft, usertop
};

struct KeyRow {
    const char* name;
    Key key;
};

// Names are lower-case because the key is lower-cased before the comparison; the array size must
// equal the row count.
constexpr std::array<KeyRow, 43> kKeys{{
    {"datapath", Key::datapath},         {"level", Key::level},
    {"userrights", Key::userrights},     {"changepath", Key::changepath},
    {"interviewpassword", Key::interviewpassword},
    {"crossbox", Key::crossbox},         {"printstyle", Key::printstyle},
    {"copypath", Key::copypath},         {"openanswers", Key::openanswers},
    {"temppath", Key::temppath},         {"configpath", Key::configpath},
    {"boxplotantenna", Key::boxplotantenna},
    {"interviewlock", Key::interviewlock},
    {"off", Key::off},                   {"maxprints", Key::maxprints},
    {"interviewfont", Key::interviewfont},
    {"flatbuttons", Key::flatbuttons},   {"netmode", Key::netmode},
    {"serverip", Key::serverip},         {"masterip", Key::masterip},
    {"borders", Key::borders},           {"minborders", Key::minborders},
    {"margin", Key::margin},             {"useproxy", Key::useproxy},
    {"proxyname", Key::proxyname},       {"proxyport", Key::proxyport},
    {"authorization", Key::authorization},
    {"authname", Key::authname},         {"password", Key::password},
    {"crypt", Key::crypt},               {"email", Key::email},
    {"cdpath", Key::cdpath},             {"autoadjust", Key::autoadjust},
    {"htmlstyle", Key::htmlstyle},       {"crossboxcolor", Key::crossboxcolor},
    {"httpport", Key::httpport},         {"linelenlimit", Key::linelenlimit},
    {"scaninvert", Key::scaninvert},     {"userwindow", Key::userwindow},
    {"userwidth", Key::userwidth},       {"userheight", Key::userheight},
    {"userleft", Key::userleft},         {"usertop", Key::usertop},
}};

// `v` arrives trimmed, and lower-cased for every key that is not a path key, so the lower-case
// words compared here and in NetModeOf match however the file spelled them.
void Apply(Key key, const std::string& v, THostSettings& s, TProxyInfo& proxy) {
    switch (key) {
    case Key::datapath: {
        // "client", in any case, reuses LastDataFolder; the expanded result then becomes the last,
        // the data and the current folder at once.
        const std::string folder = LowerAscii(v) == "client" ? s.LastDataFolder : v;
        s.DataFolder = ExpandFolderPlaceholders(LowerPlaceholders(folder));
        s.LastDataFolder = s.DataFolder;
        s.CurrentFolder = s.DataFolder;
        break;
    }
    case Key::level: s.level = IntSetting(v, -4, 4, 1); break;
    case Key::userrights: s.userrights = IntSetting(v, 1, 15, 15); break;
    case Key::changepath: s.changepath = Flag(v, 1); break;
    case Key::interviewpassword: s.interviewpassword = v; break;
    case Key::crossbox: s.crossbox = CrossboxMark(v); break;
    case Key::printstyle: s.printstyle = StyleFile(v, s.ExeFolder, "vextorin4.stv"); break;
    // A floppy path is taken even when FolderReachable fails; any other unreachable folder keeps
    // the previous copypath.
    case Key::copypath:
        if (IsFloppyPath(v) || FolderReachable(v))
            s.copypath = AddBackslash(NativePath(v));
        break;
    case Key::openanswers: break;
    case Key::temppath:
        if (FolderReachable(v))
            s.temppath = AddBackslash(NativePath(v));
        break;
    case Key::configpath:
        if (FolderReachable(v))
            s.configpath = AddBackslash(NativePath(v));
        break;
    // FloatSetting takes fallback, high, low in that order: the range is 0.0 to 0.2 with fallback
    // 0.1, so "0,15" gives 0.15 and "0.5" gives 0.1.
    case Key::boxplotantenna: s.boxplotantenna = FloatSetting(v, 0.1, 0.2, 0.0); break;
    case Key::interviewlock: s.interviewlock = Flag(v, 0); break;
    case Key::off: s.SwitchedOffCodes = ModuleListToCodes(v); break;
    case Key::maxprints: s.maxprints = IntSetting(v, 1, 999, 99); break;
    case Key::interviewfont: s.interviewfont = v; break;
    case Key::flatbuttons: s.flatbuttons = Flag(v, 0); break;
    case Key::netmode: s.netmode = NetModeOf(v); break;
    case Key::serverip: s.serverip = v; break;
    case Key::masterip: s.masterip = v; break;
    case Key::borders: s.borders = v; break;
    case Key::minborders: s.minborders = v; break;
    case Key::margin: s.margin = v; break;
    case Key::useproxy: proxy.UseProxy = Flag(v, 0); break;
    case Key::proxyname: proxy.ProxyName = v; break;
    case Key::proxyport: proxy.ProxyPort = v; break;
    case Key::authorization: proxy.AuthNeeded = Flag(v, 0); break;
    case Key::authname: proxy.AuthName = v; break;
    case Key::password: proxy.AuthPw = v; break;
    // A later password line replaces the unscrambled text with the raw value again, and a second
    // "crypt = 1" unscrambles twice. Upper-casing undoes the lower-casing the value got as a
    // non-path key.
    case Key::crypt:
        // Works on the password read so far; the plain bytes are Windows-1252 text.
        if (Flag(v, 0))
            proxy.AuthPw = Windows1252ToUtf8(UnscramblePassword(UpperAscii(proxy.AuthPw)));
        break;
    case Key::email: s.email = Flag(v, 0); break;
    case Key::cdpath: s.cdpath = v; break;
    case Key::autoadjust: s.autoadjust = Flag(v, 1); break;
    case Key::htmlstyle: s.htmlstyle = StyleFile(v, s.ExeFolder, "vextorin4.stw"); break;
    case Key::crossboxcolor: s.crossboxcolor = IntSetting(v, 0, 8, 5); break;
    case Key::httpport: s.httpport = IntSetting(v, 1, 999999, 80); break;
    case Key::linelenlimit: s.linelenlimit = IntSetting(v, 1, 10000000, 100000); break;
    case Key::scaninvert: s.scaninvert = Flag(v, 1); break;
    case Key::userwindow: s.userwindow = Flag(v, 0); break;
    case Key::userwidth: s.userwidth = IntSetting(v, 800, 3600, 1024); break;
    case Key::userheight: s.userheight = IntSetting(v, 600, 2700, 768); break;
    case Key::userleft: s.userleft = IntSetting(v, 0, 1000, 0); break;
    case Key::usertop: s.usertop = IntSetting(v, 0, 1000, 5); break;
    }
}

} // namespace

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string CutSettingLine(const std::string& line) {
    std::string s = line;
    if (const auto cr = s.find('\r'); cr != std::string::npos)
        s.erase(cr, 1);
    std::erase(s, '\n');
    // The markers are tried in this order, not by position: from `a = "x*y"` the star wins and `a
    // = "x` remains, quote included.
    if (const auto star = s.find('*'); star != std::string::npos)
        s.erase(star);
    else if (const auto quote = s.find('"'); quote != std::string::npos)
        s.erase(quote);
    else if (const auto bracket = s.find('['); bracket != std::string::npos && bracket <= 1)
        s.erase(bracket);
    return s;
}

std::int32_t IntSetting(const std::string& text, std::int32_t low, std::int32_t high,
                        std::int32_t fallback) {
    // Text that is no number falls to `fallback` like an out-of-range one; both ends of the range
    // are inclusive.
    const auto v = ParseInt32(text);
    return (v && *v >= low && *v <= high) ? *v : fallback;
}

double FloatSetting(const std::string& text, double fallback, double high, double low) {
    std::string t = text;
    if (const auto comma = t.find(','); comma != std::string::npos)
        t[comma] = '.';
    const auto v = ParseDecimal(t, '.');
    return (v && *v >= low && *v <= high) ? *v : fallback;
}

bool IsPathKey(const std::string& key) {
    for (const char* k :
         {"datapath", "temppath", "configpath", "copypath", "cdpath", "printstyle", "htmlstyle"})
        if (key == k)
            return true;
    return false;
}

void ApplySettingLine(const std::string& line, THostSettings& settings, TProxyInfo& proxy) {
    // Only the first "=" splits, so a value may itself contain "=".
    const auto eq = line.find('=');
    if (eq == std::string::npos)
        return;
    const std::string key = LowerAscii(TrimBlanks(line.substr(0, eq)));
    for (const auto& row : kKeys) {
        if (key != row.name)
            continue;
        std::string value = TrimBlanks(Utf8Prefix(line.substr(eq + 1), kMaxValueChars));
        // Path keys keep their case where the file system needs it; LowerPlaceholders and the
        // "client" test in Apply handle their case-free words.
        value = IsPathKey(key) ? PathCase(value) : LowerAscii(value);
        Apply(row.key, value, settings, proxy);
        return;
    }
}

void ApplySettingLine(const std::string& line) {
    ApplySettingLine(line, HostSettings(), CurrentProxy());
}

} // namespace vx
