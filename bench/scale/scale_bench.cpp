// The stores at scale, printed as ratios measured in one run:
// - unlock at each level with 0, 10,000 and 100,000 entries against a bare
//   libsodium Argon2id at the same cost (the floor);
// - add, update, delete, reorder, list and CSV import at 1,000, 10,000 and
//   100,000 entries, against their budgets, with the growth from one size
//   to the next (the vaults live on /dev/shm, so a flush costs next to nothing),
//   and against the floor of any change: the payload sealed in place and a
//   file of the text's size put in place of the old one;
// - unlock again, each beside a bare derivation timed back to back, and the
//   median of those ratios, which the machine's drift moves least;
// - resident memory of a fresh process before unlock, unlocked and locked.
// Repetitions are interleaved at random; the table uses their medians.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/bridge/answer_records.hpp"
#include "common/atomic_file.hpp"
#include "common/base64.hpp"
#include "common/json.hpp"
#include "common/read_file.hpp"
#include "common/secret.hpp"
#include "crypto/aead.hpp"
#include "crypto/decrypt_crew.hpp"
#include "crypto/kdf.hpp"
#include "crypto/keys.hpp"
#include "scale_data.hpp"
#include "scale_rss.hpp"
#include "store/layout.hpp"
#include "store/store_file.hpp"
#include "support/median_reporter.hpp"
#include "vault/csv.hpp"
#include "vault/entries.hpp"
#include "vault/open_vault.hpp"
#include "vault/vault_file.hpp"

