/*
 * Runs one blocking HTTP GET at a time on the caller's thread, driving a fresh libcurl easy handle
 * through a multi handle that lives as long as the client. Get with a sink resets the per-request
 * state, sets up the handle through Configure, then loops over perform, message reading, pumping
 * and polling until the transfer is done, aborted or an exception is pending. OnWrite passes only
 * 2xx body bytes to the sink and triggers ReportWork. Exceptions from the sink or a handler are
 * parked in pending_ and rethrown only after the handle has been removed and cleaned up. The
 * string overload wraps the sink overload with a size cap.
 */
#include "transfer/http_client.h"

#include "settings/text.h"
#include "settings/encoding.h"
#include "transfer/body_limits.h"
#include "transfer/request_rules.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

namespace vx {
namespace {

// The header keeps the handles as void* so curl's types stay out of it; these casts turn them
// back.
CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }
CURL* Easy(void* p) { return static_cast<CURL*>(p); }

// A header value must not end the header line early.
std::string HeaderSafe(const std::string& value) {
    // Only CR, LF and NUL are dropped, so "a\r\nX: y" becomes "aX: y" and cannot inject a second
    // header line.
    std::string out;
    for (const char c : value)
        if (c != '\r' && c != '\n' && c != '\0')
            out += c;
    return out;
}

std::string Escaped(CURL* easy, const std::string& value) {
    char* e = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

bool IsHttps(const std::string& url) { return LowerAscii(url.substr(0, 6)) == "https:"; }

// curl does not copy a CURLOPT_HTTPHEADER list, so it must outlive the transfer; this owner frees
// it when Get returns, on the failure path as well.
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() { curl_slist_free_all(list); }
};

} // namespace

HttpClient::HttpClient() {
    static std::once_flag once;
    // The first client constructed runs the process-wide curl initialisation, exactly once even
    // across threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() { curl_multi_cleanup(Multi(multi_)); }

// Only sets a flag; OnWrite and the loop in Get check it, so the connection is dropped on their
// next pass.
void HttpClient::Abort() {
    if (busy_)
        aborted_ = true;
}

// Returns false so that callers can write `return Fail(...)` or `ok = Fail(...)`.
bool HttpClient::Fail(const std::string& error) {
    lastError_ = error;
    return false;
}

bool HttpClient::Get(const std::string& url, std::string& body) {
    body.clear();
    std::string received;
    bool tooLong = false;
    // The test is written as a subtraction because received never exceeds the cap, so it cannot
    // wrap where a sum could overflow; with a cap of 1000, 990 held and a chunk of 20, 20 > 10
    // refuses it.
    const BodySink sink = [&received, &tooLong](const char* data, std::size_t size) {
        // Checked before appending: an endless reply never grows the string past the cap.
        if (size > kMaxTextReply - received.size()) {
            tooLong = true;
            return false;
        }
        received.append(data, size);
        return true;
    };
    // A refusal makes OnWrite return 0, and the inner Get reports a write failure; here that
    // becomes the size message and cause TooLarge.
    if (!Get(url, sink)) {
        if (tooLong) {
            lastError_ = "text reply longer than " + std::to_string(kMaxTextReply) + " bytes";
            outcome_.cause = TransferCause::TooLarge;
        }
        return false;
    }
    // Swapped only on success, so body stays cleared after any failure.
    body.swap(received);
    return true;
}

bool HttpClient::Configure(void* easyHandle, const std::string& url, curl_slist*& headers) {
    CURL* easy = Easy(easyHandle);
    const HttpSettings& s = settings_;
    const std::string wireUrl = UrlForWire(url);
    // libcurl copies string options, so temporaries such as wireUrl and the HeaderSafe results may
    // end right after each setopt.
    curl_easy_setopt(easy, CURLOPT_URL, wireUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A reply that came over https may send us on only over https.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(wireUrl) ? "https" : "http,https");
    // Certificates and host names are always verified; CURL_CA_BUNDLE names another CA file,
    // as for the curl command (tests trust their own CA that way).
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate's name to match the host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle && *bundle)
        curl_easy_setopt(easy, CURLOPT_CAINFO, bundle);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, s.handleRedirects ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, s.redirectMaximum);
    // This size caps each write callback, and with it the bytes between two work events.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    // OnWrite is static; this client reaches it as the user pointer.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClient::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    if (!s.userAgent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, HeaderSafe(s.userAgent).c_str());
    if (!s.referer.empty())
        curl_easy_setopt(easy, CURLOPT_REFERER, HeaderSafe(s.referer).c_str());
    if (!s.accept.empty())
        headers = curl_slist_append(headers, ("Accept: " + HeaderSafe(s.accept)).c_str());
    if (!s.contentType.empty())
        headers = curl_slist_append(headers, ("Content-Type: " + HeaderSafe(s.contentType)).c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    if (!s.username.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        // Server credentials are sent as Windows-1252 bytes, without escaping.
        curl_easy_setopt(easy, CURLOPT_USERNAME, Utf8ToWindows1252(s.username).c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, Utf8ToWindows1252(s.password).c_str());
    }

    // An explicit empty proxy also keeps the environment's proxy variables out.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_PROXY, s.proxyServer.c_str());
    if (!s.proxyServer.empty()) {
        // The range is checked only when a proxy is set; a failure ends Configure before the
        // handle is added, and Get then reports cause Other.
        if (s.proxyPort < 0 || s.proxyPort > 65535)
            return Fail("proxy port out of range: " + std::to_string(s.proxyPort));
        curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        curl_easy_setopt(easy, CURLOPT_PROXYPORT, s.proxyPort);
        if (!s.proxyUsername.empty()) {
            // Handed over separately so that ':' and '@' stay part of them. libcurl
            // percent-decodes these two options, so they go in encoded to arrive unchanged.
            // Their bytes are Windows-1252, as in the settings file the proxy's owner wrote.
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            // For example, a user name "a:b" goes in as "a%3Ab" and curl decodes it back.
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, Escaped(easy, Utf8ToWindows1252(s.proxyUsername)).c_str());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, Escaped(easy, Utf8ToWindows1252(s.proxyPassword)).c_str());
        }
    }
    return true;
}

