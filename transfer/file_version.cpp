/*
 * Formats the four version fields of a program file as dotted decimals, or "?" when no version can
 * be read.
 */
#include "transfer/file_version.h"

#include "platform/pe_version.h"

namespace vx {

std::string FileVersionText(const std::string& fileName) {
    const auto v = platform::ReadPeFileVersion(fileName);
    if (!v)
        return "?";
    return std::to_string((*v)[0]) + "." + std::to_string((*v)[1]) + "." +
           std::to_string((*v)[2]) + "." + std::to_string((*v)[3]);
}

} // namespace vx
