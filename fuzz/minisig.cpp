// Random bytes as a minisign signature file and as a public key: parsing and checking must end
// without a crash, and nothing made up may pass as a good signature.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "signature/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto key = vx::ParsePublicKey(text);
    if (key)
        (void)vx::KeyIdHex(*key);
    // Checked against the key of the seed signatures, so that mutated seeds reach the maths.
    static const auto seedKey =
        vx::ParsePublicKey("RWSbq1CUiXFPz0g0MWERVKre2dez0H9AcAbRu2xzCW20ptLxjoTs4uxS");
    const vx::FileHash zeros{};
    const vx::Verdict v = vx::VerifyHash(*seedKey, text, zeros);
    if (v.check == vx::SignatureCheck::Good)
        std::abort(); // no seed signs the all-zero hash
    return 0;
}
