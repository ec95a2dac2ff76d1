#include "platform/admin.h"

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vx::platform {
namespace {

std::optional<bool> g_override;

bool InGroup(const std::vector<gid_t>& groups, const char* name) {
    std::vector<char> buf(16384);
    group gr{};
    group* found = nullptr;
    int rc = 0;
    // A group with many members needs a larger buffer; grow it rather than answer "no".
    while ((rc = ::getgrnam_r(name, &gr, buf.data(), buf.size(), &found)) == ERANGE &&
           buf.size() < (std::size_t{1} << 24))
        buf.resize(buf.size() * 2);
    if (rc != 0 || !found)
        return false;
    for (const gid_t g : groups)
        if (g == found->gr_gid)
            return true;
    return false;
}

} // namespace

bool UserIsAdministrator() {
    if (g_override)
        return *g_override;
    if (::geteuid() == 0)
        return true;
    std::vector<gid_t> groups;
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        groups.resize(static_cast<std::size_t>(n));
        const int got = ::getgroups(n, groups.data());
        groups.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    // The primary group counts as well, whether or not getgroups lists it.
    groups.push_back(::getegid());
    groups.push_back(::getgid());
    for (const char* name : {"sudo", "wheel", "admin"})
        if (InGroup(groups, name))
            return true;
    return false;
}

void SetAdministratorOverride(std::optional<bool> forced) { g_override = forced; }

} // namespace vx::platform
