/*
 * Pure string work for the command line. It splits the caller argument into a program and a quoted
 * parameter, and it takes the first argument from a raw command line. PlanCallerStart and
 * CallerSuffix share SeparatorPos, so both cut at the same '/'.
 */
#include "app/caller.h"

namespace vx {
namespace {

std::string::size_type SeparatorPos(const std::string& arg) {
    // ".exe/" wins over any earlier '/'. For example, "/opt/x.exe/arg" cuts at index 10, giving
    // "/opt/x.exe" and "arg".
    const auto exe = arg.find(".exe/");
    if (exe != std::string::npos)
        return exe + 4;
    // A Windows-style path has no '/' of its own: the first one separates.
    if (arg.find('\\') != std::string::npos)
        return arg.find('/');
    // When neither rule matches, the argument has no separator and is taken whole.
    return std::string::npos;
}

} // namespace

CallerStart PlanCallerStart(const std::string& arg) {
    CallerStart plan;
    if (arg.find(".exe") == std::string::npos)
        return plan;
    plan.startable = true;
    const auto p = SeparatorPos(arg);
    if (p == std::string::npos) {
        plan.program = arg;
        return plan;
    }
    plan.program = arg.substr(0, p);
    plan.params = "\"" + arg.substr(p + 1, 255) + "\"";
    return plan;
}

std::string CallerSuffix(const std::string& arg) {
    const auto p = SeparatorPos(arg);
    return p == std::string::npos ? arg : arg.substr(p + 1, 255);
}

std::string FirstArgumentPlain(const std::string& commandLine) {
    std::size_t at = 0;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    // One token from `at`: quotes toggle, nothing escapes.
    const auto token = [&] {
        std::string out;
        bool quoted = false;
        for (; at < commandLine.size(); ++at) {
            const char c = commandLine[at];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && isBlank(c))
                break;
            else
                out += c;
        }
        return out;
    };
    const auto skipBlanks = [&] {
        while (at < commandLine.size() && isBlank(commandLine[at]))
            ++at;
    };
    skipBlanks();
    // The name is read by the same quote rule and dropped, so a quoted program path containing
    // blanks is skipped whole.
    token(); // the program's own name
    skipBlanks();
    return token();
}

} // namespace vx
