#pragma once
// The text formats of minisign public keys and signature files, parsed without judging
// the signature (verify.h does that). Pure functions; every malformed input gives nullopt.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vx {

using KeyId = std::array<unsigned char, 8>;

struct PublicKey {
    KeyId keyId{};                       // bytes as stored in the key, not as printed
    std::array<unsigned char, 32> key{}; // Ed25519 public key
    bool operator==(const PublicKey&) const = default;
};

// A public key from the text of a .pub file ("untrusted comment: ..." line, then the base64
// line) or from the bare base64 line. Surrounding blanks, CR LF line ends and blank lines
// after the key are accepted; anything else beside the two lines is refused.
std::optional<PublicKey> ParsePublicKey(std::string_view text);

// The key id as minisign prints it: 16 upper-case hex digits, last byte first.
std::string KeyIdHex(const KeyId& id);
inline std::string KeyIdHex(const PublicKey& key) {
    return KeyIdHex(key.keyId);
}

enum class SignatureAlgorithm { Prehashed, Legacy }; // "ED" and "Ed" in the file

// A .minisig file: untrusted comment, signature line, trusted comment, global signature.
// Lines may end in LF or CR LF; only blank lines may follow. Bounded to kMaxSignatureText.
struct Signature {
    SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
    KeyId keyId{};
    std::array<unsigned char, 64> signature{};       // over the file (or its hash)
    std::string trustedComment;                      // without "trusted comment: "
    std::array<unsigned char, 64> globalSignature{}; // over signature + trusted comment
};
inline constexpr std::size_t kMaxSignatureText = 16 * 1024;
std::optional<Signature> ParseSignature(std::string_view text);

} // namespace vx
