// The signature check of the download step: with a publisher key, a download only counts with a
// good minisign signature, fetched through the same request as the file.
#include <fcntl.h>
#include <unistd.h>

#include <optional>

#include "app/memo_text.h"
#include "app/wizupdate.h"
#include "controls/msg_layout.h"
#include "controls/ud_message.h"
#include "platform/beneath.h"
#include "platform/read_start.h"
#include "signature/memo_lines.h"
#include "signature/publisher_key.h"
#include "signature/verify.h"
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

void RemoveBeneath(int folder, const std::string& name) {
    if (const auto place = platform::OpenBeneath(folder, name))
        ::unlinkat(place->folder.Get(), place->leaf.c_str(), 0);
}

} // namespace

bool TWizUpdate::VerifyDownloadedUpdate(const std::string& requestName,
                                        const DownloadFolder& folder, const std::string& name) {
    const PublisherKey key = LoadPublisherKey(programFolder_.toStdString());
    if (!key.Required())
        return true;
    const std::string signatureName = name + kSignatureSuffix;
    std::string line;
    bool good = false;
    if (key.Unusable()) {
        line = UnusableKeyMemoLine(key);
    } else {
        bool fetched = false;
        try {
            fetched = transfer_->DownloadFileAt(FileRequestUrl(requestName + kSignatureSuffix),
                                                folder.fd.Get(), folder.path, signatureName, 0,
                                                DownloadMode);
        } catch (const std::exception&) {
            fetched = false; // no place for it counts as no signature
        }
        const std::optional<std::string> text =
            fetched ? ReadSignature(folder.fd.Get(), signatureName) : std::nullopt;
        if (!text || !StartsLikeSignature(*text)) {
            line = MissingSignatureMemoLine();
        } else {
            const platform::UniqueFd file =
                platform::OpenFileBeneath(folder.fd.Get(), name, O_RDONLY | O_NONBLOCK);
            const Verdict verdict = file ? VerifyFile(*key.key, file.Get(), *text) : Verdict{};
            good = verdict.check == SignatureCheck::Good;
            line = SignatureMemoLine(verdict, *key.key);
        }
    }
    if (good) {
        ui->Memo1->appendPlainText(BreakLongLines(QString::fromStdString(line)));
        return true;
    }
    RemoveBeneath(folder.fd.Get(), name);
    RemoveBeneath(folder.fd.Get(), signatureName);
    UDMessageDlg(QStringLiteral("Der Download vom Server war nicht erfolgreich!"), 2, mbOK, this);
    ui->Memo1->setPlainText(QString::fromStdString(line));
    return false;
}

} // namespace vx
