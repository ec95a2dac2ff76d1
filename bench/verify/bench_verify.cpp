// Verification benchmark: VerifyFile on a downloaded update file against `minisign -V -H` on the
// same file, alternating, in the same run; medians, their ratio and our peak memory growth.
// The program verifies after the download from the finished file, so this time is what
// verification adds to a download. Run through run.sh.
//   bench_verify --file F --sig F.minisig --pub KEY.pub [--reps N]
#include "bench/bench_support.h"
#include "signature/verify.h"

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
    std::string file, sig, pub;
    int reps = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--file")
            file = argv[i + 1];
        else if (a == "--sig")
            sig = argv[i + 1];
        else if (a == "--pub")
            pub = argv[i + 1];
        else if (a == "--reps")
            reps = std::max(1, std::atoi(argv[i + 1]));
    }
    const auto key = vx::ParsePublicKey(ReadAll(pub));
    const std::string sigText = ReadAll(sig);
    if (file.empty() || !key || sigText.empty()) {
        std::fprintf(stderr,
                     "usage: bench_verify --file F --sig F.minisig --pub KEY.pub [--reps N]\n");
        return 2;
    }
    const long hwmBefore = StatusKb("VmHWM:");
    std::vector<double> ours, theirs;
    long theirRss = 0;
    // Round 0 warms the page cache for both and is not counted.
    for (int r = 0; r <= reps; ++r) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const auto t0 = Clock::now();
        const vx::Verdict v = vx::VerifyFile(*key, fd, sigText);
        const auto t1 = Clock::now();
        ::close(fd);
        if (v.check != vx::SignatureCheck::Good) {
            std::fprintf(stderr, "VerifyFile did not accept the signature\n");
            return 1;
        }
        long rss = 0;
        const auto t2 = Clock::now();
        if (!Run({"minisign", "-V", "-H", "-q", "-p", pub, "-x", sig, "-m", file}, &rss)) {
            std::fprintf(stderr, "minisign -V -H did not accept the signature\n");
            return 1;
        }
        const auto t3 = Clock::now();
        if (r == 0)
            continue;
        ours.push_back(std::chrono::duration<double>(t1 - t0).count());
        theirs.push_back(std::chrono::duration<double>(t3 - t2).count());
        theirRss = std::max(theirRss, rss);
    }
    const long growthKb = StatusKb("VmHWM:") - hwmBefore;
    const double ratio = Median(ours) / Median(theirs);
    std::printf("verification after the download (hashing from the finished file)\n");
    std::printf("VerifyFile        median %.3f s over %d runs\n", Median(ours), reps);
    std::printf("minisign -V -H    median %.3f s over %d runs (peak RSS %ld KiB)\n", Median(theirs),
                reps, theirRss);
    std::printf("ratio             %.3f (target at most 1.1): %s\n", ratio,
                ratio <= 1.1 ? "ok" : "OVER");
    std::printf("peak memory growth %ld KiB (target under 16 MiB): %s\n", growthKb,
                growthKb < 16 * 1024 ? "ok" : "OVER");
    return ratio <= 1.1 && growthKb < 16 * 1024 ? 0 : 1;
}