namespace orv::bench {

namespace {

namespace fs = std::filesystem;

const std::string password = "correct horse battery staple";
const char* const levels[] = {"normal", "fort", "parano"};
constexpr std::array<int, 3> unlock_sizes = {0, 10'000, 100'000};
constexpr std::array<int, 3> change_sizes = {1'000, 10'000, 100'000};

// Made on first use, outside any timing, so a filtered run makes only its own.
fs::path unlock_file(const char* level, int entries) {
    const fs::path path = scratch_dir() / (std::string(level) + "-" + std::to_string(entries) + ".orvane");
    if (!fs::exists(path)) {
        vault::VaultState state;
        fill_vault(state, path, password, level, entries);
    }
    return path;
}

void bm_unlock(benchmark::State& s, const char* level, int entries) {
    const fs::path path = unlock_file(level, entries);
    vault::VaultState state;
    for (auto _ : s) {
        if (!state.unlock(locator(path), password)) s.SkipWithError("unlock failed");
        s.PauseTiming();
        state.lock();
        s.ResumeTiming();
    }
}

// A vault file's payload as unlock holds it once the key is there:
// decoded from the file and with its data key unwrapped.
struct KeyedPayload {
    store::SealedData sealed;
    SecretBytes key;
};

std::optional<KeyedPayload> keyed_payload(const char* level, int entries) {
    const auto text = read_file(unlock_file(level, entries));
    const auto file = text ? store::parse_file_v2<vault::VaultKind>(*text) : std::nullopt;
    const auto wrap = file ? decode_wrap_fields(file->pw_salt, file->pw_nonce, file->pw_wrap) : std::nullopt;
    auto sealed = file ? store::decode_data(*file) : std::nullopt;
    if (!wrap || !sealed) return std::nullopt;
    auto key = unwrap_key(password, store::stored_params(*file), *wrap);
    if (!key) return std::nullopt;
    return KeyedPayload{std::move(*sealed), std::move(key.value())};
}

// What only the key can start: the payload decrypted into a buffer made
// beforehand, by helpers parked beforehand as unlock has them for a large
// payload, and read into entries, from a file already read and decoded.
void bm_after_key(benchmark::State& s, const char* level, int entries) {
    auto keyed = keyed_payload(level, entries);
    if (!keyed) {
        s.SkipWithError("unreadable file");
        return;
    }
    std::vector<std::uint8_t> buffer;
    std::optional<DecryptCrew> crew;
    for (auto _ : s) {
        s.PauseTiming();
        buffer = keyed->sealed.ciphertext;
        const bool crewed = buffer.size() >= store::crewed_open_from;
        if (crewed) {
            crew.emplace(store::crew_helpers);
            keyed->sealed.make_room();
        }
        s.ResumeTiming();
        std::optional<vault::VaultData> payload;
        const auto read = [&](std::span<const std::uint8_t> plain) {
            payload = vault::VaultKind::read_payload({reinterpret_cast<const char*>(plain.data()), plain.size()});
        };
        if (crewed) {
            if (!crew->open(keyed->key, keyed->sealed.nonce, buffer, keyed->sealed.plaintext, read))
                payload.reset();
        } else if (auto size = decrypt_in_place(keyed->key, keyed->sealed.nonce, buffer)) {
            read({buffer.data(), size.value()});
        }
        if (!payload) s.SkipWithError("payload unreadable");
        s.PauseTiming();
        payload.reset();
        crew.reset();
        wipe(keyed->sealed.plaintext);
        keyed->sealed.plaintext.clear();
        s.ResumeTiming();
    }
    wipe(buffer);
}

// The floor of what only the key can start: libsodium's decryption alone
// of the same payload (`pass` false), or one pass over its plaintext that
// stops at every byte a reader must look at (`pass` true): quotes, escapes,
// control characters and the bytes of multi-byte characters.
void bm_payload_floor(benchmark::State& s, const char* level, int entries, bool pass) {
    auto keyed = keyed_payload(level, entries);
    std::vector<std::uint8_t> buffer;
    if (keyed) buffer = keyed->sealed.ciphertext;
    const auto plain = keyed ? decrypt_in_place(keyed->key, keyed->sealed.nonce, buffer)
                             : Result<std::size_t, CryptoError>(Err{CryptoError::Decrypt});
    if (!plain) {
        s.SkipWithError("unreadable file");
        return;
    }
    for (auto _ : s) {
        if (pass) {
            const auto* at = reinterpret_cast<const char*>(buffer.data());
            const char* end = at + plain.value();
            std::size_t stops = 0;
            while ((at = json::ascii_run_end(at, end)) != end) {
                ++at;
                ++stops;
            }
            benchmark::DoNotOptimize(stops);
            continue;
        }
        s.PauseTiming();
        std::copy(keyed->sealed.ciphertext.begin(), keyed->sealed.ciphertext.end(), buffer.begin());
        s.ResumeTiming();
        if (!decrypt_in_place(keyed->key, keyed->sealed.nonce, buffer)) s.SkipWithError("decrypt failed");
    }
    wipe(buffer);
}

// libsodium's Argon2id alone at a level's cost, on a fresh salt.
bool bare_derive(const KdfParams& p) {
    std::array<unsigned char, 16> salt{};
    randombytes_buf(salt.data(), salt.size());
    std::array<unsigned char, 32> out{};
    const bool ok = crypto_pwhash(out.data(), out.size(), password.data(), password.size(), salt.data(),
                                  p.iterations, std::size_t{p.mem_kib} * 1024, crypto_pwhash_ALG_ARGON2ID13) == 0;
    benchmark::DoNotOptimize(out);
    return ok;
}

// The same on a thread of its own started for it, as unlock derives.
bool bare_derive_on_thread(const KdfParams& p) {
    bool ok = false;
    std::thread([&] { ok = bare_derive(p); }).join();
    return ok;
}

// The bare derivation, here or (`on_thread`) on a thread started for it.
void bm_derive(benchmark::State& s, const char* level, bool on_thread) {
    const KdfParams p = level_params(level);
    for (auto _ : s) {
        if (!(on_thread ? bare_derive_on_thread(p) : bare_derive(p))) s.SkipWithError("crypto_pwhash failed");
    }
}

// An open vault of each size, kept for the whole run.
struct OpenFixture {
    vault::VaultState state;
    fs::path path;
    vault::VaultLocator where() const { return locator(path); }
};

OpenFixture& open_fixture(int entries) {
    static std::map<int, std::unique_ptr<OpenFixture>> fixtures;
    auto& slot = fixtures[entries];
    if (!slot) {
        slot = std::make_unique<OpenFixture>();
        slot->path = scratch_dir() / ("open-" + std::to_string(entries) + ".orvane");
        fill_vault(slot->state, slot->path, password, "normal", entries);
    }
    return *slot;
}

vault::Entry contents(int i) {
    vault::Entry e = sample_entry(i);
    e.id.clear();
    return e;
}

std::string middle_id(OpenFixture& f) {
    std::string id;
    if (!f.state.inspect([&](const vault::OpenVault& v) { id = v.entries[v.entries.size() / 2].id; }))
        std::abort();
    return id;
}

// Adds one entry and takes it away again untimed, so the size stays.
void bm_add(benchmark::State& s, int entries) {
    OpenFixture& f = open_fixture(entries);
    for (auto _ : s) {
        auto id = vault::add_entry(f.state, f.where(), contents(entries));
        if (!id) s.SkipWithError("add_entry failed");
        s.PauseTiming();
        if (!vault::delete_entry(f.state, f.where(), *id)) s.SkipWithError("delete_entry failed");
        s.ResumeTiming();
    }
}

void bm_update(benchmark::State& s, int entries) {
    OpenFixture& f = open_fixture(entries);
    const std::string id = middle_id(f);
    int round = 0;
    for (auto _ : s) {
        vault::Entry e = contents(entries / 2);
        e.password = "changed-" + std::to_string(++round);
        if (!vault::update_entry(f.state, f.where(), id, std::move(e))) s.SkipWithError("update_entry failed");
    }
}

void bm_delete(benchmark::State& s, int entries) {
    OpenFixture& f = open_fixture(entries);
    for (auto _ : s) {
        s.PauseTiming();
        const std::string id = middle_id(f);
        s.ResumeTiming();
        if (!vault::delete_entry(f.state, f.where(), id)) s.SkipWithError("delete_entry failed");
        s.PauseTiming();
        if (!vault::add_entry(f.state, f.where(), contents(entries))) s.SkipWithError("add_entry failed");
        s.ResumeTiming();
    }
}

// A drag and drop as the page sends it: every entry in its new place, the
// last one moved to the top.
void bm_reorder(benchmark::State& s, int entries) {
    OpenFixture& f = open_fixture(entries);
    for (auto _ : s) {
        s.PauseTiming();
        std::vector<vault::EntryOrder> order;
        if (!f.state.inspect([&](const vault::OpenVault& v) {
                order.reserve(v.entries.size());
                order.push_back({v.entries.back().id, v.entries.back().group});
                for (std::size_t i = 0; i + 1 < v.entries.size(); ++i) {
                    order.push_back({v.entries[i].id, v.entries[i].group});
                }
            })) {
            std::abort();
        }
        s.ResumeTiming();
        if (!vault::reorder_entries(f.state, f.where(), order)) s.SkipWithError("reorder_entries failed");
    }
}

// The command's whole work: the rows out of the open vault into the JSON answer.
void bm_list(benchmark::State& s, int entries) {
    OpenFixture& f = open_fixture(entries);
    for (auto _ : s) {
        auto text = app::entry_list_text(f.state);
        if (!text) s.SkipWithError("list_entries failed");
        benchmark::DoNotOptimize(text);
    }
}

// Parse and import `rows` rows into an empty vault, emptied again untimed.
void bm_import(benchmark::State& s, int rows) {
    static vault::VaultState state;
    static const fs::path path = [] {
        const fs::path p = scratch_dir() / "import.orvane";
        fill_vault(state, p, password, "normal", 0);
        return p;
    }();
    const std::string text = sample_csv(rows);
    for (auto _ : s) {
        auto parsed = vault::csv_entries(text);
        if (!parsed) s.SkipWithError("csv_entries failed");
        auto added = vault::import_entries(state, locator(path), std::move(*parsed));
        if (!added || *added != static_cast<std::size_t>(rows)) s.SkipWithError("import_entries failed");
        s.PauseTiming();
        auto emptied =
            state.modify(locator(path), [](vault::OpenVault& v) -> Result<vault::Undo, vault::VaultError> {
                v.entries.clear();
                v.groups.clear();
                return vault::Undo([](vault::OpenVault&) {});
            });
        if (!emptied) std::abort();
        s.ResumeTiming();
    }
}

// What every change must do at least, whatever it changed: seal the whole
// payload where it lies and put a file of the text's size in place of the
// old one, as the write does. No serialisation and no encoding. The buffers
// are kept for the whole run, as an open vault keeps its own.
struct FloorBuffers {
    std::string payload;
    std::string text;
    SecretBytes key;
};

FloorBuffers& floor_buffers(int entries) {
    static std::map<int, std::unique_ptr<FloorBuffers>> kept;
    auto& slot = kept[entries];
    if (!slot) {
        slot = std::make_unique<FloorBuffers>();
        if (!open_fixture(entries).state.inspect([&](const vault::OpenVault& v) {
                vault::write_vault_data(slot->payload, v);
                slot->key = v.data_key;
            })) {
            std::abort();
        }
        slot->payload.resize(slot->payload.size() + aead_tag_size);
        slot->text.assign(base64_length(slot->payload.size()) + 512, 'A');
    }
    return *slot;
}

void bm_floor(benchmark::State& s, int entries) {
    FloorBuffers& b = floor_buffers(entries);
    const fs::path target = scratch_dir() / ("floor-" + std::to_string(entries));
    AtomicWriteOptions options;
    options.fallback_name = vault::vault_fallback_name;
    for (auto _ : s) {
        if (!encrypt_in_place(b.key, {reinterpret_cast<std::uint8_t*>(b.payload.data()), b.payload.size()}))
            s.SkipWithError("encryption failed");
        if (write_file_atomic(target, b.text, options) != AtomicWrite::Ok) s.SkipWithError("floor write failed");
    }
}

struct Op {
    const char* name;
    void (*fn)(benchmark::State&, int);
    double budget_10k_ms;   // the target at 10,000
    double budget_100k_ms;  // 0: none
};

const Op ops[] = {
    {"add", bm_add, 10, 100},         {"update", bm_update, 10, 100}, {"delete", bm_delete, 10, 100},
    {"reorder", bm_reorder, 10, 100}, {"list", bm_list, 5, 0},        {"import", bm_import, 80, 0},
    {"floor", bm_floor, 10, 100},
};

void configure(benchmark::internal::Benchmark* b, int iterations, int repetitions) {
    b->Iterations(iterations)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

void register_all() {
    for (const char* level : levels) {
        const bool parano = std::strcmp(level, "parano") == 0;
        const int reps = parano ? 5 : 9;
        configure(benchmark::RegisterBenchmark((std::string("derive/") + level).c_str(), bm_derive, level, false),
                  1, reps);
        configure(
            benchmark::RegisterBenchmark((std::string("derive-thread/") + level).c_str(), bm_derive, level, true),
            1, reps);
        for (int n : unlock_sizes) {
            const std::string name = std::string("unlock/") + level + "/" + std::to_string(n);
            configure(benchmark::RegisterBenchmark(name.c_str(), bm_unlock, level, n), 1, reps);
            const std::string after = std::string("after-key/") + level + "/" + std::to_string(n);
            configure(benchmark::RegisterBenchmark(after.c_str(), bm_after_key, level, n), 1, reps);
            const std::string decrypt = std::string("decrypt/") + level + "/" + std::to_string(n);
            configure(benchmark::RegisterBenchmark(decrypt.c_str(), bm_payload_floor, level, n, false), 1, reps);
            const std::string pass = std::string("pass/") + level + "/" + std::to_string(n);
            configure(benchmark::RegisterBenchmark(pass.c_str(), bm_payload_floor, level, n, true), 1, reps);
        }
    }
    for (const Op& op : ops) {
        for (int n : change_sizes) {
            const std::string name = std::string(op.name) + "/" + std::to_string(n);
            configure(benchmark::RegisterBenchmark(name.c_str(), op.fn, n), n >= 100'000 ? 2 : 10, 7);
        }
    }
}

void print_tables(const MedianReporter& r) {
    std::printf(
        "\nUnlock against the bare Argon2id (targets: 1.03x at 10,000 entries, 1.10x at 100,000 at normal);\n"
        "after key: the payload's decryption and reading alone, which cannot start before the key;\n"
        "floor: derive + after key; on thread: the bare derivation on a thread started for it, as unlock runs "
        "it;\n"
        "decrypt: libsodium's decryption alone of the payload; pass: one pass over its plaintext;\n"
        "base: derive + decrypt + pass, the least any unlock can cost\n");
    std::printf("%-8s %8s %10s %10s %10s %10s %8s %7s %7s %11s %9s %10s %8s\n", "level", "entries", "unlock ms",
                "derive ms", "on thread", "after key", "decrypt", "pass", "ratio", "floor ratio", "to floor",
                "base ratio", "to base");
    for (const char* level : levels) {
        const double derive = r.median(std::string("derive/") + level);
        const double on_thread = r.median(std::string("derive-thread/") + level);
        for (int n : unlock_sizes) {
            const std::string size = std::string(level) + "/" + std::to_string(n);
            const double unlock = r.median("unlock/" + size);
            const double after = r.median("after-key/" + size);
            const double decrypt = r.median("decrypt/" + size);
            const double pass = r.median("pass/" + size);
            if (unlock <= 0 || derive <= 0) continue;
            const double base = derive + decrypt + pass;
            std::printf("%-8s %8d %10.1f %10.1f %10.1f %10.1f %8.2f %7.2f %7.3f %11.3f %9.3f %10.3f %8.3f\n",
                        level, n, unlock, derive, on_thread, after, decrypt, pass, unlock / derive,
                        (derive + after) / derive, unlock / (derive + after), base / derive, unlock / base);
        }
    }

    std::printf(
        "\nChanges and lists (ms; ratio = time / budget, at most 1; growth = next size / this size;\n"
        "floor: sealing the payload and replacing a file of the vault's size, which every change does;\n"
        "to floor: a change's time at 10k and 100k / the floor's)\n");
    std::printf("%-8s %9s %9s %9s %9s %9s %11s %12s %9s %10s\n", "op", "1k ms", "10k ms", "100k ms", "10k/1k",
                "100k/10k", "10k/budget", "100k/budget", "10k/floor", "100k/floor");
    const auto medians = [&](const char* name) {
        std::array<double, 3> ms{};
        for (std::size_t i = 0; i < change_sizes.size(); ++i) {
            ms[i] = r.median(std::string(name) + "/" + std::to_string(change_sizes[i]));
        }
        return ms;
    };
    const std::array<double, 3> floor = medians("floor");
    for (const Op& op : ops) {
        const std::array<double, 3> ms = medians(op.name);
        if (ms[0] <= 0 || ms[1] <= 0 || ms[2] <= 0) continue;
        std::printf("%-8s %9.2f %9.2f %9.2f %9.2f %9.2f %11.2f", op.name, ms[0], ms[1], ms[2], ms[1] / ms[0],
                    ms[2] / ms[1], ms[1] / op.budget_10k_ms);
        if (op.budget_100k_ms > 0) {
            std::printf(" %12.2f", ms[2] / op.budget_100k_ms);
        } else {
            std::printf(" %12s", "-");
        }
        if (floor[1] > 0 && floor[2] > 0) {
            std::printf(" %9.2f %10.2f\n", ms[1] / floor[1], ms[2] / floor[2]);
        } else {
            std::printf(" %9s %10s\n", "-", "-");
        }
    }
}

// Milliseconds `fn` took, or -1 when it failed.
template <class F>
double time_ms(F&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool done = fn();
    const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - t0;
    return done ? ms.count() : -1.0;
}

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Each unlock timed back to back with a bare derivation on a thread of its
// own (a new thread may land on a less busy core than this one, which must
// count for neither side), in a random order each time, so a slow spell of
// the machine falls on both sides of a ratio; the medians of those ratios.
void print_paired() {
    std::printf(
        "\nUnlock against the bare Argon2id on a thread, paired (each unlock beside a derivation, in random\n"
        "order; target: at most 1.03, 1.10 at 100,000)\n");
    std::printf("%-8s %8s %6s %10s %10s %13s %10s\n", "level", "entries", "pairs", "unlock ms", "derive ms",
                "median ratio", "to target");
    std::minstd_rand order(std::random_device{}());
    for (const char* level : levels) {
        const bool normal = std::strcmp(level, "normal") == 0;
        const int pairs = normal ? 31 : std::strcmp(level, "fort") == 0 ? 9 : 5;
        const KdfParams p = level_params(level);
        // An empty vault shows what unlock adds whatever the payload.
        for (int n : {0, 10'000, 100'000}) {
            if (n == 100'000 && !normal) continue;  // the target at 100,000 is at normal only
            const fs::path path = unlock_file(level, n);
            vault::VaultState state;
            const auto unlock = [&] {
                const double ms = time_ms([&] { return bool(state.unlock(locator(path), password)); });
                state.lock();
                return ms;
            };
            const auto derive = [&] { return time_ms([&] { return bare_derive_on_thread(p); }); };
            std::vector<double> unlocks;
            std::vector<double> derives;
            std::vector<double> ratios;
            bool ok = true;
            for (int i = 0; i < pairs && ok; ++i) {
                double u = 0;
                double d = 0;
                if (order() % 2 == 0) {
                    u = unlock();
                    d = derive();
                } else {
                    d = derive();
                    u = unlock();
                }
                ok = u > 0 && d > 0;
                unlocks.push_back(u);
                derives.push_back(d);
                ratios.push_back(u / d);
            }
            if (!ok) {
                std::printf("%-8s %8d  unlock or derivation failed\n", level, n);
                continue;
            }
            const double ratio = median_of(ratios);
            const double target = n == 100'000 ? 1.10 : 1.03;
            std::printf("%-8s %8d %6d %10.1f %10.1f %13.3f", level, n, pairs, median_of(unlocks),
                        median_of(derives), ratio);
            if (n == 0) {
                std::printf(" %10s\n", "-");
            } else {
                std::printf(" %10.3f\n", ratio / target);
            }
        }
    }
}

void print_rss() {
    std::printf("\nResident memory of a fresh process (MB; target: locked within 10 MB of before)\n");
    std::printf("%8s %9s %10s %9s %14s\n", "entries", "before", "unlocked", "locked", "locked-before");
    for (int n : {10'000, 100'000}) {
        const auto f = probe_rss(unlock_file("normal", n), password);
        if (!f) {
            std::printf("%8d  probe failed\n", n);
            continue;
        }
        std::printf("%8d %9.1f %10.1f %9.1f %14.1f\n", n, f->before_mb, f->unlocked_mb, f->locked_mb,
                    f->locked_mb - f->before_mb);
    }
}

}  // namespace

}  // namespace orv::bench

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--rss-probe") == 0) return orv::bench::run_rss_probe(argv[2], argv[3]);
    if (sodium_init() < 0) return 1;
    orv::bench::register_all();
    orv::bench::MedianReporter reporter;
    orv::bench::run_interleaved(argc, argv, reporter);
    orv::bench::print_tables(reporter);
    orv::bench::print_paired();
    orv::bench::print_rss();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(orv::bench::scratch_dir(), ec);
    return 0;
}
