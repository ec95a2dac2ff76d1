#pragma once
#include <string>

namespace vx {

// "major.minor.release.build" of a program file's version resource, or "?" when the file is
// missing or has none.
std::string FileVersionText(const std::string& fileName);

} // namespace vx
