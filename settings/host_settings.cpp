#include "settings/host_settings.h"

#include <unistd.h>

#include <vector>

#include "platform/folders.h"
#include "settings/text.h"

namespace vx {
namespace {

THostSettings StartValues() {
    THostSettings s;
    s.ExeFolder = platform::ProgramFolder();
    s.CurrentFolder = s.ExeFolder;
    if (s.CurrentFolder.empty()) {
        std::vector<char> buf(4096);
        if (::getcwd(buf.data(), buf.size()))
            s.CurrentFolder = AddBackslash(buf.data());
    }
    // The Windows build starts with the floppy drive "A:\" here; without drive letters the
    // copy path starts empty and loading makes it the data folder.
    s.copypath.clear();
    return s;
}

} // namespace

THostSettings& HostSettings() {
    static THostSettings settings = StartValues();
    return settings;
}

bool ProxyKnown() { return HostSettings().ProxyKnown; }

void ResetHostSettings() { HostSettings() = StartValues(); }

} // namespace vx
