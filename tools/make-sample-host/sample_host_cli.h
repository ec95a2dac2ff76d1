#pragma once
// Command line of make-sample-host:
//   make-sample-host DIR [--version A.B.C.D | --no-version | --no-exe] [--picture]
//                    [--ini-line LINE ...]
#include <optional>
#include <string>
#include <vector>

#include "tools/make-sample-host/sample_host.h"

namespace vx {

inline constexpr const char* kSampleHostUsage =
    "usage: make-sample-host DIR [--version A.B.C.D | --no-version | --no-exe] [--picture] "
    "[--ini-line LINE ...]";

// The options the arguments (without the program name) ask for; nullopt with `error` set when
// they are malformed.
std::optional<SampleHostOptions> ParseSampleHostArgs(const std::vector<std::string>& args,
                                                     std::string& error);

} // namespace vx
