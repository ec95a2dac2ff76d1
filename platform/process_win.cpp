#include "platform/process.h"

#include "platform/admin_rules.h"
#include "platform/beneath.h"
#include "platform/utf16_win.h"

#include <io.h>
#include <objbase.h>
#include <shellapi.h>

namespace vx::platform {
namespace {

std::function<StartOutcome()>& InstallerStartHook() {
    static std::function<StartOutcome()> hook;
    return hook;
}

std::function<void()>& EndProcessHook() {
    static std::function<void()> hook;
    return hook;
}

// The shell may hand the start to COM objects; it wants the calling thread in an apartment.
class ComScope {
  public:
    ComScope()
        : ok_(SUCCEEDED(
              ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
    ~ComScope() {
        if (ok_)
            ::CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    bool ok_;
};

// The shell's start of `file` with `verb` and a normal window, in front of `owner`. No error
// box: the caller reports a failure itself. The started program is not waited for.
StartOutcome ShellStart(const std::wstring& file, const std::string& params, StartVerb verb,
                        OwnerWindow owner) {
    const ComScope com;
    const std::wstring wideParams = Widen(params);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.hwnd = static_cast<HWND>(owner);
    info.lpVerb = verb == StartVerb::RunAs ? L"runas" : L"open";
    info.lpFile = file.c_str();
    info.lpParameters = wideParams.empty() ? nullptr : wideParams.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool started = ::ShellExecuteExW(&info) != FALSE;
    const DWORD error = started ? ERROR_SUCCESS : ::GetLastError();
    if (info.hProcess)
        ::CloseHandle(info.hProcess);
    if (started && reinterpret_cast<INT_PTR>(info.hInstApp) > 32)
        return StartOutcome::Started;
    return error == ERROR_CANCELLED ? StartOutcome::Declined : StartOutcome::Failed;
}

// A last step that can only name an entry of the folder itself: no separator, no drive or
// stream colon, no "." or "..".
bool PlainLeaf(const std::string& leaf) {
    return !leaf.empty() && leaf != "." && leaf != ".." &&
           leaf.find_first_of("\\/:") == std::string::npos;
}

} // namespace

bool OpenFile(const std::string& file, const std::string& params, OwnerWindow owner) {
    // A bare name goes to the shell as it is, which looks for it as its own start does (the
    // current folder, the system folders, PATH, the registered programs).
    if (!file.empty() && file.find_first_of("\\/:") == std::string::npos)
        return ShellStart(Widen(file), params, StartVerb::Open, owner) == StartOutcome::Started;
    // Anything else by its full path, and only when it is a file.
    const std::wstring path = FullPath(Widen(file));
    if (path.empty())
        return false;
    const DWORD attrs = ::GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return ShellStart(path, params, StartVerb::Open, owner) == StartOutcome::Started;
}

namespace {

StartOutcome StartAt(int folder, const std::string& name, const std::string& params, StartVerb verb,
                     OwnerWindow owner) {
    const std::optional<Beneath> place = OpenBeneath(folder, name);
    if (!place || !PlainLeaf(place->leaf))
        return StartOutcome::Failed;
    // The folder descriptor holds the folder so it cannot be renamed or replaced; the file is
    // held for reading, sharing nothing but reading, until the shell has started it: no one can
    // write into it, rename it or delete it meanwhile, while the shell's own open for running
    // it (read and execute, sharing read) still succeeds.
    const std::wstring dir = PlainPath(DescriptorPath(place->folder.Get()));
    if (dir.empty())
        return StartOutcome::Failed;
    const std::wstring path = dir + (dir.back() == L'\\' ? L"" : L"\\") + Widen(place->leaf);
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return StartOutcome::Failed;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool regular =
        ::GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    const StartOutcome outcome = regular ? ShellStart(path, params, verb, owner) : StartOutcome::Failed;
    ::CloseHandle(file);
    return outcome;
}

} // namespace

bool OpenFileAt(int folder, const std::string& name, const std::string& params,
                const std::string& /*shownPath: the shell names the program by its full path*/,
                OwnerWindow owner) {
    return StartAt(folder, name, params, StartVerb::Open, owner) == StartOutcome::Started;
}

StartOutcome StartInstallerAt(int folder, const std::string& name, const std::string& params,
                              const std::string& /*shownPath*/, OwnerWindow owner) {
    if (const auto& hook = InstallerStartHook())
        return hook();
    return StartAt(folder, name, params, InstallerVerb(ProcessTokenFacts()), owner);
}

void EndProcess() {
    if (const auto& hook = EndProcessHook()) {
        hook();
        return;
    }
    ::ExitProcess(0);
}

void SetInstallerStartHook(std::function<StartOutcome()> hook) {
    InstallerStartHook() = std::move(hook);
}

void SetEndProcessHook(std::function<void()> hook) {
    EndProcessHook() = std::move(hook);
}

} // namespace vx::platform
