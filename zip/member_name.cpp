#include "zip/member_name.h"

#include "platform/path.h"
#include "settings/encoding.h"

#include <cctype>

namespace vx::zip {

std::string DecodeMemberName(std::string_view raw, bool utf8Flag) {
    if (raw.size() > kMaxNameBytes)
        raw = raw.substr(0, kMaxNameBytes);
    if (const auto nul = raw.find('\0'); nul != std::string_view::npos)
        raw = raw.substr(0, nul);
    // Without the flag the bytes are Windows-1252, unless they already form valid UTF-8, as
    // many archivers store names without setting the flag.
    return utf8Flag ? std::string(raw) : DecodeHostText(raw);
}

std::string CutFolderPart(std::string_view name) {
    const auto cut = name.find_last_of("\\:");
    return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

std::optional<MemberPath> ResolveMemberPath(std::string_view name) {
    if (name.empty() || platform::IsPathSep(name.front()))
        return std::nullopt;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return std::nullopt;

    std::vector<std::string> parts;
    std::string_view last;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !platform::IsPathSep(name[end]))
            ++end;
        last = name.substr(start, end - start);
        if (last == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!last.empty() && last != ".") {
            parts.emplace_back(last);
        }
        start = end + 1;
    }

    MemberPath path;
    // Only a real last step names a file; "sub/", "sub/." and "sub/x/.." name folders.
    if (!last.empty() && last != "." && last != ".." && !parts.empty()) {
        path.leaf = std::move(parts.back());
        parts.pop_back();
    }
    path.folders = std::move(parts);
    return path;
}

} // namespace vx::zip
