#include "vault/vault_file.hpp"

#include <algorithm>
#include <array>

#include "common/base64.hpp"
#include "common/file_version.hpp"
#include "common/json.hpp"
#include "common/read_file.hpp"
#include "common/stored_record.hpp"
#include "crypto/aead.hpp"
#include "crypto/stored_file.hpp"

namespace orv::vault {

namespace {

using record::defaulted;
using record::required;

constexpr std::array<record::Field, 3> data_fields = {
    required<&VaultData::entries>("entries"),
    defaulted<&VaultData::groups>("groups"),
    defaulted<&VaultData::fav_groups>("fav_groups"),
};

constexpr std::array<record::Field, 13> v2_fields = {
    required<&VaultFileV2::version>("version"),
    defaulted<&VaultFileV2::level>("level"),
    required<&VaultFileV2::kdf_mem_kib>("kdf_mem_kib"),
    required<&VaultFileV2::kdf_iterations>("kdf_iterations"),
    required<&VaultFileV2::kdf_parallelism>("kdf_parallelism"),
    required<&VaultFileV2::pw_salt>("pw_salt"),
    required<&VaultFileV2::pw_nonce>("pw_nonce"),
    required<&VaultFileV2::pw_wrap>("pw_wrap"),
    defaulted<&VaultFileV2::rec_salt>("rec_salt"),
    defaulted<&VaultFileV2::rec_nonce>("rec_nonce"),
    defaulted<&VaultFileV2::rec_wrap>("rec_wrap"),
    required<&VaultFileV2::data_nonce>("data_nonce"),
    required<&VaultFileV2::data_ct>("data_ct"),
};

constexpr std::array<record::Field, 7> v1_fields = {
    defaulted<&VaultFileV1::level>("level"),
    required<&VaultFileV1::kdf_mem_kib>("kdf_mem_kib"),
    required<&VaultFileV1::kdf_iterations>("kdf_iterations"),
    required<&VaultFileV1::kdf_parallelism>("kdf_parallelism"),
    required<&VaultFileV1::salt>("salt"),
    required<&VaultFileV1::nonce>("nonce"),
    required<&VaultFileV1::ciphertext>("ciphertext"),
};

std::span<std::uint8_t> writable_bytes(std::string& s) {
    return {reinterpret_cast<std::uint8_t*>(s.data()), s.size()};
}

std::size_t entry_text_size(const Entry& e) {
    return e.id.size() + e.name.size() + e.username.size() + e.password.size() + e.url.size() + e.note.size() +
           e.group.size() + e.kind.size();
}

// An upper bound on an entry's compact JSON: every byte escaped as \u00XX
// at worst, plus keys and punctuation.
std::size_t entry_bound(const Entry& e) {
    std::size_t n = entry_text_size(e);
    std::size_t bound = 256;
    for (const CustomField& f : e.fields) {
        n += f.label.size() + f.value.size();
        bound += 48;
    }
    return bound + 6 * n;
}

// The same for a list of texts and its key.
std::size_t list_bound(const std::vector<std::string>& list) {
    std::size_t bound = 32;
    for (const std::string& s : list) bound += 6 * s.size() + 3;
    return bound;
}

void write_text_list(json::Writer& w, const std::vector<std::string>& list) {
    w.begin_array();
    for (const std::string& s : list) w.string(s);
    w.end_array();
}

std::string wrap_b64(const std::vector<std::uint8_t>& bytes) { return base64_encode(bytes); }

// A Base64 value as its JSON string (the alphabet needs no escaping).
std::string b64_string(const std::vector<std::uint8_t>& bytes) { return '"' + base64_encode(bytes) + '"'; }

std::optional<KeyWrap> decode_recovery(const VaultFileV2& file) {
    return decode_wrap_fields(file.rec_salt, file.rec_nonce, file.rec_wrap);
}

// The generic reading of read_vault_file_level and vault_file_has_recovery.
std::optional<json::Value> read_generic(const std::filesystem::path& path) {
    auto bytes = read_file(path);
    if (!bytes) return std::nullopt;
    auto value = json::parse(*bytes);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

}  // namespace

const record::Shape& record_shape(record::Tag<VaultData>) {
    static constexpr record::Shape shape = record::make_shape("VaultData", data_fields);
    return shape;
}
const record::Shape& record_shape(record::Tag<VaultFileV2>) {
    static constexpr record::Shape shape = record::make_shape("VaultFileV2", v2_fields);
    return shape;
}
const record::Shape& record_shape(record::Tag<VaultFileV1>) {
    static constexpr record::Shape shape = record::make_shape("VaultFileV1", v1_fields);
    return shape;
}

Result<std::uint32_t, VaultError> peek_vault_version(std::string_view bytes) {
    auto version = peek_version(bytes);
    if (!version) return Err{VaultError::Corrupt};
    return *version;
}

std::optional<VaultFileV2> parse_vault_file_v2(std::string_view bytes) { return read_stored<VaultFileV2>(bytes, false); }
std::optional<VaultFileV1> parse_vault_file_v1(std::string_view bytes) { return read_stored<VaultFileV1>(bytes, false); }
std::optional<VaultData> parse_vault_data(std::string_view plaintext) { return read_stored<VaultData>(plaintext, true); }

Result<OpenVault, VaultError> open_vault_data(const VaultFileV2& file, SecretBytes&& data_key) {
    SecretBytes key = std::move(data_key);  // wiped on every failure below
    auto opened = open_stored_file(file, key);
    if (!opened) {
        return Err{opened.error() == StoredFileError::Corrupt ? VaultError::Corrupt : VaultError::WrongPassword};
    }
    const SecretBytes& plain = opened->plaintext;
    auto data = parse_vault_data({reinterpret_cast<const char*>(plain.data()), plain.size()});
    if (!data) return Err{VaultError::Corrupt};

    OpenVault vault;
    vault.level = file.level;
    vault.password_wrap = std::move(opened->password_wrap);
    vault.entries = std::move(data->entries);
    vault.groups = std::move(data->groups);
    vault.fav_groups = std::move(data->fav_groups);
    vault.recovery_wrap = std::move(opened->recovery_wrap);
    vault.data_key = std::move(key);
    vault.kdf = {file.kdf_mem_kib, file.kdf_iterations, file.kdf_parallelism};
    return vault;
}

Result<VaultData, VaultError> open_vault_file_v1(const VaultFileV1& file, std::string_view password) {
    auto salt = base64_decode(file.salt);
    auto nonce = salt ? base64_decode(file.nonce) : std::nullopt;
    auto ciphertext = nonce ? base64_decode(file.ciphertext) : std::nullopt;
    if (!salt || !nonce || !ciphertext) return Err{VaultError::Corrupt};
    auto key = derive_key(password, *salt, {file.kdf_mem_kib, file.kdf_iterations, file.kdf_parallelism});
    if (!key) return Err{VaultError::Crypto};
    auto plaintext = decrypt_blob(key.value(), *nonce, *ciphertext);
    if (!plaintext) return Err{VaultError::WrongPassword};
    const SecretBytes& plain = plaintext.value();
    auto data = parse_vault_data({reinterpret_cast<const char*>(plain.data()), plain.size()});
    if (!data) return Err{VaultError::Corrupt};
    return std::move(*data);
}

bool vault_file_fields_decode(const VaultFileV2& file) {
    return decode_wrap_fields(file.pw_salt, file.pw_nonce, file.pw_wrap) && decode_recovery(file) &&
           base64_decode(file.data_nonce) && base64_decode(file.data_ct);
}

bool vault_file_fields_decode(const VaultFileV1& file) {
    return base64_decode(file.salt) && base64_decode(file.nonce) && base64_decode(file.ciphertext);
}

void write_vault_data(std::string& out, const OpenVault& vault) {
    // Room for the whole text when nothing needs escaping, and for the tag
    // that vault_file_text seals over it, so the buffer is not copied at all
    // in the usual case. Each piece below still makes sure of its worst case.
    std::size_t estimate = 64 + aead_tag_size + list_bound(vault.groups) + list_bound(vault.fav_groups);
    std::size_t largest = 0;
    for (const Entry& e : vault.entries) {
        estimate += plain_json_size(e);
        largest = std::max(largest, entry_bound(e));
    }
    reserve_wiping(out, estimate + largest);
    // Written straight into `out`: no piece of plaintext is copied.
    json::Writer w(out);
    w.begin_object().key("entries").begin_array();
    for (const Entry& e : vault.entries) {
        reserve_wiping(out, entry_bound(e));
        write_json(w, e);
    }
    w.end_array();
    // Group names are not secret, but they sit in the same plaintext buffer.
    reserve_wiping(out, list_bound(vault.groups) + list_bound(vault.fav_groups) + 1);
    w.key("groups");
    write_text_list(w, vault.groups);
    w.key("fav_groups");
    write_text_list(w, vault.fav_groups);
    w.end_object();
}

Result<std::string, VaultError> vault_file_text(const OpenVault& vault) {
    // The plaintext, then the ciphertext sealed over it: a multi-megabyte
    // payload gets no second buffer.
    std::string payload;
    write_vault_data(payload, vault);
    reserve_wiping(payload, aead_tag_size);
    payload.resize(payload.size() + aead_tag_size);
    auto nonce = encrypt_in_place(vault.data_key, writable_bytes(payload));
    if (!nonce) {
        wipe(payload);
        return Err{VaultError::Crypto};
    }

    std::string rec_salt, rec_nonce, rec_wrap;
    if (vault.recovery_wrap) {
        rec_salt = wrap_b64(vault.recovery_wrap->salt);
        rec_nonce = wrap_b64(vault.recovery_wrap->nonce);
        rec_wrap = wrap_b64(vault.recovery_wrap->wrapped);
    }
    const std::pair<const char*, std::string> members[] = {
        {"version", "2"},
        {"level", json::quoted(vault.level)},
        {"kdf_mem_kib", std::to_string(vault.kdf.mem_kib)},
        {"kdf_iterations", std::to_string(vault.kdf.iterations)},
        {"kdf_parallelism", std::to_string(vault.kdf.parallelism)},
        {"pw_salt", b64_string(vault.password_wrap.salt)},
        {"pw_nonce", b64_string(vault.password_wrap.nonce)},
        {"pw_wrap", b64_string(vault.password_wrap.wrapped)},
        {"rec_salt", '"' + rec_salt + '"'},
        {"rec_nonce", '"' + rec_nonce + '"'},
        {"rec_wrap", '"' + rec_wrap + '"'},
        {"data_nonce", b64_string(nonce.value())},
    };
    // Written straight into one buffer, the ciphertext encoded in place: the
    // Base64 alphabet needs no escaping.
    std::string text;
    text.reserve(base64_length(payload.size()) + 1024);
    text += "{\n";
    for (const auto& [key, value] : members) {
        text += "  \"";
        text += key;
        text += "\": ";
        text += value;
        text += ",\n";
    }
    text += R"(  "data_ct": ")";
    base64_append(text, reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    text += "\"\n}";
    wipe(payload);
    return text;
}

Result<Done, VaultError> write_vault_file(const std::filesystem::path& path, const OpenVault& vault,
                                          Publish publish) {
    auto text = vault_file_text(vault);
    if (!text) return Err{text.error()};
    AtomicWriteOptions options;
    options.publish = publish;
    options.fallback_name = vault_fallback_name;
    switch (write_file_atomic(path, text.value(), options)) {
    case AtomicWrite::Ok: return Done{};
    case AtomicWrite::Exists: return Err{VaultError::AlreadyExists};
    case AtomicWrite::Failed: break;
    }
    return Err{VaultError::Io};
}

std::string read_vault_file_level(const std::filesystem::path& path) {
    auto value = read_generic(path);
    if (!value) return std::string(default_level);
    const json::Value* level = value->find_last("level");
    if (level == nullptr || !level->is_string()) return std::string(default_level);
    return level->text;
}

bool vault_file_has_recovery(const std::filesystem::path& path) {
    auto value = read_generic(path);
    if (!value) return false;
    const json::Value* rec = value->find_last("rec_wrap");
    return rec != nullptr && rec->is_string() && !rec->text.empty();
}

}  // namespace orv::vault
