/*
 * Answers from token facts alone whether the user is an administrator, and derives the installer's
 * start verb from that answer.
 */
#include "platform/admin_rules.h"

#include <algorithm>

namespace vx::platform {

bool IsAdministrator(const TokenFacts& token) {
    return token.groupsRead &&
           std::any_of(token.groups.begin(), token.groups.end(),
                       [](const TokenGroup& g) { return g.sid == kAdministratorsSid; });
}

StartVerb InstallerVerb(const TokenFacts& token) {
    // RunAs only when both hold: the Administrators SID is present and elevation is Limited; Full,
    // Default or Unknown elevation gives Open.
    return IsAdministrator(token) && token.elevation == Elevation::Limited ? StartVerb::RunAs
                                                                           : StartVerb::Open;
}

} // namespace vx::platform
