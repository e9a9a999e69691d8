/*
 * Binds the generic store lifecycle to the authenticator: the functions taking a TotpState hand
 * their arguments to the matching StoreState method, wrapping a path with at() on the way. The
 * explicit instantiation below supplies the code that the extern template declaration in
 * session.hpp tells other users not to generate. The two functions that take only a path look at
 * the file and leave the open store alone.
 */
#include "totp/lifecycle.hpp"

#include "common/read_file.hpp"
#include "store/credentials.hpp"
#include "store/file_looks.hpp"

// The one instance of the store lifecycle over the authenticator.
template class orv::store::StoreState<orv::totp::TotpKind>;

namespace orv::totp {

namespace fs = std::filesystem;
using store::at;

// Looks at metadata only, so true does not promise that the file can be read or parsed.
bool totp_exists(const fs::path& path) { return metadata_readable(path); }

bool totp_has_recovery(const fs::path& path) { return store::file_has_recovery(path); }

// Answers from the open store, while totp_has_recovery answers from the file on disk.
bool has_totp_recovery(TotpState& state) { return state.has_recovery(); }

Result<std::optional<std::string>, TotpError> create_totp(TotpState& state, const fs::path& path,
                                                          std::string_view password, bool with_recovery) {
    return state.create(at(path), password, "", with_recovery);
}

Result<Done, TotpError> unlock_totp(TotpState& state, const fs::path& path, std::string_view password) {
    return state.unlock(at(path), password);
}

Result<Done, TotpError> unlock_totp_recovery(TotpState& state, const fs::path& path, std::string_view recovery) {
    return state.unlock_with_recovery(at(path), recovery);
}

void lock_totp(TotpState& state) { state.lock(); }

Result<std::string, TotpError> setup_totp_recovery(TotpState& state, const fs::path& path) {
    return state.setup_recovery(at(path));
}

Result<Done, TotpError> remove_totp_recovery(TotpState& state, const fs::path& path) {
    return state.remove_recovery(at(path));
}

// Takes no current password, unlike change_totp_master_password, so a caller wanting that check
// must use the other function.
Result<Done, TotpError> reset_totp_master_password(TotpState& state, const fs::path& path,
                                                   std::string_view new_password) {
    return state.reset_password(at(path), new_password);
}

// Both passwords have the same type, so swapping them still compiles; the current one comes first.
Result<Done, TotpError> change_totp_master_password(TotpState& state, const fs::path& path,
                                                    std::string_view current, std::string_view new_password) {
    return state.change_password(at(path), current, new_password);
}

}  // namespace orv::totp
