#pragma once
// The zip reader uses the platform's descriptor owner.
#include "platform/unique_fd.h"

namespace vx::zip {
using platform::UniqueFd;
} // namespace vx::zip