// Any return other than len makes curl end the transfer with CURLE_WRITE_ERROR, which Get sorts
// out afterwards.
std::size_t HttpClient::OnWrite(char* data, std::size_t size, std::size_t n, void* selfPtr) {
    auto* self = static_cast<HttpClient*>(selfPtr);
    const std::size_t len = size * n;
    if (self->aborted_)
        return 0;
    long status = 0;
    // A non-2xx reply is refused at its first byte; Get treats a write error with such a status as
    // an HTTP status failure, so a 404 reads "HTTP status 404".
    curl_easy_getinfo(Easy(self->easy_), CURLINFO_RESPONSE_CODE, &status);
    // An error page or the body of a redirect that is not followed is not the reply body.
    if (status < 200 || status > 299)
        return 0;
    // An exception must not unwind through curl's C frames, so it is parked and the transfer is
    // stopped.
    try {
        if (!(*self->sink_)(data, len)) {
            self->lastError_ = "body refused by receiver";
            return 0;
        }
        self->count_ += static_cast<std::int64_t>(len);
    } catch (...) {
        self->pending_ = std::current_exception();
        return 0;
    }
    // curl hands a received block over in pieces of 16 KiB; one work event per block.
    if (self->count_ - self->reported_ >= kReceiveBufferSize)
        self->ReportWork();
    // The sink or the work handler may have called Abort or thrown.
    return (self->aborted_ || self->pending_) ? 0 : len;
}

// reported_ advances before the handler runs, so a throwing handler is not called again for the
// same count; nothing is reported once an exception is pending.
void HttpClient::ReportWork() {
    if (count_ == reported_ || pending_)
        return;
    reported_ = count_;
    if (!work_)
        return;
    try {
        work_(count_);
    } catch (...) {
        pending_ = std::current_exception();
    }
}

