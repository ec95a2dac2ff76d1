#pragma once
// What a download must be checked against when a publisher key is present, prepared before the
// body arrives: the key, the signature text, and the hash that the body is fed into as it
// arrives. `refusal` is set when the update is refused already (unusable key, no signature).
#include <optional>
#include <string>

#include "signature/minisign_format.h"
#include "signature/verify.h"

namespace vx {

struct SignatureGate {
    bool required = false; // a publisher key is present (usable or not)
    std::string refusal;   // the German reason when refused before the body
    std::optional<PublicKey> key;
    std::string signatureText;
    std::optional<StreamHash> hash; // set when the body is to be checked
};

// Removes the file `name` below the open folder (a link itself, never its target).
void RemoveBeneath(int folder, const std::string& name);

} // namespace vx
