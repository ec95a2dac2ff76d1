#include "squid_fixture.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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

std::string PasswordLine(const std::string& user, const std::string& password) {
    crypt_data data{};
    const char* hash = ::crypt_r(password.c_str(), "$1$vxsquid$", &data);
    if (hash == nullptr || hash[0] != '$')
        throw std::runtime_error("MD5-crypt is not available for squid's password file");
    return user + ":" + hash + "\n";
}

// Squid started by root drops to "proxy", which must read and write the folder.
void HandToSquidUser(const std::string& dir) {
    if (::geteuid() != 0)
        return;
    const passwd* pw = ::getpwnam("proxy");
    if (pw == nullptr)
        throw std::runtime_error("user 'proxy' missing (is squid installed?)");
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (::chown(e.path().c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + e.path().string() + " to squid");
    if (::chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + dir + " to squid");
}

} // namespace

SquidProxy::SquidProxy(std::string user, std::string password)
    : user_(std::move(user)), password_(std::move(password)) {}

SquidProxy::~SquidProxy() {
    Stop();
}

std::string SquidProxy::Log() const {
    return ReadFile(dir_ / "cache.log") + ReadFile(dir_ / "access.log");
}

void SquidProxy::Start() {
    WriteFile(dir_ / "passwd", PasswordLine(user_, password_));
    // The port is only reserved until it is closed again: retry if someone took it meanwhile.
    for (int attempt = 0; attempt < 3 && pid_ < 0; ++attempt) {
        port_ = FreePort();
        const std::string d = dir_.Path();
        WriteFile(dir_ / "squid.conf",
                  "http_port 127.0.0.1:" + std::to_string(port_) + "\npid_filename " + d +
                      "/squid.pid\ncache_log " + d + "/cache.log\naccess_log stdio:" + d +
                      "/access.log\ncoredump_dir " + d +
                      "\ncache deny all\ncache_mem 8 MB\n"
                      "auth_param basic program /usr/lib/squid/basic_ncsa_auth " +
                      d +
                      "/passwd\nauth_param basic children 1 startup=1\n"
                      "acl authed proxy_auth REQUIRED\nhttp_access allow localhost authed\n"
                      "http_access deny all\nvisible_hostname vxsquid\n"
                      "shutdown_lifetime 0 seconds\n");
        HandToSquidUser(d);
        char arg0[] = "squid";
        char arg1[] = "-N"; // in the foreground, so the pid is squid's own
        char arg2[] = "-f";
        std::string confArg = dir_ / "squid.conf";
        char* argv[] = {arg0, arg1, arg2, confArg.data(), nullptr};
        const char* binary = ::access("/usr/sbin/squid", X_OK) == 0 ? "/usr/sbin/squid" : "squid";
        pid_t pid = -1;
        if (::posix_spawnp(&pid, binary, nullptr, nullptr, argv, environ) != 0)
            throw std::runtime_error("squid cannot be started (is it installed?)");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
        throw std::runtime_error("squid did not start; its log:\n" + Log());
}

void SquidProxy::Stop() {
    if (pid_ < 0)
        return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 250; ++i) {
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
