// Reading and writing the file of an encrypted store: opening layout 2
// under its data key, opening layout 1 under the password, and the durable
// write of the whole layout-2 text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/atomic_file.hpp"
#include "common/base64.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/aead.hpp"
#include "crypto/keys.hpp"
#include "store/layout.hpp"
#include "store/open_store.hpp"

namespace orv::store {

// The payload's nonce and ciphertext out of their Base64; nullopt: Corrupt.
// The ciphertext is decrypted where it lies, so it is wiped when dropped.
struct SealedData {
    std::vector<std::uint8_t> nonce;
    std::vector<std::uint8_t> ciphertext;

    SealedData(std::vector<std::uint8_t> n, std::vector<std::uint8_t> c)
        : nonce(std::move(n)), ciphertext(std::move(c)) {}
    SealedData(SealedData&&) noexcept = default;
    SealedData& operator=(SealedData&&) noexcept = default;
    SealedData(const SealedData&) = delete;
    SealedData& operator=(const SealedData&) = delete;
    ~SealedData() { wipe(ciphertext); }
};
template <class Kind>
std::optional<SealedData> decode_data(const FileV2<Kind>& file) {
    auto nonce = base64_decode(file.data_nonce);
    if (!nonce) return std::nullopt;
    auto ciphertext = base64_decode(file.data_ct);
    if (!ciphertext) return std::nullopt;
    return SealedData{std::move(*nonce), std::move(*ciphertext)};
}

// Builds the open store from a parsed layout-2 file, its payload as
// decode_data left it and its unwrapped data key: the wraps, then the
// payload, are decoded in that order (Corrupt), the payload decrypted
// (WrongPassword) and read (Corrupt). The key moves into the store on
// success and is wiped on failure.
template <class Kind>
Result<OpenStore<Kind>, typename Kind::Error> open_sealed(const FileV2<Kind>& file,
                                                          std::optional<SealedData>& sealed,
                                                          SecretBytes&& data_key) {
    using E = typename Kind::Error;
    SecretBytes key = std::move(data_key);  // wiped on every failure below
    auto password_wrap = decode_wrap_fields(file.pw_salt, file.pw_nonce, file.pw_wrap);
    if (!password_wrap) return Err{E::Corrupt};
    std::optional<KeyWrap> recovery_wrap;
    if (!file.rec_wrap.empty()) {
        recovery_wrap = decode_wrap_fields(file.rec_salt, file.rec_nonce, file.rec_wrap);
        if (!recovery_wrap) return Err{E::Corrupt};
    }
    if (!sealed) return Err{E::Corrupt};
    // No second buffer of megabytes to fault in while the user waits.
    auto& buffer = sealed->ciphertext;
    auto plain_size = decrypt_in_place(key, sealed->nonce, buffer);
    if (!plain_size) return Err{E::WrongPassword};
    auto payload = parse_payload<Kind>({reinterpret_cast<const char*>(buffer.data()), plain_size.value()});
    wipe(buffer);
    if (!payload) return Err{E::Corrupt};

    OpenStore<Kind> open;
    static_cast<typename Kind::Payload&>(open) = std::move(*payload);
    if constexpr (Kind::levelled) open.level = file.level;
    open.password_wrap = std::move(*password_wrap);
    open.recovery_wrap = std::move(recovery_wrap);
    open.data_key = std::move(key);
    open.kdf = stored_params(file);
    return open;
}

template <class Kind>
Result<OpenStore<Kind>, typename Kind::Error> open_data(const FileV2<Kind>& file, SecretBytes&& data_key) {
    auto sealed = decode_data(file);
    return open_sealed(file, sealed, std::move(data_key));
}

// Decrypts a layout-1 payload with the master password: Corrupt (Base64,
// payload), Crypto (derivation), WrongPassword (decryption).
template <class Kind>
Result<typename Kind::Payload, typename Kind::Error> open_file_v1(const FileV1<Kind>& file,
                                                                  std::string_view password) {
    using E = typename Kind::Error;
    auto salt = base64_decode(file.salt);
    auto nonce = salt ? base64_decode(file.nonce) : std::nullopt;
    auto ciphertext = nonce ? base64_decode(file.ciphertext) : std::nullopt;
    if (!salt || !nonce || !ciphertext) return Err{E::Corrupt};
    auto key = derive_key(password, *salt, stored_params(file));
    if (!key) return Err{E::Crypto};
    auto plaintext = decrypt_blob(key.value(), *nonce, *ciphertext);
    if (!plaintext) return Err{E::WrongPassword};
    const SecretBytes& plain = plaintext.value();
    auto payload = parse_payload<Kind>({reinterpret_cast<const char*>(plain.data()), plain.size()});
    if (!payload) return Err{E::Corrupt};
    return std::move(*payload);
}

namespace detail {

inline std::string quoted_b64(const std::vector<std::uint8_t>& bytes) { return '"' + base64_encode(bytes) + '"'; }

}  // namespace detail

// The whole pretty layout-2 text of `open` into `text`, with a freshly
// encrypted payload sealed in `payload`: Crypto (random source, encryption).
// Both buffers are emptied first and keep their room; `payload` ends holding
// only ciphertext (wiped on failure).
template <class Kind>
Result<Done, typename Kind::Error> write_file_text(const OpenStore<Kind>& open, std::string& payload,
                                                   std::string& text) {
    // The plaintext, then the ciphertext sealed over it: a multi-megabyte
    // payload gets no second buffer.
    payload.clear();
    text.clear();
    Kind::write_payload(payload, open, open.cache);
    reserve_wiping(payload, aead_tag_size);
    payload.resize(payload.size() + aead_tag_size);
    auto nonce =
        encrypt_in_place(open.data_key, {reinterpret_cast<std::uint8_t*>(payload.data()), payload.size()});
    if (!nonce) {
        wipe(payload);
        return Err{Kind::Error::Crypto};
    }

    std::string rec_salt = "\"\"", rec_nonce = "\"\"", rec_wrap = "\"\"";
    if (open.recovery_wrap) {
        rec_salt = detail::quoted_b64(open.recovery_wrap->salt);
        rec_nonce = detail::quoted_b64(open.recovery_wrap->nonce);
        rec_wrap = detail::quoted_b64(open.recovery_wrap->wrapped);
    }
    std::pair<const char*, std::string> members[] = {
        {"version", "2"},
        {"level", json::quoted(open.level)},
        {"kdf_mem_kib", std::to_string(open.kdf.mem_kib)},
        {"kdf_iterations", std::to_string(open.kdf.iterations)},
        {"kdf_parallelism", std::to_string(open.kdf.parallelism)},
        {"pw_salt", detail::quoted_b64(open.password_wrap.salt)},
        {"pw_nonce", detail::quoted_b64(open.password_wrap.nonce)},
        {"pw_wrap", detail::quoted_b64(open.password_wrap.wrapped)},
        {"rec_salt", std::move(rec_salt)},
        {"rec_nonce", std::move(rec_nonce)},
        {"rec_wrap", std::move(rec_wrap)},
        {"data_nonce", detail::quoted_b64(nonce.value())},
    };
    // Written straight into one buffer, the ciphertext encoded in place: the
    // Base64 alphabet needs no escaping.
    text.reserve(base64_length(payload.size()) + 1024);
    text += "{\n";
    for (const auto& [key, value] : members) {
        if (!Kind::levelled && std::string_view(key) == "level") continue;
        text += "  \"";
        text += key;
        text += "\": ";
        text += value;
        text += ",\n";
    }
    text += R"(  "data_ct": ")";
    base64_append(text, reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    text += "\"\n}";
    return Done{};
}

// The same text in buffers of its own.
template <class Kind>
Result<std::string, typename Kind::Error> file_text(const OpenStore<Kind>& open) {
    std::string payload, text;
    auto written = write_file_text(open, payload, text);
    wipe(payload);
    if (!written) return Err{written.error()};
    return text;
}

// Serialises, encrypts and replaces the file at `path` durably. With
// Publish::IfAbsent an existing file gives AlreadyExists; a failed write is
// Io. Changes nothing in `open` but its write buffers. The caller holds the
// file's write lock.
template <class Kind>
Result<Done, typename Kind::Error> write_file(const std::filesystem::path& path, const OpenStore<Kind>& open,
                                              Publish publish = Publish::Replace) {
    using E = typename Kind::Error;
    WriteBuffers& buffers = open.buffers;
    auto text = write_file_text(open, buffers.payload, buffers.text);
    if (!text) return Err{text.error()};
    AtomicWriteOptions options;
    options.publish = publish;
    options.fallback_name = Kind::fallback_name;
    switch (write_file_atomic(path, buffers.text, options)) {
    case AtomicWrite::Ok: return Done{};
    case AtomicWrite::Exists: return Err{E::AlreadyExists};
    case AtomicWrite::Failed: break;
    }
    return Err{E::Io};
}

}  // namespace orv::store
