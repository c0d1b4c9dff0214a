// Runs a fuzz target without libFuzzer: every seed of the corpus folder, cut at several lengths
// and with bytes corrupted at pseudo-random places (a fixed seed, so every run is the same).
// A crash or a sanitizer report fails the test.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Run(const std::vector<std::uint8_t>& input) {
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

void Variants(const std::vector<std::uint8_t>& seed, std::mt19937& random) {
    Run(seed);
    for (int cut = 0; cut < 16; ++cut) {
        Run(std::vector<std::uint8_t>(seed.begin(), seed.begin() + seed.size() * cut / 16));
    }
    if (seed.empty()) return;
    static const std::uint8_t kNasty[] = {0x00, 0xFF, 0x7F, 0x80, 0x81, 0x5C, '\n', '-', '9'};
    for (int round = 0; round < 64; ++round) {
        std::vector<std::uint8_t> copy = seed;
        int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) {
            std::size_t at = random() % copy.size();
            copy[at] = (random() & 1) ? kNasty[random() % std::size(kNasty)]
                                      : static_cast<std::uint8_t>(random());
        }
        Run(copy);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    std::vector<std::filesystem::path> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.is_regular_file()) seeds.push_back(entry.path());
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "no seeds in %s\n", argv[1]);
        return 2;
    }
    std::sort(seeds.begin(), seeds.end());
    std::mt19937 random(12345);
    for (const auto& path : seeds) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> seed((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        Variants(seed, random);
    }
    std::printf("%zu seeds replayed\n", seeds.size());
    return 0;
}
