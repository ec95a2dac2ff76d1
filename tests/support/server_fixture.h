#pragma once
// An update server on 127.0.0.1 (free port) over a scratch folder with both channels:
// passwords "quilmar" (primary) and "ost-brevik" (alternative), an info.txt each and a small
// files/update.exe on the primary channel. Stopped and removed at the end.
#include "scratch_dir.h"
#include "update_server.h"

#include <string>

namespace vx::test {

// Certificate chain and key (PEM) for an HTTPS server; empty: plain HTTP.
struct TlsFiles {
    std::string cert, key;
};

class TestUpdateServer {
  public:
    TestUpdateServer(); // throws std::runtime_error when the server cannot start
    explicit TestUpdateServer(const TlsFiles& tls); // HTTPS; Host() starts with "https://"
    ~TestUpdateServer();

    updserver::UpdateServer& Server() { return server_; }
    const std::string& Root() const { return root_.Path(); }
    int Port() const { return server_.Port(); }
    std::string Host() const; // "http://127.0.0.1:<port>" (https with TLS)
    std::string PrimaryBase() const;     // Host() + "/updating/php/"
    std::string AlternativeBase() const; // Host() + "/service/updating/php/"

    // Writes a file below a channel folder ("primary" or "alternative"), e.g. "files/a.zip".
    void Put(const std::string& channel, const std::string& relative, const std::string& content);
    void SetFaults(const updserver::Faults& f) { server_.SetFaults(f); }
    std::vector<updserver::LoggedRequest> Log() const { return server_.Log(); }

  private:
    ScratchDir root_;
    updserver::UpdateServer server_;
};

} // namespace vx::test
