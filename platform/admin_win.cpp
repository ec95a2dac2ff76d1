#include "platform/admin.h"

#include <windows.h>

namespace vx::platform {
namespace {

std::optional<bool> g_override;

} // namespace

// Membership of the Administrators group (S-1-5-32-544) in the effective token: with UAC a
// filtered token of an administrator holds the group for deny only, so the answer is "no" until
// the program runs elevated, which is what installing needs.
bool UserIsAdministrator() {
    if (g_override)
        return *g_override;
    SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
    PSID admins = nullptr;
    if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                    0, 0, 0, 0, 0, &admins))
        return false;
    BOOL member = FALSE;
    if (!::CheckTokenMembership(nullptr, admins, &member))
        member = FALSE;
    ::FreeSid(admins);
    return member != FALSE;
}

void SetAdministratorOverride(std::optional<bool> forced) {
    g_override = forced;
}

} // namespace vx::platform
