// Opening and closing a store, and the general change pattern. Included
// only where a store's state is instantiated.
#pragma once

#include "common/heap.hpp"
#include "common/random.hpp"
#include "common/read_file.hpp"
#include "crypto/recovery.hpp"
#include "store/layout.hpp"
#include "store/state.hpp"
#include "store/store_file.hpp"

namespace orv::store {

namespace detail {

inline std::optional<KeyWrap> wrap_recovery(std::string_view code, const SecretBytes& data_key) {
    return wrap_key(normalize_recovery_code(code).view(), recovery_params, data_key);
}

// A fresh data key on a locked page, wrapped under the password.
template <class Kind>
Result<Done, typename Kind::Error> new_data_key(OpenStore<Kind>& open, std::string_view password) {
    open.data_key = SecretBytes::locked(data_key_size);
    if (!random_bytes(open.data_key.data(), open.data_key.size())) return Err{Kind::Error::Crypto};
    auto password_wrap = wrap_key(password, open.kdf, open.data_key);
    if (!password_wrap) return Err{Kind::Error::Crypto};
    open.password_wrap = std::move(*password_wrap);
    return Done{};
}

}  // namespace detail

template <class Kind>
auto StoreState<Kind>::create(const Locator& where, std::string_view password, std::string_view level,
                              bool with_recovery) -> R<std::optional<std::string>> {
    const auto path = where();
    if (!path) return Err{Error::Io};
    if (metadata_readable(*path)) return Err{Error::AlreadyExists};

    Open open;
    if constexpr (Kind::levelled) open.level = std::string(level);
    open.kdf = Kind::new_params(level);
    if (auto made = detail::new_data_key(open, password); !made) return Err{made.error()};

    std::optional<std::string> code;
    if (with_recovery) {
        code = new_recovery_code();
        if (!code) return Err{Error::Crypto};
        open.recovery_wrap = detail::wrap_recovery(*code, open.data_key);
        if (!open.recovery_wrap) return Err{Error::Crypto};
    }

    {
        auto file = hold_file();
        // Resolved again under the write lock, so a move finished meanwhile is seen.
        const auto target = where();
        if (!target) return Err{Error::Io};
        // Never replaces a file that appeared since the look above.
        auto written = write_file(*target, open, Publish::IfAbsent);
        if (!written) return Err{written.error()};
    }
    auto installed = install(std::move(open));
    if (!installed) return Err{installed.error()};
    return code;
}

template <class Kind>
auto StoreState<Kind>::try_unlock(const Locator& where, std::string_view password) -> std::optional<R<Done>> {
    // Joined last, once the key's work is done: the thread's exit costs
    // up to a millisecond, none of it needed here.
    JoinedThread deriving;
    // Started once the payload's size is known, parked until the key is there.
    std::optional<DecryptCrew> crew;
    const auto path = where();
    if (!path) return R<Done>(Err{Error::Io});
    if (!metadata_readable(*path)) return R<Done>(Err{Error::NotFound});
    // Our own files give the key's numbers and wrap in their first bytes: the
    // key derives from those while the whole file is read, parsed and
    // decoded, and is kept only when the whole file names the same.
    std::optional<FileV2<Kind>> head;
    if (const auto first = read_file_head(*path, file_head_room)) head = parse_head_v2<Kind>(*first);
    std::optional<KeyWrap> head_wrap;
    if (head) head_wrap = decode_wrap_fields(head->pw_salt, head->pw_nonce, head->pw_wrap);

    std::optional<std::string> bytes;
    std::optional<json::Value> parsed;  // kept for layout 1
    std::optional<std::uint32_t> version;
    std::optional<FileV2<Kind>> file;
    std::optional<KeyWrap> wrap;
    std::optional<SealedData> sealed;
    const bool beside = head && head_wrap;
    std::atomic<bool> derived{false};
    const auto load = [&] {
        bytes = read_file(*path);
        if (!bytes) return;
        // One parse of the text serves both the version and the layout.
        parsed = json::parse_for_records(*bytes);
        if (!parsed) return;
        version = peek_version(*parsed);
        if (version != 2u) return;
        file = parse_file_v2<Kind>(std::move(*parsed));
        parsed.reset();
        if (!file) return;
        wrap = decode_wrap_fields(file->pw_salt, file->pw_nonce, file->pw_wrap);
        if (wrap) sealed = decode_data(*file);
        if (sealed) {
            // Neither text is read again: their megabytes go back while the
            // key derives rather than once the store is open.
            std::string().swap(*bytes);
            std::string().swap(file->data_ct);
        }
        if (sealed && beside && sealed->ciphertext.size() >= crewed_open_from) {
            crew.emplace(crew_helpers);
            if (crew->helpers() != 0) sealed->make_room();
        }
        // The records read from the payload take about twice its size; the
        // first touch of fresh pages is most of their cost, paid here while
        // the key derives rather than after.
        if (sealed && beside) prefault_heap(2 * sealed->ciphertext.size(), &derived);
    };
    std::optional<Result<SecretBytes, UnwrapError>> early_key;
    if (beside) {
        early_key = unwrap_key_beside(password, stored_params(*head), *head_wrap, load, &derived, &deriving);
    } else {
        load();
    }
    if (!bytes) return R<Done>(Err{Error::Io});
    if (!version) return R<Done>(Err{Error::Corrupt});

    if (*version == 2) {
        if (!file || !wrap) return R<Done>(Err{Error::Corrupt});
        // The stored numbers open the wrap, whatever the level text says.
        auto key = early_key && head && same_password_wrap(*head, *file)
                       ? std::move(*early_key)
                       : unwrap_key(password, stored_params(*file), *wrap);
        if (!key) return R<Done>(Err{error_from<Error>(key.error())});
        auto open = open_sealed(*file, sealed, std::move(key.value()), crew ? &*crew : nullptr);
        if (!open) return R<Done>(Err{open.error()});
        return install(std::move(open.value()));
    }
    if (*version != 1 || !parsed) return R<Done>(Err{Error::Corrupt});

    const auto file_v1 = parse_file_v1<Kind>(*parsed);
    parsed.reset();
    if (!file_v1) return R<Done>(Err{Error::Corrupt});
    auto payload = open_file_v1(*file_v1, password);
    if (!payload) return R<Done>(Err{payload.error()});

    Open open;
    static_cast<typename Kind::Payload&>(open) = std::move(payload.value());
    if constexpr (Kind::levelled) open.level = file_v1->level;
    // The version-1 cost numbers, not those of its level.
    open.kdf = stored_params(*file_v1);
    if (auto made = detail::new_data_key(open, password); !made) return R<Done>(Err{made.error()});

    {
        auto hold = hold_file();
        // Another writer (a restore, another unlock's migration, a move) may
        // have changed the file while we derived: start over on what is there now.
        const auto target = where();
        if (!target) return R<Done>(Err{Error::Io});
        const auto current = read_file(*target);
        if (!current || *current != *bytes) return std::nullopt;
        auto written = write_file(*target, open);
        if (!written) return R<Done>(Err{written.error()});
    }
    return install(std::move(open));
}

template <class Kind>
auto StoreState<Kind>::unlock(const Locator& where, std::string_view password) -> R<Done> {
    // Each retry follows a change of the file by another writer; a few bound it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (auto result = try_unlock(where, password)) return std::move(*result);
    }
    return Err{Error::Io};
}

