#pragma once
// Synchronous HTTP GET over libcurl, run on the calling thread with curl's multi interface.
// While a request runs, the pump handler is called at least every 50 ms so that a user
// interface can keep painting and can call Abort(); the work handler gets the running byte
// count after every received chunk (what one receive pass delivered, at most
// kReceiveBufferSize). Failures come back as `false` with LastError(): every
// status outside 200-299 and every redirect that is not followed is a failure. Qt-free.
// HTTPS always verifies certificate and host name (CA file: CURL_CA_BUNDLE, else the
// system's); a request that starts on https follows redirects only to https.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "transfer/transfer_outcome.h"

struct curl_slist;

namespace vx {

// Request settings; they persist on the client between calls.
struct HttpSettings {
    std::string accept = "text/html, */*";
    std::string userAgent = "Mozilla/3.0 (compatible; Indy Library)";
    std::string referer;
    std::string contentType;          // sent as "Content-Type" when not empty
    std::string username, password;   // web server basic authentication, off when user is empty
    std::string proxyServer;          // empty: no proxy (the environment's proxy is not used)
    long proxyPort = 0;
    std::string proxyUsername, proxyPassword; // basic, used when server and user are set
    bool handleRedirects = false;
    long redirectMaximum = 15;        // always handed to curl, also while redirects are off
};

class HttpClient {
  public:
    using WorkHandler = std::function<void(std::int64_t bytesSoFar)>;
    using PumpHandler = std::function<void()>;
    // Receives the body chunk by chunk; returning false stops the transfer as a failure.
    using BodySink = std::function<bool(const char* data, std::size_t size)>;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpSettings& Settings() { return settings_; }
    const HttpSettings& Settings() const { return settings_; }
    void SetWorkHandler(WorkHandler handler) { work_ = std::move(handler); }
    void SetPumpHandler(PumpHandler handler) { pump_ = std::move(handler); }

    // GET into a string; `body` holds the reply body on success and is cleared otherwise. A
    // body longer than kMaxTextReply (transfer/body_limits.h) stops the transfer as a failure.
    bool Get(const std::string& url, std::string& body);
    // GET streamed into `sink`. An exception thrown by a handler or the sink ends the
    // transfer and is rethrown here after clean-up.
    bool Get(const std::string& url, const BodySink& sink);

    // Ends a running request at once (its connection is closed); a no-op while idle. Meant to
    // be called from the pump or work handler, e.g. by a cancel button.
    void Abort();
    bool Busy() const { return busy_; }

    long LastStatus() const { return lastStatus_; }       // 0 when no reply came
    const std::string& LastError() const { return lastError_; }
    std::int64_t LastBodySize() const { return count_; }
    // Why the last request ended as it did (cause None after a success).
    const TransferOutcome& LastOutcome() const { return outcome_; }
    // Body bytes received so far by the running request (or the last one).
    std::int64_t BytesSoFar() const { return count_; }

    // Receive buffer handed to curl and the largest chunk of one work event.
    static constexpr long kReceiveBufferSize = 512 * 1024;

  private:
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t n, void* self);
    bool Configure(void* easy, const std::string& url, curl_slist*& headers);
    bool Fail(const std::string& error);
    void ReportWork();

    HttpSettings settings_;
    WorkHandler work_;
    PumpHandler pump_;
    void* multi_ = nullptr;
    void* easy_ = nullptr;
    const BodySink* sink_ = nullptr;
    std::exception_ptr pending_;
    std::int64_t count_ = 0;
    std::int64_t reported_ = 0;
    long lastStatus_ = 0;
    std::string lastError_;
    TransferOutcome outcome_;
    bool busy_ = false;
    bool aborted_ = false;
};

} // namespace vx
