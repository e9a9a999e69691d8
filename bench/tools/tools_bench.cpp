// CSV import of 10,000 rows (budget: under 200 ms): the parse alone, and the
// whole import (parse, appends, one write). The vault lives on /dev/shm when
// there is one, so fsync costs next to nothing.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "vault/csv.hpp"

namespace orv::vault {
namespace {

namespace fs = std::filesystem;

constexpr int row_count = 10'000;

// Shaped like a browser export, with a quoted multi-line note every third row.
std::string sample_csv() {
    std::string text = "name,url,username,password,note,folder\r\n";
    for (int i = 0; i < row_count; ++i) {
        const std::string n = std::to_string(i);
        text += "Account " + n + ",https://site" + n + ".example.org/login,user" + n + "@example.org,";
        text += "pw-" + std::to_string(i * 7919) + "-Xq!,";
        text += i % 3 == 0 ? "\"A note, with a comma\nand a second line\"," : ",";
        text += "Group " + std::to_string(i % 12) + "\r\n";
    }
    return text;
}

struct EmptyVault {
    EmptyVault() {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("orv-bench-tools-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        if (!state.create(where(), "bench", "normal", false).ok()) std::abort();
    }
    ~EmptyVault() { fs::remove_all(dir); }

    VaultLocator where() const {
        return [p = dir / "vault.orvane"] { return std::optional<fs::path>(p); };
    }

    // Back to no entries and no groups, between runs.
    void empty() {
        auto done = state.modify(where(), [](OpenVault& v) -> Result<Undo, VaultError> {
            v.entries.clear();
            v.groups.clear();
            return Undo([](OpenVault&) {});
        });
        if (!done.ok()) std::abort();
    }

    fs::path dir;
    VaultState state;
};

void BM_ParseCsv(benchmark::State& s) {
    const std::string text = sample_csv();
    for (auto _ : s) {
        auto rows = csv_entries(text);
        if (!rows || rows->size() != row_count) std::abort();
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ParseCsv)->Unit(benchmark::kMillisecond);

void BM_ImportCsv(benchmark::State& s) {
    static EmptyVault vault;
    const std::string text = sample_csv();
    for (auto _ : s) {
        auto rows = csv_entries(text);
        auto added = import_entries(vault.state, vault.where(), std::move(*rows));
        if (!added || *added != row_count) std::abort();
        s.PauseTiming();
        vault.empty();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv::vault

BENCHMARK_MAIN();
