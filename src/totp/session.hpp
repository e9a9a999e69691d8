// The authenticator as a store: its payload, its description for the store
// core, the open store and the shared state that holds it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/record.hpp"
#include "crypto/kdf.hpp"
#include "store/open_store.hpp"
#include "store/state.hpp"
#include "totp/entry.hpp"
#include "totp/error.hpp"

namespace orv::totp {

// The store has no levels: every new password wrap costs this.
inline constexpr KdfParams totp_params{65536, 3, 1};
inline constexpr std::string_view totp_fallback_name = "totp.orvane";

struct TotpData {
    std::vector<TotpEntry> entries;
};

const record::Shape& record_shape(record::Tag<TotpData>);

// Compact payload JSON into `out`; the caller wipes it.
void write_totp_data(std::string& out, const TotpData& data);

struct TotpKind {
    using Error = TotpError;
    using Payload = TotpData;
    static constexpr bool levelled = false;
    static constexpr std::string_view default_level = "";
    static constexpr std::string_view fallback_name = totp_fallback_name;
    static KdfParams new_params(std::string_view) { return totp_params; }
    using Cache = store::NoCache;
    static void write_payload(std::string& out, const TotpData& data, store::NoCache&) {
        write_totp_data(out, data);
    }
};

// The open store: the accounts, the password wrap, the optional recovery
// wrap, the 32-byte key and the cost of the password wrap.
using TotpSession = store::OpenStore<TotpKind>;
using TotpState = store::StoreState<TotpKind>;

// False when locked or when the lock is poisoned.
inline bool totp_is_unlocked(TotpState& state) { return state.is_unlocked(); }

}  // namespace orv::totp

extern template class orv::store::StoreState<orv::totp::TotpKind>;
