// Reading and writing the file of an encrypted store: opening layout 2
// under its data key, opening layout 1 under the password, and the durable
// write of the whole layout-2 text.
#pragma once

#include <algorithm>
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
#include "common/heap.hpp"
#include "common/json.hpp"
#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/aead.hpp"
#include "crypto/decrypt_crew.hpp"
#include "crypto/keys.hpp"
#include "crypto/seal_stream.hpp"
#include "store/layout.hpp"
#include "store/open_store.hpp"
#include "store/piece_sealer.hpp"

namespace orv::store {

// The payload's nonce and ciphertext out of their Base64; nullopt: Corrupt.
// Alone the ciphertext is decrypted where it lies; a crew decrypts it into
// `plaintext`. Both are wiped when dropped.
struct SealedData {
    std::vector<std::uint8_t> nonce;
    std::vector<std::uint8_t> ciphertext;
    std::vector<std::uint8_t> plaintext;

    SealedData(std::vector<std::uint8_t> n, std::vector<std::uint8_t> c)
        : nonce(std::move(n)), ciphertext(std::move(c)) {}
    SealedData(SealedData&&) noexcept = default;
    SealedData& operator=(SealedData&&) noexcept = default;
    SealedData(const SealedData&) = delete;
    SealedData& operator=(const SealedData&) = delete;
    ~SealedData() {
        wipe(ciphertext);
        wipe(plaintext);
    }

