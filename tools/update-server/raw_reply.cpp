/*
 * Serves one fixed byte string to every client of a loopback listener, one connection at a time.
 * Start binds a port the kernel picks and starts a thread running Serve. Serve accepts each
 * connection, hands it to Answer, then closes it. Answer reads the request head, counts the
 * connection and sends the bytes. Stop sets the shared stopping flag, which both loops check every
 * poll interval, and then joins the thread.
 */
#include "raw_reply.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace vx::updserver {
namespace {

// Poll interval of both loops; it bounds how long Stop waits for the thread to see the flag.
constexpr int kPollMs = 10;
// Once the head reaches this size, the reply is sent even without a blank line.
constexpr std::size_t kMaxHead = 64 * 1024;
// A client that does not finish its head within 2 s is closed unanswered and is not counted.
constexpr auto kHeadWait = std::chrono::seconds(2);

} // namespace

RawReplyServer::RawReplyServer(std::string reply) : reply_(std::move(reply)) {}

RawReplyServer::~RawReplyServer() {
    Stop();
}

bool RawReplyServer::Start() {
    if (listenFd_ >= 0)
        return false;
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads it back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    port_ = ntohs(addr.sin_port);
    // Cleared before the thread starts, so a server started again after Stop serves again.
    stopping_ = false;
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void RawReplyServer::Stop() {
    // Set before the join so the loops in Serve and Answer end within about one poll interval; the
    // listening socket is closed only once the thread is gone.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
}

std::string RawReplyServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void RawReplyServer::Serve() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        Answer(fd);
        ::close(fd);
    }
}

void RawReplyServer::Answer(int fd) {
    // The request head is read first: closing with unread bytes would reset the connection and
    // the client could lose the reply.
    std::string head;
    const auto end = std::chrono::steady_clock::now() + kHeadWait;
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead) {
        if (stopping_ || std::chrono::steady_clock::now() > end)
            return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, static_cast<std::size_t>(n));
    }
    // Counted before the first byte leaves, so a client that has the reply sees the count.
    ++answered_;
    std::size_t sent = 0;
    while (sent < reply_.size() && !stopping_) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return instead of SIGPIPE; a
        // partial send just advances sent.
        const ssize_t n = ::send(fd, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
}

} // namespace vx::updserver
