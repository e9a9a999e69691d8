// The decrypted payload read straight into entries and groups, without a
// JSON tree in between.
#pragma once

#include <optional>
#include <string_view>

#include "vault/vault_file.hpp"

namespace orv::vault {

// Reads the payload as the writer lays it out (and as any compact or spaced
// JSON of the same records): the known keys once each, no escapes in keys,
// the expected type for every value. Nullopt for anything else, which the
// caller then hands to the strict reader (parse_vault_data) to be accepted
// or refused by its rules: what this reader accepts, that reader reads the
// same way, so the two never disagree.
std::optional<VaultData> read_payload_directly(std::string_view plaintext);

}  // namespace orv::vault
