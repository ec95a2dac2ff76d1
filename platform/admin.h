#pragma once
// Whether the user has administrator rights. Tests may force the answer.
// POSIX: effective uid 0, or membership (primary or supplementary) in the group sudo, wheel or
// admin. Windows: the Administrators group (S-1-5-32-544) among the groups of the program's
// token, a deny-only entry included, so an administrator whose program runs without elevation
// under UAC gets "yes" (the installer is then started with "runas", see admin_rules.h).
#include <optional>

namespace vx::platform {

bool UserIsAdministrator();
// Test seam: std::nullopt restores the real check.
void SetAdministratorOverride(std::optional<bool> forced);

} // namespace vx::platform
