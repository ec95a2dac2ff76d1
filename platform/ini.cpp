#include "platform/ini.h"

namespace vx::platform {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::string ParseIniString(std::string_view bytes, const std::string& section,
                           const std::string& key, const std::string& fallback) {
    // An editor's UTF-8 mark before the first section must not hide it.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    const std::string_view wantSection = Trim(section);
    const std::string_view wantKey = Trim(key);
    if (wantSection.empty() || wantKey.empty())
        return fallback;
    bool inSection = false;
    bool seenSection = false;
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view line = Trim(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        const auto close = line.find(']');
        // A '[' line without ']' is no section header but an ordinary line (a key without '=').
        if (!line.empty() && line.front() == '[' && close != std::string_view::npos) {
            if (inSection)
                return fallback; // only the first section of that name is searched
            const std::string_view name = Trim(line.substr(1, close - 1));
            inSection = !seenSection && EqualNoCase(name, wantSection);
            seenSection = seenSection || inSection;
            continue;
        }
        if (!inSection)
            continue;
        const auto eq = line.find('=');
        if (!EqualNoCase(Trim(line.substr(0, eq)), wantKey))
            continue;
        if (eq == std::string_view::npos)
            return fallback; // the key without any value, and it hides later lines of that key
        std::string_view value = Trim(line.substr(eq + 1));
        // A value enclosed in a pair of double or single quotes is returned without them.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return fallback;
}

} // namespace vx::platform
