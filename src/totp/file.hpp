// The authenticator file: the store core's layouts over the accounts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/atomic_file.hpp"
#include "common/result.hpp"
#include "store/layout.hpp"
#include "store/store_file.hpp"
#include "totp/entry.hpp"
#include "totp/error.hpp"
#include "totp/session.hpp"

namespace orv::totp {

using TotpFileV1 = store::FileV1<TotpKind>;
using TotpFileV2 = store::FileV2<TotpKind>;

// The version of a stored file; Corrupt when the text is not a Peek.
inline Result<std::uint32_t, TotpError> peek_totp_version(std::string_view bytes) {
    return store::peek_store_version<TotpError>(bytes);
}
// Whole-text readers; nullopt on any breach of the reading rules.
inline std::optional<TotpFileV1> parse_totp_file_v1(std::string_view bytes) {
    return store::parse_file_v1<TotpKind>(bytes);
}
inline std::optional<TotpFileV2> parse_totp_file_v2(std::string_view bytes) {
    return store::parse_file_v2<TotpKind>(bytes);
}
inline std::optional<TotpData> parse_totp_data(std::string_view bytes) {
    return store::parse_payload<TotpKind>(bytes);
}

// Compact payload JSON; the caller wipes it.
std::string serialize_totp_data(const std::vector<TotpEntry>& entries);
// The pretty layout-2 text of `store`, its payload under a fresh nonce.
inline Result<std::string, TotpError> serialize_totp_file(const TotpSession& store) {
    return store::file_text(store);
}

// Writes `store` to `path` durably; the caller holds the file's write lock.
// With Publish::IfAbsent an existing file is never replaced (AlreadyExists);
// else Io or Crypto. Changes nothing in `store`.
inline Result<Done, TotpError> write_totp_file(const std::filesystem::path& path, const TotpSession& store,
                                               Publish publish = Publish::Replace) {
    return store::write_file(path, store, publish);
}

// The open store of a parsed layout-2 file under its unwrapped key. `key`
// is wiped on every path; the store keeps its own copy.
inline Result<TotpSession, TotpError> open_totp_data(const TotpFileV2& file, SecretBytes& key) {
    return store::open_data(file, std::move(key));
}

}  // namespace orv::totp
