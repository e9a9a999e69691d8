// The payload's pieces sealed in order, on a second core for a large store:
// the writer encodes and writes each sealed piece while the next is sealed.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "crypto/seal_stream.hpp"

namespace orv::store {

class PieceSealer {
public:
    // Seals `plain_size` bytes at `bytes` in pieces of `piece_size` under the
    // started `seal`, then writes the tag after them. A thread of its own
    // from `threaded_from` bytes on; inline below that, on a single core, or
    // when no thread can be had.
    PieceSealer(SealStream& seal, std::uint8_t* bytes, std::size_t plain_size, std::size_t piece_size,
                std::size_t threaded_from);
    ~PieceSealer();  // stops the thread and waits for it
    PieceSealer(const PieceSealer&) = delete;
    PieceSealer& operator=(const PieceSealer&) = delete;

    // Waits until the first `upto` bytes of ciphertext and tag are there
    // (the whole when `upto` is past the plaintext); false when sealing failed.
    bool ready(std::size_t upto);

private:
    // Seals the next piece, and the tag after the last; false when there is
    // nothing left or sealing failed.
    bool seal_next();
    void run();

    SealStream& seal_;
    std::uint8_t* bytes_;
    std::size_t plain_size_;
    std::size_t piece_size_;
    std::size_t sealed_ = 0;         // the sealer's own count
    std::atomic<std::size_t> done_;  // bytes of ciphertext and tag the reader may take
    std::atomic<bool> failed_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace orv::store
