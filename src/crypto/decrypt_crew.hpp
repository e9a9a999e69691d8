// Decrypting a payload of megabytes on several cores. Helpers started while
// the key derives wait parked; once it is there this thread authenticates
// the ciphertext piece by piece while the helpers decrypt, in place, each
// piece it has passed (ChaCha20's block counter makes any piece independent).
// The result is byte for byte decrypt_in_place's.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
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

    // As decrypt_in_place, with `ad` as associated data: `buffer` holds the
    // ciphertext, tag last, and ends with the plaintext in its first bytes
    // (their count returned). The helpers serve one call; later calls run
    // here alone. When the tag does not match, whatever was decrypted is
    // wiped before the call returns and Decrypt is the answer.
    Result<std::size_t, CryptoError> decrypt_in_place(const SecretBytes& key, std::span<const std::uint8_t> nonce,
                                                      std::span<std::uint8_t> buffer,
                                                      std::span<const std::uint8_t> ad = {});

private:
    enum class Call : std::uint8_t { Parked, Working, Leaving };

    // One call's work. A call the helpers serve keeps it in the crew, where
    // a helper that wakes late finds every piece taken; any other call has
    // its own.
    struct Job {
        std::array<std::uint8_t, 32> subkey{};
        std::array<std::uint8_t, 12> nonce{};
        std::uint8_t* bytes = nullptr;
        std::size_t size = 0;
        std::size_t pieces = 0;
        std::atomic<std::size_t> authed{0};  // bytes the tag's pass has read
        std::atomic<std::size_t> next{0};    // the next piece to take
        std::atomic<std::size_t> done{0};    // pieces decrypted
    };

    void help();
    // Decrypts pieces not taken yet, each once the tag's pass has read it.
    void decrypt_pieces(Job& job) const;

    std::size_t piece_size_;
    Job crewed_;
    std::atomic<Call> call_{Call::Parked};
    bool used_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace orv
