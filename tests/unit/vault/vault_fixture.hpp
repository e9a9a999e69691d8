// Open vaults and files for the vault tests. Wraps made here use a tiny
// Argon2id cost: the file format does not care, and the tests stay fast.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/base64.hpp"
#include "common/random.hpp"
#include "crypto/keys.hpp"
#include "vault/open_vault.hpp"

namespace orv::test {

inline constexpr KdfParams cheap_kdf{8, 1, 1};

inline vault::OpenVault make_vault(std::string_view password, KdfParams kdf = cheap_kdf) {
    vault::OpenVault v;
    v.level = "normal";
    v.kdf = kdf;
    v.data_key.resize(data_key_size);
    EXPECT_TRUE(random_bytes(v.data_key.data(), v.data_key.size()));
    auto wrap = wrap_key(password, kdf, v.data_key);
    EXPECT_TRUE(wrap);
    v.password_wrap = std::move(*wrap);
    return v;
}

inline vault::Entry make_entry(std::string id, std::string name, std::string password) {
    vault::Entry e;
    e.id = std::move(id);
    e.name = std::move(name);
    e.password = std::move(password);
    e.kind = "login";
    e.modified = 1700000000;
    return e;
}

inline std::string b64(const std::vector<std::uint8_t>& v) { return base64_encode(v); }

}  // namespace orv::test
