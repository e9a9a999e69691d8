// The vault as a store: its payload, its description for the store core,
// and the open vault (everything a version-2 file holds, decrypted).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.hpp"
#include "crypto/kdf.hpp"
#include "store/open_store.hpp"
#include "vault/entry.hpp"
#include "vault/entry_texts.hpp"
#include "vault/vault_error.hpp"

namespace orv::vault {

inline constexpr std::string_view default_level = "normal";
// Stands in for the target's name in the temporary name ("vault.orvane.tmp").
inline constexpr std::string_view vault_fallback_name = "vault.orvane";

// The plaintext payload.
struct VaultData {
    std::vector<Entry> entries;  // stored order is display order
    std::vector<std::string> groups;
    std::vector<std::string> fav_groups;
};

const record::Shape& record_shape(record::Tag<VaultData>);

// The compact payload JSON, in a buffer that is wiped by the caller: every
// entry serialised anew, or (with `texts`) only those whose kept text is gone.
void write_vault_data(std::string& out, const VaultData& data);
void write_vault_data(std::string& out, const VaultData& data, EntryTexts& texts);

struct VaultKind {
    using Error = VaultError;
    using Payload = VaultData;
    static constexpr bool levelled = true;
    static constexpr std::string_view default_level = vault::default_level;
    static constexpr std::string_view fallback_name = vault_fallback_name;
    // Any level text is stored; only "fort" and "parano" cost more.
    static KdfParams new_params(std::string_view level) { return level_params(level); }
    using Cache = EntryTexts;
    static void write_payload(std::string& out, const VaultData& data, EntryTexts& texts) {
        write_vault_data(out, data, texts);
    }
    // The payload as the writer lays it out (and as any compact or spaced
    // JSON of the same records), read straight into entries and groups: the
    // known keys once each, no escapes in keys, the expected type for every
    // value. Nullopt for anything else, which the strict reader then accepts
    // or refuses by its rules; what this accepts, that reads the same way.
    static std::optional<VaultData> read_payload(std::string_view plaintext);
};

using OpenVault = store::OpenStore<VaultKind>;

}  // namespace orv::vault
