// derive_key against bare libsodium and libargon2 calls with the same
// parameters, at each level's cost and the recovery cost. Prints, per set,
// the median time of ours over the faster bare call.

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "crypto/kdf.hpp"
#include "crypto/sodium_ready.hpp"

namespace {

struct Set {
    const char* name;
    orv::KdfParams params;
};

const Set sets[] = {
    {"normal", orv::level_params("normal")},
    {"fort", orv::level_params("fort")},
    {"parano", orv::level_params("parano")},
    {"recovery", orv::recovery_params},
};

constexpr char password[] = "correct horse battery staple";
constexpr std::array<std::uint8_t, 16> salt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void bm_ours(benchmark::State& state, orv::KdfParams p) {
    for (auto _ : state) {
        auto key = orv::derive_key(password, salt, p);
        if (!key) state.SkipWithError("derive_key failed");
        benchmark::DoNotOptimize(key);
    }
}

void bm_sodium(benchmark::State& state, orv::KdfParams p) {
    std::array<std::uint8_t, 32> out{};
    for (auto _ : state) {
        if (crypto_pwhash(out.data(), out.size(), password, sizeof password - 1, salt.data(), p.iterations,
                          std::size_t{p.mem_kib} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
            state.SkipWithError("crypto_pwhash failed");
        }
        benchmark::DoNotOptimize(out);
    }
}

void bm_libargon2(benchmark::State& state, orv::KdfParams p) {
    std::array<std::uint8_t, 32> out{};
    for (auto _ : state) {
        if (argon2id_hash_raw(p.iterations, p.mem_kib, p.parallelism, password, sizeof password - 1, salt.data(),
                              salt.size(), out.data(), out.size()) != ARGON2_OK) {
            state.SkipWithError("argon2id_hash_raw failed");
        }
        benchmark::DoNotOptimize(out);
    }
}

// Keeps the median of every benchmark so the ratios can be printed at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
    if (!orv::detail::sodium_ready()) return 1;
    for (const auto& s : sets) {
        // Parano is 512 MiB and 5 passes: one derivation per repetition.
        int iterations = s.params.mem_kib >= 524288 ? 1 : s.params.mem_kib >= 262144 ? 2 : 3;
        for (auto [kind, fn] : {std::pair{"ours", &bm_ours}, std::pair{"sodium", &bm_sodium},
                                std::pair{"libargon2", &bm_libargon2}}) {
            benchmark::RegisterBenchmark((std::string(kind) + "/" + s.name).c_str(), fn, s.params)
                ->Iterations(iterations)
                ->Repetitions(s.params.mem_kib >= 524288 ? 5 : 9)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    // Interleaved repetitions spread machine noise over all three variants
    // instead of penalising whichever runs first; a flag given later wins.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int args_count = static_cast<int>(args.size());
    benchmark::Initialize(&args_count, args.data());
    // One untimed derivation so the first timed run does not pay for start-up.
    if (!orv::derive_key(password, salt, orv::recovery_params)) return 1;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-10s %12s %12s %12s %10s\n", "set", "ours ms", "sodium ms", "libargon2 ms", "ours/best");
    for (const auto& s : sets) {
        auto get = [&](const char* kind) {
            auto it = reporter.medians.find(std::string(kind) + "/" + s.name);
            return it == reporter.medians.end() ? 0.0 : it->second;
        };
        double ours = get("ours"), sodium = get("sodium"), argon2 = get("libargon2");
        if (ours == 0 || sodium == 0 || argon2 == 0) continue;
        std::printf("%-10s %12.1f %12.1f %12.1f %10.3f\n", s.name, ours, sodium, argon2,
                    ours / std::min(sodium, argon2));
    }
    benchmark::Shutdown();
    return 0;
}
