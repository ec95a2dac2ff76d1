// The wait after the last byte: a signed update downloaded through TUpDownLoadForm from
// update-server on 127.0.0.1, hashed while it arrives as the download step does, then what
// remains before the install question (the download's end, the Ed25519 checks and the binding
// of the trusted comment). Against `minisign -V -H` on the same finished file, in the same run.
// Run through run_after_last_byte.sh.
//   bench_after_last_byte --url URL --size BYTES --dir DIR --sig F.minisig --pub KEY.pub
//                         --name NAME --version V [--reps N]
#include "bench/bench_support.h"
#include "app/signature_binding.h"
#include "signature/verify.h"
#include "transfer/updownload_form.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace vx::bench;

int main(int argc, char** argv) {
    std::string url, dir, sig, pub, name, version;
    long long size = 0;
    int reps = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        const std::string v = argv[i + 1];
        if (a == "--url")
            url = v;
        else if (a == "--size")
            size = std::atoll(v.c_str());
        else if (a == "--dir")
            dir = v;
        else if (a == "--sig")
            sig = v;
        else if (a == "--pub")
            pub = v;
        else if (a == "--name")
            name = v;
        else if (a == "--version")
            version = v;
        else if (a == "--reps")
            reps = std::max(1, std::atoi(v.c_str()));
    }
    const auto key = vx::ParsePublicKey(ReadAll(pub));
    const std::string sigText = ReadAll(sig);
    if (url.empty() || dir.empty() || name.empty() || !key || sigText.empty() || size <= 0) {
        std::fprintf(stderr, "usage: bench_after_last_byte --url URL --size BYTES --dir DIR --sig F"
                             " --pub KEY --name NAME --version V [--reps N]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const std::string folderPath = dir + "/";

    std::vector<double> ours, theirs;
    for (int r = 0; r <= reps; ++r) { // round 0 warms up and is not counted
        vx::TUpDownLoadForm form;
        vx::StreamHash hash;
        Clock::time_point lastByte;
        vx::DownloadBodyOptions options;
        options.tap = [&](const char* data, std::size_t n) {
            hash.Update(data, n);
            lastByte = Clock::now();
        };
        if (!form.DownloadFileAt(url, folder, folderPath, name, static_cast<std::int32_t>(size), 1,
                                 options)) {
            std::fprintf(stderr, "download failed\n");
            return 1;
        }
        const vx::Verdict verdict = vx::VerifyHash(*key, sigText, hash.Final());
        const vx::BindingVerdict binding =
            vx::CheckBinding(verdict.trustedComment, name, version, "4.5.0.12");
        const auto question = Clock::now();
        if (verdict.check != vx::SignatureCheck::Good || binding.binding != vx::Binding::Holds) {
            std::fprintf(stderr, "the signature did not hold\n");
            return 1;
        }
        const std::string file = folderPath + name;
        const auto t0 = Clock::now();
        if (!Run({"minisign", "-V", "-H", "-q", "-p", pub, "-x", sig, "-m", file})) {
            std::fprintf(stderr, "minisign -V -H did not accept the signature\n");
            return 1;
        }
        const auto t1 = Clock::now();
        ::unlink(file.c_str());
        if (r == 0)
            continue;
        ours.push_back(Seconds(lastByte, question));
        theirs.push_back(Seconds(t0, t1));
    }
    const double ratio = Median(ours) / Median(theirs);
    std::printf("last byte to the question  median %.4f s over %d runs\n", Median(ours), reps);
    std::printf("minisign -V -H             median %.4f s over %d runs\n", Median(theirs), reps);
    std::printf("ratio                      %.4f (target at most 0.1): %s\n", ratio,
                ratio <= 0.1 ? "ok" : "OVER");
    return ratio <= 0.1 ? 0 : 1;
}
