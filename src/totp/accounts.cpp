/*
 * Keeps the TOTP entries of the encrypted store: adds, deletes, shows them and computes their
 * codes. Changes go through `state.modify`, which runs the lambda on the open store, writes the
 * file and, if that write fails, calls the undo the lambda returned. Reads go through
 * `state.inspect` under the state lock and write nothing. Input is cleaned and checked before any
 * lock is taken.
 */
#include "totp/accounts.hpp"

#include <algorithm>

#include "common/clock.hpp"
#include "common/record_id.hpp"

namespace orv::totp {

namespace {

// Decodes one UTF-8 sequence at `i` (input from the JSON reader is valid;
// a stray byte is taken alone). Returns the code point and advances `i`.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 1;
    if (len == 1 || i + len > s.size()) {
        ++i;
        return b;
    }
    // Keeps the lead byte's payload bits: 0x1f, 0x0f or 0x07 for two, three or four bytes. C2 A0
    // gives 2, then (2 << 6) | 0x20 = 0xa0, the no-break space.
    char32_t cp = b & (0x7f >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    i += len;
    return cp;
}

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f || c == 0x3000;
}

}  // namespace

std::string clean_totp_secret(std::string_view secret) {
    std::string out;
    out.reserve(secret.size());
    for (std::size_t i = 0; i < secret.size();) {
        const std::size_t start = i;
        const char32_t c = next_code_point(secret, i);
        if (c == U'-' || is_white_space(c)) continue;
        // Copies the original bytes, so characters that are kept stay unchanged, valid Base32 or
        // not.
        out.append(secret.substr(start, i - start));
    }
    return out;
}

Result<std::string, TotpError> add_totp(TotpState& state, const std::filesystem::path& path, NewAccount input) {
    std::string secret = clean_totp_secret(input.secret);
    for (char& c : secret) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    auto decoded = base32_decode(secret);
    // Zero digits pass here and become the default below; too many digits also answer
    // InvalidSecret.
    if (!decoded || decoded->empty() || input.digits > max_digits) return Err{TotpError::InvalidSecret};
    // The decoding only proves the secret valid; the entry stores the Base32 text.
    wipe(*decoded);
    auto id = new_record_id();
    if (!id) return Err{TotpError::Crypto};

    auto done = state.modify(store::at(path), [&](TotpSession& s) -> Result<TotpState::Undo, TotpError> {
        s.entries.push_back({*id, std::move(input.label), std::move(input.issuer), std::move(secret),
                             input.digits == 0 ? default_digits : input.digits,
                             input.period == 0 ? default_period : input.period});
        // The state lock is held from the change to its undo, so the last entry is still the one
        // added.
        return TotpState::Undo([](TotpSession& u) { u.entries.pop_back(); });
    });
    if (!done) return Err{done.error()};
    return std::move(*id);
}

Result<Done, TotpError> delete_totp(TotpState& state, const std::filesystem::path& path, std::string_view id) {
    return state.modify(store::at(path), [&](TotpSession& s) -> Result<TotpState::Undo, TotpError> {
        auto it = std::find_if(s.entries.begin(), s.entries.end(), [&](const TotpEntry& e) { return e.id == id; });
        if (it == s.entries.end()) return Err{TotpError::EntryNotFound};
        // An index, because the erase invalidates `it`; the undo reinserts there, keeping the
        // order of the entries.
        const auto position = it - s.entries.begin();
        TotpEntry removed = std::move(*it);
        s.entries.erase(it);
        return TotpState::Undo([position, removed = std::move(removed)](TotpSession& u) mutable {
            u.entries.insert(u.entries.begin() + position, std::move(removed));
        });
    });
}

Result<Done, TotpError> visit_totp(TotpState& state,
                                   const std::function<void(const std::vector<TotpEntry>&)>& visit) {
    // `visit` runs under the state lock, and its reference must not outlive the call.
    return state.inspect([&](const TotpSession& s) { visit(s.entries); });
}

Result<std::vector<TotpCode>, TotpError> totp_codes(TotpState& state) {
    std::vector<TotpCode> codes;
    auto looked = state.inspect([&](const TotpSession& s) {
        // One clock reading serves the whole list, so its codes belong to the same moment.
        codes = totp_code_items(s.entries, static_cast<std::uint64_t>(now_seconds()));
    });
    if (!looked) return Err{looked.error()};
    return codes;
}

}  // namespace orv::totp
