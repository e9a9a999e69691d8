// minisign public keys and signatures (Ed25519), verified with libsodium.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv::app {

struct MinisignKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
    bool prehashed = false;  // "ED": the signed message is the BLAKE2b-512 of the data
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // without its "trusted comment: " prefix
    std::array<std::uint8_t, 64> global_signature{};
};

// The text of a public-key file: an "untrusted comment: " line, then the
// Base64 key line ("Ed", key id, key). Later lines are ignored.
std::optional<MinisignKey> parse_minisign_key(std::string_view file_text);

// The text of a .minisig file: an "untrusted comment: " line, the Base64
// signature line ("Ed" or "ED", key id, signature), a "trusted comment: "
// line and the Base64 global signature line. Later lines are ignored.
std::optional<MinisignSignature> parse_minisign_signature(std::string_view file_text);

enum class MinisignCheck : std::uint8_t {
    Valid,
    KeyMismatch,   // signed by another key id
    BadSignature,  // the data does not match
    BadGlobal,     // the trusted comment was altered
    Unavailable,   // libsodium cannot start
};

MinisignCheck verify_minisign(const MinisignKey& key, const MinisignSignature& sig, std::string_view data);

}  // namespace orv::app
