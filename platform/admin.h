#pragma once
// Whether the user has administrator rights. Tests may force the answer.
// POSIX: effective uid 0, or membership (primary or supplementary) in the group sudo, wheel or
// admin. Windows: the Administrators group (S-1-5-32-544) enabled in the program's token, so a
// user whose program runs without elevation under UAC gets "no".
#include <optional>

namespace vx::platform {

bool UserIsAdministrator();
// Test seam: std::nullopt restores the real check.
void SetAdministratorOverride(std::optional<bool> forced);

} // namespace vx::platform
