#include "crypto/keys.hpp"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "common/base64.hpp"
#include "common/random.hpp"
#include "crypto/aead.hpp"

namespace orv {

namespace {

constexpr std::size_t wrap_salt_size = 16;

}  // namespace

// The key-encryption keys live in locked SecretBytes, which zero themselves
// on every return path; derive_key zeroes its output when it fails.

std::optional<KeyWrap> wrap_key(std::string_view password, const KdfParams& params, const SecretBytes& data_key) {
    // A wrap of anything else could never be opened again.
    if (data_key.size() != data_key_size) return std::nullopt;
    KeyWrap wrap;
    wrap.salt.resize(wrap_salt_size);
    if (!random_bytes(wrap.salt.data(), wrap.salt.size())) return std::nullopt;
    auto kek = derive_key(password, wrap.salt, params);
    if (!kek) return std::nullopt;
    auto sealed = encrypt_blob(*kek, data_key.raw());
    if (!sealed) return std::nullopt;
    wrap.nonce = std::move(sealed->nonce);
    wrap.wrapped = std::move(sealed->ciphertext);
    return wrap;
}

Result<SecretBytes, UnwrapError> unwrap_key(std::string_view password, const KdfParams& params,
                                            const KeyWrap& wrap) {
    auto kek = derive_key(password, wrap.salt, params);
    if (!kek) return Err{UnwrapError::Kdf};
    auto plain = decrypt_blob(*kek, wrap.nonce, wrap.wrapped);
    if (!plain) return Err{UnwrapError::Decrypt};
    if (plain->size() != data_key_size) return Err{UnwrapError::BadKeyLength};
    return SecretBytes::locked(plain->data(), plain->size());  // `plain` wipes itself
}

Result<SecretBytes, UnwrapError> unwrap_key_beside(std::string_view password, const KdfParams& params,
                                                   const KeyWrap& wrap, const std::function<void()>& meanwhile,
                                                   std::atomic<bool>* derived, JoinedThread* ending) {
    std::optional<Result<SecretBytes, UnwrapError>> key;
    // Shared, since the other thread signals through it after this frame may be gone.
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> started{false};
    std::thread worker;
    try {
        worker = std::thread([&, answered] {
            started.store(true, std::memory_order_release);
            started.notify_one();
            key.emplace(unwrap_key(password, params, wrap));
            if (derived != nullptr) derived->store(true, std::memory_order_relaxed);
            // Nothing of the caller's frame is touched past this point.
            answered->store(true, std::memory_order_release);
            answered->notify_one();
            // The derivation's state, below this frame, wiped while the caller
            // goes on: the first touch of this fresh stack's pages is not free.
            wipe_stack();
        });
    } catch (const std::system_error&) {
    }
    // A new thread is queued on this core; were this one to go straight on
    // with `meanwhile`, the derivation would wait for the scheduler to move it
    // (up to 3.4 ms seen, against 0.1 when this one steps aside).
    if (worker.joinable()) started.wait(false, std::memory_order_acquire);
    try {
        meanwhile();
    } catch (...) {
        if (worker.joinable()) worker.join();
        throw;
    }
    if (worker.joinable()) {
        answered->wait(false, std::memory_order_acquire);
        if (ending != nullptr) {
            ending->thread = std::move(worker);
        } else {
            worker.join();
        }
    } else {
        key.emplace(unwrap_key(password, params, wrap));
    }
    if (!key) return Err{UnwrapError::Kdf};
    return std::move(*key);
}

std::optional<KeyWrap> decode_wrap_fields(std::string_view salt, std::string_view nonce,
                                          std::string_view wrapped) {
    KeyWrap wrap;
    auto s = base64_decode(salt);
    if (!s) return std::nullopt;
    auto n = base64_decode(nonce);
    if (!n) return std::nullopt;
    auto w = base64_decode(wrapped);
    if (!w) return std::nullopt;
    wrap.salt = std::move(*s);
    wrap.nonce = std::move(*n);
    wrap.wrapped = std::move(*w);
    return wrap;
}

}  // namespace orv
