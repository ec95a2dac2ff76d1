/*
 * Starts a server process without a shell and polls until it accepts TCP connections on a loopback
 * port. It also stops such a process with SIGTERM first and SIGKILL after a grace period. Both
 * loops poll every 20 ms against a steady-clock deadline and reap the child with waitpid.
 * StopProcess sets the caller's pid to -1, so a second call does nothing.
 */
#include "listening_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace vx::test {
namespace {

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

pid_t SpawnListening(const std::vector<std::string>& argv, int port, std::chrono::seconds wait) {
    // A copy is needed because posix_spawnp takes non-const char pointers, which data() gives only
    // on non-const strings.
    std::vector<std::string> storage = argv;
    std::vector<char*> args;
    for (auto& a : storage)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        throw std::runtime_error(argv[0] + " cannot be started (is it installed?)");
    const auto end = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // A child that has already exited is reaped here and reported as -1 at once, instead of
        // polling until the deadline.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return -1;
        if (Accepts(port))
            return pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

void StopProcess(pid_t& pid, std::chrono::milliseconds grace) {
    if (pid < 0)
        return;
    ::kill(pid, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace vx::test