    // Maps and writes `plaintext`'s megabytes now, while the key derives,
    // so that a crew's decryption into it faults in no page after.
    void make_room() {
        if (ciphertext.size() < aead_tag_size) return;
        plaintext.reserve(ciphertext.size() - aead_tag_size);
        advise_huge_pages(plaintext.data(), plaintext.capacity());
        plaintext.resize(ciphertext.size() - aead_tag_size);
    }
};
template <class Kind>
std::optional<SealedData> decode_data(const FileV2<Kind>& file) {
    auto nonce = base64_decode(file.data_nonce);
    if (!nonce) return std::nullopt;
    auto ciphertext = base64_decode(file.data_ct);
    if (!ciphertext) return std::nullopt;
    return SealedData{std::move(*nonce), std::move(*ciphertext)};
}

// Payloads from this size on are decrypted on several cores when unlock
// could start helpers while the key derived.
inline constexpr std::size_t crewed_open_from = 8 * DecryptCrew::default_piece_size;
// One checks the tag while the other and the caller decrypt, which is done
// well before the tag's pass; a third helper measured no faster.
inline constexpr std::size_t crew_helpers = 2;

// Builds the open store from a parsed layout-2 file, its payload as
// decode_data left it and its unwrapped data key: the wraps, then the
// payload, are decoded in that order (Corrupt), the payload decrypted
// (WrongPassword; by `crew` when given) and read (Corrupt). The key moves
// into the store on success and is wiped on failure.
template <class Kind>
Result<OpenStore<Kind>, typename Kind::Error> open_sealed(const FileV2<Kind>& file,
                                                          std::optional<SealedData>& sealed,
                                                          SecretBytes&& data_key, DecryptCrew* crew = nullptr) {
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
    const auto read = [](std::span<const std::uint8_t> plain) {
        return parse_payload<Kind>({reinterpret_cast<const char*>(plain.data()), plain.size()});
    };
    std::optional<typename Kind::Payload> payload;
    Result<std::size_t, CryptoError> plain_size(Err{CryptoError::Decrypt});
    auto& buffer = sealed->ciphertext;
    if (crew != nullptr && sealed->plaintext.size() + aead_tag_size == buffer.size()) {
        // Read beside the tag's check; dropped below when the tag fails.
        plain_size = crew->open(key, sealed->nonce, buffer, sealed->plaintext,
                                [&](std::span<const std::uint8_t> plain) { payload = read(plain); });
        wipe(sealed->plaintext);
        std::vector<std::uint8_t>().swap(sealed->plaintext);
    } else {
        // No second buffer of megabytes to fault in while the user waits.
        plain_size = decrypt_in_place(key, sealed->nonce, buffer);
        if (plain_size) payload = read(std::span<const std::uint8_t>(buffer.data(), plain_size.value()));
        wipe(buffer);
    }
    // Given back wiped, so the megabytes are not wiped a second time when `sealed` goes.
    std::vector<std::uint8_t>().swap(buffer);
    if (!plain_size) return Err{E::WrongPassword};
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

// The payload is sealed, encoded and handed on this many bytes at a time,
// so each piece is encrypted, authenticated and encoded while it is still in
// cache. A whole number of cipher blocks and of Base64 groups, so the pieces
// encode exactly as the whole would.
inline constexpr std::size_t seal_piece_size = std::size_t{1536} * SealStream::block_size;  // 128 KiB of text
static_assert(seal_piece_size % 3 == 0);

namespace detail {

inline std::string quoted_b64(const std::vector<std::uint8_t>& bytes) { return '"' + base64_encode(bytes) + '"'; }

// The pretty text of `open` up to the Base64 of its ciphertext, sealed under `nonce`.
template <class Kind>
std::string text_head(const OpenStore<Kind>& open, const std::vector<std::uint8_t>& nonce) {
    std::string rec_salt = "\"\"", rec_nonce = "\"\"", rec_wrap = "\"\"";
    if (open.recovery_wrap) {
        rec_salt = quoted_b64(open.recovery_wrap->salt);
        rec_nonce = quoted_b64(open.recovery_wrap->nonce);
        rec_wrap = quoted_b64(open.recovery_wrap->wrapped);
    }
    std::pair<const char*, std::string> members[] = {
        {"version", "2"},
        {"level", json::quoted(open.level)},
        {"kdf_mem_kib", std::to_string(open.kdf.mem_kib)},
        {"kdf_iterations", std::to_string(open.kdf.iterations)},
        {"kdf_parallelism", std::to_string(open.kdf.parallelism)},
        {"pw_salt", quoted_b64(open.password_wrap.salt)},
        {"pw_nonce", quoted_b64(open.password_wrap.nonce)},
        {"pw_wrap", quoted_b64(open.password_wrap.wrapped)},
        {"rec_salt", std::move(rec_salt)},
        {"rec_nonce", std::move(rec_nonce)},
        {"rec_wrap", std::move(rec_wrap)},
        {"data_nonce", quoted_b64(nonce)},
    };
    std::string head = "{\n";
    for (const auto& [key, value] : members) {
        if (!Kind::levelled && std::string_view(key) == "level") continue;
        head += "  \"";
        head += key;
        head += "\": ";
        head += value;
        head += ",\n";
    }
    // The Base64 alphabet needs no escaping: the ciphertext follows as it is encoded.
    head += R"(  "data_ct": ")";
    return head;
}

inline constexpr std::string_view text_tail = "\"\n}";

enum class Sealed : std::uint8_t { Ok, Crypto, Io };

// The serialised payload of `open` into `payload` (emptied first, keeping
// its room), with the tag's room after it.
template <class Kind>
void write_plain_payload(const OpenStore<Kind>& open, std::string& payload) {
    payload.clear();
    Kind::write_payload(payload, open, open.cache);
    reserve_wiping(payload, aead_tag_size);
    payload.resize(payload.size() + aead_tag_size);
}

// Payloads from this size on are sealed on a second core while the pieces
// before are encoded and written; a small store is not worth a thread.
inline constexpr std::size_t threaded_seal_from = 4 * seal_piece_size;

// Seals the plaintext in `payload` (tag room last) under the started `seal`
// piece by piece, appending each piece's Base64 and then the text's end to
// `text`; whenever `text` holds `hand_at` bytes or more it goes to `hand`
// and is emptied. `payload` ends holding only ciphertext, or is wiped.
template <class Hand>
Sealed seal_into_text(SealStream& seal, std::string& payload, std::string& text, std::size_t hand_at,
                      Hand&& hand) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(payload.data());
    const std::size_t plain_size = payload.size() - aead_tag_size;
    Sealed outcome = Sealed::Ok;
    {
        PieceSealer sealer(seal, bytes, plain_size, seal_piece_size, threaded_seal_from);
        for (std::size_t at = 0;;) {
            const std::size_t n = std::min(seal_piece_size, plain_size - at);
            const bool last = at + n == plain_size;
            const std::size_t encoded = last ? n + aead_tag_size : n;
            if (!sealer.ready(at + encoded)) {
                outcome = Sealed::Crypto;
                break;
            }
            base64_append(text, bytes + at, encoded);
            if (last) text += text_tail;
            if (text.size() >= hand_at) {
                if (!hand(std::string_view(text))) {
                    outcome = Sealed::Io;
                    break;
                }
                text.clear();
            }
            if (last) break;
            at += n;
        }
    }
    // What was not sealed yet is still plaintext; the sealer is done with it.
    if (outcome != Sealed::Ok) wipe(payload);
    return outcome;
}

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
    text.clear();
    detail::write_plain_payload(open, payload);
    SealStream seal;
    auto nonce = seal.start(open.data_key);
    if (!nonce) {
        wipe(payload);
        return Err{Kind::Error::Crypto};
    }
    text += detail::text_head(open, nonce.value());
    text.reserve(text.size() + base64_length(payload.size()) + detail::text_tail.size());
    const auto keep = [](std::string_view) { return true; };
    if (detail::seal_into_text(seal, payload, text, SIZE_MAX, keep) != detail::Sealed::Ok) {
        return Err{Kind::Error::Crypto};
    }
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

namespace detail {

// Starts `seal` under `nonce`, or a fresh one when it is empty; the nonce used.
inline Result<std::vector<std::uint8_t>, CryptoError> start_seal(SealStream& seal, const SecretBytes& key,
                                                                 std::span<const std::uint8_t> nonce) {
    if (nonce.empty()) return seal.start(key);
    if (!seal.start(key, nonce)) return Err{CryptoError::Encrypt};
    return std::vector<std::uint8_t>(nonce.begin(), nonce.end());
}

// write_file under `nonce` (empty: a fresh one), so a test can compare bytes.
// Each piece of text is written as soon as it is encoded: the multi-megabyte
// text is never whole in memory.
template <class Kind>
Result<Done, typename Kind::Error> write_file_under(const std::filesystem::path& path, const OpenStore<Kind>& open,
                                                    Publish publish, std::span<const std::uint8_t> nonce) {
    using E = typename Kind::Error;
    WriteBuffers& buffers = open.buffers;
    write_plain_payload(open, buffers.payload);
    SealStream seal;
    auto used = start_seal(seal, open.data_key, nonce);
    if (!used) {
        wipe(buffers.payload);
        return Err{E::Crypto};
    }
    std::string& text = buffers.text;
    text.clear();
    text += text_head(open, used.value());
    const std::size_t hand_at = base64_length(seal_piece_size);
    text.reserve(hand_at + text.size() + text_tail.size() + aead_tag_size * 2);
    // Stays Io when the temporary file could not even be made.
    Sealed sealed = Sealed::Io;
    AtomicWriteOptions options;
    options.publish = publish;
    options.fallback_name = Kind::fallback_name;
    const auto fill = [&](const FilePieces& write) {
        sealed = seal_into_text(seal, buffers.payload, text, hand_at, write);
        return sealed == Sealed::Ok && write(text);
    };
    const AtomicWrite written = write_file_atomic(path, fill, options);
    text.clear();
    // A write stopped before sealing began leaves the plaintext there.
    if (sealed == Sealed::Io) wipe(buffers.payload);
    if (sealed == Sealed::Crypto) return Err{E::Crypto};
    switch (written) {
    case AtomicWrite::Ok: return Done{};
    case AtomicWrite::Exists: return Err{E::AlreadyExists};
    case AtomicWrite::Failed: break;
    }
    return Err{E::Io};
}

}  // namespace detail

// Serialises, encrypts and replaces the file at `path` durably. With
// Publish::IfAbsent an existing file gives AlreadyExists; a failed write is
// Io. Changes nothing in `open` but its write buffers. The caller holds the
// file's write lock.
template <class Kind>
Result<Done, typename Kind::Error> write_file(const std::filesystem::path& path, const OpenStore<Kind>& open,
                                              Publish publish = Publish::Replace) {
    return detail::write_file_under(path, open, publish, {});
}

}  // namespace orv::store
