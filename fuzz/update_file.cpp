// Random bytes as the server's update-file reply ("name;size;..."): parsing ends without a
// crash, the size text is a whole 32-bit number or refused, and a name that passes the safety
// check cannot leave the download folder.
#include "require.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/update_reply.h"

namespace {

void Require(bool ok, const char* what) { vx::fuzz::Require(ok, "update_file", what); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const vx::UpdateFileReply r = vx::ParseUpdateFileReply(reply);
    Require(r.fileName.find("\r\n") == std::string::npos, "CR LF left in the file name");
    if (const auto size32 = vx::ParseSizeText(r.sizeText))
        Require(r.sizeText.find_first_of("0123456789") != std::string::npos, "size without digits");

    const std::string request = vx::RequestFileName(r.fileName);
    Require(request.find_first_of("\\/:") == std::string::npos, "separator in the request name");
    if (vx::IsSafeUpdateFileName(r.fileName)) {
        Require(!request.empty(), "safe name with an empty request name");
        Require(r.fileName.front() != '/' && r.fileName.front() != '\\', "safe absolute name");
        const std::string wrapped = "/" + r.fileName + "/";
        Require(wrapped.find("/../") == std::string::npos &&
                    wrapped.find("\\..\\") == std::string::npos &&
                    wrapped.find("/..\\") == std::string::npos &&
                    wrapped.find("\\../") == std::string::npos,
                "safe name climbs out");
    }
    return 0;
}
