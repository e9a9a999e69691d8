// Wrapping of a store's data key under a password or recovery code.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/kdf.hpp"

namespace orv {

inline constexpr std::size_t data_key_size = 32;

// One wrapped copy of a data key. Made here: 16, 24 and 48 bytes. Decoded
// from a file: whatever lengths it holds; a wrong one fails the unwrap.
struct KeyWrap {
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> nonce;
    std::vector<std::uint8_t> wrapped;
};

enum class UnwrapError : std::uint8_t {
    Decrypt = 0,       // wrong password or code, or a nonce that is not 24 bytes
    Kdf = 1,           // parameters rejected, or the derivation failed
    BadKeyLength = 2,  // decrypts, but not to 32 bytes
};

// Fresh salt and nonce at every call. Fails (random source, parameters,
// derivation, encryption, or a data key that is not 32 bytes) without detail.
std::optional<KeyWrap> wrap_key(std::string_view password, const KdfParams& params, const SecretBytes& data_key);

Result<SecretBytes, UnwrapError> unwrap_key(std::string_view password, const KdfParams& params,
                                            const KeyWrap& wrap);

// A thread joined when it goes, wherever its owner's scope ends.
struct JoinedThread {
    std::thread thread;
    JoinedThread() = default;
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;
    ~JoinedThread() {
        if (thread.joinable()) thread.join();
    }
};

// unwrap_key on a thread of its own while `meanwhile` runs on this one, so
// work that does not need the key hides behind the derivation; on this
// thread alone when no other can start. `derived`, when given, is set once
// the other thread has its answer, for work that may stop there. `ending`,
// when given, takes the other thread once its answer is in, to be joined
// after the work the key starts: a thread's exit costs up to a millisecond.
Result<SecretBytes, UnwrapError> unwrap_key_beside(std::string_view password, const KdfParams& params,
                                                   const KeyWrap& wrap, const std::function<void()>& meanwhile,
                                                   std::atomic<bool>* derived = nullptr,
                                                   JoinedThread* ending = nullptr);

// Strict Base64 of the three stored strings; lengths are taken as they come.
std::optional<KeyWrap> decode_wrap_fields(std::string_view salt, std::string_view nonce, std::string_view wrapped);

}  // namespace orv
