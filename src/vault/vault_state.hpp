// The shared state of the vault: a poisonable lock around the optional open
// vault (absent means locked), and the write lock of the vault file.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/poison_mutex.hpp"
#include "common/result.hpp"
#include "vault/open_vault.hpp"
#include "vault/vault_error.hpp"

namespace orv::vault {

// Where the vault file is, resolved anew by each operation (a move takes
// effect at the next one); nullopt when it cannot be determined (Io).
using VaultLocator = std::function<std::optional<std::filesystem::path>()>;

// Puts back what a change altered, when its write failed.
using Undo = std::function<void(OpenVault&)>;
// Alters the open vault and says how to undo it, or fails before altering
// anything, or answers nothing_changed() when there was nothing to alter.
using Change = std::function<Result<Undo, VaultError>(OpenVault&)>;

// The empty Undo: the change altered nothing, so modify writes nothing and succeeds.
inline Undo nothing_changed() { return {}; }

class VaultState {
public:
    VaultState() = default;
    VaultState(const VaultState&) = delete;
    VaultState& operator=(const VaultState&) = delete;

    // Opening: the file work and key derivation run without the state lock,
    // which is taken only to install the vault (replacing an open one).
    // The recovery code when asked for.
    Result<std::optional<std::string>, VaultError> create(const VaultLocator& where, std::string_view password,
                                                           std::string_view level, bool with_recovery);
    // Reads layout 2, or reads layout 1 and writes it back as layout 2.
    Result<Done, VaultError> unlock(const VaultLocator& where, std::string_view password);
    Result<Done, VaultError> unlock_with_recovery(const VaultLocator& where, std::string_view typed_code);

    // Never fails; does nothing when poisoned.
    void lock();
    // None when locked or poisoned.
    std::optional<std::string> level();
    bool has_recovery();
    bool is_unlocked();

    // Re-protecting the data key; each holds the state lock for its whole run.
    Result<Done, VaultError> change_level(const VaultLocator& where, std::string_view password,
                                          std::string_view level);
    Result<Done, VaultError> change_password(const VaultLocator& where, std::string_view current,
                                             std::string_view next);
    Result<Done, VaultError> reset_password(const VaultLocator& where, std::string_view next);
    Result<std::string, VaultError> setup_recovery(const VaultLocator& where);
    Result<Done, VaultError> remove_recovery(const VaultLocator& where);

    // The pattern of every change of an open vault: hold the file's write
    // lock, resolve the location, hold the state lock (poisoned: Io; no vault:
    // Locked), run `change`, write the whole file, and undo on a failed write.
    // A change that answers nothing_changed() succeeds without a write.
    Result<Done, VaultError> modify(const VaultLocator& where, const Change& change);

    // Runs `look` on the open vault under the state lock.
    Result<Done, VaultError> inspect(const std::function<void(const OpenVault&)>& look);

    // Held by every writer of the vault file, and by whatever replaces or
    // moves it, so two writes never share the temporary file.
    std::unique_lock<std::mutex> hold_file() { return std::unique_lock(file_mu_); }

private:
    Result<Done, VaultError> install(OpenVault&& vault);
    // One unlock attempt; nullopt asks for another (the file changed under a migration).
    std::optional<Result<Done, VaultError>> try_unlock(const VaultLocator& where, std::string_view password);

    PoisonMutex mu_;
    std::optional<OpenVault> open_;
    std::mutex file_mu_;
};

}  // namespace orv::vault