template <class Kind>
auto StoreState<Kind>::unlock_with_recovery(const Locator& where, std::string_view typed_code) -> R<Done> {
    const auto path = where();
    if (!path) return Err{Error::Io};
    if (!metadata_readable(*path)) return Err{Error::NotFound};
    const auto bytes = read_file(*path);
    if (!bytes) return Err{Error::Io};
    const auto version = peek_store_version<Error>(*bytes);
    if (!version) return Err{version.error()};
    if (version.value() != 2) return Err{Error::NoRecovery};
    const auto file = parse_file_v2<Kind>(*bytes);
    if (!file) return Err{Error::Corrupt};
    if (file->rec_wrap.empty()) return Err{Error::NoRecovery};
    const auto wrap = decode_wrap_fields(file->rec_salt, file->rec_nonce, file->rec_wrap);
    if (!wrap) return Err{Error::Corrupt};
    auto key = unwrap_key(normalize_recovery_code(typed_code).view(), recovery_params, *wrap);
    if (!key) return Err{error_from<Error>(key.error())};
    auto open = open_data(*file, std::move(key.value()));
    if (!open) return Err{open.error()};
    return install(std::move(open.value()));
}

template <class Kind>
auto StoreState<Kind>::install(Open&& open) -> R<Done> {
    Open incoming = std::move(open);  // wiped here if it cannot go in
    auto guard = mu_.lock();
    if (guard.poisoned()) return Err{Error::Io};
    open_.reset();  // the old key is wiped before the new store goes in
    open_.emplace(std::move(incoming));
    return Done{};
}

template <class Kind>
void StoreState<Kind>::lock() {
    {
        auto guard = mu_.lock();
        if (guard.poisoned()) return;
        open_.reset();
    }
    release_free_heap();
}

template <class Kind>
std::optional<std::string> StoreState<Kind>::level() {
    auto guard = mu_.lock();
    if (guard.poisoned() || !open_) return std::nullopt;
    return open_->level;
}

template <class Kind>
bool StoreState<Kind>::has_recovery() {
    auto guard = mu_.lock();
    return !guard.poisoned() && open_ && open_->recovery_wrap.has_value();
}

template <class Kind>
bool StoreState<Kind>::is_unlocked() {
    auto guard = mu_.lock();
    return !guard.poisoned() && open_.has_value();
}

template <class Kind>
auto StoreState<Kind>::modify(const Locator& where, const Change& change) -> R<Done> {
    auto file = hold_file();
    const auto path = where();
    if (!path) return Err{Error::Io};
    auto guard = mu_.lock();
    if (guard.poisoned()) return Err{Error::Io};
    if (!open_) return Err{Error::Locked};
    open_->cache.expect_changes();
    auto undo = change(*open_);
    if (!undo) return Err{undo.error()};
    if (!undo.value()) return Done{};
    open_->cache.settle();
    auto written = write_file(*path, *open_);
    if (!written) {
        undo.value()(*open_);
        // The undone entries are made anew rather than tracked back.
        open_->cache.forget();
        return Err{written.error()};
    }
    return Done{};
}

template <class Kind>
auto StoreState<Kind>::inspect(const std::function<void(const Open&)>& look) -> R<Done> {
    auto guard = mu_.lock();
    if (guard.poisoned()) return Err{Error::Io};
    if (!open_) return Err{Error::Locked};
    look(*open_);
    return Done{};
}

}  // namespace orv::store
