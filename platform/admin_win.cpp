/*
 * Reads the current process token's groups (each SID as text with its attribute bits) and its
 * elevation type into TokenFacts. UserIsAdministrator then judges those facts with
 * IsAdministrator, unless SetAdministratorOverride has stored a forced answer in g_override.
 * TokenHandle owns the queried token for one call and closes it on scope exit. TokenInfo fetches a
 * variable-sized information class, and SidText renders each SID.
 */
#include "platform/admin.h"

#include "platform/admin_rules.h"
#include "platform/utf16_win.h"

#include <windows.h>

#include <sddl.h>

#include <vector>

namespace vx::platform {
namespace {

// While set, this value answers UserIsAdministrator without the token being read; setting
// std::nullopt brings back the token check.
std::optional<bool> g_override;

class TokenHandle {
  public:
    TokenHandle() {
        // On failure handle_ is put back to null, so Get() reports it and the destructor skips
        // CloseHandle.
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &handle_))
            handle_ = nullptr;
    }
    ~TokenHandle() {
        if (handle_)
            ::CloseHandle(handle_);
    }
    // Copying is deleted so that only one object ever closes the handle.
    TokenHandle(const TokenHandle&) = delete;
    TokenHandle& operator=(const TokenHandle&) = delete;
    HANDLE Get() const { return handle_; }

  private:
    HANDLE handle_ = nullptr;
};

// The raw bytes of one token information class; empty when the call fails.
std::vector<LONGLONG> TokenInfo(HANDLE token, TOKEN_INFORMATION_CLASS kind) {
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    if (size == 0)
        return {};
    // The size is rounded up to whole 8-byte elements, which also aligns the buffer for the
    // structure's pointers: 20 bytes give (20+7)/8 = 3 elements, 24 bytes.
    std::vector<LONGLONG> buffer((size + sizeof(LONGLONG) - 1) / sizeof(LONGLONG));
    if (!::GetTokenInformation(token, kind, buffer.data(), size, &size))
        return {};
    return buffer;
}

std::string SidText(PSID sid) {
    LPWSTR text = nullptr;
    // A SID that cannot be converted yields an empty string, and its group entry is still added.
    if (!::ConvertSidToStringSidW(sid, &text))
        return {};
    std::string out = Narrow(text);
    ::LocalFree(text);
    return out;
}

} // namespace

TokenFacts ProcessTokenFacts() {
    TokenFacts facts;
    const TokenHandle token;
    // Without a token the facts keep their defaults, with groupsRead left false.
    if (!token.Get())
        return facts;
    const std::vector<LONGLONG> groups = TokenInfo(token.Get(), TokenGroups);
    if (!groups.empty()) {
        const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
        // groupsRead tells a list that was read apart from one that could not be read.
        facts.groupsRead = true;
        for (DWORD i = 0; i < list->GroupCount; ++i)
            facts.groups.push_back({SidText(list->Groups[i].Sid),
                                    static_cast<std::uint32_t>(list->Groups[i].Attributes)});
    }
    TOKEN_ELEVATION_TYPE type{};
    DWORD size = 0;
    // An elevation type outside the three cases leaves facts.elevation at its default.
    if (::GetTokenInformation(token.Get(), TokenElevationType, &type, sizeof type, &size)) {
        switch (type) {
        case TokenElevationTypeDefault: facts.elevation = Elevation::Default; break;
        case TokenElevationTypeFull: facts.elevation = Elevation::Full; break;
        case TokenElevationTypeLimited: facts.elevation = Elevation::Limited; break;
        }
    }
    return facts;
}

// The Administrators group (S-1-5-32-544) among the token's groups, deny-only entries too: an
// administrator whose program runs without elevation is asked the install question, and the
// installer is then started with "runas" (admin_rules.h).
bool UserIsAdministrator() {
    if (g_override)
        return *g_override;
    return IsAdministrator(ProcessTokenFacts());
}

void SetAdministratorOverride(std::optional<bool> forced) {
    g_override = forced;
}

} // namespace vx::platform
