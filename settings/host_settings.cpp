#include "settings/host_settings.h"

#include "platform/folders.h"
#include "settings/paths.h"

namespace vx {
namespace {

THostSettings StartValues() {
    THostSettings s;
    s.ExeFolder = platform::ProgramFolder();
    s.CurrentFolder = s.ExeFolder;
    if (s.CurrentFolder.empty())
        s.CurrentFolder = ProcessCurrentFolder();
    // The floppy drive on Windows; without drive letters empty, and loading makes it the data
    // folder.
    s.copypath = StartCopyPath();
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
