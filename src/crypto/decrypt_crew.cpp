/*
 * Splits one XChaCha20-Poly1305 decryption into a tag pass and many independent cipher pieces that
 * threads share. The constructor parks the helpers on call_; open fills the Job, then sets call_
 * to Working, and that release store is what makes the Job's fields visible to them. Pieces are
 * handed out through job.next, counted back through job.done, and the tag's result comes through
 * job.verdict. These counters are not reset, which is why the crew's own Job serves a single call
 * and later calls use a local one on the calling thread.
 */
#include "crypto/decrypt_crew.hpp"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>

#include "common/cores.hpp"
#include "crypto/aead.hpp"
#include "crypto/sodium_ready.hpp"

namespace orv {

namespace {

constexpr std::size_t block_size = 64;
constexpr unsigned char zeros[16] = {};

// Feeds the data, then zeros up to the next multiple of 16: 20 bytes get (16 - 4) % 16 = 12 zeros,
// while 32 bytes get none thanks to the outer modulo.
void update_padded(crypto_onetimeauth_poly1305_state* mac, const std::uint8_t* data, std::size_t size) {
    if (size != 0) crypto_onetimeauth_poly1305_update(mac, data, size);
    crypto_onetimeauth_poly1305_update(mac, zeros, (16 - size % 16) % 16);
}

bool overlap(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (a.empty() || b.empty()) return false;
    // std::less gives a total order even for pointers into unrelated buffers, where the built-in <
    // does not promise one.
    const std::less<> before;
    return before(a.data(), b.data() + b.size()) && before(b.data(), a.data() + a.size());
}

}  // namespace

// Rounding up to whole 64-byte blocks lets each piece start on a block boundary: 100 becomes 128,
// and 0 becomes 64. The threads start in the body, after every member they use has been
// initialised.
DecryptCrew::DecryptCrew(std::size_t helpers, std::size_t piece_size)
    : piece_size_(std::max<std::size_t>(1, (piece_size + block_size - 1) / block_size) * block_size) {
    helpers = std::min(helpers, cores_to_run_on() - 1);
    threads_.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
        try {
            // Helper 0 takes the tag and the others decrypt, so with a single helper the calling
            // thread decrypts every piece itself.
            threads_.emplace_back([this, checks_tag = i == 0] { help(checks_tag); });
        } catch (const std::system_error&) {
            break;  // the helpers there are serve alone
        }
    }
}

DecryptCrew::~DecryptCrew() {
    // Moves call_ on only if it is still Parked. After a crewed open it stays at Working, and a
    // helper that wakes late finds no piece left and goes.
    Call parked = Call::Parked;
    if (call_.compare_exchange_strong(parked, Call::Leaving, std::memory_order_release)) call_.notify_all();
    // The helpers use crewed_ and call_, so they must have ended before the subkey is wiped and
    // the members go away.
    for (auto& t : threads_) t.join();
    sodium_memzero(crewed_.subkey.data(), crewed_.subkey.size());
}

void DecryptCrew::help(bool checks_tag) {
    // Returns once the value differs from Parked, so a helper that arrives after the call was made
    // does not block.
    call_.wait(Call::Parked, std::memory_order_acquire);
    if (call_.load(std::memory_order_acquire) == Call::Working) {
        if (checks_tag) {
            check_tag(crewed_);
        } else {
            decrypt_pieces(crewed_);
        }
    }
    // The cipher's state passed through this thread's stack.
    wipe_stack();
}

void DecryptCrew::decrypt_pieces(Job& job) const {
    for (;;) {
        // Relaxed is enough, since the atomic increment alone gives each index to one thread. The
        // counter runs past job.pieces as each thread finds the work finished.
        const std::size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= job.pieces) return;
        // With 32768-byte pieces, piece 2 starts at byte 65536 and so at block counter 1 + 1024 =
        // 1025. The last piece may be shorter.
        const std::size_t at = i * piece_size_;
        const std::size_t n = std::min(piece_size_, job.size - at);
        // Block 0 keyed the tag; the message starts at block 1.
        crypto_stream_chacha20_ietf_xor_ic(job.out + at, job.in + at, n, job.nonce.data(),
                                           static_cast<std::uint32_t>(1 + at / block_size), job.subkey.data());
        // Pairs with the acquire load in open, so that the bytes written here are visible once the
        // count is complete.
        job.done.fetch_add(1, std::memory_order_release);
    }
}

