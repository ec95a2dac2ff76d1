/*
 * Splits a Windows-style parameter text into arguments in one left-to-right pass, tracking whether
 * the scan is inside an argument and whether it is inside double quotes.
 */
#include "platform/process.h"

#include <utility>

namespace vx::platform {

std::vector<std::string> SplitCommandLine(const std::string& params) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false; // also true for an argument that is only "" so it is kept, empty
    bool quoted = false;
    std::size_t i = 0;
    while (i < params.size()) {
        const char c = params[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) {
                args.push_back(std::move(current));
                current.clear();
                inArg = false;
            }
            ++i;
            continue;
        }
        inArg = true;
        // A run of n backslashes before a quote gives n/2 backslashes; odd n makes the quote
        // literal, even n lets it toggle quoting, so three backslashes and a quote give one
        // backslash and a quote.
        if (c == '\\') {
            std::size_t n = 0;
            while (i < params.size() && params[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < params.size() && params[i] == '"') {
                current.append(n / 2, '\\');
                if (n % 2 == 1)
                    current += '"';
                else
                    quoted = !quoted;
                ++i;
            } else {
                // Backslashes not followed by a quote stay as written.
                current.append(n, '\\');
            }
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else
            current += c;
        ++i;
    }
    // A last argument, even a lone "" at the end, is kept.
    if (inArg)
        args.push_back(std::move(current));
    return args;
}

} // namespace vx::platform
