// Unlocking at each level against a bare derive_key with the same
// parameters, and writing a 10,000-entry vault without the disk flush.
// Prints, per level, the median unlock time over the median derivation.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/atomic_file.hpp"
#include "common/random.hpp"
#include "crypto/kdf.hpp"
#include "support/median_reporter.hpp"
#include "vault/vault_file.hpp"
#include "vault/vault_state.hpp"

namespace {

namespace fs = std::filesystem;

constexpr char password[] = "correct horse battery staple";
const char* const levels[] = {"normal", "fort", "parano"};

// Created on the first call and shared by the benchmarks here, until main removes it at the end.
fs::path bench_dir() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "orv-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return dir;
}

// The library calls this once per repetition, each time with a new VaultState, while the vault
// file stays in bench_dir. Creation therefore happens only for the first repetition of a level,
// and outside the timed loop.
void bm_unlock(benchmark::State& state, const char* level) {
    const fs::path path = bench_dir() / (std::string(level) + ".dat");
    const orv::vault::VaultLocator where = [path] { return std::optional(path); };
    orv::vault::VaultState vault;
    // An error set before the loop makes the library skip the loop body, so no unlock is attempted
    // on a vault that was not created.
    if (!fs::exists(path) && !vault.create(where, password, level, false)) state.SkipWithError("create failed");
    for (auto _ : state) {
        if (!vault.unlock(where, password)) state.SkipWithError("unlock failed");
    }
}

// Uses the same password and level parameters as bm_unlock, so an unlock/derive ratio of 1.1 means
// unlocking costs 10% on top of the derivation.
void bm_derive(benchmark::State& state, const char* level) {
    std::vector<std::uint8_t> salt(16, 7);
    for (auto _ : state) {
        auto key = orv::derive_key(password, salt, orv::level_params(level));
        if (!key) state.SkipWithError("derive_key failed");
        benchmark::DoNotOptimize(key);
    }
}

orv::vault::OpenVault big_vault() {
    orv::vault::OpenVault v;
    v.level = "normal";
    v.kdf = orv::level_params("normal");
    v.data_key.resize(32);
    orv::random_bytes(v.data_key.data(), 32);
    // Zero-filled buffers that only give the wrap its sizes; bm_write_10k writes this vault and
    // never unlocks it.
    v.password_wrap = {std::vector<std::uint8_t>(16), std::vector<std::uint8_t>(24),
                       std::vector<std::uint8_t>(48)};
    for (int i = 0; i < 10000; ++i) {
        orv::vault::Entry e;
        // Starting at 10,000 gives all 10,000 entries ids of equal length, ending in 10000 to
        // 19999.
        e.id = "AAAAAAAAAAAA" + std::to_string(10000 + i);
        e.name = "Site number " + std::to_string(i);
        e.username = "user" + std::to_string(i) + "@example.org";
        e.password = "p@ss-" + std::to_string(i * 7919) + "-word\"quoted\"";
        e.url = "https://www.example" + std::to_string(i) + ".org/login";
        e.note = "A short note with an accent: é, and a line\nbreak.";
        e.group = "Group " + std::to_string(i % 20);
        e.kind = "login";
        e.modified = 1700000000 + i;
        e.password_modified = 1700000000 + i;
        // Every tenth entry carries two extra fields, so 1,000 of the 10,000 have them.
        if (i % 10 == 0) e.fields = {{"PIN", "1234", true}, {"Customer", "C-42", false}};
        v.entries.push_back(std::move(e));
    }
    // The same 20 names that i % 20 yields above, with 500 entries in each.
    for (int g = 0; g < 20; ++g) v.groups.push_back("Group " + std::to_string(g));
    v.fav_groups = {"Group 1", "Group 2"};
    return v;
}

// Serialise, encrypt, encode and write through the temporary file; only the
// fsyncs are left out.
void bm_write_10k(benchmark::State& state) {
    // Built before the loop, so generating the entries is not timed.
    const orv::vault::OpenVault vault = big_vault();
    const fs::path path = bench_dir() / "big.dat";
    orv::AtomicWriteOptions options;
    options.sync = false;
    for (auto _ : state) {
        // Inside the loop on purpose: producing the file text is part of the measured write.
        auto text = orv::vault::vault_file_text(vault);
        if (!text || orv::write_file_atomic(path, text.value(), options) != orv::AtomicWrite::Ok) {
            state.SkipWithError("write failed");
        }
    }
    // Size of the last file written; each iteration writes to the same path.
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
}

}  // namespace

int main(int argc, char** argv) {
    for (const char* level : levels) {
        // The parano level gets fewer runs: 5 repetitions of 1 iteration, against 9 of 3 (27
        // unlocks) for the other levels.
        const bool parano = std::string(level) == "parano";
        for (auto [kind, fn] : {std::pair{"unlock", &bm_unlock}, std::pair{"derive", &bm_derive}}) {
            // The name, such as "unlock/fort", is the key the medians are looked up by below. The
            // reporter stores them under function_name, which leaves out the iteration and
            // repetition suffixes the library adds to the displayed name.
            benchmark::RegisterBenchmark((std::string(kind) + "/" + level).c_str(), fn, level)
                ->Iterations(parano ? 1 : 3)
                ->Repetitions(parano ? 5 : 9)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    benchmark::RegisterBenchmark("write_10k", &bm_write_10k)
        ->Repetitions(9)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    orv::bench::MedianReporter reporter;
    // Has to come after every registration, since it runs what is registered by then, and before
    // the table, which reads the medians it collects.
    orv::bench::run_interleaved(argc, argv, reporter);

    std::printf("\n%-8s %12s %12s %12s\n", "level", "unlock ms", "derive ms", "unlock/derive");
    for (const char* level : levels) {
        // A benchmark left out by a command-line filter has no median, so operator[] yields 0
        // here.
        const double unlock = reporter.medians["unlock/" + std::string(level)];
        const double derive = reporter.medians["derive/" + std::string(level)];
        // Drops the level's row unless both medians exist, which also avoids dividing by zero.
        if (unlock > 0 && derive > 0)
            std::printf("%-8s %12.1f %12.1f %12.3f\n", level, unlock, derive, unlock / derive);
    }
    std::printf("write_10k median: %.2f ms (budget 30 ms)\n", reporter.medians["write_10k"]);
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing after the results are printed.
    fs::remove_all(bench_dir(), ec);
    return 0;
}
