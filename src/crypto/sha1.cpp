/*
 * One-shot SHA-1 and HMAC-SHA1 through libcrypto: both pass their inputs through non_null and
 * throw unless the call succeeds and reports exactly 20 bytes, so a caller cannot mistake a
 * failure for a digest.
 */
#include "crypto/sha1.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace orv {

namespace {

// OpenSSL may refuse a null pointer even with length 0 (the empty key).
const std::uint8_t* non_null(std::span<const std::uint8_t> s) {
    // Static, so the returned pointer outlives the call; the length passed beside it is 0, so the
    // byte is not hashed.
    static const std::uint8_t empty = 0;
    return s.data() != nullptr ? s.data() : &empty;
}

}  // namespace

Sha1Digest sha1(std::span<const std::uint8_t> data) {
    Sha1Digest out{};
    unsigned int len = 0;
    if (EVP_Digest(non_null(data), data.size(), out.data(), &len, EVP_sha1(), nullptr) != 1 || len != out.size()) {
        throw std::runtime_error("SHA-1 unavailable");
    }
    return out;
}

Sha1Digest hmac_sha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
    Sha1Digest out{};
    std::size_t len = 0;
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA1", nullptr, non_null(key), key.size(), non_null(message),
                  message.size(), out.data(), out.size(), &len) == nullptr ||
        len != out.size()) {
        throw std::runtime_error("HMAC-SHA1 unavailable");
    }
    return out;
}

}  // namespace orv
