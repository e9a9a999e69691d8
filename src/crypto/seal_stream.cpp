#include "crypto/seal_stream.hpp"

#include <sodium.h>

#include <cstring>

#include "common/random.hpp"
#include "crypto/sodium_ready.hpp"

namespace orv {

namespace {

static_assert(sizeof(crypto_onetimeauth_poly1305_state) <= 256);
static_assert(alignof(crypto_onetimeauth_poly1305_state) <= 16);
static_assert(crypto_core_hchacha20_KEYBYTES == 32 && crypto_core_hchacha20_INPUTBYTES == 16);
static_assert(crypto_stream_chacha20_ietf_NONCEBYTES == 12);

crypto_onetimeauth_poly1305_state* state_of(std::array<unsigned char, 256>& raw) {
    return reinterpret_cast<crypto_onetimeauth_poly1305_state*>(raw.data());
}

constexpr unsigned char zeros[16] = {};

}  // namespace

SealStream::~SealStream() { forget(); }

void SealStream::forget() {
    sodium_memzero(subkey_.data(), subkey_.size());
    sodium_memzero(mac_.data(), mac_.size());
    started_ = false;
}

Result<std::vector<std::uint8_t>, CryptoError> SealStream::start(const SecretBytes& key) {
    std::vector<std::uint8_t> nonce(aead_nonce_size);
    if (!random_bytes(nonce.data(), nonce.size())) return Err{CryptoError::Random};
    if (!start(key, nonce)) return Err{CryptoError::Encrypt};
    return nonce;
}

// As crypto_aead_xchacha20poly1305_ietf_encrypt: the subkey from the first
// 16 nonce bytes, the IETF nonce from four zeros and the last 8, the one-time
// key from block 0 and the message from block 1; the tag over the (empty)
// associated data, the ciphertext padded to 16 and both lengths.
bool SealStream::start(const SecretBytes& key, std::span<const std::uint8_t> nonce) {
    forget();
    if (!detail::sodium_ready() || key.size() != aead_key_size || nonce.size() != aead_nonce_size) return false;
    crypto_core_hchacha20(subkey_.data(), nonce.data(), key.data(), nullptr);
    nonce_.fill(0);
    std::memcpy(nonce_.data() + 4, nonce.data() + 16, 8);
    unsigned char block0[64];
    crypto_stream_chacha20_ietf(block0, sizeof block0, nonce_.data(), subkey_.data());
    crypto_onetimeauth_poly1305_init(state_of(mac_), block0);
    sodium_memzero(block0, sizeof block0);
    sealed_ = 0;
    started_ = true;
    return true;
}

bool SealStream::seal(std::span<std::uint8_t> piece) {
    // Only the last piece may end inside a block; the 32-bit block counter
    // bounds the whole.
    if (!started_ || sealed_ % block_size != 0 ||
        piece.size() > crypto_aead_chacha20poly1305_ietf_MESSAGEBYTES_MAX - sealed_) {
        return false;
    }
    const std::uint64_t counter = 1 + sealed_ / block_size;
    crypto_stream_chacha20_ietf_xor_ic(piece.data(), piece.data(), piece.size(), nonce_.data(),
                                       static_cast<std::uint32_t>(counter), subkey_.data());
    crypto_onetimeauth_poly1305_update(state_of(mac_), piece.data(), piece.size());
    sealed_ += piece.size();
    return true;
}

bool SealStream::finish(std::span<std::uint8_t> tag) {
    if (!started_ || tag.size() != aead_tag_size) return false;
    crypto_onetimeauth_poly1305_state* mac = state_of(mac_);
    crypto_onetimeauth_poly1305_update(mac, zeros, (16 - sealed_ % 16) % 16);
    unsigned char lengths[16] = {};  // the associated data's length is 0
    for (int i = 0; i < 8; ++i) lengths[8 + i] = static_cast<unsigned char>(sealed_ >> (8 * i));
    crypto_onetimeauth_poly1305_update(mac, lengths, sizeof lengths);
    crypto_onetimeauth_poly1305_final(mac, tag.data());
    forget();
    return true;
}

}  // namespace orv
