// Opening and closing the vault, and the general change pattern.
#include "common/random.hpp"
#include "common/read_file.hpp"
#include "crypto/recovery.hpp"
#include "vault/vault_file.hpp"
#include "vault/vault_state.hpp"

namespace orv::vault {

namespace {

// Wrapping and unlock_with_recovery both normalise the code and use recovery_params, so the two
// must change together; the vault's own kdf plays no part.
std::optional<KeyWrap> wrap_recovery(const std::string& code, const SecretBytes& data_key) {
    return wrap_key(normalize_recovery_code(code).view(), recovery_params, data_key);
}

}  // namespace

// The outer result tells success or failure; the inner optional holds the recovery code, empty
// when none was asked for. The file is written before install, so a failed write leaves whatever
// was open as it was.
Result<std::optional<std::string>, VaultError> VaultState::create(const VaultLocator& where,
                                                                  std::string_view password,
                                                                  std::string_view level, bool with_recovery) {
    const auto path = where();
    if (!path) return Err{VaultError::Io};
    // An early look that saves the slow key derivation; the binding test is the IfAbsent write
    // below.
    if (metadata_readable(*path)) return Err{VaultError::AlreadyExists};

    OpenVault vault;
    vault.level = std::string(level);
    vault.kdf = level_params(level);
    vault.data_key = SecretBytes::locked(data_key_size);
    if (!random_bytes(vault.data_key.data(), vault.data_key.size())) return Err{VaultError::Crypto};
    auto password_wrap = wrap_key(password, vault.kdf, vault.data_key);
    if (!password_wrap) return Err{VaultError::Crypto};
    vault.password_wrap = std::move(*password_wrap);

    std::optional<std::string> code;
    if (with_recovery) {
        code = new_recovery_code();
        if (!code) return Err{VaultError::Crypto};
        vault.recovery_wrap = wrap_recovery(*code, vault.data_key);
        if (!vault.recovery_wrap) return Err{VaultError::Crypto};
    }

    {
        // Taken only now, so the file lock is not held while keys are derived.
        auto file = hold_file();
        // Resolved again under the write lock, so a move finished meanwhile is seen.
        const auto target = where();
        if (!target) return Err{VaultError::Io};
        // Never replaces a file that appeared since the look above.
        auto written = write_vault_file(*target, vault, Publish::IfAbsent);
        if (!written) return Err{written.error()};
    }
    auto installed = install(std::move(vault));
    if (!installed) return Err{installed.error()};
    return code;
}

// Nullopt means the file changed during a version-1 migration and the caller should start again; a
// filled result is final. Version 2 is opened from the bytes read and writes nothing. Version 1 is
// decrypted, given a data key and rewritten as version 2 before it is installed.
std::optional<Result<Done, VaultError>> VaultState::try_unlock(const VaultLocator& where,
                                                               std::string_view password) {
    using R = Result<Done, VaultError>;
    const auto path = where();
    if (!path) return R(Err{VaultError::Io});
    if (!metadata_readable(*path)) return R(Err{VaultError::NotFound});
    const auto bytes = read_file(*path);
    if (!bytes) return R(Err{VaultError::Io});
    const auto version = peek_vault_version(*bytes);
    if (!version) return R(Err{version.error()});

    if (version.value() == 2) {
        const auto file = parse_vault_file_v2(*bytes);
        if (!file) return R(Err{VaultError::Corrupt});
        const auto wrap = decode_wrap_fields(file->pw_salt, file->pw_nonce, file->pw_wrap);
        if (!wrap) return R(Err{VaultError::Corrupt});
        // The stored numbers open the wrap, whatever the level text says.
        auto key = unwrap_key(password, {file->kdf_mem_kib, file->kdf_iterations, file->kdf_parallelism}, *wrap);
        if (!key) return R(Err{vault_error_from(key.error())});
        auto vault = open_vault_data(*file, std::move(key.value()));
        if (!vault) return R(Err{vault.error()});
        return install(std::move(vault.value()));
    }
    if (version.value() != 1) return R(Err{VaultError::Corrupt});

    const auto file = parse_vault_file_v1(*bytes);
    if (!file) return R(Err{VaultError::Corrupt});
    auto data = open_vault_file_v1(*file, password);
    if (!data) return R(Err{data.error()});

    // No recovery wrap is set, so a migrated vault has no recovery until setup_recovery.
    OpenVault vault;
    vault.level = file->level;
    // The version-1 cost numbers, not those of its level.
    vault.kdf = {file->kdf_mem_kib, file->kdf_iterations, file->kdf_parallelism};
    vault.entries = std::move(data->entries);
    vault.groups = std::move(data->groups);
    vault.fav_groups = std::move(data->fav_groups);
    vault.data_key = SecretBytes::locked(data_key_size);
    if (!random_bytes(vault.data_key.data(), vault.data_key.size())) return R(Err{VaultError::Crypto});
    auto password_wrap = wrap_key(password, vault.kdf, vault.data_key);
    if (!password_wrap) return R(Err{VaultError::Crypto});
    vault.password_wrap = std::move(*password_wrap);

    {
        auto hold = hold_file();
        // Another writer (a restore, another unlock's migration, a move) may
        // have changed the file while we derived: start over on what is there now.
        const auto target = where();
        if (!target) return R(Err{VaultError::Io});
        const auto current = read_file(*target);
        // The whole text is compared, and a failed read counts as a change: if the file is still
        // gone, the next round reports it.
        if (!current || *current != *bytes) return std::nullopt;
        auto written = write_vault_file(*target, vault);
        if (!written) return R(Err{written.error()});
    }
    return install(std::move(vault));
}

Result<Done, VaultError> VaultState::unlock(const VaultLocator& where, std::string_view password) {
    // Each retry follows a change of the file by another writer; a few bound it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Three migrations in a row that each find the file changed end in Io; any other outcome
        // returns in its own round.
        if (auto result = try_unlock(where, password)) return *result;
    }
    return Err{VaultError::Io};
}

