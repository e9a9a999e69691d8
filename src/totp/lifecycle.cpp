#include "totp/lifecycle.hpp"

#include <mutex>

#include "common/base64.hpp"
#include "common/heap.hpp"
#include "common/json.hpp"
#include "common/random.hpp"
#include "common/read_file.hpp"
#include "crypto/aead.hpp"
#include "crypto/recovery.hpp"
#include "crypto/stored_file.hpp"
#include "totp/store_file.hpp"

namespace orv::totp {

namespace {

namespace fs = std::filesystem;

Result<SecretBytes, TotpError> new_data_key() {
    SecretBytes key = SecretBytes::locked(data_key_size);
    if (!random_bytes(key.data(), key.size())) return Err{TotpError::Crypto};
    return key;
}

// Recovery wraps are made and opened with the fixed recovery cost from the
// normalised code.
std::optional<KeyWrap> wrap_with_code(std::string_view code, const SecretBytes& key) {
    return wrap_key(normalize_recovery_code(code).view(), recovery_params, key);
}

Status install(TotpState& state, TotpSession&& session) {
    auto guard = state.mu.lock();
    if (guard.poisoned()) return TotpError::Io;  // the dropped session wipes its key
    state.open.reset();                          // the old key is wiped before the new store goes in
    state.open.emplace(std::move(session));
    return std::nullopt;
}

Result<TotpSession, TotpError> open_v2(std::string_view bytes, std::string_view password) {
    auto file = parse_totp_file_v2(bytes);
    if (!file) return Err{TotpError::Corrupt};
    auto pw = decode_wrap_fields(file->pw_salt, file->pw_nonce, file->pw_wrap);
    if (!pw) return Err{TotpError::Corrupt};
    const KdfParams params{file->kdf_mem_kib, file->kdf_iterations, file->kdf_parallelism};
    auto key = unwrap_key(password, params, *pw);
    if (!key) return Err{from_unwrap_error(key.error())};
    return open_totp_data(*file, *key);
}

// Layout 1 holds the payload directly under the password's key; the
// migrated store gets a new random key wrapped with the same cost.
Result<TotpSession, TotpError> open_v1(std::string_view bytes, std::string_view password) {
    auto file = parse_totp_file_v1(bytes);
    if (!file) return Err{TotpError::Corrupt};
    auto salt = base64_decode(file->salt);
    if (!salt) return Err{TotpError::Corrupt};
    auto nonce = base64_decode(file->nonce);
    if (!nonce) return Err{TotpError::Corrupt};
    auto ciphertext = base64_decode(file->ciphertext);
    if (!ciphertext) return Err{TotpError::Corrupt};

    const KdfParams params{file->kdf_mem_kib, file->kdf_iterations, file->kdf_parallelism};
    auto old_key = derive_key(password, *salt, params);
    if (!old_key) return Err{TotpError::Crypto};
    auto plain = decrypt_blob(*old_key, *nonce, *ciphertext);
    if (!plain) return Err{TotpError::WrongPassword};
    auto data = parse_totp_data({reinterpret_cast<const char*>(plain->data()), plain->size()});
    if (!data) return Err{TotpError::Corrupt};

    auto key = new_data_key();
    if (!key) return Err{key.error()};
    auto pw = wrap_key(password, params, *key);
    if (!pw) return Err{TotpError::Crypto};
    return TotpSession{std::move(*pw), std::move(data->entries), std::nullopt, std::move(*key), params};
}

}  // namespace

bool totp_exists(const fs::path& path) { return metadata_readable(path); }

bool totp_has_recovery(const fs::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return false;
    auto value = json::parse(*bytes);
    if (!value || !value->is_object()) return false;
    const json::Value* rec = value->find_last("rec_wrap");
    return rec != nullptr && rec->is_string() && !rec->text.empty();
}

bool totp_is_unlocked(TotpState& state) {
    auto guard = state.mu.lock();
    return !guard.poisoned() && state.open.has_value();
}

bool has_totp_recovery(TotpState& state) {
    auto guard = state.mu.lock();
    return !guard.poisoned() && state.open && state.open->rec;
}

Result<TotpSession, TotpError> open_totp_data(const TotpFileV2& file, SecretBytes& key) {
    SecretBytes owned(std::move(key));
    auto opened = open_stored_file(file, owned);
    if (!opened) {
        return Err{opened.error() == StoredFileError::Corrupt ? TotpError::Corrupt : TotpError::WrongPassword};
    }
    const SecretBytes& plain = opened->plaintext;
    auto data = parse_totp_data({reinterpret_cast<const char*>(plain.data()), plain.size()});
    if (!data) return Err{TotpError::Corrupt};
    const KdfParams params{file.kdf_mem_kib, file.kdf_iterations, file.kdf_parallelism};
    return TotpSession{std::move(opened->password_wrap), std::move(data->entries), std::move(opened->recovery_wrap),
                       std::move(owned), params};
}

Result<std::optional<std::string>, TotpError> create_totp(TotpState& state, const fs::path& path,
                                                          std::string_view password, bool with_recovery) {
    if (metadata_readable(path)) return Err{TotpError::AlreadyExists};
    auto key = new_data_key();
    if (!key) return Err{key.error()};
    auto pw = wrap_key(password, totp_params, *key);
    if (!pw) return Err{TotpError::Crypto};
    std::optional<std::string> code;
    std::optional<KeyWrap> rec;
    if (with_recovery) {
        code = new_recovery_code();
        if (!code) return Err{TotpError::Crypto};
        rec = wrap_with_code(*code, *key);
        if (!rec) return Err{TotpError::Crypto};
    }
    TotpSession session{std::move(*pw), {}, std::move(rec), std::move(*key), totp_params};
    {
        // Published without replacing a file that appeared since the check.
        std::lock_guard write(state.write_mu);
        if (auto e = write_totp_file(path, session, Publish::IfAbsent)) return Err{*e};
    }
    if (auto e = install(state, std::move(session))) return Err{*e};
    return code;
}

Status unlock_totp(TotpState& state, const fs::path& path, std::string_view password) {
    // A concurrent unlock may migrate the file while we derive; we then
    // start again on what it wrote. Past a few rounds something else keeps
    // rewriting the file, and we give up rather than spin.
    for (int round = 0; round < 3; ++round) {
        auto bytes = read_store_file(path);
        if (!bytes) return bytes.error();
        auto version = peek_totp_version(*bytes);
        if (!version) return version.error();
        if (*version == 2) {
            auto session = open_v2(*bytes, password);
            if (!session) return session.error();
            return install(state, std::move(*session));
        }
        if (*version != 1) return TotpError::Corrupt;

        auto session = open_v1(*bytes, password);
        if (!session) return session.error();
        {
            std::lock_guard write(state.write_mu);
            auto again = read_store_file(path);
            if (!again || *again != *bytes) continue;
            if (auto e = write_totp_file(path, *session)) return e;
        }
        return install(state, std::move(*session));
    }
    return TotpError::Io;
}

Status unlock_totp_recovery(TotpState& state, const fs::path& path, std::string_view recovery) {
    auto bytes = read_store_file(path);
    if (!bytes) return bytes.error();
    auto version = peek_totp_version(*bytes);
    if (!version) return version.error();
    if (*version != 2) return TotpError::NoRecovery;
    auto file = parse_totp_file_v2(*bytes);
    if (!file) return TotpError::Corrupt;
    if (file->rec_wrap.empty()) return TotpError::NoRecovery;
    auto rec = decode_wrap_fields(file->rec_salt, file->rec_nonce, file->rec_wrap);
    if (!rec) return TotpError::Corrupt;
    auto key = unwrap_key(normalize_recovery_code(recovery).view(), recovery_params, *rec);
    if (!key) return from_unwrap_error(key.error());
    auto session = open_totp_data(*file, *key);
    if (!session) return session.error();
    return install(state, std::move(*session));
}

void lock_totp(TotpState& state) {
    {
        auto guard = state.mu.lock();
        if (guard.poisoned()) return;
        state.open.reset();
    }
    release_free_heap();
}

Result<std::string, TotpError> setup_totp_recovery(TotpState& state, const fs::path& path) {
    return with_open_store(state, [&](TotpSession& s) -> Result<std::string, TotpError> {
        auto code = new_recovery_code();
        if (!code) return Err{TotpError::Crypto};
        auto wrap = wrap_with_code(*code, s.key);
        if (!wrap) return Err{TotpError::Crypto};
        std::optional<KeyWrap> old = std::exchange(s.rec, std::move(*wrap));
        if (auto e = write_totp_file_locked(state, path, s)) {
            s.rec = std::move(old);
            return Err{*e};
        }
        return std::move(*code);
    });
}

Status remove_totp_recovery(TotpState& state, const fs::path& path) {
    auto done = with_open_store(state, [&](TotpSession& s) -> Result<std::monostate, TotpError> {
        std::optional<KeyWrap> old = std::exchange(s.rec, std::nullopt);
        if (auto e = write_totp_file_locked(state, path, s)) {
            s.rec = std::move(old);
            return Err{*e};
        }
        return std::monostate{};
    });
    if (!done) return done.error();
    return std::nullopt;
}

namespace {

Result<std::monostate, TotpError> rewrap_password(TotpState& state, const fs::path& path, TotpSession& s,
                                                  std::string_view new_password) {
    auto wrap = wrap_key(new_password, s.params, s.key);
    if (!wrap) return Err{TotpError::Crypto};
    KeyWrap old = std::exchange(s.pw, std::move(*wrap));
    if (auto e = write_totp_file_locked(state, path, s)) {
        s.pw = std::move(old);
        return Err{*e};
    }
    return std::monostate{};
}

}  // namespace

Status reset_totp_master_password(TotpState& state, const fs::path& path, std::string_view new_password) {
    auto done = with_open_store(state, [&](TotpSession& s) { return rewrap_password(state, path, s, new_password); });
    if (!done) return done.error();
    return std::nullopt;
}

Status change_totp_master_password(TotpState& state, const fs::path& path, std::string_view current,
                                   std::string_view new_password) {
    auto done = with_open_store(state, [&](TotpSession& s) -> Result<std::monostate, TotpError> {
        // The wrap in memory is the proof, not the file's.
        auto proof = unwrap_key(current, s.params, s.pw);
        if (!proof) return Err{from_unwrap_error(proof.error())};
        wipe(proof->raw());
        return rewrap_password(state, path, s, new_password);
    });
    if (!done) return done.error();
    return std::nullopt;
}

}  // namespace orv::totp
