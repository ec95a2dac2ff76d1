#pragma once
// Member names as the archive stores them, and where a member may land below the destination.
// Pure functions: no file system access.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::zip {

// Size of the name buffer handed to minizip; longer names are cut to this many bytes.
inline constexpr std::size_t kMaxNameBytes = 256;
// General-purpose flag bit 11: the name is UTF-8.
inline constexpr unsigned long kUtf8NameFlag = 1UL << 11;

// The name from a buffer holding `raw` (bytes up to the first NUL, at most kMaxNameBytes),
// decoded to UTF-8: as is with the UTF-8 flag, otherwise from Windows-1252.
std::string DecodeMemberName(std::string_view raw, bool utf8Flag);

// The part after the last "\" or ":"; a name whose folders are separated by "/" keeps them.
std::string CutFolderPart(std::string_view name);

// Where a member goes, relative to the destination folder.
struct MemberPath {
    std::vector<std::string> folders; // created one by one below the destination
    std::string leaf;                 // empty for a folder entry ("sub/") or a name ending in ".."
};

// Splits a member name at "/" and "\" and resolves "." and "..". Returns nothing for names that
// must not be extracted: absolute names, drive names ("C:..."), and names climbing above the
// destination with "..".
std::optional<MemberPath> ResolveMemberPath(std::string_view name);

} // namespace vx::zip
