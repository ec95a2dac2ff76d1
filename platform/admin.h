#pragma once
// Whether the user has administrator rights: effective uid 0, or membership (primary or
// supplementary) in the group sudo, wheel or admin. Tests may force the answer.
#include <optional>

namespace vx::platform {

bool UserIsAdministrator();
// Test seam: std::nullopt restores the real check.
void SetAdministratorOverride(std::optional<bool> forced);

} // namespace vx::platform
