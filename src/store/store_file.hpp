// Opening a layout-2 file of either store (vault, authenticator): both hold
// the same Base64 fields for the password wrap, the optional recovery wrap
// and the payload sealed under the data key.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/base64.hpp"
#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/aead.hpp"
#include "crypto/keys.hpp"

namespace orv {

enum class StoredFileError : std::uint8_t {
    Corrupt,   // a field is not strict Base64
    WrongKey,  // the payload does not decrypt under the data key
};

struct OpenedStoredFile {
    KeyWrap password_wrap;
    std::optional<KeyWrap> recovery_wrap;  // none when rec_wrap is empty
    SecretBytes plaintext;
};

// Decodes the wraps, then the payload, in that order, and decrypts it.
template <class File>
Result<OpenedStoredFile, StoredFileError> open_stored_file(const File& file, const SecretBytes& data_key) {
    auto password_wrap = decode_wrap_fields(file.pw_salt, file.pw_nonce, file.pw_wrap);
    if (!password_wrap) return Err{StoredFileError::Corrupt};
    std::optional<KeyWrap> recovery_wrap;
    if (!file.rec_wrap.empty()) {
        recovery_wrap = decode_wrap_fields(file.rec_salt, file.rec_nonce, file.rec_wrap);
        if (!recovery_wrap) return Err{StoredFileError::Corrupt};
    }
    auto nonce = base64_decode(file.data_nonce);
    if (!nonce) return Err{StoredFileError::Corrupt};
    auto ciphertext = base64_decode(file.data_ct);
    if (!ciphertext) return Err{StoredFileError::Corrupt};
    auto plaintext = decrypt_blob(data_key, *nonce, *ciphertext);
    if (!plaintext) return Err{StoredFileError::WrongKey};
    return OpenedStoredFile{std::move(*password_wrap), std::move(recovery_wrap), std::move(plaintext.value())};
}

}  // namespace orv
