/*
 * Runs a real squid proxy that admits one user by basic authentication. Start writes a password
 * file with that user's hash. Then, up to three times, it picks a port, writes a config that sends
 * the pid and log files into the scratch folder, hands the folder to the proxy user when running
 * as root, and waits for squid to listen. Stop and the destructor end the process through
 * StopProcess.
 */
#include "squid_fixture.h"

#include "listening_process.h"

#include <crypt.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace vx::test {
namespace {

std::string PasswordLine(const std::string& user, const std::string& password) {
    crypt_data data{};
    // crypt_r with its own crypt_data avoids crypt's shared static buffer; the fixed salt gives
    // the same line on every run.
    const char* hash = ::crypt_r(password.c_str(), "$1$vxsquid$", &data);
    // A null result, or one not starting with '$', means the requested hash method is not
    // supported.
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
    // The password file and config are written before this runs, so they are handed over too.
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
        // cache deny all keeps squid from answering from its cache, so every request reaches the
        // server. shutdown_lifetime 0 lets SIGTERM end squid at once, within Stop's 5-second
        // grace.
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
        // In the foreground (-N), so the pid is squid's own.
        pid_ = SpawnListening({::access("/usr/sbin/squid", X_OK) == 0 ? "/usr/sbin/squid" : "squid",
                               "-N", "-f", dir_ / "squid.conf"},
                              port_, std::chrono::seconds(20));
    }
    if (pid_ < 0)
        throw std::runtime_error("squid did not start; its log:\n" + Log());
}

void SquidProxy::Stop() {
    StopProcess(pid_, std::chrono::seconds(5));
}

} // namespace vx::test
