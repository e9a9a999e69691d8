#include "vault/vault_file.hpp"

#include <algorithm>
#include <array>

#include "common/base64.hpp"
#include "common/json.hpp"
#include "common/read_file.hpp"
#include "crypto/aead.hpp"

namespace orv::vault {

namespace {

using record::defaulted;
using record::required;

constexpr std::array<record::Field, 3> data_fields = {
    required<&VaultData::entries>("entries"),
    defaulted<&VaultData::groups>("groups"),
    defaulted<&VaultData::fav_groups>("fav_groups"),
};

constexpr std::array<record::Field, 1> peek_fields = {
    required<&Peek::version>("version"),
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

// `secret`: the text is a decrypted payload, so the parsed tree's copies
// of it are wiped too.
template <class T>
std::optional<T> parse_record(std::string_view text, bool secret = false) {
    auto value = json::parse(text);
    if (!value) return std::nullopt;
    std::optional<T> out;
    try {
        out = record::read<T>(*value, record::KeyOrder::Text);
    } catch (const record::Error&) {
    }
    if (secret) json::wipe(*value);
    return out;
}

std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Appends to a buffer of plaintext; a buffer it outgrows is wiped, not just freed.
void append_secret(std::string& buf, std::string_view piece) {
    if (buf.size() + piece.size() > buf.capacity()) {
        std::string bigger;
        bigger.reserve(std::max(buf.capacity() * 2, buf.size() + piece.size()));
        bigger.append(buf);
        wipe(buf);
        buf.swap(bigger);
    }
    buf.append(piece);
}

// An upper bound on an entry's compact JSON: every byte escaped as \u00XX
// at worst, plus keys and punctuation.
std::size_t entry_bound(const Entry& e) {
    std::size_t n = e.id.size() + e.name.size() + e.username.size() + e.password.size() + e.url.size() +
                    e.note.size() + e.group.size() + e.kind.size();
    std::size_t bound = 256;
    for (const CustomField& f : e.fields) {
        n += f.label.size() + f.value.size();
        bound += 48;
    }
    return bound + 6 * n;
}

void write_text_list(std::string& out, const std::vector<std::string>& list) {
    out.push_back('[');
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out.push_back(',');
        json::append_quoted(out, list[i]);
    }
    out.push_back(']');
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
const record::Shape& record_shape(record::Tag<Peek>) {
    static constexpr record::Shape shape = record::make_shape("Peek", peek_fields);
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
    auto peek = parse_record<Peek>(bytes);
    if (!peek) return Err{VaultError::Corrupt};
    return peek->version;
}

std::optional<VaultFileV2> parse_vault_file_v2(std::string_view bytes) { return parse_record<VaultFileV2>(bytes); }
std::optional<VaultFileV1> parse_vault_file_v1(std::string_view bytes) { return parse_record<VaultFileV1>(bytes); }
std::optional<VaultData> parse_vault_data(std::string_view plaintext) {
    return parse_record<VaultData>(plaintext, true);
}

Result<OpenVault, VaultError> open_vault_data(const VaultFileV2& file, SecretBytes&& data_key) {
    SecretBytes key = std::move(data_key);  // wiped on every failure below
    auto password_wrap = decode_wrap_fields(file.pw_salt, file.pw_nonce, file.pw_wrap);
    if (!password_wrap) return Err{VaultError::Corrupt};
    std::optional<KeyWrap> recovery_wrap;
    if (!file.rec_wrap.empty()) {
        recovery_wrap = decode_recovery(file);
        if (!recovery_wrap) return Err{VaultError::Corrupt};
    }
    auto nonce = base64_decode(file.data_nonce);
    if (!nonce) return Err{VaultError::Corrupt};
    auto ciphertext = base64_decode(file.data_ct);
    if (!ciphertext) return Err{VaultError::Corrupt};
    auto plaintext = decrypt_blob(key, *nonce, *ciphertext);
    if (!plaintext) return Err{VaultError::WrongPassword};
    const SecretBytes& plain = plaintext.value();
    auto data = parse_vault_data({reinterpret_cast<const char*>(plain.data()), plain.size()});
    if (!data) return Err{VaultError::Corrupt};

    OpenVault vault;
    vault.level = file.level;
    vault.password_wrap = std::move(*password_wrap);
    vault.entries = std::move(data->entries);
    vault.groups = std::move(data->groups);
    vault.fav_groups = std::move(data->fav_groups);
    vault.recovery_wrap = std::move(recovery_wrap);
    vault.data_key = std::move(key);
    vault.kdf = {file.kdf_mem_kib, file.kdf_iterations, file.kdf_parallelism};
    return vault;
}

Result<VaultData, VaultError> open_vault_file_v1(const VaultFileV1& file, std::string_view password) {
    auto salt = base64_decode(file.salt);
    auto nonce = salt ? base64_decode(file.nonce) : std::nullopt;
    auto ciphertext = nonce ? base64_decode(file.ciphertext) : std::nullopt;
    if (!ciphertext) return Err{VaultError::Corrupt};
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
    std::size_t estimate = 64;
    for (const Entry& e : vault.entries) estimate += entry_bound(e) / 5;
    for (const auto& g : vault.groups) estimate += g.size() + 3;
    for (const auto& g : vault.fav_groups) estimate += g.size() + 3;
    if (out.capacity() < estimate) {
        wipe(out);
        out.reserve(estimate);
    }
    std::string piece;
    append_secret(out, "{\"entries\":[");
    for (std::size_t i = 0; i < vault.entries.size(); ++i) {
        const Entry& e = vault.entries[i];
        const std::size_t bound = entry_bound(e);
        if (piece.capacity() < bound) {
            wipe(piece);
            piece.reserve(bound);
        }
        piece.clear();
        if (i) piece.push_back(',');
        json::Writer w(piece);
        write_json(w, e);
        append_secret(out, piece);
    }
    wipe(piece);
    // Group names are not secret, but they sit in the same plaintext buffer.
    std::string lists = "],\"groups\":";
    write_text_list(lists, vault.groups);
    lists += ",\"fav_groups\":";
    write_text_list(lists, vault.fav_groups);
    lists += '}';
    append_secret(out, lists);
    wipe(lists);
}

Result<std::string, VaultError> vault_file_text(const OpenVault& vault) {
    std::string plain;
    write_vault_data(plain, vault);
    auto sealed = encrypt_blob(vault.data_key, bytes_of(plain));
    wipe(plain);
    if (!sealed) return Err{VaultError::Crypto};

    std::string rec_salt, rec_nonce, rec_wrap;
    if (vault.recovery_wrap) {
        rec_salt = wrap_b64(vault.recovery_wrap->salt);
        rec_nonce = wrap_b64(vault.recovery_wrap->nonce);
        rec_wrap = wrap_b64(vault.recovery_wrap->wrapped);
    }
    const std::string data_ct = wrap_b64(sealed->ciphertext);
    // Written straight into one buffer: the payload text is megabytes for a
    // large vault, and Base64 needs no escaping.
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
        {"data_nonce", b64_string(sealed->nonce)},
    };
    std::string text;
    text.reserve(data_ct.size() + 1024);
    text += "{\n";
    for (const auto& [key, value] : members) {
        text += "  \"";
        text += key;
        text += "\": ";
        text += value;
        text += ",\n";
    }
    text += "  \"data_ct\": \"";
    text += data_ct;
    text += "\"\n}";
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
