// Random bytes as the wizard's first argument: the plan to restart the caller keeps to its
// shape (the program is a head of the argument, the parameter is quoted and at most 255
// characters, and the hidden label shows the same suffix).
#include "require.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/caller.h"

namespace {

void Require(bool ok, const char* what) { vx::fuzz::Require(ok, "caller", what); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A command-line argument ends at the first NUL.
    std::string arg(reinterpret_cast<const char*>(data), size);
    arg.resize(arg.find('\0') == std::string::npos ? arg.size() : arg.find('\0'));
    const vx::CallerStart plan = vx::PlanCallerStart(arg);
    const std::string suffix = vx::CallerSuffix(arg);
    Require(plan.startable == (arg.find(".exe") != std::string::npos), "startable without .exe");
    if (!plan.startable) {
        Require(plan.program.empty() && plan.params.empty(), "a plan for no program");
        return 0;
    }
    Require(arg.compare(0, plan.program.size(), plan.program) == 0, "program not a head");
    if (plan.params.empty()) {
        Require(plan.program == arg && suffix == arg, "unsplit argument changed");
        return 0;
    }
    Require(plan.params.size() <= 257 && plan.params == "\"" + suffix + "\"",
            "parameter not the quoted suffix");
    Require(arg.size() > plan.program.size() && arg[plan.program.size()] == '/',
            "program not ended by the separating '/'");
    return 0;
}
