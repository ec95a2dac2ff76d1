// The signature check of the download step: with a publisher key, a download only counts with a
// good minisign signature, fetched through the same request as the file, whose trusted comment
// names this product, the requested file and the offered version. The signature is fetched
// before the body so that the body is hashed while it arrives: after the last byte only the
// Ed25519 checks remain.
#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include "app/cause_text.h"
#include "app/memo_text.h"
#include "app/signature_binding.h"
#include "app/wizupdate.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "platform/beneath.h"
#include "platform/read_start.h"
#include "signature/memo_lines.h"
#include "signature/publisher_key.h"
#include "transfer/updownload_form.h"
#include "ui_wizupdate.h"

namespace vx {
namespace {

const char* const kSignatureSuffix = ".minisig";

// What the server sent where the signature should be. A body that does not even start like a
// signature file is its refusal text, i.e. there is no signature; one that does but fails to
// parse is a damaged signature.
bool StartsLikeSignature(const std::string& text) {
    return text.rfind("untrusted comment:", 0) == 0;
}

std::optional<std::string> ReadSignature(int folder, const std::string& name) {
    const platform::UniqueFd fd = platform::OpenFileBeneath(folder, name, O_RDONLY | O_NONBLOCK);
    if (!fd)
        return std::nullopt;
    return platform::ReadStart(fd.Get(), kMaxSignatureText + 1);
}

// The server answered, but with no signature: a refusal status or a body too large to be one.
bool MeansNoSignature(TransferCause cause) {
    return cause == TransferCause::None || cause == TransferCause::HttpStatus ||
           cause == TransferCause::TooLarge || cause == TransferCause::SizeMismatch;
}

} // namespace

void RemoveBeneath(int folder, const std::string& name) {
    if (const auto place = platform::OpenBeneath(folder, name))
        ::unlinkat(place->folder.Get(), place->leaf.c_str(), 0);
}

SignatureGate TWizUpdate::FetchSignature(const std::string& requestName,
                                         const DownloadFolder& folder, const std::string& name) {
    SignatureGate gate;
    const PublisherKey key = LoadPublisherKey(programFolder_.toStdString());
    if (!key.Required())
        return gate;
    gate.required = true;
    if (key.Unusable()) {
        gate.refusal = UnusableKeyMemoLine(key);
        return gate;
    }
    gate.key = *key.key;
    const std::string signatureName = name + kSignatureSuffix;
    bool fetched = false;
    try {
        // Past the size a signature file can have, the reply is no signature: it is stopped
        // there instead of filling the disk.
        DownloadBodyOptions bounded;
        bounded.limit = static_cast<std::int64_t>(kMaxSignatureText);
        fetched = transfer_->DownloadFileAt(FileRequestUrl(requestName + kSignatureSuffix),
                                            folder.fd.Get(), folder.path, signatureName, 0,
                                            DownloadMode, bounded);
    } catch (const std::exception&) {
        fetched = false; // no place for it counts as no signature
    }
    const std::optional<std::string> text =
        fetched ? ReadSignature(folder.fd.Get(), signatureName) : std::nullopt;
    RemoveBeneath(folder.fd.Get(), signatureName); // read once; nothing else uses it
    if (!fetched && !MeansNoSignature(transfer_->LastOutcome().cause)) {
        // The request itself failed (cancelled, server gone, cut, disk full): that is what the
        // user is told, not that the publisher signed nothing.
        gate.refusal = CauseLine(transfer_->LastOutcome());
        return gate;
    }
    if (!text || !StartsLikeSignature(*text)) {
        gate.refusal = MissingSignatureMemoLine();
        return gate;
    }
    gate.signatureText = *text;
    gate.hash.emplace();
    return gate;
}

bool TWizUpdate::AcceptSignedUpdate(SignatureGate& gate, const std::string& requestName,
                                    const DownloadFolder& folder, const std::string& name) {
    if (!gate.required)
        return true;
    std::string line = gate.refusal;
    bool good = false;
    if (line.empty()) {
        const Verdict verdict = VerifyHash(*gate.key, gate.signatureText, gate.hash->Final());
        line = SignatureMemoLine(verdict, *gate.key);
        if (verdict.check == SignatureCheck::Good) {
            const std::string offered = ui->updatefreied->text().toStdString();
            const BindingVerdict binding =
                CheckBinding(verdict.trustedComment, requestName, offered, InstalledVersion);
            good = binding.binding == Binding::Holds;
            if (!good)
                line = BindingRefusalLine(binding, requestName, offered, InstalledVersion);
        }
    }
    if (good) {
        ui->Memo1->appendPlainText(BreakLongLines(QString::fromStdString(line)));
        ReportOnPage(QString::fromStdString(line));
        return true;
    }
    RemoveBeneath(folder.fd.Get(), name);
    ReportOnPage(QString::fromStdString(line));
    UDMessageDlg(QStringLiteral("Der Download vom Server war nicht erfolgreich!"), 2, mbOK, this);
    ui->Memo1->setPlainText(QString::fromStdString(line));
    return false;
}

} // namespace vx