// A nested call returns false at once, leaving LastError and the outcome of the running request as
// they are.
bool HttpClient::Get(const std::string& url, const BodySink& sink) {
    if (busy_)
        return false; // a nested call must not disturb the running request's state
    busy_ = true;
    aborted_ = false;
    pending_ = nullptr;
    count_ = 0;
    reported_ = 0;
    lastStatus_ = 0;
    lastError_.clear();
    outcome_ = TransferOutcome{};
    outcome_.host = HostOfUrl(url);
    sink_ = &sink;

    CURL* easy = curl_easy_init();
    easy_ = easy;
    HeaderList headers;
    bool ok = Configure(easy, url, headers.list);
    CURLcode result = CURLE_OK;
    bool done = false;
    if (ok) {
        curl_multi_add_handle(Multi(multi_), easy);
        using Clock = std::chrono::steady_clock;
        auto lastPump = Clock::now();
        while (!aborted_ && !pending_) {
            int running = 0;
            // A multi failure leaves done false, which ends up as "transfer did not finish".
            if (curl_multi_perform(Multi(multi_), &running) != CURLM_OK)
                break;
            ReportWork();
            int queued = 0;
            // Every queued message is drained; only a DONE message for this handle counts.
            while (CURLMsg* msg = curl_multi_info_read(Multi(multi_), &queued)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    result = msg->data.result;
                    done = true;
                }
            }
            if (done || aborted_ || pending_)
                break;
            // Pump between waits; a fast transfer does not need it on every pass.
            if (pump_ && Clock::now() - lastPump >= std::chrono::milliseconds(10)) {
                try {
                    pump_();
                } catch (...) {
                    pending_ = std::current_exception();
                }
                lastPump = Clock::now();
                if (aborted_ || pending_)
                    break;
            }
            // Waits at most 25 ms for socket activity, so the abort flag and the pump are looked
            // at often.
            curl_multi_poll(Multi(multi_), nullptr, 0, 25, nullptr);
        }
        // Info is read before the handle leaves the multi handle.
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &lastStatus_);
        long osErrno = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        curl_off_t announced = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        // Removing an unfinished transfer closes its connection: that is the abort.
        curl_multi_remove_handle(Multi(multi_), easy);
        // Order matters: abort and handler exceptions come before the HTTP status, and the status
        // before curl's code. When lastError_ is already set, for example by a sink refusal, it is
        // kept.
        if (aborted_)
            ok = Fail("aborted");
        else if (pending_)
            ok = Fail("handler failed");
        else if (!done)
            ok = Fail("transfer did not finish");
        else if (lastStatus_ != 0 && (lastStatus_ < 200 || lastStatus_ > 299) &&
                 (result == CURLE_OK || result == CURLE_WRITE_ERROR))
            ok = Fail("HTTP status " + std::to_string(lastStatus_));
        else if (result != CURLE_OK)
            ok = lastError_.empty() ? Fail(curl_easy_strerror(result)) : false;

        outcome_.status = lastStatus_;
        outcome_.received = count_;
        // -1 when the reply announced no length.
        outcome_.expected = announced >= 0 ? static_cast<std::int64_t>(announced) : -1;
        outcome_.osError = static_cast<int>(osErrno);
        if (ok)
            outcome_.cause = TransferCause::None;
        else if (aborted_)
            outcome_.cause = TransferCause::Cancelled;
        else if (lastStatus_ != 0 && (lastStatus_ < 200 || lastStatus_ > 299))
            outcome_.cause = TransferCause::HttpStatus;
        else if (done && result == CURLE_WRITE_ERROR)
            outcome_.cause = TransferCause::WriteFailed; // the receiver refused the bytes
        else if (done)
            outcome_.cause = CauseOfCurlResult(result, outcome_.osError);
        else
            outcome_.cause = TransferCause::Other;
        if (outcome_.cause == TransferCause::Other)
            outcome_.detail = lastError_;
    } else {
        outcome_.cause = TransferCause::Other;
        outcome_.detail = lastError_;
    }
    curl_easy_cleanup(easy);
    easy_ = nullptr;
    sink_ = nullptr;
    busy_ = false;
    // The exception is rethrown after busy_ is cleared, so the caller's handler may start another
    // Get.
    if (pending_) {
        std::exception_ptr e = pending_;
        pending_ = nullptr;
        std::rethrow_exception(e);
    }
    return ok;
}

} // namespace vx
