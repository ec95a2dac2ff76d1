/*
 * Builds the German failure line for a transfer outcome. CauseOnly picks one sentence per
 * TransferCause and fills in the host, status, byte counts or system error text. CauseLine then
 * appends a note about a long silence. Byte counts pass through Grouped for dot-separated
 * thousands. HTTP status words come from HttpStatusMeaning, whose range fallbacks also cover codes
 * it does not list.
 */
#include "app/cause_text.h"

#include "app/outcome_text.h"
#include "transfer/transfer_meter.h"

namespace vx {
namespace {

// 1234567 -> "1.234.567", as German readers group digits.
std::string Grouped(std::int64_t n) {
    // The sign is kept apart so that only the digit count decides where the dots go.
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A dot goes before each digit whose remaining count is a multiple of three. For 7 digits
        // that is before indices 1 and 4, giving 1.234.567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
        out += digits[i];
    }
    return out;
}

std::string Server(const TransferOutcome& o) {
    // An empty host leaves plain "Der Server" with no trailing blank.
    return o.host.empty() ? std::string("Der Server") : "Der Server " + o.host;
}

std::string CauseOnly(const TransferOutcome& o) {
    switch (o.cause) {
    case TransferCause::None:
        return std::string();
    case TransferCause::Cancelled:
        return "Vom Benutzer abgebrochen" +
               (o.received > 0 ? " (nach " + Grouped(o.received) + " Bytes)." : std::string("."));
    case TransferCause::Refused:
        return Server(o) + " ist nicht erreichbar: die Verbindung wurde abgewiesen.";
    case TransferCause::HostNotFound:
        return Server(o) + " ist nicht erreichbar: der Name wurde nicht gefunden.";
    case TransferCause::ProxyNotFound:
        return "Der Proxy-Server ist nicht erreichbar: sein Name wurde nicht gefunden.";
    case TransferCause::TimedOut:
        return Server(o) + " ist nicht erreichbar: Zeitüberschreitung.";
    case TransferCause::Unreachable:
        return Server(o) + " ist nicht erreichbar" +
               (o.osError != 0 ? ": " + SystemErrorText(o.osError) + "." : std::string("."));
    case TransferCause::Tls:
        return "Die sichere Verbindung zu " +
               (o.host.empty() ? std::string("dem Server") : o.host) +
               " ist fehlgeschlagen (Zertifikat oder Verschlüsselung).";
    case TransferCause::HttpStatus:
        return Server(o) + " antwortete mit HTTP " + std::to_string(o.status) + " (" +
               HttpStatusMeaning(o.status) + ").";
    case TransferCause::Cut:
        return "Die Verbindung brach nach " + Grouped(o.received) +
               (o.expected >= 0 ? " von " + Grouped(o.expected) : std::string()) + " Bytes ab.";
    case TransferCause::TooLarge:
        return "Die Antwort des Servers ist größer als erlaubt und wurde nach " +
               Grouped(o.received) + " Bytes beendet.";
    case TransferCause::WriteFailed:
        return "Die Datei kann nicht geschrieben werden: " + SystemErrorText(o.osError) + ".";
    case TransferCause::SizeMismatch:
        return "Die Größe stimmt nicht: erwartet " + Grouped(o.expected) + " Bytes, erhalten " +
               Grouped(o.received) + " Bytes.";
    case TransferCause::Other:
        return "Die Übertragung ist fehlgeschlagen" +
               (o.detail.empty() ? std::string(".") : " (" + o.detail + ").");
    }
    // Reached only for a value outside the listed enumerators, and it gives an empty line, just as
    // None does.
    return std::string();
}

} // namespace

std::string HttpStatusMeaning(long status) {
    switch (status) {
    case 400:
        return "ungültige Anfrage";
    case 401:
        return "Anmeldung erforderlich";
    case 403:
        return "Zugriff verweigert";
    case 404:
        return "nicht gefunden";
    case 407:
        return "Anmeldung am Proxy erforderlich";
    case 408:
        return "Zeitüberschreitung der Anfrage";
    case 410:
        return "nicht mehr vorhanden";
    case 429:
        return "zu viele Anfragen";
    case 500:
        return "interner Fehler des Servers";
    case 502:
        return "fehlerhafte Antwort eines vorgeschalteten Servers";
    case 503:
        return "Dienst nicht verfügbar";
    case 504:
        return "Zeitüberschreitung eines vorgeschalteten Servers";
    default:
        // Unlisted codes fall back by range: 3xx is an unfollowed redirect, other 4xx a refusal,
        // and anything else, including codes below 300, a server error.
        if (status >= 300 && status < 400)
            return "Weiterleitung, der nicht gefolgt wird";
        if (status >= 400 && status < 500)
            return "Anfrage abgelehnt";
        return "Fehler des Servers";
    }
}

std::string CauseLine(const TransferOutcome& o) {
    std::string line = CauseOnly(o);
    // A transfer that ended after a long silence: the silence is part of what happened.
    const bool afterSilence = o.cause == TransferCause::Cancelled ||
                              o.cause == TransferCause::Cut || o.cause == TransferCause::TimedOut ||
                              o.cause == TransferCause::Other;
    // The note applies only to the four endings above, and only once silentSeconds reaches
    // kStallNoticeSeconds. It follows the cause's own full stop.
    if (afterSilence && o.silentSeconds >= kStallNoticeSeconds)
        line += " Zuletzt kamen " + std::to_string(o.silentSeconds) + " s lang keine Daten.";
    return line;
}

} // namespace vx
