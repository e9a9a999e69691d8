/*
 * Turns a password and a salt into a 32-byte key with Argon2id. derive_key first lets
 * kdf_params_ok bound the cost, then picks a back end: libsodium where its fixed lane count and
 * salt length fit, libargon2 otherwise. Both write straight into the key's buffer and zero it on
 * failure, so the caller gets a complete key or an error. level_params supplies the costs for a
 * named level.
 */
#include "crypto/kdf.hpp"

#include <argon2.h>
#include <sodium.h>

#include <algorithm>
#include <limits>
#include <thread>

#include "crypto/kdf_detail.hpp"
#include "crypto/sodium_ready.hpp"

namespace orv {

namespace detail {

namespace {

constexpr std::size_t key_size = 32;
// libargon2 takes every length as 32 bits.
constexpr std::size_t max_input = std::numeric_limits<std::uint32_t>::max();

// The libraries' pointer arguments are declared non-null even for length 0.
const std::uint8_t* non_null(std::span<const std::uint8_t> s) {
    // Static, so the pointer outlives the call. The length passed beside it is still 0, so the
    // byte only serves as an address.
    static const std::uint8_t empty = 0;
    return s.data() != nullptr ? s.data() : &empty;
}

}  // namespace

bool argon2id_sodium(std::span<std::uint8_t> out, std::span<const std::uint8_t> password,
                     std::span<const std::uint8_t> salt, const KdfParams& params) {
    // The conditions run left to right, so crypto_pwhash is not reached with a salt of another
    // length, which it has no argument to learn of. It takes memory in bytes: 65536 KiB becomes
    // 67108864.
    bool ok = sodium_ready() && params.parallelism == 1 && salt.size() == crypto_pwhash_SALTBYTES &&
              password.size() <= max_input &&
              crypto_pwhash(out.data(), out.size(), reinterpret_cast<const char*>(non_null(password)),
                            password.size(), salt.data(), params.iterations, std::size_t{params.mem_kib} * 1024,
                            crypto_pwhash_ALG_ARGON2ID13) == 0;
    if (!ok) sodium_memzero(out.data(), out.size());
    return ok;
}

bool argon2id_libargon2(std::span<std::uint8_t> out, std::span<const std::uint8_t> password,
                        std::span<const std::uint8_t> salt, std::span<const std::uint8_t> secret,
                        std::span<const std::uint8_t> ad, const KdfParams& params) {
    // Must precede the casts below, which would cut a longer length to its low 32 bits and derive
    // the key from part of the input.
    if (out.size() > max_input || password.size() > max_input || salt.size() > max_input ||
        secret.size() > max_input || ad.size() > max_input) {
        sodium_memzero(out.data(), out.size());
        return false;
    }
    // hardware_concurrency may return 0 when the count is unknown, and libargon2 refuses zero
    // threads.
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());

    // Zero-initialised, so the allocation callbacks stay null and libargon2 uses its own
    // allocator.
    argon2_context ctx{};
    ctx.out = out.data();
    ctx.outlen = static_cast<std::uint32_t>(out.size());
    // libargon2 never writes through these; its struct just lacks const.
    ctx.pwd = const_cast<std::uint8_t*>(non_null(password));
    ctx.pwdlen = static_cast<std::uint32_t>(password.size());
    ctx.salt = const_cast<std::uint8_t*>(non_null(salt));
    ctx.saltlen = static_cast<std::uint32_t>(salt.size());
    ctx.secret = const_cast<std::uint8_t*>(non_null(secret));
    ctx.secretlen = static_cast<std::uint32_t>(secret.size());
    ctx.ad = const_cast<std::uint8_t*>(non_null(ad));
    ctx.adlen = static_cast<std::uint32_t>(ad.size());
    ctx.t_cost = params.iterations;
    ctx.m_cost = params.mem_kib;
    // Lanes shape the result, threads just the speed: 4 lanes on 2 cores run with 2 threads and
    // give the same key as with 4.
    ctx.lanes = params.parallelism;
    ctx.threads = std::min(params.parallelism, static_cast<std::uint32_t>(cores));
    ctx.version = ARGON2_VERSION_13;
    ctx.flags = ARGON2_DEFAULT_FLAGS;

    // libargon2 validates the whole context here, so a salt under 8 bytes comes back as an error
    // too.
    bool ok = argon2_ctx(&ctx, Argon2_id) == ARGON2_OK;
    if (!ok) sodium_memzero(out.data(), out.size());
    return ok;
}

}  // namespace detail

// Same for both back ends, so a parameter set never works on one path only.
bool kdf_params_ok(const KdfParams& p) {
    // The 64-bit products cannot wrap. At the cap of 4194304 KiB, max_kdf_work (41943040) admits
    // 10 passes and refuses 11. Argon2 needs 8 KiB per lane, so 2 lanes need at least 16.
    return p.parallelism >= 1 && p.parallelism <= max_kdf_lanes && p.iterations >= 1 && p.mem_kib >= 8 &&
           std::uint64_t{p.mem_kib} >= 8 * std::uint64_t{p.parallelism} && p.mem_kib <= max_kdf_mem_kib &&
           std::uint64_t{p.mem_kib} * p.iterations <= max_kdf_work;
}

KdfParams level_params(std::string_view level) {
    if (level == "parano") return parano_params;
    // The order is memory in KiB, passes, lanes: 256 MiB, 4 and 1. Every level has one lane, so
    // with a salt of the fitting length it takes the libsodium path.
    if (level == "fort") return {262144, 4, 1};
    return {65536, 3, 1};
}

Result<SecretBytes, CryptoError> derive_key(std::string_view password, std::span<const std::uint8_t> salt,
                                            const KdfParams& params) {
    // Comes before the key is allocated and before any back end reserves memory, so an excessive
    // cost is refused cheaply.
    if (!kdf_params_ok(params)) return Err{CryptoError::Kdf};
    std::span<const std::uint8_t> pwd(reinterpret_cast<const std::uint8_t*>(password.data()), password.size());
    SecretBytes key = SecretBytes::locked(detail::key_size);
    // libsodium's Argon2id is the faster of the two on this hardware but only
    // covers one lane with a 16-byte salt; both give the same bytes.
    bool ok = params.parallelism == 1 && salt.size() == crypto_pwhash_SALTBYTES
                  ? detail::argon2id_sodium({key.data(), key.size()}, pwd, salt, params)
                  : detail::argon2id_libargon2({key.data(), key.size()}, pwd, salt, {}, {}, params);
    if (!ok) return Err{CryptoError::Kdf};  // the back end has zeroed the key
    return key;
}

}  // namespace orv
