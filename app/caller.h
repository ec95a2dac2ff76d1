#pragma once
// The caller named by the first command-line argument: a program (its name contains ".exe"),
// optionally followed by "/" and one argument for it. Paths on this platform contain '/' too,
// so the separating '/' is the one right after ".exe"; on a Windows path (backslashes) that is
// the first '/' as before.
#include <string>

namespace vx {

struct CallerStart {
    bool startable = false; // the argument names a program (contains ".exe")
    std::string program;    // the argument before the separating '/'
    std::string params;     // the quoted text after it (at most 255 characters), or ""
};

CallerStart PlanCallerStart(const std::string& firstArgument);
// The argument's suffix after the separating '/' (at most 255 characters), or the whole
// argument when it has none; shown in the hidden parameter label.
std::string CallerSuffix(const std::string& firstArgument);

// The first argument of a whole command line (the program's name first), read by the plain
// rule the caller writes it with: blanks (space, tab) separate, double quotes switch grouping
// on and off and are dropped, backslashes are ordinary letters, so "C:\Daten\" keeps its last
// backslash. "" when there is none. (On Windows main() takes it from GetCommandLineW; the
// usual splitting would read a backslash before a closing quote as an escaped quote.)
std::string FirstArgumentPlain(const std::string& commandLine);

} // namespace vx
