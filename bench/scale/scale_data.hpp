// What the scale benchmarks work on: entries shaped like a real vault's, a
// vault file of a given size, and a browser-style CSV export.
#pragma once

#include <filesystem>
#include <string>

#include "vault/entry.hpp"
#include "vault/vault_state.hpp"

namespace orv::bench {

vault::Entry sample_entry(int i);

// A fresh folder for this run, on /dev/shm when there is one, so a file
// flush costs next to nothing and writes measure our own work.
const std::filesystem::path& scratch_dir();

vault::VaultLocator locator(const std::filesystem::path& path);

// Creates the vault at `path` with `count` sample entries in twelve groups
// and leaves it open in `state`; aborts on failure (nothing to measure).
void fill_vault(vault::VaultState& state, const std::filesystem::path& path, const std::string& password,
                const char* level, int count);

// `rows` data rows under a header, a quoted two-line note every third row.
std::string sample_csv(int rows);

}  // namespace orv::bench
