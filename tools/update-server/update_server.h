#pragma once
// Stand-in update server over cpp-httplib, for tests (in-process) and the demo (as a command).
//
// Folder layout below the root, one folder per channel:
//   primary/      served at /updating/php/
//   alternative/  served at /service/updating/php/
// and in each channel folder:
//   info.txt      reply of lookforupdateinfo.php, sent byte for byte
//   password.txt  the channel password (first line; trailing CR, LF and blanks ignored)
//   update.txt    optional: reply of lookforupdate.php, sent byte for byte
//   files/        the update files; without update.txt, lookforupdate.php answers
//                 "<name>;<size>;" for the first file in name order
// lookforupdate.php needs Tpw; getupdatefile.php needs Tpw, a plain Tfname from files/ and
// TToken=patcher-3-57. A wrong field gets status 200 with the text kRefusal.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace vx::updserver {

inline constexpr const char* kRefusal = "Fehler: Zugriff verweigert";
inline constexpr const char* kToken = "patcher-3-57";

// Fault switches for tests. Body faults act on the body of every script reply.
struct Faults {
    int status = 0;               // answer every script request with this status
    int redirects = 0;            // that many 302 hops (same URL plus "vxhop=k") before the reply
    std::string redirectTo;       // answer every script request with a 302 to this location
    std::int64_t truncateAfter = -1; // announce the full length, drop the connection after
                                     // this many bytes (the client sees the connection cut)
    std::int64_t extraBytes = 0;     // append this many 'x' bytes (counted in the length)
    bool endless = false;            // chunked body of 'x' bytes that never ends
    std::int64_t stallAfter = -1;    // send nothing after this many bytes, until the client leaves
    std::size_t dripChunk = 0;       // send the body in chunks of this size ...
    int dripDelayMs = 0;             // ... one every this many milliseconds
    std::int64_t endlessLength = 0;  // with endless: announce this length instead of chunking
    std::int64_t overrunBytes = 0;   // send this many 'y' bytes past the announced length
    bool neverAnswer = false;        // send nothing at all, not even a status line
    std::size_t headerBytes = 0;     // add a header line "X-Filler: hhh..." this long
};

struct LoggedRequest {
    std::string method;
    std::string target;  // path and query string exactly as received
    std::string path;
    std::multimap<std::string, std::string> params;  // decoded query fields
    std::multimap<std::string, std::string> headers; // names as received
    std::string Header(const std::string& name) const; // first match, any case; "" if none
};

class UpdateServer {
  public:
    explicit UpdateServer(std::string root);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // Serve HTTPS with this certificate chain and key (PEM files); call before Start.
    void UseTls(std::string certFile, std::string keyFile);
    // Binds host:port (port 0: the system picks one) and serves on a background thread.
    // False also when the TLS certificate or key cannot be loaded.
    bool Start(const std::string& host = "127.0.0.1", int port = 0);
    void Stop(); // ends stalled and endless replies too
    int Port() const { return port_; }
    std::string BaseUrl() const; // "http://127.0.0.1:<port>" ("https://..." with TLS)

    void SetFaults(const Faults& faults);
    Faults GetFaults() const;
    std::vector<LoggedRequest> Log() const;
    void ClearLog();

  private:
    struct Impl;
    std::string root_;
    std::string host_;
    std::string tlsCert_, tlsKey_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::shared_ptr<Impl> impl_;
};

} // namespace vx::updserver
