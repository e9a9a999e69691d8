/*
 * Turns the text of a minisign key or signature file into fixed-size arrays and checks data
 * against them with libsodium. Both parsers peel lines off the front of their view with one
 * helper, decode the Base64 and test the exact decoded length before a byte is picked out.
 * Verification then takes the two parsed values and makes two Ed25519 checks with the same key:
 * one on the data, one that binds the trusted comment to the first signature.
 */
#include "app/update/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "common/base64.hpp"
#include "crypto/sodium_ready.hpp"

namespace orv::app {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

// Splits off the next line, without its LF or CRLF ending.
std::optional<std::string_view> next_line(std::string_view& rest) {
    // A missing line differs from a blank one: "a\n\nb" gives "a", "", "b" and then nullopt.
    if (rest.empty()) return std::nullopt;
    auto lf = rest.find('\n');
    std::string_view line = rest.substr(0, lf);
    // Without an LF, `lf + 1` would wrap to 0 and hand out the same line again, so the rest is
    // emptied instead.
    rest = lf == rest.npos ? std::string_view() : rest.substr(lf + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

template <std::size_t N>
void take(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& bytes, std::size_t at) {
    // Nothing is bounds-checked here: `at + N` must not pass the end of `bytes`, which the
    // callers' exact size tests ensure.
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
}

bool algorithm_is(const std::vector<std::uint8_t>& bytes, char a, char b) {
    return bytes[0] == static_cast<std::uint8_t>(a) && bytes[1] == static_cast<std::uint8_t>(b);
}

}  // namespace

std::optional<MinisignKey> parse_minisign_key(std::string_view file_text) {
    auto comment = next_line(file_text);
    auto line = next_line(file_text);
    if (!comment || !line || !comment->starts_with(untrusted_prefix)) return std::nullopt;
    auto bytes = base64_decode(*line);
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key. The size test stands first because
    // algorithm_is reads two bytes unchecked.
    if (!bytes || bytes->size() != 42 || !algorithm_is(*bytes, 'E', 'd')) return std::nullopt;
    MinisignKey key;
    take(key.key_id, *bytes, 2);
    take(key.public_key, *bytes, 10);
    return key;
}

std::optional<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
    auto comment = next_line(file_text);
    auto sig_line = next_line(file_text);
    auto trusted = next_line(file_text);
    auto global_line = next_line(file_text);
    if (!comment || !sig_line || !trusted || !global_line) return std::nullopt;
    if (!comment->starts_with(untrusted_prefix) || !trusted->starts_with(trusted_prefix)) return std::nullopt;
    auto bytes = base64_decode(*sig_line);
    auto global = base64_decode(*global_line);
    // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the global line is a bare
    // 64-byte signature.
    if (!bytes || bytes->size() != 74 || !global || global->size() != 64) return std::nullopt;
    MinisignSignature sig;
    if (algorithm_is(*bytes, 'E', 'D')) {
        sig.prehashed = true;
    } else if (!algorithm_is(*bytes, 'E', 'd')) {
        return std::nullopt;
    }
    take(sig.key_id, *bytes, 2);
    take(sig.signature, *bytes, 10);
    sig.trusted_comment = std::string(trusted->substr(trusted_prefix.size()));
    take(sig.global_signature, *global, 0);
    return sig;
}

MinisignCheck verify_minisign(const MinisignKey& key, const MinisignSignature& sig, std::string_view data) {
    if (!detail::sodium_ready()) return MinisignCheck::Unavailable;
    // Neither signed message includes the key id, so a match proves nothing yet; it only tells a
    // different key from a bad signature.
    if (sig.key_id != key.key_id) return MinisignCheck::KeyMismatch;
    const auto* message = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t message_size = data.size();
    // Declared outside the branch because `message` may point into it until the check below.
    std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
    if (sig.prehashed) {
        crypto_generichash(digest.data(), digest.size(), message, message_size, nullptr, 0);
        message = digest.data();
        message_size = digest.size();
    }
    if (crypto_sign_verify_detached(sig.signature.data(), message, message_size, key.public_key.data()) != 0)
        return MinisignCheck::BadSignature;
    // The global signature covers the signature and the trusted comment together.
    std::string global_message(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
    // The raw signature comes first, then the comment without prefix or line ending: a 20-byte
    // comment makes an 84-byte message.
    global_message += sig.trusted_comment;
    if (crypto_sign_verify_detached(sig.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(global_message.data()),
                                    global_message.size(), key.public_key.data()) != 0)
        return MinisignCheck::BadGlobal;
    return MinisignCheck::Valid;
}

}  // namespace orv::app
