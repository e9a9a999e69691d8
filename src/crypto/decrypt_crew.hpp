// Decrypting a payload of megabytes on several cores. Helpers started while
// the key derives wait parked; once it is there one of them authenticates
// the ciphertext while the others and the calling thread decrypt it into a
// second buffer (ChaCha20's block counter makes any piece independent), and
// the caller reads the plaintext as soon as it is whole, beside the tag's
// pass. The plaintext is byte for byte decrypt_in_place's.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/crypto_error.hpp"

namespace orv {

class DecryptCrew {
public:
    static constexpr std::size_t default_piece_size = std::size_t{32} << 10;

    // Starts up to `helpers` threads, no more than the process has other
    // cores to run on, and none when no thread can be had: decryption then
    // runs here alone. `piece_size` is rounded up to whole cipher blocks.
    explicit DecryptCrew(std::size_t helpers, std::size_t piece_size = default_piece_size);
    ~DecryptCrew();  // lets parked helpers go and waits for every helper
    DecryptCrew(const DecryptCrew&) = delete;
    DecryptCrew& operator=(const DecryptCrew&) = delete;

    std::size_t helpers() const { return threads_.size(); }

    using Reader = std::function<void(std::span<const std::uint8_t>)>;

    // Decrypts `sealed` (the ciphertext, tag last) with `ad` as associated
    // data into `out`, which has room for the plaintext and shares no byte
    // with `sealed`, and hands the plaintext to `read`; its size is the
    // answer. The helpers serve one call, where `read` runs while the tag is
    // still being checked: when it then does not match, the caller drops
    // whatever `read` made, `out` is wiped and Decrypt is the answer. Later
    // calls, and a crew without helpers, check the tag first and never read
    // a forged message. Malformed inputs are refused unread and untouched.
    Result<std::size_t, CryptoError> open(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                          std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out,
                                          const Reader& read, std::span<const std::uint8_t> ad = {});

private:
    enum class Call : std::uint8_t { Parked, Working, Leaving };
    enum class Verdict : std::uint8_t { Pending, Authentic, Forged };

    // One call's work. A call the helpers serve keeps it in the crew, where
    // a helper that wakes late finds every piece taken; any other call has
    // its own.
    struct Job {
        std::array<std::uint8_t, 32> subkey{};
        std::array<std::uint8_t, 12> nonce{};
        const std::uint8_t* in = nullptr;
        std::uint8_t* out = nullptr;
        std::span<const std::uint8_t> ad;
        std::size_t size = 0;
        std::size_t pieces = 0;
        std::atomic<std::size_t> next{0};  // the next piece to take
        std::atomic<std::size_t> done{0};  // pieces decrypted
        std::atomic<Verdict> verdict{Verdict::Pending};
    };

    void help(bool checks_tag);
    void decrypt_pieces(Job& job) const;  // those not taken yet
    static void check_tag(Job& job);

    std::size_t piece_size_;
    Job crewed_;
    std::atomic<Call> call_{Call::Parked};
    bool used_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace orv
