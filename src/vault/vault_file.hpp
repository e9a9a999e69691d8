// The vault file: the store core's layouts over the vault's payload, and the
// looks into a file that need no password.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/atomic_file.hpp"
#include "common/result.hpp"
#include "store/file_looks.hpp"
#include "store/layout.hpp"
#include "store/store_file.hpp"
#include "vault/open_vault.hpp"
#include "vault/vault_error.hpp"

namespace orv::vault {

using VaultFileV2 = store::FileV2<VaultKind>;
// The payload is encrypted directly under the password's key; no data key.
using VaultFileV1 = store::FileV1<VaultKind>;

// The readers take the whole text by the rules of read_stored; nullopt on
// any failure (callers report VaultError::Corrupt).
inline Result<std::uint32_t, VaultError> peek_vault_version(std::string_view bytes) {
    return store::peek_store_version<VaultError>(bytes);
}
inline std::optional<VaultFileV2> parse_vault_file_v2(std::string_view bytes) {
    return store::parse_file_v2<VaultKind>(bytes);
}
inline std::optional<VaultFileV1> parse_vault_file_v1(std::string_view bytes) {
    return store::parse_file_v1<VaultKind>(bytes);
}
inline std::optional<VaultData> parse_vault_data(std::string_view plaintext) {
    return store::parse_payload<VaultKind>(plaintext);
}

// Builds the open vault from a parsed layout-2 file and its unwrapped data
// key: Corrupt (Base64, payload) or WrongPassword (payload does not decrypt).
// The key moves into the vault on success and is wiped on failure.
inline Result<OpenVault, VaultError> open_vault_data(const VaultFileV2& file, SecretBytes&& data_key) {
    return store::open_data(file, std::move(data_key));
}

// Decrypts a layout-1 payload with the master password: Corrupt (Base64,
// payload), Crypto (derivation), WrongPassword (decryption).
inline Result<VaultData, VaultError> open_vault_file_v1(const VaultFileV1& file, std::string_view password) {
    return store::open_file_v1(file, password);
}

// Every stored Base64 field of the layout decodes (a backup check).
inline bool vault_file_fields_decode(const VaultFileV2& file) { return store::fields_decode(file); }
inline bool vault_file_fields_decode(const VaultFileV1& file) { return store::fields_decode(file); }

// The whole pretty layout-2 text of `vault`, with a freshly encrypted
// payload: Crypto (random source, encryption).
inline Result<std::string, VaultError> vault_file_text(const OpenVault& vault) { return store::file_text(vault); }

// Serialises, encrypts and replaces the file at `path` atomically. With
// Publish::IfAbsent an existing file gives AlreadyExists. Changes nothing in
// `vault`. The caller holds the file's write lock.
inline Result<Done, VaultError> write_vault_file(const std::filesystem::path& path, const OpenVault& vault,
                                                 Publish publish = Publish::Replace) {
    return store::write_file(path, vault, publish);
}

// For a locked vault: the file's textual `level` (last occurrence), else
// "normal"; never fails.
inline std::string read_vault_file_level(const std::filesystem::path& path) {
    return store::file_level(path, default_level);
}
// Whether the file's `rec_wrap` is a non-empty text; never fails.
inline bool vault_file_has_recovery(const std::filesystem::path& path) { return store::file_has_recovery(path); }

}  // namespace orv::vault
