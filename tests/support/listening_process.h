#pragma once
// A server process of the tests (a proxy): started without a shell, ready once it accepts
// connections on its loopback port, stopped politely and then by force.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vx::test {

// Starts `argv` (argv[0] looked up on PATH) and waits until it accepts on 127.0.0.1:`port`.
// The pid; -1 when it ended or did not listen within `wait` (then it no longer runs). Throws
// std::runtime_error when it cannot be started at all.
pid_t SpawnListening(const std::vector<std::string>& argv, int port, std::chrono::seconds wait);

// SIGTERM, then SIGKILL when it has not ended after `grace`; sets `pid` to -1.
void StopProcess(pid_t& pid, std::chrono::milliseconds grace);

} // namespace vx::test
