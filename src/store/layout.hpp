// The file layouts every encrypted store shares: layout 2 (password wrap,
// optional recovery wrap, payload sealed under a data key) and layout 1
// (payload sealed directly under the password's key, read only). A store
// with levels also keeps its `level` text right after the version.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/base64.hpp"
#include "common/file_version.hpp"
#include "common/record.hpp"
#include "common/result.hpp"
#include "common/stored_record.hpp"
#include "crypto/keys.hpp"

namespace orv::store {

template <class Kind>
struct FileV2 {
    std::uint32_t version = 0;
    std::string level{Kind::default_level};  // stores with levels only
    std::uint32_t kdf_mem_kib = 0;
    std::uint32_t kdf_iterations = 0;
    std::uint32_t kdf_parallelism = 0;
    std::string pw_salt;
    std::string pw_nonce;
    std::string pw_wrap;
    std::string rec_salt;
    std::string rec_nonce;
    std::string rec_wrap;  // empty: no recovery wrap, whatever rec_salt and rec_nonce hold
    std::string data_nonce;
    std::string data_ct;
};

template <class Kind>
struct FileV1 {
    std::string level{Kind::default_level};  // stores with levels only
    std::uint32_t kdf_mem_kib = 0;
    std::uint32_t kdf_iterations = 0;
    std::uint32_t kdf_parallelism = 0;
    std::string salt;
    std::string nonce;
    std::string ciphertext;
};

namespace detail {

// The field table without the `level` entry at `at` when the store has no levels.
template <bool Levelled, std::size_t N>
constexpr auto levelled_fields(const std::array<record::Field, N>& all, std::size_t at) {
    if constexpr (Levelled) {
        return all;
    } else {
        std::array<record::Field, N - 1> out{};
        for (std::size_t i = 0, j = 0; i < N; ++i) {
            if (i != at) out[j++] = all[i];
        }
        return out;
    }
}

template <class Kind>
constexpr auto v2_fields() {
    using F = FileV2<Kind>;
    using record::defaulted;
    using record::required;
    constexpr std::array<record::Field, 13> all = {
        required<&F::version>("version"),
        defaulted<&F::level>("level"),
        required<&F::kdf_mem_kib>("kdf_mem_kib"),
        required<&F::kdf_iterations>("kdf_iterations"),
        required<&F::kdf_parallelism>("kdf_parallelism"),
        required<&F::pw_salt>("pw_salt"),
        required<&F::pw_nonce>("pw_nonce"),
        required<&F::pw_wrap>("pw_wrap"),
        defaulted<&F::rec_salt>("rec_salt"),
        defaulted<&F::rec_nonce>("rec_nonce"),
        defaulted<&F::rec_wrap>("rec_wrap"),
        required<&F::data_nonce>("data_nonce"),
        required<&F::data_ct>("data_ct"),
    };
    return levelled_fields<Kind::levelled>(all, 1);
}

template <class Kind>
constexpr auto v1_fields() {
    using F = FileV1<Kind>;
    using record::defaulted;
    using record::required;
    constexpr std::array<record::Field, 7> all = {
        defaulted<&F::level>("level"),
        required<&F::kdf_mem_kib>("kdf_mem_kib"),
        required<&F::kdf_iterations>("kdf_iterations"),
        required<&F::kdf_parallelism>("kdf_parallelism"),
        required<&F::salt>("salt"),
        required<&F::nonce>("nonce"),
        required<&F::ciphertext>("ciphertext"),
    };
    return levelled_fields<Kind::levelled>(all, 0);
}

template <class Kind>
inline constexpr auto v2_table = v2_fields<Kind>();
template <class Kind>
inline constexpr auto v1_table = v1_fields<Kind>();

}  // namespace detail

template <class Kind>
const record::Shape& record_shape(record::Tag<FileV2<Kind>>) {
    static constexpr record::Shape shape = record::make_shape("FileV2", detail::v2_table<Kind>);
    return shape;
}

template <class Kind>
const record::Shape& record_shape(record::Tag<FileV1<Kind>>) {
    static constexpr record::Shape shape = record::make_shape("FileV1", detail::v1_table<Kind>);
    return shape;
}

// The stored version; Corrupt when the whole text is not a Peek.
template <class Error>
Result<std::uint32_t, Error> peek_store_version(std::string_view bytes) {
    auto version = peek_version(bytes);
    if (!version) return Err{Error::Corrupt};
    return *version;
}
template <class Error>
Result<std::uint32_t, Error> peek_store_version(const json::Value& parsed) {
    auto version = peek_version(parsed);
    if (!version) return Err{Error::Corrupt};
    return *version;
}

// Whole-text readers by the rules of read_stored; nullopt on any failure.
template <class Kind>
std::optional<FileV2<Kind>> parse_file_v2(std::string_view bytes) {
    return read_stored<FileV2<Kind>>(bytes, false);
}
template <class Kind>
std::optional<FileV2<Kind>> parse_file_v2(const json::Value& parsed) {
    return read_parsed<FileV2<Kind>>(parsed);
}
template <class Kind>
std::optional<FileV2<Kind>> parse_file_v2(json::Value&& parsed) {
    return read_parsed<FileV2<Kind>>(std::move(parsed));
}
// Our writer puts every field before the ciphertext: the fields of a file's
// head, read as a layout-2 file whose ciphertext is empty; nullopt when the
// head is not laid out so. Only a guess at what the whole file holds.
inline constexpr std::size_t file_head_room = 4096;
template <class Kind>
std::optional<FileV2<Kind>> parse_head_v2(std::string_view head) {
    constexpr std::string_view last = R"("data_ct": ")";
    const auto at = head.find(last);
    if (at == std::string_view::npos) return std::nullopt;
    std::string text(head.substr(0, at + last.size()));
    text += "\"\n}";
    auto file = read_stored<FileV2<Kind>>(text, false);
    if (!file || file->version != 2) return std::nullopt;
    return file;
}

