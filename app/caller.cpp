#include "app/caller.h"

namespace vx {
namespace {

std::string::size_type SeparatorPos(const std::string& arg) {
    const auto exe = arg.find(".exe/");
    if (exe != std::string::npos)
        return exe + 4;
    // A Windows-style path has no '/' of its own: the first one separates.
    if (arg.find('\\') != std::string::npos)
        return arg.find('/');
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

} // namespace vx
