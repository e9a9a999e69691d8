// The authenticator file: layout 2 (read and written), layout 1 (read only),
// the encrypted payload, and the writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.hpp"
#include "common/result.hpp"
#include "totp/entry.hpp"
#include "totp/error.hpp"
#include "totp/session.hpp"

namespace orv::totp {

struct TotpData {
    std::vector<TotpEntry> entries;
};

struct TotpFileV1 {
    std::uint32_t kdf_mem_kib = 0;
    std::uint32_t kdf_iterations = 0;
    std::uint32_t kdf_parallelism = 0;
    std::string salt;
    std::string nonce;
    std::string ciphertext;
};

struct TotpFileV2 {
    std::uint32_t version = 0;
    std::uint32_t kdf_mem_kib = 0;
    std::uint32_t kdf_iterations = 0;
    std::uint32_t kdf_parallelism = 0;
    std::string pw_salt;
    std::string pw_nonce;
    std::string pw_wrap;
    std::string rec_salt;  // the three rec_ texts are empty without recovery
    std::string rec_nonce;
    std::string rec_wrap;
    std::string data_nonce;
    std::string data_ct;
};

const record::Shape& record_shape(record::Tag<TotpData>);
const record::Shape& record_shape(record::Tag<TotpFileV1>);
const record::Shape& record_shape(record::Tag<TotpFileV2>);

// The version of a stored file; Corrupt when the text is not a Peek.
Result<std::uint32_t, TotpError> peek_totp_version(std::string_view bytes);
// Whole-text readers; nullopt on any breach of the reading rules.
std::optional<TotpFileV1> parse_totp_file_v1(std::string_view bytes);
std::optional<TotpFileV2> parse_totp_file_v2(std::string_view bytes);
std::optional<TotpData> parse_totp_data(std::string_view bytes);

// Compact payload JSON; the caller wipes it.
std::string serialize_totp_data(const std::vector<TotpEntry>& entries);
// The pretty layout-2 text of `store`, its payload under a fresh nonce.
Result<std::string, TotpError> serialize_totp_file(const TotpSession& store);

inline constexpr std::string_view totp_fallback_name = "totp.orvane";

// Writes `store` to `path` durably; the caller holds TotpState::write_mu.
// With Publish::IfAbsent an existing file is never replaced (AlreadyExists).
// Gives nullopt on success, else Io, Crypto or AlreadyExists; changes
// nothing in `store`.
std::optional<TotpError> write_totp_file(const std::filesystem::path& path, const TotpSession& store,
                                         Publish publish = Publish::Replace);
// The same, holding the file's write lock for the write.
std::optional<TotpError> write_totp_file_locked(TotpState& state, const std::filesystem::path& path,
                                                const TotpSession& store);

}  // namespace orv::totp
