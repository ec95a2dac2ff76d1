// make-sample-host: lays out a host product folder (see sample_host_cli.h for the arguments).
#include <iostream>

#include "tools/make-sample-host/sample_host_cli.h"

int main(int argc, char** argv) {
    std::string error;
    const auto options =
        vx::ParseSampleHostArgs(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::cerr << "make-sample-host: " << error << "\n" << vx::kSampleHostUsage << "\n";
        return 2;
    }
    if (!vx::MakeSampleHost(*options, &error)) {
        std::cerr << "make-sample-host: " << error << "\n";
        return 1;
    }
    return 0;
}
