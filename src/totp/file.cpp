#include "totp/file.hpp"

#include <array>
#include <mutex>

#include "common/base64.hpp"
#include "common/file_version.hpp"
#include "common/json.hpp"
#include "common/secret.hpp"
#include "common/stored_record.hpp"
#include "crypto/aead.hpp"
#include "crypto/wrap_fields.hpp"

namespace orv::totp {

namespace {

using record::defaulted;
using record::make_shape;
using record::required;

constexpr std::array data_fields{required<&TotpData::entries>("entries")};
constexpr auto data_shape = make_shape("TotpData", data_fields);

constexpr std::array v1_fields{
    required<&TotpFileV1::kdf_mem_kib>("kdf_mem_kib"),
    required<&TotpFileV1::kdf_iterations>("kdf_iterations"),
    required<&TotpFileV1::kdf_parallelism>("kdf_parallelism"),
    required<&TotpFileV1::salt>("salt"),
    required<&TotpFileV1::nonce>("nonce"),
    required<&TotpFileV1::ciphertext>("ciphertext"),
};
constexpr auto v1_shape = make_shape("TotpFileV1", v1_fields);

constexpr std::array v2_fields{
    required<&TotpFileV2::version>("version"),
    required<&TotpFileV2::kdf_mem_kib>("kdf_mem_kib"),
    required<&TotpFileV2::kdf_iterations>("kdf_iterations"),
    required<&TotpFileV2::kdf_parallelism>("kdf_parallelism"),
    required<&TotpFileV2::pw_salt>("pw_salt"),
    required<&TotpFileV2::pw_nonce>("pw_nonce"),
    required<&TotpFileV2::pw_wrap>("pw_wrap"),
    defaulted<&TotpFileV2::rec_salt>("rec_salt"),
    defaulted<&TotpFileV2::rec_nonce>("rec_nonce"),
    defaulted<&TotpFileV2::rec_wrap>("rec_wrap"),
    required<&TotpFileV2::data_nonce>("data_nonce"),
    required<&TotpFileV2::data_ct>("data_ct"),
};
constexpr auto v2_shape = make_shape("TotpFileV2", v2_fields);

std::string number(std::uint32_t v) { return std::to_string(v); }

}  // namespace

const record::Shape& record_shape(record::Tag<TotpData>) { return data_shape; }
const record::Shape& record_shape(record::Tag<TotpFileV1>) { return v1_shape; }
const record::Shape& record_shape(record::Tag<TotpFileV2>) { return v2_shape; }

Result<std::uint32_t, TotpError> peek_totp_version(std::string_view bytes) {
    auto version = peek_version(bytes);
    if (!version) return Err{TotpError::Corrupt};
    return *version;
}

std::optional<TotpFileV1> parse_totp_file_v1(std::string_view bytes) { return read_stored<TotpFileV1>(bytes, false); }
std::optional<TotpFileV2> parse_totp_file_v2(std::string_view bytes) { return read_stored<TotpFileV2>(bytes, false); }
std::optional<TotpData> parse_totp_data(std::string_view bytes) { return read_stored<TotpData>(bytes, true); }

std::string serialize_totp_data(const std::vector<TotpEntry>& entries) {
    std::string out;
    // Room for the worst escaping (6 bytes per byte), so that no reallocation
    // leaves a copy of the plaintext behind unwiped.
    std::size_t bound = 16;
    for (const TotpEntry& e : entries) {
        bound += 96 + 6 * (e.id.size() + e.label.size() + e.issuer.size() + e.secret.size());
    }
    out.reserve(bound);
    json::Writer w(out);
    w.begin_object().key("entries").begin_array();
    for (const TotpEntry& e : entries) write_json(w, e);
    w.end_array().end_object();
    return out;
}

Result<std::string, TotpError> serialize_totp_file(const TotpSession& store) {
    std::string plain = serialize_totp_data(store.entries);
    auto sealed = encrypt_blob(store.key, {reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
    wipe(plain);
    if (!sealed) return Err{TotpError::Crypto};

    const WrapFields rec = store.rec ? encode_wrap_fields(*store.rec) : WrapFields{};
    const WrapFields pw = encode_wrap_fields(store.pw);
    return json::pretty_object({
        {"version", number(2)},
        {"kdf_mem_kib", number(store.params.mem_kib)},
        {"kdf_iterations", number(store.params.iterations)},
        {"kdf_parallelism", number(store.params.parallelism)},
        {"pw_salt", json::quoted(pw.salt)},
        {"pw_nonce", json::quoted(pw.nonce)},
        {"pw_wrap", json::quoted(pw.wrapped)},
        {"rec_salt", json::quoted(rec.salt)},
        {"rec_nonce", json::quoted(rec.nonce)},
        {"rec_wrap", json::quoted(rec.wrapped)},
        {"data_nonce", json::quoted(base64_encode(sealed->nonce))},
        {"data_ct", json::quoted(base64_encode(sealed->ciphertext))},
    });
}

std::optional<TotpError> write_totp_file(const std::filesystem::path& path, const TotpSession& store,
                                         Publish publish) {
    auto text = serialize_totp_file(store);
    if (!text) return text.error();
    AtomicWriteOptions options;
    options.publish = publish;
    options.fallback_name = totp_fallback_name;
    switch (write_file_atomic(path, *text, options)) {
    case AtomicWrite::Ok: return std::nullopt;
    case AtomicWrite::Exists: return TotpError::AlreadyExists;
    case AtomicWrite::Failed: break;
    }
    return TotpError::Io;
}

std::optional<TotpError> write_totp_file_locked(TotpState& state, const std::filesystem::path& path,
                                                const TotpSession& store) {
    std::lock_guard write(state.write_mu);
    return write_totp_file(path, store);
}

}  // namespace orv::totp
