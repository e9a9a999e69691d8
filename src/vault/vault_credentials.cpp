// Re-protecting the open vault's data key: level, master password, recovery.
// The data key and the contents never change here.
#include "crypto/recovery.hpp"
#include "vault/vault_state.hpp"

namespace orv::vault {

namespace {

// Proves the password against the open vault's own wrap; the key it yields
// is only proof and is wiped at once.
std::optional<VaultError> verify_password(const OpenVault& vault, std::string_view password) {
    // The costs and the wrap belong together: even the right password fails here if kdf is not the
    // one the wrap was made with.
    auto key = unwrap_key(password, vault.kdf, vault.password_wrap);
    if (!key) return vault_error_from(key.error());
    return std::nullopt;
}

// Replaces the password wrap (and the level and its costs); undoable.
Undo replace_password_wrap(OpenVault& vault, KeyWrap wrap, std::string level, const KdfParams& kdf) {
    // The old values are copied before anything is overwritten, and all three go back together,
    // since a wrap opens only with its own costs. modify runs this when the file cannot be
    // written.
    Undo undo = [old_wrap = vault.password_wrap, old_level = vault.level, old_kdf = vault.kdf](OpenVault& v) {
        v.password_wrap = old_wrap;
        v.level = old_level;
        v.kdf = old_kdf;
    };
    vault.password_wrap = std::move(wrap);
    vault.level = std::move(level);
    vault.kdf = kdf;
    return undo;
}

Undo replace_recovery_wrap(OpenVault& vault, std::optional<KeyWrap> wrap) {
    // Holds the earlier wrap, or nullopt if there was none, so undoing a first setup takes
    // recovery away again.
    Undo undo = [old = vault.recovery_wrap](OpenVault& v) { v.recovery_wrap = old; };
    vault.recovery_wrap = std::move(wrap);
    return undo;
}

}  // namespace

Result<Done, VaultError> VaultState::change_level(const VaultLocator& where, std::string_view password,
                                                  std::string_view level) {
    return modify(where, [&](OpenVault& vault) -> Result<Undo, VaultError> {
        // Without this check a mistyped password would be wrapped and become the one that opens
        // the vault. The proof uses the old costs, the new wrap those of the new level.
        if (auto failed = verify_password(vault, password)) return Err{*failed};
        const KdfParams params = level_params(level);
        auto wrap = wrap_key(password, params, vault.data_key);
        if (!wrap) return Err{VaultError::Crypto};
        return replace_password_wrap(vault, std::move(*wrap), std::string(level), params);
    });
}

Result<Done, VaultError> VaultState::change_password(const VaultLocator& where, std::string_view current,
                                                     std::string_view next) {
    return modify(where, [&](OpenVault& vault) -> Result<Undo, VaultError> {
        if (auto failed = verify_password(vault, current)) return Err{*failed};
        // The same data key goes under the new password at the same costs, so the recovery wrap
        // stays good.
        auto wrap = wrap_key(next, vault.kdf, vault.data_key);
        if (!wrap) return Err{VaultError::Crypto};
        return replace_password_wrap(vault, std::move(*wrap), vault.level, vault.kdf);
    });
}

// Asks for no earlier password, since the open vault already holds the data key; so it also works
// after unlock_with_recovery.
Result<Done, VaultError> VaultState::reset_password(const VaultLocator& where, std::string_view next) {
    return modify(where, [&](OpenVault& vault) -> Result<Undo, VaultError> {
        auto wrap = wrap_key(next, vault.kdf, vault.data_key);
        if (!wrap) return Err{VaultError::Crypto};
        return replace_password_wrap(vault, std::move(*wrap), vault.level, vault.kdf);
    });
}

Result<std::string, VaultError> VaultState::setup_recovery(const VaultLocator& where) {
    std::string code;
    auto done = modify(where, [&](OpenVault& vault) -> Result<Undo, VaultError> {
        auto made = new_recovery_code();
        if (!made) return Err{VaultError::Crypto};
        auto wrap = wrap_key(normalize_recovery_code(*made).view(), recovery_params, vault.data_key);
        if (!wrap) return Err{VaultError::Crypto};
        code = std::move(*made);
        return replace_recovery_wrap(vault, std::move(*wrap));
    });
    // On failure the earlier recovery wrap stands, so the new code would open nothing and is not
    // handed out.
    if (!done) return Err{done.error()};
    return code;
}

Result<Done, VaultError> VaultState::remove_recovery(const VaultLocator& where) {
    return modify(where, [](OpenVault& vault) -> Result<Undo, VaultError> {
        // With no recovery wrap to remove this still returns a filled Undo, so the file is written
        // again.
        return replace_recovery_wrap(vault, std::nullopt);
    });
}

}  // namespace orv::vault
