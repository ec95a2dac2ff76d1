#pragma once
// One German line that tells the user why a request or download ended without its result:
// "Der Server 127.0.0.1 ist nicht erreichbar: die Verbindung wurde abgewiesen." Pure function.
#include <string>

#include "transfer/transfer_outcome.h"

namespace vx {

// The line for a failed outcome; "" for TransferCause::None.
std::string CauseLine(const TransferOutcome& outcome);

// The meaning of an HTTP status in a few German words ("nicht gefunden").
std::string HttpStatusMeaning(long status);

} // namespace vx