Result<Done, VaultError> VaultState::unlock_with_recovery(const VaultLocator& where, std::string_view typed_code) {
    const auto path = where();
    if (!path) return Err{VaultError::Io};
    if (!metadata_readable(*path)) return Err{VaultError::NotFound};
    const auto bytes = read_file(*path);
    if (!bytes) return Err{VaultError::Io};
    const auto version = peek_vault_version(*bytes);
    if (!version) return Err{version.error()};
    // A version-1 payload has no data key that a recovery code could wrap.
    if (version.value() != 2) return Err{VaultError::NoRecovery};
    const auto file = parse_vault_file_v2(*bytes);
    if (!file) return Err{VaultError::Corrupt};
    // Tested before decoding, so a vault without a recovery wrap gives NoRecovery, and Corrupt is
    // left for fields that do not decode.
    if (file->rec_wrap.empty()) return Err{VaultError::NoRecovery};
    const auto wrap = decode_wrap_fields(file->rec_salt, file->rec_nonce, file->rec_wrap);
    if (!wrap) return Err{VaultError::Corrupt};
    auto key = unwrap_key(normalize_recovery_code(typed_code).view(), recovery_params, *wrap);
    if (!key) return Err{vault_error_from(key.error())};
    auto vault = open_vault_data(*file, std::move(key.value()));
    if (!vault) return Err{vault.error()};
    return install(std::move(vault.value()));
}

Result<Done, VaultError> VaultState::install(OpenVault&& vault) {
    OpenVault incoming = std::move(vault);  // wiped here if it cannot go in
    // Declared after `incoming`, so on return the mutex is released first and the wiping runs
    // outside it.
    auto guard = mu_.lock();
    if (guard.poisoned()) return Err{VaultError::Io};
    open_.reset();
    open_.emplace(std::move(incoming));
    return Done{};
}

// Destroys the open vault along with its data key; with nothing open it changes nothing.
void VaultState::lock() {
    auto guard = mu_.lock();
    if (guard.poisoned()) return;
    open_.reset();
}

std::optional<std::string> VaultState::level() {
    auto guard = mu_.lock();
    if (guard.poisoned() || !open_) return std::nullopt;
    // A copy, so the text outlives the guard.
    return open_->level;
}

// False for a locked vault too, so it then says nothing about the file; vault_file_has_recovery
// looks there.
bool VaultState::has_recovery() {
    auto guard = mu_.lock();
    return !guard.poisoned() && open_ && open_->recovery_wrap.has_value();
}

bool VaultState::is_unlocked() {
    auto guard = mu_.lock();
    return !guard.poisoned() && open_.has_value();
}

// Runs `change` on the open vault, then writes the file or takes the change back. The file lock
// comes first, then mu_, and both are held to the end; other code that takes both has to keep that
// order. A slow change, such as one deriving a key, makes inspect, level and lock wait.
Result<Done, VaultError> VaultState::modify(const VaultLocator& where, const Change& change) {
    auto file = hold_file();
    const auto path = where();
    if (!path) return Err{VaultError::Io};
    auto guard = mu_.lock();
    if (guard.poisoned()) return Err{VaultError::Io};
    if (!open_) return Err{VaultError::Locked};
    auto undo = change(*open_);
    // An error comes without an Undo, so a change must fail before it alters the vault.
    if (!undo) return Err{undo.error()};
    if (!undo.value()) return Done{};
    auto written = write_vault_file(*path, *open_);
    if (!written) {
        // Takes the change back, so the open vault does not run ahead of a file that was not
        // written.
        undo.value()(*open_);
        return Err{written.error()};
    }
    return Done{};
}

Result<Done, VaultError> VaultState::inspect(const std::function<void(const OpenVault&)>& look) {
    auto guard = mu_.lock();
    if (guard.poisoned()) return Err{VaultError::Io};
    if (!open_) return Err{VaultError::Locked};
    // Runs under the mutex. The reference is good only during the call, since a later lock or
    // install destroys the vault.
    look(*open_);
    return Done{};
}

}  // namespace orv::vault
