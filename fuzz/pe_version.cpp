// Fuzz target: the PE version reader on arbitrary bytes must return, never crash or read out of
// bounds; an answer it gives must also come back unchanged on a second parse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/pe_version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    const auto first = vx::platform::ParsePeFileVersion(image);
    if (first != vx::platform::ParsePeFileVersion(image))
        std::abort();
    return 0;
}
