/*
 * Copies the print and preview values from the per-user settings file into the host settings, and
 * does nothing when that file is the main settings file (compared through PathCase) or does not
 * exist.
 */
#include "settings/user_print.h"

#include "settings/host_settings.h"
#include "settings/numbers.h"
#include "settings/paths.h"
#include "settings/settings_file.h"

namespace vx {

void LoadUserPrintSettings() {
    auto& s = HostSettings();
    const std::string& file = s.UserSettingsFile;
    if (PathCase(file) == PathCase(s.MainSettingsFile) || !SettingsFileExists(file))
        return;
    // Only non-empty values overwrite borders, minborders and margin; a missing key leaves the
    // value already held.
    for (auto [key, field] : {std::pair{"borders", &s.borders}, std::pair{"minborders", &s.minborders},
                              std::pair{"margin", &s.margin}}) {
        if (std::string v = ReadIniValue(file, "print", key, ""); !v.empty())
            *field = v;
    }
    // StrToInt runs only when the key has a value, so a missing key keeps the old colour.
    if (const std::string v = ReadIniValue(file, "print", "crossboxcolor", ""); !v.empty())
        s.crossboxcolor = StrToInt(v);
    // The zoom is written in the desktop's notation: a decimal comma or a decimal point.
    const std::string zoom = ReadIniValue(file, "preview", "zoom", "");
    // A comma is tried first; if neither form parses, including an absent key, the zoom becomes
    // 0.5.
    auto z = ParseDecimal(zoom, ',');
    if (!z)
        z = ParseDecimal(zoom, '.');
    s.Zoom = z.value_or(0.5);
    // An absent key reads as "5".
    s.ZoomPos = StrToInt(ReadIniValue(file, "preview", "zoompos", "5"));
}

} // namespace vx
