#pragma once
// Reads the fixed file version (VS_FIXEDFILEINFO.dwFileVersionMS/LS) from the RT_VERSION
// resource of a Windows PE file (PE32 or PE32+), found as the system's version call finds it:
// RT_VERSION entry ID 1, its first language; no ID 1 gives no version. Every offset, length and
// depth is bounds-checked: a missing, truncated or malformed file gives std::nullopt, never a
// crash or an endless walk.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vx::platform {

using FileVersion = std::array<std::uint16_t, 4>; // major, minor, release, build

std::optional<FileVersion> ReadPeFileVersion(const std::string& path);
std::optional<FileVersion> ParsePeFileVersion(std::string_view image);

} // namespace vx::platform
