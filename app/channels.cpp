/*
 * Each channel pairs a base URL, built from an overridable host and a fixed path, with its own
 * password.
 */
#include "app/channels.h"

#include <cstdlib>

namespace vx {
namespace {

std::string HostPart(const char* envName, const char* builtIn) {
    const char* env = std::getenv(envName);
    // An unset or empty variable falls back to the build-time host.
    std::string host = (env && *env) ? env : builtIn;
    // Trailing slashes are stripped so the fixed path, which begins with '/', is never doubled.
    while (!host.empty() && host.back() == '/')
        host.pop_back();
    return host;
}

} // namespace

Channel PrimaryChannel() {
    return {HostPart("VEXTUPDATE_PRIMARY_HOST", VX_PRIMARY_HOST) + "/updating/php/", "quilmar"};
}

Channel AlternativeChannel() {
    return {HostPart("VEXTUPDATE_ALTERNATIVE_HOST", VX_ALTERNATIVE_HOST) + "/service/updating/php/",
            "ost-brevik"};
}

} // namespace vx
