#pragma once
// Starting programs with the shell's "open" semantics, and ending the process at once.
#include <functional>
#include <string>
#include <vector>

namespace vx::platform {

// Splits a parameter text by the Windows command-line rules (blanks separate, double quotes
// group, backslashes before a quote escape it).
std::vector<std::string> SplitCommandLine(const std::string& params);

// Starts `file` detached with `params` split as above. A regular file without any execute bit
// that looks like a program (ELF, "#!" script, or a name ending in .exe/.sh) gets its owner
// execute bit first; any other file is handed to xdg-open. True when the program was started
// (the executable exists and the fork/exec succeeded).
bool OpenFile(const std::string& file, const std::string& params);

// Ends the process at once (no destructors, no window closing). Tests replace it.
void EndProcess();
// Test seam: a hook called instead of ending the process; an empty function restores it.
void SetEndProcessHook(std::function<void()> hook);

} // namespace vx::platform
