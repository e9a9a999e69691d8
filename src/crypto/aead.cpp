/*
 * Seals and opens byte buffers with XChaCha20-Poly1305 from libsodium. On the sealing side a
 * public call draws a nonce and passes it to the detail functions, where the copying variant
 * builds a buffer and runs the in-place one on it. On the opening side decrypt_blob goes through
 * xchacha_open into a new SecretBytes, while decrypt_in_place calls the cipher itself. Each path
 * checks the key and nonce sizes before it makes a WorkingKey.
 */
#include "crypto/aead.hpp"

#include <sodium.h>

#include <array>
#include <cstring>

#include "common/random.hpp"
#include "crypto/aead_detail.hpp"
#include "crypto/sodium_ready.hpp"

namespace orv {

// The header states these sizes as plain numbers without including sodium.h, so a mismatch with
// the library has to stop the build here.
static_assert(aead_key_size == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(aead_nonce_size == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(aead_tag_size == crypto_aead_xchacha20poly1305_ietf_ABYTES);

namespace {

// The key is used from a private copy that is zeroed on every path.
class WorkingKey {
public:
    // Copies aead_key_size bytes without looking at key.size(), so the caller must have checked
    // the length; a shorter key would be read past its end.
    explicit WorkingKey(const SecretBytes& key) { std::memcpy(bytes_.data(), key.data(), bytes_.size()); }
    ~WorkingKey() { sodium_memzero(bytes_.data(), bytes_.size()); }
    WorkingKey(const WorkingKey&) = delete;
    WorkingKey& operator=(const WorkingKey&) = delete;
    const std::uint8_t* data() const { return bytes_.data(); }

private:
    std::array<std::uint8_t, aead_key_size> bytes_;
};

}  // namespace

namespace detail {

bool xchacha_seal_in_place(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                           std::span<const std::uint8_t> ad, std::span<std::uint8_t> buffer) {
    // The test against the tag size comes before the subtraction, which would wrap to a huge
    // number for a buffer under 16 bytes.
    if (!sodium_ready() || key.size() != aead_key_size || nonce.size() != aead_nonce_size ||
        buffer.size() < aead_tag_size ||
        buffer.size() - aead_tag_size > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) {
        return false;
    }
    WorkingKey work(key);
    // A 100-byte buffer holds 84 bytes of message and 16 spare ones for the tag.
    const std::size_t plain_size = buffer.size() - aead_tag_size;
    unsigned long long out_len = 0;
    // libsodium allows the ciphertext to overwrite the message it reads.
    return crypto_aead_xchacha20poly1305_ietf_encrypt(buffer.data(), &out_len, buffer.data(), plain_size,
                                                      ad.data(), ad.size(), nullptr, nonce.data(),
                                                      work.data()) == 0 &&
           out_len == buffer.size();
}

std::optional<std::vector<std::uint8_t>> xchacha_seal(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                                      std::span<const std::uint8_t> ad,
                                                      std::span<const std::uint8_t> plaintext) {
    // Refusing oversized input first keeps the size additions below from wrapping.
    if (plaintext.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX) return std::nullopt;
    // Copied rather than zero-filled first; the copy is wiped if sealing fails.
    std::vector<std::uint8_t> out;
    // With the full size reserved, resize adds the tag bytes without reallocating; a reallocation
    // would leave an unwiped copy of the plaintext in freed memory.
    out.reserve(plaintext.size() + aead_tag_size);
    out.assign(plaintext.begin(), plaintext.end());
    out.resize(plaintext.size() + aead_tag_size);
    if (!xchacha_seal_in_place(key, nonce, ad, out)) {
        wipe(out);
        return std::nullopt;
    }
    return out;
}

std::optional<SecretBytes> xchacha_open(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                        std::span<const std::uint8_t> ad,
                                        std::span<const std::uint8_t> ciphertext) {
    // A ciphertext of exactly 16 bytes is accepted: it is a bare tag, the sealed form of an empty
    // message.
    if (!sodium_ready() || key.size() != aead_key_size || nonce.size() != aead_nonce_size ||
        ciphertext.size() < aead_tag_size) {
        return std::nullopt;
    }
    WorkingKey work(key);
    // libsodium checks the tag before writing any plaintext; the buffer is
    // wiped by SecretBytes whatever the outcome.
    SecretBytes out(ciphertext.size() - aead_tag_size);
    unsigned long long out_len = 0;
    // The null argument stands for a secret nonce, which this construction does not use. A wrong
    // key, nonce, associated data or ciphertext byte ends in the same empty result, so the caller
    // cannot tell which it was.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &out_len, nullptr, ciphertext.data(),
                                                   ciphertext.size(), ad.data(), ad.size(), nonce.data(),
                                                   work.data()) != 0 ||
        out_len != out.size()) {
        return std::nullopt;
    }
    return out;
}

}  // namespace detail

namespace {

Result<std::vector<std::uint8_t>, CryptoError> fresh_nonce() {
    std::vector<std::uint8_t> nonce(aead_nonce_size);
    // A nonce must not repeat under one key, so a failed random source ends the call instead of
    // letting the zero-filled vector be used.
    if (!random_bytes(nonce.data(), nonce.size())) return Err{CryptoError::Random};
    return nonce;
}

}  // namespace

Result<SealedBlob, CryptoError> encrypt_blob(const SecretBytes& key, std::span<const std::uint8_t> plaintext) {
    auto nonce = fresh_nonce();
    if (!nonce) return Err{nonce.error()};
    SealedBlob blob;
    blob.nonce = std::move(nonce.value());
    auto ciphertext = detail::xchacha_seal(key, blob.nonce, {}, plaintext);
    if (!ciphertext) return Err{CryptoError::Encrypt};
    blob.ciphertext = std::move(*ciphertext);
    return blob;
}

Result<std::vector<std::uint8_t>, CryptoError> encrypt_in_place(const SecretBytes& key,
                                                                std::span<std::uint8_t> buffer) {
    auto nonce = fresh_nonce();
    if (!nonce) return Err{nonce.error()};
    if (!detail::xchacha_seal_in_place(key, nonce.value(), {}, buffer)) return Err{CryptoError::Encrypt};
    // The nonce travels separately because the buffer has room for the ciphertext and tag alone;
    // without it the buffer cannot be decrypted again.
    return nonce;
}

Result<std::size_t, CryptoError> decrypt_in_place(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                                  std::span<std::uint8_t> buffer) {
    if (!detail::sodium_ready() || key.size() != aead_key_size || nonce.size() != aead_nonce_size ||
        buffer.size() < aead_tag_size) {
        return Err{CryptoError::Decrypt};
    }
    WorkingKey work(key);
    // libsodium checks the tag over the ciphertext before it overwrites any of it.
    unsigned long long out_len = 0;
    // Input and output start at the same address, so the plaintext replaces the ciphertext from
    // the front. The associated data is empty, as it is in encrypt_in_place and encrypt_blob; any
    // difference would fail the tag.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(buffer.data(), &out_len, nullptr, buffer.data(), buffer.size(),
                                                   nullptr, 0, nonce.data(), work.data()) != 0 ||
        out_len != buffer.size() - aead_tag_size) {
        return Err{CryptoError::Decrypt};
    }
    // The last 16 bytes of the buffer are not part of the plaintext: a 100-byte buffer returns 84.
    return static_cast<std::size_t>(out_len);
}

Result<SecretBytes, CryptoError> decrypt_blob(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                              std::span<const std::uint8_t> ciphertext) {
    auto plaintext = detail::xchacha_open(key, nonce, {}, ciphertext);
    // Wrong sizes and a failed tag arrive here alike as an empty optional and become one error.
    if (!plaintext) return Err{CryptoError::Decrypt};
    return std::move(*plaintext);
}

}  // namespace orv
