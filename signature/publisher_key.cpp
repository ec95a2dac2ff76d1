#include "signature/publisher_key.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#ifndef VX_UPDATE_PUBLIC_KEY
#define VX_UPDATE_PUBLIC_KEY ""
#endif

namespace vx {
namespace {

namespace fs = std::filesystem;

// A real key file is about 110 bytes; a bigger one is not read whole.
constexpr std::uintmax_t kMaxKeyFile = 4096;

} // namespace

std::string_view BuiltInPublicKey() {
    return VX_UPDATE_PUBLIC_KEY;
}

PublisherKey LoadPublisherKey(const std::string& programFolder) {
    return LoadPublisherKey(programFolder, BuiltInPublicKey());
}

PublisherKey LoadPublisherKey(const std::string& programFolder, std::string_view builtInKey) {
    PublisherKey result;
    const fs::path file = fs::path(programFolder) / kPublisherKeyFile;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // Only a file that is certainly absent lets the built-in key (or none) take over; a
    // dangling link, a folder or a file we may not read is there and unusable.
    if (status.type() != fs::file_type::not_found || fs::is_symlink(fs::symlink_status(file, ec))) {
        result.source = KeySource::File;
        result.origin = file.string();
        if (status.type() != fs::file_type::regular || fs::file_size(file, ec) > kMaxKeyFile || ec)
            return result;
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        if (in.bad() || !in.is_open())
            return result;
        result.key = ParsePublicKey(text);
        return result;
    }
    if (!builtInKey.empty()) {
        result.source = KeySource::BuiltIn;
        result.origin = "built-in";
        result.key = ParsePublicKey(builtInKey);
    }
    return result;
}

} // namespace vx
