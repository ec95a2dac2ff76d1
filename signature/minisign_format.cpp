/*
 * Turns minisign public-key and signature text into PublicKey and Signature values. Both parsers
 * bound the text size, cut it into lines with Lines, check the comment prefixes, and decode the
 * base64 lines with DecodeExactly, which needs libsodium initialised through SodiumReady. Decoded
 * bytes are laid out as a two-byte algorithm tag, an eight-byte key id, then the key or signature.
 */
#include "signature/minisign_format.h"

#include "signature/sodium_ready.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vx {
namespace {

// Both prefixes are matched exactly, including case and the trailing blank.
constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// A longer key text is refused before any parsing.
constexpr std::size_t kMaxKeyText = 4096;

// LF is not listed because Lines has already split at it.
bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && Blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && Blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Lines split at LF, each without its trailing CRs (as minisign reads them); trailing blank
// lines dropped. A NUL byte anywhere makes the text unusable: minisign would cut it there.
std::optional<std::vector<std::string_view>> Lines(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> lines;
    // A text that ends in LF adds no empty last line, because the loop stops once the text is used
    // up.
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // Only blank lines at the end are dropped; blank lines before or between the others still
    // count toward the line checks.
    while (!lines.empty() && Trimmed(lines.back()).empty())
        lines.pop_back();
    return lines;
}

// Strict base64 (padding required, no blanks inside) of exactly `out.size()` bytes.
template <std::size_t N>
bool DecodeExactly(std::string_view b64, std::array<unsigned char, N>& out) {
    std::array<unsigned char, N + 1> buffer{}; // one spare byte tells "too long" apart
    std::size_t length = 0;
    const char* end = nullptr;
    // Passing nullptr as the ignore set lets no character be skipped, so blanks or line breaks
    // inside the base64 make decoding fail.
    if (!SodiumReady() ||
        sodium_base642bin(buffer.data(), buffer.size(), b64.data(), b64.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0)
        return false;
    // Characters left after the decoded part, or a decoded length other than N, refuse the text.
    if (end != b64.data() + b64.size() || length != N)
        return false;
    std::copy_n(buffer.begin(), N, out.begin());
    return true;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    // substr clamps to the string's length, so a string shorter than the prefix simply compares
    // unequal.
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

std::optional<PublicKey> ParsePublicKey(std::string_view text) {
    if (text.size() > kMaxKeyText)
        return std::nullopt;
    const auto lines = Lines(text);
    if (!lines || lines->empty() || lines->size() > 2)
        return std::nullopt;
    // A single line is taken as the bare base64 line; with two lines, the first must carry the
    // untrusted-comment prefix.
    if (lines->size() == 2 && !StartsWith(Trimmed((*lines)[0]), kUntrusted))
        return std::nullopt;
    std::array<unsigned char, 42> raw{}; // "Ed", key id, key
    // 42 bytes are 2 tag bytes, an 8-byte id and a 32-byte key.
    if (!DecodeExactly(Trimmed(lines->back()), raw) || raw[0] != 'E' || raw[1] != 'd')
        return std::nullopt;
    PublicKey key;
    std::copy_n(raw.begin() + 2, 8, key.keyId.begin());
    std::copy_n(raw.begin() + 10, 32, key.key.begin());
    return key;
}

std::string KeyIdHex(const KeyId& id) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Example: id bytes 01 02 ... 08 print as "0807060504030201".
    for (auto it = id.rbegin(); it != id.rend(); ++it) {
        out += kDigits[*it >> 4];
        out += kDigits[*it & 0xF];
    }
    return out;
}

std::optional<Signature> ParseSignature(std::string_view text) {
    if (text.size() > kMaxSignatureText)
        return std::nullopt;
    const auto lines = Lines(text);
    if (!lines || lines->size() != 4)
        return std::nullopt;
    const auto& l = *lines;
    // Unlike the key, these two lines are not trimmed before the prefix check.
    if (!StartsWith(l[0], kUntrusted) || !StartsWith(l[2], kTrusted))
        return std::nullopt;
    // 74 bytes are 2 tag bytes, an 8-byte id and a 64-byte signature.
    std::array<unsigned char, 74> raw{}; // algorithm, key id, signature
    Signature sig;
    if (!DecodeExactly(Trimmed(l[1]), raw) || !DecodeExactly(Trimmed(l[3]), sig.globalSignature))
        return std::nullopt;
    if (raw[0] != 'E' || (raw[1] != 'D' && raw[1] != 'd'))
        return std::nullopt;
    // An upper-case 'D' as the second byte marks the prehashed form; a lower-case 'd' marks the
    // legacy one.
    sig.algorithm = raw[1] == 'D' ? SignatureAlgorithm::Prehashed : SignatureAlgorithm::Legacy;
    std::copy_n(raw.begin() + 2, 8, sig.keyId.begin());
    std::copy_n(raw.begin() + 10, 64, sig.signature.begin());
    // The comment is taken as it stands after the prefix, trailing blanks included.
    sig.trustedComment = std::string(l[2].substr(kTrusted.size()));
    return sig;
}

} // namespace vx
