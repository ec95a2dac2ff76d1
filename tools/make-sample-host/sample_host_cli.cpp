/*
 * Turns the arguments into SampleHostOptions, starting from the header's defaults and failing with
 * a message at the first malformed argument. The first bare argument becomes the folder. The three
 * exe choices are counted, so more than one is refused after the loop.
 */
#include "tools/make-sample-host/sample_host_cli.h"

namespace vx {

std::optional<SampleHostOptions> ParseSampleHostArgs(const std::vector<std::string>& args,
                                                     std::string& error) {
    SampleHostOptions options;
    int exeChoices = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // hasValue is checked before ++i, so a value is never read past the end; the next argument
        // counts as the value even when it starts with "--".
        const bool hasValue = i + 1 < args.size();
        if (a == "--version") {
            if (!hasValue) {
                error = "--version needs a value";
                return std::nullopt;
            }
            options.version = ParseVersionText(args[++i]);
            if (!options.version) {
                error = "not a version A.B.C.D: " + args[i];
                return std::nullopt;
            }
            ++exeChoices;
        } else if (a == "--no-version") {
            options.version.reset();
            ++exeChoices;
        } else if (a == "--no-exe") {
            options.exe = false;
            ++exeChoices;
        } else if (a == "--picture") {
            options.picture = true;
        } else if (a == "--ini-line") {
            if (!hasValue) {
                error = "--ini-line needs a value";
                return std::nullopt;
            }
            options.iniLines.push_back(args[++i]);
        } else if (a.rfind("--", 0) == 0 || !options.dir.empty()) {
            error = "unexpected argument: " + a;
            return std::nullopt;
        } else {
            options.dir = a;
        }
    }
    // A missing folder is reported before conflicting exe choices.
    if (options.dir.empty()) {
        error = "no folder given";
        return std::nullopt;
    }
    // Counting also refuses a repeated --version or --no-exe.
    if (exeChoices > 1) {
        error = "--version, --no-version and --no-exe exclude each other";
        return std::nullopt;
    }
    return options;
}

} // namespace vx
