// Random bytes as the server's information reply: parsing ends without a crash, the offered
// version comes from at most 100 characters of the update line, and the information text is
// whole lines, each ended by CR LF.
#include "require.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/update_reply.h"
#include "settings/encoding.h"

namespace {

void Require(bool ok, const char* what) { vx::fuzz::Require(ok, "update_info", what); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    const vx::UpdateInfo info = vx::ParseUpdateInfo(reply);
    if (!info.hasLines) {
        Require(!info.hasUpdateLine && info.text.empty() && !info.isErrorReport,
                "state without lines");
        return 0;
    }
    Require(info.hasUpdateLine || info.offeredVersion.empty(), "version without update line");
    Require(vx::Utf8Length(info.offeredVersion) <= 100,
            "version longer than the update line's cut");
    Require(info.text.empty() || info.text.ends_with("\r\n"), "text not ended by CR LF");
    Require(info.text.find("<br>") == std::string::npos, "line mark left in the text");
    Require(info.isErrorReport ==
                (info.text.starts_with("Fehler:") || info.text.starts_with("Error:")),
            "error report flag");
    return 0;
}
