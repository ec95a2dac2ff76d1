#include "tinyproxy_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vx::test {
namespace {

bool Accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

} // namespace

TinyProxy::TinyProxy(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {}

TinyProxy::~TinyProxy() { Stop(); }

std::string TinyProxy::Log() const { return ReadFile(dir_ / "tinyproxy.log"); }

void TinyProxy::Start() {
    // The port is only reserved until it is closed again: retry if someone took it meanwhile.
    for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) {
        port_ = FreePort();
        WriteFile(dir_ / "tinyproxy.conf",
                  "Port " + std::to_string(port_) + "\nListen 127.0.0.1\nTimeout 30\n"
                  "MaxClients 20\nAllow 127.0.0.1\nBasicAuth " + user_ + " " + password_ +
                  "\nPidFile \"" + (dir_ / "tinyproxy.pid") + "\"\nLogFile \"" +
                  (dir_ / "tinyproxy.log") + "\"\nLogLevel Info\nViaProxyName \"vxproxy\"\n");
        const std::string conf = dir_ / "tinyproxy.conf";
        char arg0[] = "tinyproxy";
        char arg1[] = "-d";
        char arg2[] = "-c";
        std::string confArg = conf;
        char* argv[] = {arg0, arg1, arg2, confArg.data(), nullptr};
        pid_t pid = -1;
        if (::posix_spawnp(&pid, "tinyproxy", nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("tinyproxy cannot be started (is it installed?)");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                break;
            }
            if (Accepts(port_)) {
                pid_ = pid;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ < 0 && pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    if (pid_ < 0)
        throw std::runtime_error("tinyproxy did not start; its log:\n" + Log());
}

void TinyProxy::Stop() {
    if (pid_ < 0)
        return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

} // namespace vx::test
