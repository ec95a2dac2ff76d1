#pragma once
// A real tinyproxy on 127.0.0.1 with basic authentication, run in the foreground from a config
// written into its own scratch folder (pid and log files there too). Start() throws
// std::runtime_error with the proxy's log when it does not come up, so a test fails clearly.
// tinyproxy accepts only plain user names and passwords (letters, digits, "-", "_", ".").
#include "scratch_dir.h"

#include <string>
#include <sys/types.h>

namespace vx::test {

class TinyProxy {
  public:
    TinyProxy(std::string user, std::string password);
    ~TinyProxy(); // stops the proxy
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    void Start();
    void Stop();
    int Port() const { return port_; }
    std::string Log() const;

  private:
    ScratchDir dir_;
    std::string user_, password_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace vx::test
