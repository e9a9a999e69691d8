// Entry list and one change on a 10,000-entry vault. The vault lives on
// /dev/shm when there is one, so fsync costs next to nothing and the change
// measures serialise + encrypt + write.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/bridge/answer_records.hpp"
#include "vault/entries.hpp"

namespace orv::vault {
namespace {

namespace fs = std::filesystem;

constexpr int entry_count = 10'000;

Entry sample_entry(int i) {
    Entry e;
    e.id = "id-" + std::to_string(i);
    e.name = "Account number " + std::to_string(i);
    e.username = "user" + std::to_string(i) + "@example.org";
    e.password = "pw-" + std::to_string(i * 7919) + "-Xq!";
    e.url = "https://site" + std::to_string(i) + ".example.org/login";
    e.note = i % 3 == 0 ? "A short note about this account." : "";
    e.group = "Group " + std::to_string(i % 12);
    e.modified = 1'700'000'000 + i;
    e.kind = "login";
    if (i % 5 == 0) e.fields.push_back({"PIN", std::to_string(i % 10000), true});
    e.password_modified = e.modified;
    return e;
}

struct BigVault {
    BigVault() {
        const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir = base / ("orv-bench-contents-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        if (!state.create(where(), "bench", "normal", false).ok()) std::abort();
        // One write for all entries rather than 10,000.
        auto filled = state.modify(where(), [](OpenVault& v) -> Result<Undo, VaultError> {
            for (int i = 0; i < entry_count; ++i) v.entries.push_back(sample_entry(i));
            return Undo([](OpenVault&) {});
        });
        if (!filled.ok()) std::abort();
    }
    ~BigVault() { fs::remove_all(dir); }

    VaultLocator where() const {
        return [p = dir / "vault.orvane"] { return std::optional<fs::path>(p); };
    }

    fs::path dir;
    VaultState state;
};

BigVault& big_vault() {
    static BigVault vault;
    return vault;
}

// The command's whole work: the JSON answer written under the lock.
void BM_ListEntries(benchmark::State& s) {
    BigVault& v = big_vault();
    for (auto _ : s) {
        auto text = app::entry_list_text(v.state);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ListEntries)->Unit(benchmark::kMillisecond);

// Adds and then deletes one entry, so the vault stays at 10,000; two writes per iteration.
void BM_AddAndDeleteEntry(benchmark::State& s) {
    BigVault& v = big_vault();
    for (auto _ : s) {
        auto id = add_entry(v.state, v.where(), sample_entry(entry_count));
        if (!id.ok()) s.SkipWithError("add_entry failed");
        s.PauseTiming();
        auto removed = delete_entry(v.state, v.where(), *id);
        if (!removed.ok()) s.SkipWithError("delete_entry failed");
        s.ResumeTiming();
    }
}
BENCHMARK(BM_AddAndDeleteEntry)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv::vault

BENCHMARK_MAIN();