// The two name the same key: the derivation's numbers and the password wrap.
template <class Kind>
bool same_password_wrap(const FileV2<Kind>& a, const FileV2<Kind>& b) {
    return a.kdf_mem_kib == b.kdf_mem_kib && a.kdf_iterations == b.kdf_iterations &&
           a.kdf_parallelism == b.kdf_parallelism && a.pw_salt == b.pw_salt && a.pw_nonce == b.pw_nonce &&
           a.pw_wrap == b.pw_wrap;
}

template <class Kind>
std::optional<FileV1<Kind>> parse_file_v1(std::string_view bytes) {
    return read_stored<FileV1<Kind>>(bytes, false);
}
template <class Kind>
std::optional<FileV1<Kind>> parse_file_v1(const json::Value& parsed) {
    return read_parsed<FileV1<Kind>>(parsed);
}
// The decrypted payload; the parsed tree's copies of it are wiped.
// A store may read its usual payload straight into records first; anything
// it does not take is judged by the strict reader.
template <class Kind>
std::optional<typename Kind::Payload> parse_payload(std::string_view plaintext) {
    if constexpr (requires { Kind::read_payload(plaintext); }) {
        if (auto payload = Kind::read_payload(plaintext)) return payload;
    }
    return read_stored<typename Kind::Payload>(plaintext, true);
}

template <class Kind>
KdfParams stored_params(const FileV2<Kind>& file) {
    return {file.kdf_mem_kib, file.kdf_iterations, file.kdf_parallelism};
}
template <class Kind>
KdfParams stored_params(const FileV1<Kind>& file) {
    return {file.kdf_mem_kib, file.kdf_iterations, file.kdf_parallelism};
}

// Every stored Base64 field decodes (a backup check).
template <class Kind>
bool fields_decode(const FileV2<Kind>& file) {
    return decode_wrap_fields(file.pw_salt, file.pw_nonce, file.pw_wrap) &&
           decode_wrap_fields(file.rec_salt, file.rec_nonce, file.rec_wrap) && base64_decode(file.data_nonce) &&
           base64_decode(file.data_ct);
}
template <class Kind>
bool fields_decode(const FileV1<Kind>& file) {
    return base64_decode(file.salt) && base64_decode(file.nonce) && base64_decode(file.ciphertext);
}

}  // namespace orv::store
