#pragma once
// Runs a real command (no shell) for test set-up, e.g. minisign or openssl.
#include <string>
#include <vector>

namespace vx::test {

// Runs argv[0] from PATH with stdin from /dev/null and stdout and stderr into `output`
// (when given); returns the exit status, or -1 when it did not end normally. Throws
// std::runtime_error when the command cannot be started.
int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr);
// As RunCommand, but a non-zero status throws with the command's output in the message.
void MustRun(const std::vector<std::string>& argv);

} // namespace vx::test
