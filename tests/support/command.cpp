/*
 * Runs a command without a shell: a forked child takes stdin from /dev/null and sends both stdout
 * and stderr into a log file in a scratch folder, then execs argv[0] from PATH. The parent waits
 * for the child and reads the log back. MustRun wraps RunCommand and turns a non-zero status into
 * an exception that carries the output.
 */
#include "command.h"

#include "scratch_dir.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace vx::test {

int RunCommand(const std::vector<std::string>& argv, std::string* output) {
    if (argv.empty())
        throw std::runtime_error("no command");
    ScratchDir scratch;
    const std::string log = scratch / "output";
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // 126 marks a failed redirection; 127 marks a failed exec, and the parent turns that code
        // into an exception.
        if (in < 0 || out < 0)
            ::_exit(126);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (output)
        *output = ReadFile(log);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        throw std::runtime_error("cannot start " + argv[0]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MustRun(const std::vector<std::string>& argv) {
    std::string output;
    if (RunCommand(argv, &output) != 0) {
        std::string line;
        for (const auto& a : argv)
            line += a + " ";
        throw std::runtime_error("command failed: " + line + "\n" + output);
    }
}

} // namespace vx::test
