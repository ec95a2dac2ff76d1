/*
 * Builds the single memo line for each signature outcome: a success line with the key id and the
 * trusted comment, or one of three refusals for a wrong key, a missing signature or an unusable
 * key.
 */
#include "signature/memo_lines.h"

namespace vx {

std::string SignatureMemoLine(const Verdict& verdict, const PublicKey& key) {
    switch (verdict.check) {
    case SignatureCheck::Good: {
        std::string comment = verdict.trustedComment;
        // The byte is cast to unsigned, so bytes from 0x80 upwards, such as UTF-8 sequences, stay
        // as they are; only bytes below 0x20 and 0x7F turn into blanks.
        for (char& c : comment)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        return "Signatur geprüft (Schlüssel " + KeyIdHex(key) + "): " + comment;
    }
    case SignatureCheck::WrongKey:
        return "Das Update ist mit einem anderen Schlüssel signiert: das Update wird nicht "
               "verwendet.";
    case SignatureCheck::Malformed:
    case SignatureCheck::Legacy:
    case SignatureCheck::Invalid:
        // These cases, and any value outside the enum, reach the common refusal after the switch.
        break;
    }
    return "Die Signatur des Updates ist ungültig: das Update wird nicht verwendet.";
}

std::string MissingSignatureMemoLine() {
    return "Keine Signatur zum Update gefunden: das Update wird nicht verwendet.";
}

std::string UnusableKeyMemoLine(const PublisherKey& key) {
    // Only a key from a file names its path; every other source gets the built-in wording.
    const std::string where = key.source == KeySource::File ? "Die Schlüsseldatei " + key.origin
                                                            : "Der eingebaute Schlüssel";
    return where + " ist unbrauchbar: das Update wird nicht verwendet.";
}

} // namespace vx
