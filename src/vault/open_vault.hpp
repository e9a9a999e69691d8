// The open vault: everything a version-2 file holds, decrypted.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/secret.hpp"
#include "crypto/kdf.hpp"
#include "crypto/keys.hpp"
#include "vault/entry.hpp"

namespace orv::vault {

struct OpenVault {
    std::string level;  // stored unchanged, even when it names no level
    KeyWrap password_wrap;
    std::vector<Entry> entries;  // stored order is display order
    std::vector<std::string> groups;
    std::vector<std::string> fav_groups;
    std::optional<KeyWrap> recovery_wrap;
    SecretBytes data_key;  // 32 bytes; wiped when the vault goes
    KdfParams kdf;         // of password_wrap only; recovery wraps use recovery_params
};

}  // namespace orv::vault
