// Driver for fuzz targets in ordinary builds: feeds the seed files named on the command line,
// then a fixed number of deterministic mutations of them (bit flips, truncations, splices,
// random bytes), so each target also runs as a quick regression test under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::vector<std::string> seeds;
    int rounds = 2000;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::stoi(arg.substr(9));
            continue;
        }
        std::ifstream in(arg, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (seeds.empty())
        seeds.emplace_back();
    auto run = [](const std::string& s) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    for (const auto& s : seeds)
        run(s);
    std::mt19937 rng(12345);
    for (int r = 0; r < rounds; ++r) {
        std::string s = seeds[rng() % seeds.size()];
        switch (rng() % 4) {
        case 0: // flip a few bytes
            for (int k = 0, n = 1 + static_cast<int>(rng() % 8); k < n && !s.empty(); ++k)
                s[rng() % s.size()] = static_cast<char>(rng());
            break;
        case 1: // truncate
            if (!s.empty())
                s.resize(rng() % s.size());
            break;
        case 2: { // splice two seeds
            const std::string& t = seeds[rng() % seeds.size()];
            s = s.substr(0, s.empty() ? 0 : rng() % s.size()) +
                t.substr(t.empty() ? 0 : rng() % t.size());
            break;
        }
        default: // random bytes
            s.assign(rng() % 512, '\0');
            for (auto& c : s)
                c = static_cast<char>(rng());
        }
        run(s);
    }
    return 0;
}
