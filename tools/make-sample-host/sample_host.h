#pragma once
// Lays out a host product folder for tests and demos: "vextorin4.exe" (a real PE file with the
// chosen version resource), a minimal "vextorin4.ini" and optionally the side picture.
#include <optional>
#include <string>
#include <vector>

#include "platform/pe_version.h"

namespace vx {

struct SampleHostOptions {
    std::string dir;                                      // created with missing parents
    std::optional<platform::FileVersion> version = platform::FileVersion{4, 5, 0, 12};
    bool exe = true;                                      // false: no "vextorin4.exe" at all
    bool picture = false;                                 // write "wizards.jpg"
    std::vector<std::string> iniLines;                    // appended to "vextorin4.ini"
};

// False (with a reason in `error` when given) when a file or the folder cannot be written.
bool MakeSampleHost(const SampleHostOptions& options, std::string* error = nullptr);

// "4.5.0.12" -> {4, 5, 0, 12}: exactly four decimal parts of 0..65535, else nullopt.
std::optional<platform::FileVersion> ParseVersionText(const std::string& text);

} // namespace vx
