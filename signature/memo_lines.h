#pragma once
// The one German line the download step writes to its memo about an update's signature.
#include "signature/publisher_key.h"
#include "signature/verify.h"

#include <string>

namespace vx {

// Good: "Signatur geprüft (Schlüssel <KEY ID>): <trusted comment>" with control characters of
// the comment (CR, LF, tab, ...) turned into blanks so it stays one line; otherwise the
// refusal for a bad signature or for another key.
std::string SignatureMemoLine(const Verdict& verdict, const PublicKey& key);
std::string MissingSignatureMemoLine();
// The key file (or the built-in key) is there but cannot be used.
std::string UnusableKeyMemoLine(const PublisherKey& key);

} // namespace vx
