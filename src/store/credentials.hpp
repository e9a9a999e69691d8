// Re-protecting an open store's data key: level, master password, recovery.
// The data key and the payload never change here. Included only where a
// store's state is instantiated.
#pragma once

#include "crypto/recovery.hpp"
#include "store/lifecycle.hpp"

namespace orv::store {

namespace detail {

// Proves the password against the open store's own wrap; the key it yields
// is only proof and is wiped at once.
template <class Kind>
std::optional<typename Kind::Error> verify_password(const OpenStore<Kind>& open, std::string_view password) {
    auto key = unwrap_key(password, open.kdf, open.password_wrap);
    if (!key) return error_from<typename Kind::Error>(key.error());
    return std::nullopt;
}

// Replaces the password wrap (and the level and its costs); undoable.
template <class Kind>
// NOLINTNEXTLINE(performance-unnecessary-value-param): both are moved into the store
UndoOf<OpenStore<Kind>> replace_password_wrap(OpenStore<Kind>& open, KeyWrap wrap, std::string level,
                                              const KdfParams& kdf) {
    UndoOf<OpenStore<Kind>> undo = [old_wrap = open.password_wrap, old_level = open.level,
                                    old_kdf = open.kdf](OpenStore<Kind>& o) {
        o.password_wrap = old_wrap;
        o.level = old_level;
        o.kdf = old_kdf;
    };
    open.password_wrap = std::move(wrap);
    open.level = std::move(level);
    open.kdf = kdf;
    open.cache.none_changed();
    return undo;
}

template <class Kind>
// NOLINTNEXTLINE(performance-unnecessary-value-param): moved into the store
UndoOf<OpenStore<Kind>> replace_recovery_wrap(OpenStore<Kind>& open, std::optional<KeyWrap> wrap) {
    UndoOf<OpenStore<Kind>> undo = [old = open.recovery_wrap](OpenStore<Kind>& o) { o.recovery_wrap = old; };
    open.recovery_wrap = std::move(wrap);
    open.cache.none_changed();
    return undo;
}

}  // namespace detail

template <class Kind>
auto StoreState<Kind>::change_level(const Locator& where, std::string_view password, std::string_view level)
    -> R<Done> {
    return modify(where, [&](Open& open) -> R<Undo> {
        if (auto failed = detail::verify_password(open, password)) return Err{*failed};
        const KdfParams params = Kind::new_params(level);
        auto wrap = wrap_key(password, params, open.data_key);
        if (!wrap) return Err{Error::Crypto};
        return detail::replace_password_wrap(open, std::move(*wrap), std::string(level), params);
    });
}

template <class Kind>
auto StoreState<Kind>::change_password(const Locator& where, std::string_view current, std::string_view next)
    -> R<Done> {
    return modify(where, [&](Open& open) -> R<Undo> {
        // The wrap in memory is the proof, not the file's.
        if (auto failed = detail::verify_password(open, current)) return Err{*failed};
        auto wrap = wrap_key(next, open.kdf, open.data_key);
        if (!wrap) return Err{Error::Crypto};
        return detail::replace_password_wrap(open, std::move(*wrap), open.level, open.kdf);
    });
}

template <class Kind>
auto StoreState<Kind>::reset_password(const Locator& where, std::string_view next) -> R<Done> {
    return modify(where, [&](Open& open) -> R<Undo> {
        auto wrap = wrap_key(next, open.kdf, open.data_key);
        if (!wrap) return Err{Error::Crypto};
        return detail::replace_password_wrap(open, std::move(*wrap), open.level, open.kdf);
    });
}

template <class Kind>
auto StoreState<Kind>::setup_recovery(const Locator& where) -> R<std::string> {
    std::string code;
    auto done = modify(where, [&](Open& open) -> R<Undo> {
        auto made = new_recovery_code();
        if (!made) return Err{Error::Crypto};
        auto wrap = detail::wrap_recovery(*made, open.data_key);
        if (!wrap) return Err{Error::Crypto};
        code = std::move(*made);
        return detail::replace_recovery_wrap(open, std::move(*wrap));
    });
    if (!done) return Err{done.error()};
    return code;
}

template <class Kind>
auto StoreState<Kind>::remove_recovery(const Locator& where) -> R<Done> {
    return modify(where, [](Open& open) -> R<Undo> { return detail::replace_recovery_wrap(open, std::nullopt); });
}

}  // namespace orv::store
