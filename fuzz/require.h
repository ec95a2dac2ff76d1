#pragma once
// A fuzz harness's own checks beyond "no crash": a broken rule aborts, so libFuzzer keeps the
// input as a finding and the replay test fails.
#include <cstdio>
#include <cstdlib>

namespace vx::fuzz {

inline void Require(bool ok, const char* target, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", target, what);
        std::abort();
    }
}

} // namespace vx::fuzz
