#include "crypto/decrypt_crew.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "common/cores.hpp"
#include "crypto/aead.hpp"
#include "crypto/sodium_ready.hpp"

namespace orv {

namespace {

constexpr std::size_t block_size = 64;
constexpr unsigned char zeros[16] = {};

void update_padded(crypto_onetimeauth_poly1305_state* mac, const std::uint8_t* data, std::size_t size) {
    if (size != 0) crypto_onetimeauth_poly1305_update(mac, data, size);
    crypto_onetimeauth_poly1305_update(mac, zeros, (16 - size % 16) % 16);
}

}  // namespace

DecryptCrew::DecryptCrew(std::size_t helpers, std::size_t piece_size)
    : piece_size_(std::max<std::size_t>(1, (piece_size + block_size - 1) / block_size) * block_size) {
    helpers = std::min(helpers, cores_to_run_on() - 1);
    threads_.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            threads_.emplace_back([this] { help(); });
        } catch (const std::system_error&) {
            break;  // the helpers there are serve alone
        }
    }
}

DecryptCrew::~DecryptCrew() {
    Call parked = Call::Parked;
    if (call_.compare_exchange_strong(parked, Call::Leaving, std::memory_order_release)) call_.notify_all();
    for (auto& t : threads_) t.join();
    sodium_memzero(crewed_.subkey.data(), crewed_.subkey.size());
}

void DecryptCrew::help() {
    call_.wait(Call::Parked, std::memory_order_acquire);
    if (call_.load(std::memory_order_acquire) == Call::Working) decrypt_pieces(crewed_);
    // The cipher's state passed through this thread's stack.
    wipe_stack();
}

void DecryptCrew::decrypt_pieces(Job& job) const {
    for (;;) {
        const std::size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= job.pieces) return;
        const std::size_t at = i * piece_size_;
        const std::size_t n = std::min(piece_size_, job.size - at);
        // The tag's pass reads the ciphertext before it is overwritten here.
        while (job.authed.load(std::memory_order_acquire) < at + n) std::this_thread::yield();
        // Block 0 keyed the tag; the message starts at block 1.
        crypto_stream_chacha20_ietf_xor_ic(job.bytes + at, job.bytes + at, n, job.nonce.data(),
                                           static_cast<std::uint32_t>(1 + at / block_size), job.subkey.data());
        job.done.fetch_add(1, std::memory_order_release);
    }
}

// As crypto_aead_xchacha20poly1305_ietf_decrypt: the subkey from the first
// 16 nonce bytes, the IETF nonce from four zeros and the last 8, the one-time
// key from block 0; the tag over the associated data and the ciphertext,
// each padded to 16, and both lengths.
Result<std::size_t, CryptoError> DecryptCrew::decrypt_in_place(const SecretBytes& key,
                                                               std::span<const std::uint8_t> nonce,
                                                               std::span<std::uint8_t> buffer,
                                                               std::span<const std::uint8_t> ad) {
    if (!detail::sodium_ready() || key.size() != aead_key_size || nonce.size() != aead_nonce_size ||
        buffer.size() < aead_tag_size ||
        // The 32-bit block counter bounds the message.
        buffer.size() - aead_tag_size > crypto_aead_chacha20poly1305_ietf_MESSAGEBYTES_MAX) {
        return Err{CryptoError::Decrypt};
    }
    const bool crewed = !used_ && !threads_.empty();
    used_ = true;
    Job alone;
    Job& job = crewed ? crewed_ : alone;
    crypto_core_hchacha20(job.subkey.data(), nonce.data(), key.data(), nullptr);
    std::memcpy(job.nonce.data() + 4, nonce.data() + 16, 8);
    job.bytes = buffer.data();
    job.size = buffer.size() - aead_tag_size;
    job.pieces = (job.size + piece_size_ - 1) / piece_size_;
    if (crewed) {
        call_.store(Call::Working, std::memory_order_release);
        call_.notify_all();
    }

    alignas(16) crypto_onetimeauth_poly1305_state mac;
    unsigned char block0[64];
    crypto_stream_chacha20_ietf(block0, sizeof block0, job.nonce.data(), job.subkey.data());
    crypto_onetimeauth_poly1305_init(&mac, block0);
    sodium_memzero(block0, sizeof block0);
    update_padded(&mac, ad.data(), ad.size());
    for (std::size_t at = 0; at < job.size; at += piece_size_) {
        const std::size_t n = std::min(piece_size_, job.size - at);
        crypto_onetimeauth_poly1305_update(&mac, job.bytes + at, n);
        job.authed.store(at + n, std::memory_order_release);
    }
    crypto_onetimeauth_poly1305_update(&mac, zeros, (16 - job.size % 16) % 16);
    unsigned char lengths[16];
    for (int i = 0; i < 8; ++i) {
        lengths[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(ad.size()) >> (8 * i));
        lengths[8 + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(job.size) >> (8 * i));
    }
    crypto_onetimeauth_poly1305_update(&mac, lengths, sizeof lengths);
    unsigned char tag[aead_tag_size];
    crypto_onetimeauth_poly1305_final(&mac, tag);
    const bool authentic = crypto_verify_16(tag, job.bytes + job.size) == 0;
    sodium_memzero(&mac, sizeof mac);

    // Alone, a forged message is never decrypted; with helpers, what they
    // decrypted meanwhile is wiped.
    if (crewed || authentic) {
        decrypt_pieces(job);
        while (job.done.load(std::memory_order_acquire) < job.pieces) std::this_thread::yield();
    }
    sodium_memzero(job.subkey.data(), job.subkey.size());
    if (!authentic) {
        sodium_memzero(job.bytes, job.size);
        return Err{CryptoError::Decrypt};
    }
    return job.size;
}

}  // namespace orv
