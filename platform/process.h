#pragma once
// Starting programs with the shell's "open" semantics (the installer, on Windows, with "runas"
// when that is what lets it install), and ending the process at once.
#include <functional>
#include <string>
#include <vector>

namespace vx::platform {

// The window a start belongs to (the wizard's native window handle; nullptr: none). On Windows
// the shell places a consent prompt or its messages in front of it, instead of behind as a
// blinking task-bar button while the wizard waits inside the call. Not used on POSIX.
using OwnerWindow = void*;

enum class StartOutcome {
    Started,
    Failed,
    Declined, // the user refused the consent prompt: nothing runs
};

// Splits a parameter text by the Windows command-line rules (blanks separate, double quotes
// group, backslashes before a quote escape it).
std::vector<std::string> SplitCommandLine(const std::string& params);

// Starts `file` detached with `params`. True only when the start really succeeded: a missing
// file, a folder, or a file the system cannot execute gives false.
// POSIX: own session, never left as our child, `params` split as above. A regular file without
// execute permission that looks like a program (ELF, "#!" script, or a name ending in .exe/.sh,
// any case) gets its owner execute bit first; any other file is handed to xdg-open (on PATH).
// Windows: the shell's "open" on the file's full path with a normal window and `params` as given,
// success when the shell answers above 32; no error box. A bare name (no folder, no drive) is
// handed to the shell unchanged, which searches for it as its own start does.
bool OpenFile(const std::string& file, const std::string& params, OwnerWindow owner = nullptr);

// OpenFile for the file `name` below the open folder `folder` (looked up as OpenBeneath does),
// without the name ever being looked up again: the file is opened there, gets its owner execute
// bit through that descriptor, and that very file is executed, so nobody who can re-point names
// outside the folder can swap what runs. `shownPath` is the program's argv[0], and the name a
// document is handed to xdg-open with. A "#!" script runs in its own folder as "./<name>", as
// its interpreter must open it by a name; programs keep the caller's working folder.
// Windows: the name must be a plain file (no reparse point, no folder, no stream) directly in
// the folder found below `folder`; it is held open for reading, sharing only reading, while the
// shell starts it by its full path, so it can be neither changed nor swapped until it runs. `shownPath` is not used there: the shell
// names the program by that full path.
bool OpenFileAt(int folder, const std::string& name, const std::string& params,
                const std::string& shownPath, OwnerWindow owner = nullptr);

// OpenFileAt for the downloaded installer. Windows: with the verb of InstallerVerb
// (admin_rules.h): "runas" when the user is an administrator whose program runs without
// elevation, so Windows asks for consent once, for the installer; Declined when the user refuses
// it. POSIX: OpenFileAt.
StartOutcome StartInstallerAt(int folder, const std::string& name, const std::string& params,
                              const std::string& shownPath, OwnerWindow owner);
// Test seam: a hook answered instead of starting the installer (a consent prompt that only a
// real Windows shows); an empty function restores the real start.
void SetInstallerStartHook(std::function<StartOutcome()> hook);

// Ends the process at once (no destructors, no window closing; ExitProcess on Windows). Tests
// replace it.
void EndProcess();
// Test seam: a hook called instead of ending the process; an empty function restores it.
void SetEndProcessHook(std::function<void()> hook);

} // namespace vx::platform
