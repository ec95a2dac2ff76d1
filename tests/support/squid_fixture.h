#pragma once
// A real squid on 127.0.0.1 that lets only one user through, checked by squid's own
// basic_ncsa_auth helper against a password file: the user name must match byte for byte and
// the password must hash to the stored MD5-crypt value. Unlike tinyproxy's configuration it
// takes any bytes except ":" in the user name (Basic authentication splits at the first ":"),
// so it checks non-ASCII and ":", "@", "%" credentials exactly. Start() throws
// std::runtime_error with squid's log when it does not come up. Run as root, squid works as the
// user "proxy", so the fixture hands its folder to that user.
#include "scratch_dir.h"

#include <string>
#include <sys/types.h>

namespace vx::test {

class SquidProxy {
  public:
    SquidProxy(std::string user, std::string password); // raw bytes, as the proxy expects them
    ~SquidProxy();                                      // stops the proxy
    SquidProxy(const SquidProxy&) = delete;
    SquidProxy& operator=(const SquidProxy&) = delete;

    void Start();
    void Stop();
    int Port() const { return port_; }
    std::string Log() const; // squid's cache log and access log

  private:
    ScratchDir dir_;
    std::string user_, password_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace vx::test
