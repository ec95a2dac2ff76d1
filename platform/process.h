#pragma once
// Starting programs with the shell's "open" semantics, and ending the process at once.
#include <functional>
#include <string>
#include <vector>

namespace vx::platform {

// Splits a parameter text by the Windows command-line rules (blanks separate, double quotes
// group, backslashes before a quote escape it).
std::vector<std::string> SplitCommandLine(const std::string& params);

// Starts `file` detached with `params`. True only when the start really succeeded: a missing
// file, a folder, or a file the system cannot execute gives false.
// POSIX: own session, never left as our child, `params` split as above. A regular file without
// execute permission that looks like a program (ELF, "#!" script, or a name ending in .exe/.sh,
// any case) gets its owner execute bit first; any other file is handed to xdg-open (on PATH).
// Windows: the shell's "open" on the file's full path (a bare name is never searched for) with a
// normal window and `params` as given, success when the shell answers above 32; no error box.
bool OpenFile(const std::string& file, const std::string& params);

// OpenFile for the file `name` below the open folder `folder` (looked up as OpenBeneath does),
// without the name ever being looked up again: the file is opened there, gets its owner execute
// bit through that descriptor, and that very file is executed, so nobody who can re-point names
// outside the folder can swap what runs. `shownPath` is the program's argv[0], and the name a
// document is handed to xdg-open with. A "#!" script runs in its own folder as "./<name>", as
// its interpreter must open it by a name; programs keep the caller's working folder.
// Windows: the name must be a plain file (no reparse point, no folder, no stream) directly in
// the folder found below `folder`; it is held open without delete sharing while the shell
// starts it by its full path, so it cannot be swapped. `shownPath` is not used there: the shell
// names the program by that full path.
bool OpenFileAt(int folder, const std::string& name, const std::string& params,
                const std::string& shownPath);

// Ends the process at once (no destructors, no window closing; ExitProcess on Windows). Tests
// replace it.
void EndProcess();
// Test seam: a hook called instead of ending the process; an empty function restores it.
void SetEndProcessHook(std::function<void()> hook);

} // namespace vx::platform
