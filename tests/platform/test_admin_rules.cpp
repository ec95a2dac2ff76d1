// The administrator decision and the installer's start verb from the process token's facts.
#include "platform/admin_rules.h"

#include <gtest/gtest.h>

namespace vx::platform {
namespace {

// These are the group attribute bits a token reports. A deny-only Administrators group still
// counts as membership in the cases below.
constexpr std::uint32_t kEnabled = 0x4 | 0x2 | 0x1; // SE_GROUP_ENABLED | _BY_DEFAULT | _MANDATORY
constexpr std::uint32_t kDenyOnly = 0x10;            // SE_GROUP_USE_FOR_DENY_ONLY

TEST(AdminRules, DecisionAndVerbFromTheToken) {
    // Ordinary groups surround the Administrators entry, and the cases put that entry at different
    // positions in the list.
    const TokenGroup users{"S-1-5-32-545", kEnabled};
    const TokenGroup everyone{"S-1-1-0", kEnabled};
    struct Case {
        const char* what;
        TokenFacts token;
        bool admin;
        StartVerb verb;
    };
    // RunAs comes only from an administrator whose token is Limited. Every other case gets Open,
    // whether elevated, unsplit, of unknown type or a non-member. TokenFacts whose first field is
    // false have their groups ignored, and the SID must match exactly.
    const Case cases[] = {
        {"administrator, elevated", {true, {everyone, {kAdministratorsSid, kEnabled}, users}, Elevation::Full},
         true, StartVerb::Open},
        {"administrator, not elevated (deny-only group)",
         {true, {everyone, users, {kAdministratorsSid, kDenyOnly}}, Elevation::Limited}, true,
         StartVerb::RunAs},
        {"administrator without a split token (UAC off)",
         {true, {{kAdministratorsSid, kEnabled}}, Elevation::Default}, true, StartVerb::Open},
        {"administrator, elevation type unreadable", {true, {{kAdministratorsSid, kDenyOnly}}, Elevation::Unknown},
         true, StartVerb::Open},
        {"not a member", {true, {everyone, users}, Elevation::Default}, false, StartVerb::Open},
        {"not a member, limited type", {true, {users}, Elevation::Limited}, false, StartVerb::Open},
        {"a SID that only starts like it", {true, {{"S-1-5-32-5440", kEnabled}}, Elevation::Limited},
         false, StartVerb::Open},
        {"token groups unreadable", {false, {{kAdministratorsSid, kEnabled}}, Elevation::Limited}, false,
         StartVerb::Open},
        {"token calls all failing", {}, false, StartVerb::Open},
    };
    // Both functions take the same facts; the case text labels a failure.
    for (const Case& c : cases) {
        EXPECT_EQ(IsAdministrator(c.token), c.admin) << c.what;
        EXPECT_EQ(InstallerVerb(c.token), c.verb) << c.what;
    }
}

} // namespace
} // namespace vx::platform
