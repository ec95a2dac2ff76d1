#pragma once
// Where the publisher's key for update signatures comes from: the file vextupdate.pub in the
// program folder wins; otherwise the key built in with the CMake cache variable
// VX_UPDATE_PUBLIC_KEY. Without either, updates are used unsigned, as before.
// A key source that exists but cannot be used (unreadable or unparsable file, bad built-in
// text) must not quietly turn verification off: it comes back as Unusable and the caller
// refuses every update until the key is fixed.
#include "signature/minisign_format.h"

#include <string>
#include <string_view>

namespace vx {

inline constexpr const char* kPublisherKeyFile = "vextupdate.pub";

enum class KeySource { None, File, BuiltIn };

struct PublisherKey {
    KeySource source = KeySource::None;
    std::optional<PublicKey> key;                               // set when usable
    std::string origin;                                         // the file's path, or "built-in"
    bool Required() const { return source != KeySource::None; } // updates must be signed
    bool Unusable() const { return Required() && !key; }
};

// The key compiled into this program ("" when none).
std::string_view BuiltInPublicKey();

PublisherKey LoadPublisherKey(const std::string& programFolder);
// As above with the built-in key given, for tests.
PublisherKey LoadPublisherKey(const std::string& programFolder, std::string_view builtInKey);

} // namespace vx
