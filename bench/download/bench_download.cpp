// Download benchmark: TUpDownLoadForm::DownloadFile (temporary file, move onto the
// destination, size check, progress display on) against `curl -s -o` + `cp` and against
// `curl -s -o` alone, for one URL served by update-server on 127.0.0.1. Run through run.sh.
//   bench_download --url URL --size BYTES --dir DIR [--reps N]
#include "bench/bench_support.h"
#include "transfer/updownload_form.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vx::bench;

// Returns -1 when stat fails, and -1 never equals the positive expected size, so a missing file
// fails the checks below.
long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Each timing method downloads `url` into `dir`, exits the process if the result is wrong, and
// deletes its files so every round starts without them.
struct Bench {
    std::string url, dir;
    long size = 0;
    vx::TUpDownLoadForm* form = nullptr;
    long peakGrowthKb = 0;

    double Ours() {
        const std::string dest = dir + "/ours.bin";
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak resident size
        const long before = StatusKb("VmRSS:");
        const auto t0 = Clock::now();
        const bool ok = form->DownloadFile(url, dest, static_cast<std::int32_t>(size), 1);
        const auto t1 = Clock::now();
        // Growth for this round is the new peak minus RSS before the call: 40000 KiB before and
        // 52288 after gives 12288. The field keeps the largest growth of all rounds, the warm-up
        // included.
        peakGrowthKb = std::max(peakGrowthKb, StatusKb("VmHWM:") - before);
        if (!ok || FileSize(dest) != size)
            std::fprintf(stderr, "our download failed\n"), std::exit(1);
        unlink(dest.c_str());
        return Seconds(t0, t1);
    }
    double CurlCp() {
        const std::string tmp = dir + "/curl-tmp.bin", dest = dir + "/curlcp.bin";
        const auto t0 = Clock::now();
        // Both commands fall inside the timed span; because of the &&, cp runs only if curl exited
        // 0.
        const bool ok = Run({"curl", "-s", "-o", tmp, url}) && Run({"cp", tmp, dest});
        const auto t1 = Clock::now();
        if (!ok || FileSize(dest) != size)
            std::fprintf(stderr, "curl + cp failed\n"), std::exit(1);
        unlink(tmp.c_str());
        unlink(dest.c_str());
        return Seconds(t0, t1);
    }
    double Curl() {
        const std::string dest = dir + "/curl.bin";
        const auto t0 = Clock::now();
        const bool ok = Run({"curl", "-s", "-o", dest, url});
        const auto t1 = Clock::now();
        if (!ok || FileSize(dest) != size)
            std::fprintf(stderr, "curl failed\n"), std::exit(1);
        unlink(dest.c_str());
        return Seconds(t0, t1);
    }
};

// Ratios are taken per index, so all three vectors must have the same length. For ours 0.50 s and
// cp 0.40 s the ratio is 1.25. The median of these pair ratios can differ from the ratio of the
// medians.
void Report(const char* title, const std::vector<double>& ours, const std::vector<double>& cp,
            const std::vector<double>& curl) {
    std::vector<double> rCp, rCurl;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        rCp.push_back(ours[i] / cp[i]);
        rCurl.push_back(ours[i] / curl[i]);
    }
    std::printf("%s: median ours %.3f s, curl+cp %.3f s, curl %.3f s; "
                "median pair ratio ours/(curl+cp) %.3f, ours/curl %.3f\n",
                title, Median(ours), Median(cp), Median(curl), Median(rCp), Median(rCurl));
}

} // namespace

int main(int argc, char** argv) {
    Bench b;
    int reps = 5;
    // Arguments are read in pairs. A trailing key without a value is ignored, and an unknown key
    // is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        if (k == "--url") b.url = argv[i + 1];
        else if (k == "--dir") b.dir = argv[i + 1];
        else if (k == "--size") b.size = std::atol(argv[i + 1]);
        else if (k == "--reps") reps = std::atoi(argv[i + 1]);
    }
    if (b.url.empty() || b.dir.empty() || b.size <= 0) {
        std::fprintf(stderr, "usage: bench_download --url URL --size BYTES --dir DIR [--reps N]\n");
        return 2;
    }
    // The offscreen platform lets QApplication, and so the form, start without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vx::TUpDownLoadForm form;
    b.form = &form;
    b.Ours(); // warm-up: server file in the page cache, connections set up

    std::vector<double> ours, cp, curl;
    // Runs each method in its own block; the alternating pass below runs them in turn, so drift
    // over time (cache, server) affects all three alike.
    for (int i = 0; i < reps; ++i) ours.push_back(b.Ours());
    for (int i = 0; i < reps; ++i) cp.push_back(b.CurlCp());
    for (int i = 0; i < reps; ++i) curl.push_back(b.Curl());
    Report("one run each", ours, cp, curl);

    ours.clear(), cp.clear(), curl.clear();
    for (int i = 0; i < reps; ++i) {
        ours.push_back(b.Ours());
        cp.push_back(b.CurlCp());
        curl.push_back(b.Curl());
    }
    Report("alternating ", ours, cp, curl);
    std::printf("peak RSS growth during our download: %.1f MiB\n", b.peakGrowthKb / 1024.0);
    return 0;
}
