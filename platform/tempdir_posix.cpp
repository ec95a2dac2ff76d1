/*
 * Returns $TMPDIR when set and not empty, else /tmp, always ending in '/'.
 */
#include "platform/tempdir.h"

#include <cstdlib>

namespace vx::platform {

std::string TempDirectory() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = (env && *env) ? env : "/tmp";
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace vx::platform
