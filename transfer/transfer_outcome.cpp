/*
 * Takes the host out of a URL for display and maps a curl result code, together with the OS error,
 * to a coarse TransferCause.
 */
#include "transfer/transfer_outcome.h"

#include <cerrno>
#include <curl/curl.h>

namespace vx {

std::string HostOfUrl(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos)
        return std::string();
    std::string authority = url.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        // With no closing bracket, the rest after '[' is returned.
        return close == std::string::npos ? authority.substr(1) : authority.substr(1, close - 1);
    }
    // find returning npos keeps the whole authority when there is no port.
    return authority.substr(0, authority.find(':'));
}

TransferCause CauseOfCurlResult(int curlCode, int osErrno) {
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_OK:
        return TransferCause::None;
    case CURLE_COULDNT_RESOLVE_HOST:
        return TransferCause::HostNotFound;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransferCause::ProxyNotFound;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferCause::TimedOut;
    case CURLE_COULDNT_CONNECT:
        // A failed connect is sorted by its OS error; any other errno counts as unreachable.
        if (osErrno == ECONNREFUSED)
            return TransferCause::Refused;
        if (osErrno == ETIMEDOUT)
            return TransferCause::TimedOut;
        return TransferCause::Unreachable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
        return TransferCause::Tls;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
        return TransferCause::Cut;
    default:
        return TransferCause::Other;
    }
}

} // namespace vx
