#pragma once
// Why a request or download ended the way it did, in terms a person can be told: the cause,
// the host, the HTTP status, the bytes received against the bytes expected, the system's error.
// Filled by the HTTP client and the transfer window; worded by the wizard. Qt-free.
#include <cstdint>
#include <string>

namespace vx {

enum class TransferCause {
    None,         // it worked
    Cancelled,    // the user's own cancel
    Refused,      // the host answered the connection with a refusal
    HostNotFound, // the name could not be resolved
    ProxyNotFound,
    TimedOut,     // connecting or the whole request took too long
    Unreachable,  // no connection for another reason (no route, network down)
    Tls,          // the secure connection failed (certificate, handshake)
    HttpStatus,   // the server answered with a status outside 200-299
    Cut,          // the connection ended before the body was complete
    TooLarge,     // the body grew past what it may be
    WriteFailed,  // the body could not be written (errno in osError, e.g. disk full)
    SizeMismatch, // complete as the server saw it, but not the size the update file announced
    Other,
};

struct TransferOutcome {
    TransferCause cause = TransferCause::None;
    std::string host;           // host of the request ("" when unknown)
    long status = 0;            // HTTP status, 0 when no reply came
    std::int64_t received = 0;  // body bytes received
    std::int64_t expected = -1; // announced or expected body size, -1 when unknown
    int osError = 0;            // the system's error number where one is known
    std::string detail;         // the library's own text for Other
    int silentSeconds = 0;      // seconds without a byte when it ended (set by the download)
};

// The host part of an http(s) URL ("" when there is none), without user, port or brackets.
std::string HostOfUrl(const std::string& url);

// The cause of a finished curl transfer from its result code and the system's error number.
TransferCause CauseOfCurlResult(int curlCode, int osErrno);

} // namespace vx
