// The open authenticator store and the shared state that holds it.
#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "common/poison_mutex.hpp"
#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/kdf.hpp"
#include "crypto/keys.hpp"
#include "totp/entry.hpp"
#include "totp/error.hpp"

namespace orv::totp {

// The store has no levels: every new password wrap costs this.
inline constexpr KdfParams totp_params{65536, 3, 1};

// Declared so that `key` goes before the wraps and the entries: members are
// destroyed in reverse order, and SecretBytes zeroes itself.
struct TotpSession {
    KeyWrap pw;
    std::vector<TotpEntry> entries;
    std::optional<KeyWrap> rec;  // absent: no recovery code; always recovery_params
    SecretBytes key;             // 32 bytes, encrypts the payload
    KdfParams params;            // of `pw` only
};

struct TotpState {
    PoisonMutex mu;
    std::optional<TotpSession> open;  // under `mu`; empty: locked
    // One writer of the file at a time. Taken after `mu` when both are held;
    // the opening operations take it alone.
    std::mutex write_mu;
};

// Runs `fn` on the open store holding the state's lock: Io when the lock
// is poisoned, Locked when no store is open.
template <class Fn>
auto with_open_store(TotpState& state, Fn&& fn) -> decltype(fn(std::declval<TotpSession&>())) {
    auto guard = state.mu.lock();
    if (guard.poisoned()) return Err{TotpError::Io};
    if (!state.open) return Err{TotpError::Locked};
    return fn(*state.open);
}

// False when locked or when the lock is poisoned.
bool totp_is_unlocked(TotpState& state);

}  // namespace orv::totp
