// The shared state of an encrypted store: a poisonable lock around the
// optional open store (absent means locked), and the write lock of its file.
// Every lifecycle step of both stores lives here once.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/poison_mutex.hpp"
#include "common/result.hpp"
#include "store/error.hpp"
#include "store/open_store.hpp"

namespace orv::store {

template <class Kind>
struct StateProbe;  // the tests' view of the locks and the open store

template <class Kind>
class StoreState {
public:
    using Error = typename Kind::Error;
    using Open = OpenStore<Kind>;
    using Undo = UndoOf<Open>;
    using Change = ChangeOf<Open, Error>;
    template <class T>
    using R = Result<T, Error>;

    StoreState() = default;
    StoreState(const StoreState&) = delete;
    StoreState& operator=(const StoreState&) = delete;

    // Opening: the file work and key derivation run without the state lock,
    // which is taken only to install the store (replacing an open one).
    // A new store never replaces a file; the recovery code when asked for.
    R<std::optional<std::string>> create(const Locator& where, std::string_view password, std::string_view level,
                                         bool with_recovery);
    // Reads layout 2, or reads layout 1 and writes it back as layout 2.
    R<Done> unlock(const Locator& where, std::string_view password);
    R<Done> unlock_with_recovery(const Locator& where, std::string_view typed_code);
    // Puts an opened store in place of the open one; Io when poisoned (the
    // incoming store is then wiped).
    R<Done> install(Open&& open);

    // Never fails; does nothing when poisoned.
    void lock();
    // None when locked or poisoned.
    std::optional<std::string> level();
    bool has_recovery();
    bool is_unlocked();

    // Re-protecting the data key; each holds the state lock for its whole run.
    R<Done> change_level(const Locator& where, std::string_view password, std::string_view level);
    R<Done> change_password(const Locator& where, std::string_view current, std::string_view next);
    R<Done> reset_password(const Locator& where, std::string_view next);
    R<std::string> setup_recovery(const Locator& where);
    R<Done> remove_recovery(const Locator& where);

    // The pattern of every change of an open store: hold the file's write
    // lock, resolve the location, hold the state lock (poisoned: Io; no store:
    // Locked), run `change`, write the whole file, and undo on a failed write.
    // A change that answers an empty undo succeeds without a write.
    R<Done> modify(const Locator& where, const Change& change);

    // Runs `look` on the open store under the state lock.
    R<Done> inspect(const std::function<void(const Open&)>& look);

    // Held by every writer of the file, and by whatever replaces or moves
    // it, so two writes never share the temporary file. Always taken before
    // the state lock.
    std::unique_lock<std::mutex> hold_file() { return std::unique_lock(file_mu_); }

private:
    friend struct StateProbe<Kind>;

    // One unlock attempt; nullopt asks for another (the file changed under a migration).
    std::optional<R<Done>> try_unlock(const Locator& where, std::string_view password);

    PoisonMutex mu_;
    std::optional<Open> open_;
    std::mutex file_mu_;
};

}  // namespace orv::store
