#pragma once
// The administrator decision and the installer's start verb on Windows, from what the process
// token says; pure, so they are tested as tables on every platform (admin_win.cpp reads the
// token and asks these).
#include <cstdint>
#include <string>
#include <vector>

namespace vx::platform {

inline constexpr const char* kAdministratorsSid = "S-1-5-32-544";

// One entry of the token's groups: the SID as text ("S-1-5-...") and the entry's attributes.
struct TokenGroup {
    std::string sid;
    std::uint32_t attributes = 0;
};

// TokenElevationType: Default (no split token: UAC off, or a standard user, or the built-in
// Administrator), Full (elevated), Limited (the filtered token of an administrator).
enum class Elevation { Unknown, Default, Full, Limited };

struct TokenFacts {
    bool groupsRead = false; // TokenGroups could be read; false: nothing below is known
    std::vector<TokenGroup> groups;
    Elevation elevation = Elevation::Unknown;
};

// The user is an administrator when the Administrators group is among the token's groups,
// whatever its attributes: the filtered token of an administrator whose program runs without
// elevation holds it for deny only and still counts. A token that could not be read: no.
bool IsAdministrator(const TokenFacts& token);

enum class StartVerb { Open, RunAs };
// "runas" for an administrator whose program runs without elevation, so Windows asks for
// consent once, for the installer; "open" otherwise (elevated already, UAC off, or no
// administrator, who could not consent anyway).
StartVerb InstallerVerb(const TokenFacts& token);

#ifdef _WIN32
// What this process's token says (admin_win.cpp); a failing call leaves its part unknown.
TokenFacts ProcessTokenFacts();
#endif

} // namespace vx::platform
