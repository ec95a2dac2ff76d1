#pragma once
// Verification of an update file against its minisign signature, as `minisign -V -H` does:
// only the prehashed form (Ed25519 over the file's BLAKE2b-512 hash) is accepted, the key id
// must be the key's, and the global signature over the trusted comment must hold. The file is
// hashed in a stream with a fixed buffer, never held in memory.
#include "signature/minisign_format.h"

#include <sodium.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vx {

enum class SignatureCheck {
    Good,
    Malformed, // not a minisign signature file (or unreadable)
    Legacy,    // the old form that signs the whole file in memory: refused
    WrongKey,  // made with another key
    Invalid,   // does not match the file, or the trusted comment was changed
};

struct Verdict {
    SignatureCheck check = SignatureCheck::Malformed;
    std::string trustedComment; // without "trusted comment: "; set only when Good
};

using FileHash = std::array<unsigned char, 64>; // BLAKE2b-512

// BLAKE2b-512 over bytes fed in pieces, e.g. while a body arrives.
class StreamHash {
  public:
    StreamHash();
    void Update(const void* data, std::size_t size);
    FileHash Final(); // once; the object is spent afterwards

  private:
    crypto_generichash_state state_;
};

// Hashes the whole file behind `fileFd` from offset 0 with pread (the file position is left
// alone); false on a read error.
bool HashFile(int fileFd, FileHash& hash);

// The verdict for a file whose hash is known.
Verdict VerifyHash(const PublicKey& key, std::string_view signatureText, const FileHash& hash);
Verdict VerifySignature(const PublicKey& key, const Signature& sig, const FileHash& hash);

// Parses the signature, checks form and key id, then hashes the file and verifies. The file is
// only read when the signature could match. A read error counts as Invalid.
Verdict VerifyFile(const PublicKey& key, int fileFd, std::string_view signatureText);

} // namespace vx