// As crypto_aead_xchacha20poly1305_ietf_decrypt's: the one-time key from
// block 0; the tag over the associated data and the ciphertext, each padded
// to 16, and both lengths.
void DecryptCrew::check_tag(Job& job) {
    alignas(16) crypto_onetimeauth_poly1305_state mac;
    unsigned char block0[64];
    // The first 32 bytes of this block are the Poly1305 key; the block is wiped as soon as the
    // state has taken them.
    crypto_stream_chacha20_ietf(block0, sizeof block0, job.nonce.data(), job.subkey.data());
    crypto_onetimeauth_poly1305_init(&mac, block0);
    sodium_memzero(block0, sizeof block0);
    update_padded(&mac, job.ad.data(), job.ad.size());
    update_padded(&mac, job.in, job.size);
    unsigned char lengths[16];
    for (int i = 0; i < 8; ++i) {
        // Both lengths go in as 64-bit little-endian: 300 becomes the bytes 44, 1 and six zeros.
        lengths[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(job.ad.size()) >> (8 * i));
        lengths[8 + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(job.size) >> (8 * i));
    }
    crypto_onetimeauth_poly1305_update(&mac, lengths, sizeof lengths);
    unsigned char tag[aead_tag_size];
    crypto_onetimeauth_poly1305_final(&mac, tag);
    // crypto_verify_16 compares in constant time, so the timing does not show how many bytes of
    // the tag matched.
    const bool authentic = crypto_verify_16(tag, job.in + job.size) == 0;
    sodium_memzero(&mac, sizeof mac);
    job.verdict.store(authentic ? Verdict::Authentic : Verdict::Forged, std::memory_order_release);
    job.verdict.notify_all();
}

// As crypto_aead_xchacha20poly1305_ietf_decrypt: the subkey from the first
// 16 nonce bytes, the IETF nonce from four zeros and the last 8.
Result<std::size_t, CryptoError> DecryptCrew::open(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                                   std::span<const std::uint8_t> sealed,
                                                   std::span<std::uint8_t> out, const Reader& read,
                                                   std::span<const std::uint8_t> ad) {
    if (!detail::sodium_ready() || key.size() != aead_key_size || nonce.size() != aead_nonce_size ||
        sealed.size() < aead_tag_size || out.size() < sealed.size() - aead_tag_size || overlap(sealed, out) ||
        // The 32-bit block counter bounds the message.
        sealed.size() - aead_tag_size > crypto_aead_chacha20poly1305_ietf_MESSAGEBYTES_MAX) {
        return Err{CryptoError::Decrypt};
    }
    // Refused input has returned by now, so it does not use up the helpers' one call. used_ is a
    // plain bool, so open must not run on two threads at once.
    const bool crewed = !used_ && !threads_.empty();
    used_ = true;
    Job alone;
    Job& job = crewed ? crewed_ : alone;
    crypto_core_hchacha20(job.subkey.data(), nonce.data(), key.data(), nullptr);
    // The first four bytes keep the zeros they were initialised with.
    std::memcpy(job.nonce.data() + 4, nonce.data() + 16, 8);
    job.in = sealed.data();
    job.out = out.data();
    job.ad = ad;
    job.size = sealed.size() - aead_tag_size;
    // Rounds up: 70000 bytes in pieces of 32768 make 3. An empty message makes none, and read gets
    // an empty span.
    job.pieces = (job.size + piece_size_ - 1) / piece_size_;
    const std::span<const std::uint8_t> plain(out.data(), job.size);

    bool authentic = false;
    if (crewed) {
        call_.store(Call::Working, std::memory_order_release);
        call_.notify_all();
        // The calling thread takes pieces too, so the work completes even if no helper wakes in
        // time. The wait after it covers pieces that helpers have taken but not finished.
        decrypt_pieces(job);
        while (job.done.load(std::memory_order_acquire) < job.pieces) std::this_thread::yield();
        read(plain);
        job.verdict.wait(Verdict::Pending, std::memory_order_acquire);
        authentic = job.verdict.load(std::memory_order_acquire) == Verdict::Authentic;
    } else {
        check_tag(job);
        // Relaxed will do, as check_tag ran on this same thread.
        authentic = job.verdict.load(std::memory_order_relaxed) == Verdict::Authentic;
        if (authentic) {
            decrypt_pieces(job);
            read(plain);
        }
    }
    // No helper uses the subkey once every piece is in and the tag is known.
    sodium_memzero(job.subkey.data(), job.subkey.size());
    if (!authentic) {
        // Reached after a crewed call has already written plaintext to out, and also when the tag
        // was checked first and nothing was decrypted.
        sodium_memzero(out.data(), job.size);
        return Err{CryptoError::Decrypt};
    }
    return job.size;
}

}  // namespace orv
