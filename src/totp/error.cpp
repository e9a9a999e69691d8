/*
 * Maps each store failure to the text key the page looks up; Io and Crypto share one key, so the
 * page cannot tell them apart.
 */
#include "totp/error.hpp"

namespace orv::totp {

std::string_view totp_error_key(TotpError error) {
    switch (error) {
    case TotpError::AlreadyExists: return "e.totpExists";
    case TotpError::NotFound: return "e.totpNotFound";
    case TotpError::Locked: return "e.totpLocked";
    case TotpError::WrongPassword: return "e.wrongPassword";
    case TotpError::EntryNotFound: return "e.entryNotFound";
    case TotpError::InvalidSecret: return "e.invalidSecret";
    case TotpError::NoRecovery: return "e.noRecovery";
    case TotpError::Corrupt: return "e.totpCorrupt";
    case TotpError::Io:
    case TotpError::Crypto: return "e.internal";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return "e.internal";
}

}  // namespace orv::totp
