#pragma once
// A listener on 127.0.0.1 that answers every connection with fixed bytes, for replies the HTTP
// library of the update server cannot produce, e.g. an "HTTP/1.0" status line with a body that
// only the closing of the connection ends. Reads the request head, sends the bytes, closes.
#include <atomic>
#include <string>
#include <thread>

namespace vx::updserver {

class RawReplyServer {
  public:
    explicit RawReplyServer(std::string reply);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    bool Start(); // a free port on 127.0.0.1; serves on a background thread
    void Stop();
    int Port() const { return port_; }
    std::string BaseUrl() const;               // "http://127.0.0.1:<port>"
    int Answered() const { return answered_; } // connections whose request was answered

  private:
    void Serve();
    void Answer(int fd);

    std::string reply_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
};

} // namespace vx::updserver
