/*
 * Splits text into fields at a process-wide separator character and provides replacing, line
 * splitting and joining, ASCII lower-casing, blank trimming, path-separator appending and
 * upper-case hexadecimal conversion. SplitFirst and GetField read the separator on every call, so
 * a FieldSepGuard alive around a call changes how that call splits. Each cut keeps at most
 * kMaxRest characters of what follows the separator. The trims treat only the space byte as blank.
 */
#include "settings/text.h"

#include <algorithm>

#include "platform/path.h"

namespace vx {
namespace {
// Shared by SplitFirst and GetField and written only by SetFieldSep and FieldSepGuard.
char g_fieldSep = ';';
// Caps the remainder kept after a cut, so a rest longer than 1,000,000 characters comes back
// shortened.
constexpr std::size_t kMaxRest = 1000000;
} // namespace

char FieldSep() { return g_fieldSep; }
void SetFieldSep(char sep) { g_fieldSep = sep; }

// The separator in force is saved before the new one is set, so nested guards restore in reverse
// order as they are destroyed.
FieldSepGuard::FieldSepGuard(char sep) : previous_(g_fieldSep) { g_fieldSep = sep; }
FieldSepGuard::~FieldSepGuard() { g_fieldSep = previous_; }

// Example: "a;b;c" gives field "a" and leaves "b;c"; ";b" gives field "" and leaves "b"; text
// without a separator moves whole into field and leaves "".
void SplitFirst(std::string& text, std::string& field) {
    const auto p = text.find(g_fieldSep);
    if (p == std::string::npos) {
        field = text;
        text.clear();
        return;
    }
    field = text.substr(0, p);
    text = text.substr(p + 1, kMaxRest);
}

// n cuts are made and the last one wins. For "a;;c": n=1 gives "a", n=2 meets the separator at
// position 0 and gives " ", n=3 gives "c", and n=4 finds an empty rest and gives "". With n below
// 1 the loop never runs and "" is returned.
std::string GetField(const std::string& text, std::int32_t n) {
    std::string field;
    std::string work = text;
    for (std::int32_t i = 0; i < n; ++i) {
        const auto p = work.find(g_fieldSep);
        if (p == std::string::npos) {
            field = work;
            work.clear();
            continue;
        }
        field = (p == 0) ? std::string(" ") : work.substr(0, p);
        work = work.substr(p + 1, kMaxRest);
        // Once the text is used up, every further pass yields "" (handled by npos above).
    }
    return field;
}

// Nothing changes when `from` is empty, equals `to`, or the text is empty.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty() || from == to || text.empty())
        return;
    if (to.find(from) != std::string::npos) {
        // Re-scanning from the start would find `from` inside `to` for ever: replace each
        // occurrence present in the text once, left to right.
        std::string out;
        std::size_t pos = 0;
        // The search runs over the unchanged text, so inserted copies of `to` are never searched
        // again. Example: "aa" with "a" to "ab" gives "abab".
        for (auto p = text.find(from); p != std::string::npos; p = text.find(from, pos)) {
            out.append(text, pos, p - pos).append(to);
            pos = p + from.size();
        }
        // The part after the last occurrence is added unchanged.
        text = out + text.substr(pos);
        return;
    }
    // Searching again from where the replacement starts finds the occurrences it forms with
    // what stood before it as well, which is the same result as restarting at the text's start,
    // without the quadratic cost.
    std::size_t start = 0;
    for (auto p = text.find(from); p != std::string::npos; p = text.find(from, start)) {
        text.replace(p, from.size(), to);
        // The next search starts from.size()-1 characters before the replacement. Example: "aab"
        // with "ab" to "b": the match at 1 gives "ab", the search restarts at 0, that match gives
        // "b", and no match remains.
        start = (p >= from.size() - 1) ? p - (from.size() - 1) : 0;
    }
}

// Example: "a\r\n\r\nb" gives "a", "", "b"; "\n" gives one empty line; "\n\r" gives two, because
// only CR followed by LF counts as a single break.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n')
            ++start;
    }
    return lines;
}

// For lines that hold no CR or LF, SplitLines of the result gives the same lines back; no lines
// give "".
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines)
        out.append(l).append("\r\n");
    return out;
}

// The parameter is a copy, so the caller's string is untouched.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// At least one character always stays, so "   " becomes " ", which TrimTrailingBlanks then
// empties. Example: two blanks before 20,000 other characters: end becomes 10,001 after the first
// blank and stays there, so 9,999 characters are returned.
std::string TrimLeadingBlanks(const std::string& text) {
    // Each dropped blank keeps at most the next 10,000 characters, as the host program did.
    std::size_t i = 0;
    std::size_t end = text.size();
    while (end - i >= 2 && text[i] == ' ') {
        ++i;
        end = std::min(end, i + 10000);
    }
    return text.substr(i, end - i);
}

// The loop keeps the last character, and a lone blank is then cleared; "a  " gives "a", "  " gives
// "", "" stays "".
std::string TrimTrailingBlanks(const std::string& text) {
    std::string s = text;
    while (s.size() > 1 && s.back() == ' ')
        s.pop_back();
    if (s == " ")
        s.clear();
    return s;
}

// Leading blanks go first, so an all-blank text becomes " " and then "".
std::string TrimBlanks(const std::string& text) { return TrimTrailingBlanks(TrimLeadingBlanks(text)); }

std::string AddBackslash(const std::string& path) {
    if (path.empty() || platform::IsPathSep(path.back()))
        return path;
    return path + platform::kPathSep;
}

// Lower-case digits and any other character add 0xFFFFFFFF, that is, subtract one: "1F" gives 31,
// while "1f" gives 16 - 1 = 15. "" gives 0, and beyond eight digits the higher ones shift out of
// the 32 bits.
std::int32_t HexToInt(const std::string& text) {
    static const std::string digits = "0123456789ABCDEF";
    std::uint32_t value = 0;
    const std::size_t n = text.size() < 33 ? text.size() : 33;
    for (std::size_t i = 0; i < n; ++i) {
        const auto d = digits.find(text[i]);
        const std::int32_t digit = d == std::string::npos ? -1 : static_cast<std::int32_t>(d);
        value = value * 16u + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

std::uint8_t HexToByte(const std::string& text) {
    // Only the low eight bits remain: "1FF" gives 0xFF.
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(HexToInt(text)) & 0xFFu);
}

// Example: "41424" gives two bytes, 0x41 and 0x42; the odd fifth digit is not read.
std::string HexToBytes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>(HexToByte(text.substr(i, 2))));
    return out;
}

} // namespace vx
