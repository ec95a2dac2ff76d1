#pragma once
// Reads the fixed file version (VS_FIXEDFILEINFO.dwFileVersionMS/LS) from the RT_VERSION
// resource of a Windows PE file (PE32 or PE32+), found as the system's version call finds it:
// RT_VERSION entry ID 1 (none gives no version), in the neutral language, else US English, else
// the first. Every offset, length and depth is bounds-checked: a missing, truncated or malformed
// file gives std::nullopt, never a crash or an endless walk.
// POSIX: ReadPeFileVersion is our own reader. Windows: GetFileVersionInfoW and
// VerQueryValueW("\\"), asked only about a file our reader finds a version in (the system call
// can crash on a malformed resource directory); our reader is also the tests' oracle there.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vx::platform {

using FileVersion = std::array<std::uint16_t, 4>; // major, minor, release, build

std::optional<FileVersion> ReadPeFileVersion(const std::string& path);
// Our own reader, over a whole image in memory or over a file of `size` bytes from which `read`
// fetches only the headers, the resource directory and the version block.
std::optional<FileVersion> ParsePeFileVersion(std::string_view image);
using PeByteReader = std::function<bool(std::uint64_t offset, void* out, std::size_t n)>;
std::optional<FileVersion> ParsePeFileVersion(const PeByteReader& read, std::uint64_t size);

// The data of resource `type` with number `id` (e.g. 24 and 1: the application manifest), found
// and bounds-checked as the version is; nullopt when the image has no such resource.
std::optional<std::string> ParsePeResource(std::string_view image, std::uint32_t type,
                                           std::uint32_t id);

} // namespace vx::platform
