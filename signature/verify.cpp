/*
 * Checks minisign prehashed signatures with libsodium. VerifyFile and VerifyHash parse the
 * signature text and run Precheck first, so a malformed, legacy or foreign-key signature gets its
 * verdict before any hashing. VerifySignature then checks the Ed25519 signature over the 64-byte
 * BLAKE2b hash, and the global signature over the signature bytes followed by the trusted comment.
 * StreamHash wraps the incremental hash, and HashFile feeds it in 64 KiB pieces.
 */
#include "signature/verify.h"

#include "signature/sodium_ready.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace vx {
namespace {

// FileHash must hold exactly the largest generichash output, the 64 bytes of BLAKE2b-512.
static_assert(crypto_generichash_BYTES_MAX == std::tuple_size_v<FileHash>);
static_assert(crypto_sign_BYTES == 64 && crypto_sign_PUBLICKEYBYTES == 32);

constexpr std::size_t kReadBuffer = 64 * 1024;

// The checks that need no file: form, algorithm, key id.
std::optional<Verdict> Precheck(const PublicKey& key, const Signature* sig) {
    // A null signature means parsing failed; a failed libsodium start also reads as Malformed.
    if (!sig || !SodiumReady())
        return Verdict{SignatureCheck::Malformed, {}};
    if (sig->algorithm != SignatureAlgorithm::Prehashed)
        return Verdict{SignatureCheck::Legacy, {}};
    if (sig->keyId != key.keyId)
        return Verdict{SignatureCheck::WrongKey, {}};
    // No verdict yet: the caller goes on to the cryptographic checks.
    return std::nullopt;
}

} // namespace

StreamHash::StreamHash() {
    // Called for its side effect: libsodium is initialised before the hash state is set up.
    SodiumReady();
    // Unkeyed, with the full 64-byte output.
    crypto_generichash_init(&state_, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void StreamHash::Update(const void* data, std::size_t size) {
    crypto_generichash_update(&state_, static_cast<const unsigned char*>(data), size);
}

FileHash StreamHash::Final() {
    FileHash hash{};
    crypto_generichash_final(&state_, hash.data(), hash.size());
    return hash;
}

bool HashFile(int fileFd, FileHash& hash) {
    const auto buffer = std::make_unique<unsigned char[]>(kReadBuffer);
    StreamHash stream;
    off_t offset = 0;
    for (;;) {
        // pread takes an explicit offset, so the file position is not moved; an EINTR retries the
        // same offset, and a read of 0 bytes ends the hash.
        const ssize_t got = ::pread(fileFd, buffer.get(), kReadBuffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        stream.Update(buffer.get(), static_cast<std::size_t>(got));
        offset += got;
    }
    hash = stream.Final();
    return true;
}

Verdict VerifySignature(const PublicKey& key, const Signature& sig, const FileHash& hash) {
    // The prechecks run again so that direct callers get the same verdicts for algorithm and key
    // id.
    if (auto early = Precheck(key, &sig))
        return *early;
    // The signed message is the 64-byte hash, not the file itself.
    if (crypto_sign_verify_detached(sig.signature.data(), hash.data(), hash.size(),
                                    key.key.data()) != 0)
        return {SignatureCheck::Invalid, {}};
    // The global signature binds the trusted comment to this very file signature.
    std::vector<unsigned char> signedComment(sig.signature.begin(), sig.signature.end());
    // The global signature covers the 64 signature bytes followed by the trusted comment's bytes.
    signedComment.insert(signedComment.end(), sig.trustedComment.begin(), sig.trustedComment.end());
    if (crypto_sign_verify_detached(sig.globalSignature.data(), signedComment.data(),
                                    signedComment.size(), key.key.data()) != 0)
        return {SignatureCheck::Invalid, {}};
    // Only this verdict carries the trusted comment.
    return {SignatureCheck::Good, sig.trustedComment};
}

Verdict VerifyHash(const PublicKey& key, std::string_view signatureText, const FileHash& hash) {
    const auto sig = ParseSignature(signatureText);
    if (auto early = Precheck(key, sig ? &*sig : nullptr))
        return *early;
    return VerifySignature(key, *sig, hash);
}

Verdict VerifyFile(const PublicKey& key, int fileFd, std::string_view signatureText) {
    const auto sig = ParseSignature(signatureText);
    if (auto early = Precheck(key, sig ? &*sig : nullptr))
        return *early;
    FileHash hash{};
    // A read error gives Invalid rather than Malformed.
    if (!HashFile(fileFd, hash))
        return {SignatureCheck::Invalid, {}};
    return VerifySignature(key, *sig, hash);
}

} // namespace vx
