/*
 * Checks a good signature's trusted comment against the request. CommentTokens splits the comment
 * into key and value pairs. CheckBinding looks up product, file and version in that order through
 * ValueOf, stopping at the first mismatch, then compares the version with the installed one
 * through CompareVersions. BindingRefusalLine words the verdict, with the found value passed
 * through Printable.
 */
#include "app/signature_binding.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "app/version_key.h"

namespace vx {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The one value of `key`, or nullopt when it is missing or given with two different values.
std::optional<std::string> ValueOf(const std::vector<std::pair<std::string, std::string>>& tokens,
                                   const std::string& key) {
    std::optional<std::string> value;
    for (const auto& [k, v] : tokens) {
        if (k != key)
            continue;
        // For example, "file:a file:a" yields "a", while "file:a file:b" yields nullopt, the same
        // as a missing key.
        if (value && *value != v)
            return std::nullopt;
        value = v;
    }
    return value;
}

std::vector<std::string> Fields(const std::string& version) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = version.find('.', start);
        // On the last field `dot` is npos, so the length covers the rest. So "4.6" gives
        // {"4","6"}, "4." gives {"4",""} and "" gives {""}.
        fields.push_back(version.substr(start, dot - start));
        if (dot == std::string::npos)
            return fields;
        start = dot + 1;
    }
}

long long WholeNumber(const std::string& text) {
    long long value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse and be non-negative. "12a", "-3", "" and out-of-range numbers all
    // give 0.
    return ec == std::errc() && ptr == text.data() + text.size() && value >= 0 ? value : 0;
}

long long FieldValue(const std::string& version, const std::vector<std::string>& fields,
                     std::size_t i) {
    // Position 1 comes from MinorVersionKey of the whole version text, not from the split field.
    if (i == 1)
        return MinorVersionKey(version);
    return i < fields.size() ? WholeNumber(fields[i]) : 0;
}

// A value from the signed comment as it may be shown in one line: control characters become
// '?', and a long value is cut.
std::string Printable(const std::string& value) {
    constexpr std::size_t kShown = 100;
    // A value over 100 bytes keeps its first 100 bytes plus "…"; bytes below 0x20 and 0x7F become
    // '?'.
    std::string shown = value.substr(0, kShown);
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return value.size() > kShown ? shown + "…" : shown;
}

} // namespace

std::vector<std::pair<std::string, std::string>> CommentTokens(std::string_view comment) {
    std::vector<std::pair<std::string, std::string>> tokens;
    std::size_t i = 0;
    while (i < comment.size()) {
        while (i < comment.size() && IsBlank(comment[i]))
            ++i;
        const std::size_t start = i;
        while (i < comment.size() && !IsBlank(comment[i]))
            ++i;
        const std::string_view token = comment.substr(start, i - start);
        // The value runs from the first colon to the end of the token, so "a:b:c" gives key "a"
        // and value "b:c". A token without a colon, or starting with one, is dropped, and so are
        // the empty tokens left by trailing blanks.
        const std::size_t colon = token.find(':');
        if (colon != std::string_view::npos && colon > 0)
            tokens.emplace_back(token.substr(0, colon), token.substr(colon + 1));
    }
    return tokens;
}

int CompareVersions(const std::string& a, const std::string& b) {
    const std::vector<std::string> fa = Fields(a);
    const std::vector<std::string> fb = Fields(b);
    const std::size_t n = std::max({fa.size(), fb.size(), std::size_t{2}});
    for (std::size_t i = 0; i < n; ++i) {
        const long long x = FieldValue(a, fa, i);
        const long long y = FieldValue(b, fb, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

BindingVerdict CheckBinding(std::string_view comment, const std::string& requestName,
                            const std::string& offeredVersion,
                            const std::string& installedVersion) {
    const auto tokens = CommentTokens(comment);
    const auto product = ValueOf(tokens, "product");
    // Comparing the optional with a string treats nullopt as a mismatch, so a missing or ambiguous
    // key fails with an empty `found`.
    if (product != kSignedProduct)
        return {Binding::OtherProduct, product.value_or("")};
    const auto file = ValueOf(tokens, "file");
    if (file != requestName)
        return {Binding::OtherFile, file.value_or("")};
    const auto version = ValueOf(tokens, "version");
    if (version != offeredVersion)
        return {Binding::OtherVersion, version.value_or("")};
    // "?" or an empty installed version skips the age test. Dereferencing `version` is sound here
    // because it equals `offeredVersion`. For example, signed "3.9" against installed "4.0"
    // differs at position 0 (3 < 4) and gives OlderVersion.
    if (installedVersion != "?" && !installedVersion.empty() &&
        CompareVersions(*version, installedVersion) < 0)
        return {Binding::OlderVersion, *version};
    return {};
}

std::string BindingRefusalLine(const BindingVerdict& verdict, const std::string& requestName,
                               const std::string& offeredVersion,
                               const std::string& installedVersion) {
    const std::string unused = ": das Update wird nicht verwendet.";
    const std::string found = Printable(verdict.found);
    switch (verdict.binding) {
    case Binding::Holds:
        return {};
    case Binding::OtherProduct:
        // An empty `found` means the key was missing or ambiguous, and picks the "kein
        // eindeutiges" wording; otherwise the line names the value found.
        return (found.empty() ? std::string("Die Signatur nennt kein eindeutiges Produkt")
                              : "Die Signatur gehört zu einem anderen Produkt (" + found + ")") +
               ", erwartet wurde " + kSignedProduct + unused;
    case Binding::OtherFile:
        return (found.empty() ? std::string("Die Signatur nennt keine eindeutige Datei")
                              : "Die Signatur gehört zu einer anderen Datei (" + found + ")") +
               ", angefordert wurde " + requestName + unused;
    case Binding::OtherVersion:
        return (found.empty() ? std::string("Die Signatur nennt keine eindeutige Version")
                              : "Die Signatur gehört zu Version " + found) +
               ", angeboten wurde " + offeredVersion + unused;
    case Binding::OlderVersion:
        return "Die signierte Version " + found + " ist älter als die installierte Version " +
               installedVersion + unused;
    }
    // Reached only for a value outside the listed bindings.
    return {};
}

} // namespace vx
