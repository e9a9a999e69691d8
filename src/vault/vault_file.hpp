// The vault file: layout 2 (read and written), layout 1 (read only), the
// encrypted payload, and the looks into a file that need no password.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.hpp"
#include "common/record.hpp"
#include "common/result.hpp"
#include "vault/entry.hpp"
#include "vault/open_vault.hpp"
#include "vault/vault_error.hpp"

namespace orv::vault {

inline constexpr std::string_view default_level = "normal";
// Stands in for the target's name in the temporary name ("vault.orvane.tmp").
inline constexpr std::string_view vault_fallback_name = "vault.orvane";

// The plaintext payload.
struct VaultData {
    std::vector<Entry> entries;
    std::vector<std::string> groups;
    std::vector<std::string> fav_groups;
};

struct VaultFileV2 {
    std::uint32_t version = 0;
    std::string level{default_level};
    std::uint32_t kdf_mem_kib = 0;
    std::uint32_t kdf_iterations = 0;
    std::uint32_t kdf_parallelism = 0;
    std::string pw_salt;
    std::string pw_nonce;
    std::string pw_wrap;
    std::string rec_salt;
    std::string rec_nonce;
    std::string rec_wrap;  // empty: no recovery wrap, whatever rec_salt and rec_nonce hold
    std::string data_nonce;
    std::string data_ct;
};

// The payload is encrypted directly under the password's key; no data key.
struct VaultFileV1 {
    std::string level{default_level};
    std::uint32_t kdf_mem_kib = 0;
    std::uint32_t kdf_iterations = 0;
    std::uint32_t kdf_parallelism = 0;
    std::string salt;
    std::string nonce;
    std::string ciphertext;
};

const record::Shape& record_shape(record::Tag<VaultData>);
const record::Shape& record_shape(record::Tag<VaultFileV2>);
const record::Shape& record_shape(record::Tag<VaultFileV1>);

// The readers take the whole text by the rules of read_stored; nullopt on
// any failure (callers report VaultError::Corrupt).
Result<std::uint32_t, VaultError> peek_vault_version(std::string_view bytes);
std::optional<VaultFileV2> parse_vault_file_v2(std::string_view bytes);
std::optional<VaultFileV1> parse_vault_file_v1(std::string_view bytes);
std::optional<VaultData> parse_vault_data(std::string_view plaintext);

// Builds the open vault from a parsed layout-2 file and its unwrapped data
// key: Corrupt (Base64, payload) or WrongPassword (payload does not decrypt).
// The key moves into the vault on success and is wiped on failure.
Result<OpenVault, VaultError> open_vault_data(const VaultFileV2& file, SecretBytes&& data_key);

// Decrypts a layout-1 payload with the master password: Corrupt (Base64,
// payload), Crypto (derivation), WrongPassword (decryption).
Result<VaultData, VaultError> open_vault_file_v1(const VaultFileV1& file, std::string_view password);

// Every stored Base64 field of the layout decodes (a backup check).
bool vault_file_fields_decode(const VaultFileV2& file);
bool vault_file_fields_decode(const VaultFileV1& file);

// The compact payload JSON, in a buffer that is wiped by the caller.
void write_vault_data(std::string& out, const OpenVault& vault);

// The whole pretty layout-2 text of `vault`, with a freshly encrypted
// payload: Io (serialising) or Crypto (random source, encryption).
Result<std::string, VaultError> vault_file_text(const OpenVault& vault);

// Serialises, encrypts and replaces the file at `path` atomically. With
// Publish::IfAbsent an existing file gives AlreadyExists. Changes nothing in
// `vault`. The caller holds the file's write lock.
Result<Done, VaultError> write_vault_file(const std::filesystem::path& path, const OpenVault& vault,
                                          Publish publish = Publish::Replace);

// For a locked vault: the file's textual `level` (last occurrence), else
// "normal"; never fails.
std::string read_vault_file_level(const std::filesystem::path& path);
// Whether the file's `rec_wrap` is a non-empty text; never fails.
bool vault_file_has_recovery(const std::filesystem::path& path);

}  // namespace orv::vault
