/*
 * Runs a real tinyproxy with basic authentication. Start writes a config for a freshly picked
 * port, with the pid and log files in the scratch folder, and starts the proxy, retrying up to
 * three times. Stop and the destructor end it.
 */
#include "tinyproxy_fixture.h"

#include "listening_process.h"

#include <chrono>
#include <stdexcept>

namespace vx::test {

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
        // -d keeps tinyproxy in the foreground, so the spawned pid is the proxy's own and
        // StopProcess reaches it.
        pid_ = SpawnListening({"tinyproxy", "-d", "-c", dir_ / "tinyproxy.conf"}, port_,
                              std::chrono::seconds(5));
    }
    if (pid_ < 0)
        throw std::runtime_error("tinyproxy did not start; its log:\n" + Log());
}

void TinyProxy::Stop() { StopProcess(pid_, std::chrono::seconds(2)); }

} // namespace vx::test
