/*
 * Parses the update server's information reply and its "name;size" update-file reply, and reads a
 * size text as a 32-bit integer. It also derives the name a file request carries and checks that a
 * server-given name stays below the download folder.
 */
#include "app/update_reply.h"

#include <charconv>

#include "settings/encoding.h"
#include "settings/text.h"
#include "transfer/fileutil.h"

namespace vx {

UpdateInfo ParseUpdateInfo(const std::string& reply) {
    UpdateInfo info;
    // "<br>" ends a line: the line break that fetching put after a final mark adds no line.
    std::string text = reply;
    // A final "<br>\r\n" loses its CR LF, so "a<br>\r\n" becomes "a<br>" and the mark alone ends
    // the last line.
    if (text.size() >= 6 && text.compare(text.size() - 6, 6, "<br>\r\n") == 0)
        text.resize(text.size() - 2);
    std::vector<std::string> lines = SplitLines(BrToLineBreaks(text));
    if (lines.empty())
        return info;
    // Only one leading empty line is dropped.
    if (lines.front().empty())
        lines.erase(lines.begin());
    if (lines.empty())
        return info;
    info.hasLines = true;
    if (lines.front().rfind("u:", 0) == 0) {
        info.hasUpdateLine = true;
        // At most 100 characters from the colon on (not bytes: the reply is UTF-8 by now).
        const std::string fields = Utf8Prefix(std::string_view(lines.front()).substr(1), 100);
        FieldSepGuard sep(';');
        info.offeredVersion = GetField(fields, 4);
        lines.erase(lines.begin());
    }
    info.text = JoinLines(lines);
    info.isErrorReport = info.text.rfind("Fehler:", 0) == 0 || info.text.rfind("Error:", 0) == 0;
    return info;
}

UpdateFileReply ParseUpdateFileReply(const std::string& reply) {
    FieldSepGuard sep(';');
    UpdateFileReply r;
    r.fileName = GetField(reply, 1);
    ReplaceAll(r.fileName, "\r\n", "");
    r.sizeText = GetField(reply, 2);
    return r;
}

std::optional<std::int32_t> ParseSizeText(const std::string& sizeText) {
    std::string s = sizeText;
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    const char* first = s.data() + i;
    const char* last = s.data() + s.size();
    // from_chars takes no '+', so it is skipped here: " +12\r\n" gives 12. "+", "12a" and
    // "3000000000" give nullopt.
    if (first != last && *first == '+')
        ++first;
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (first == last || ec != std::errc() || ptr != last)
        return std::nullopt;
    return value;
}

std::string RequestFileName(const std::string& serverName) {
    const auto cut = serverName.find_last_of("\\/:");
    return cut == std::string::npos ? serverName : serverName.substr(cut + 1);
}

bool IsSafeUpdateFileName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' || name.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    // Using <= lets a trailing separator give a last, empty part, so "a/../b" and "a/.." are both
    // refused.
    while (start <= name.size()) {
        const auto end = name.find_first_of("\\/", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // A name ending in a separator, such as "dir/", leaves an empty request name and is refused.
    return !RequestFileName(name).empty();
}

} // namespace vx
