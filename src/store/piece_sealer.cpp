#include "store/piece_sealer.hpp"

#include <algorithm>
#include <system_error>

#include "common/cores.hpp"
#include "common/secret.hpp"
#include "crypto/aead.hpp"

namespace orv::store {

PieceSealer::PieceSealer(SealStream& seal, std::uint8_t* bytes, std::size_t plain_size, std::size_t piece_size,
                         std::size_t threaded_from)
    : seal_(seal), bytes_(bytes), plain_size_(plain_size), piece_size_(piece_size), done_(0) {
    // With one core to run on, the two sides would only take turns.
    if (plain_size < threaded_from || cores_to_run_on() < 2) return;
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: the pieces are sealed as they are asked for.
    }
}

PieceSealer::~PieceSealer() {
    stop_.store(true, std::memory_order_relaxed);
    if (thread_.joinable()) thread_.join();
}

bool PieceSealer::seal_next() {
    if (sealed_ > plain_size_) return false;  // the tag is written
    const std::size_t n = std::min(piece_size_, plain_size_ - sealed_);
    const bool last = sealed_ + n == plain_size_;
    if (!seal_.seal({bytes_ + sealed_, n}) || (last && !seal_.finish({bytes_ + plain_size_, aead_tag_size}))) {
        failed_.store(true, std::memory_order_release);
        return false;
    }
    sealed_ = last ? plain_size_ + aead_tag_size : sealed_ + n;
    done_.store(sealed_, std::memory_order_release);
    return true;
}

void PieceSealer::run() {
    while (!stop_.load(std::memory_order_relaxed) && seal_next()) {
    }
    // The cipher's state passed through this thread's stack, which outlives it.
    wipe_stack();
}

bool PieceSealer::ready(std::size_t upto) {
    upto = std::min(upto, plain_size_ + aead_tag_size);
    if (!thread_.joinable()) {
        while (sealed_ < upto && seal_next()) {
        }
        return sealed_ >= upto;
    }
    for (;;) {
        if (done_.load(std::memory_order_acquire) >= upto) return true;
        if (failed_.load(std::memory_order_acquire)) return false;
        std::this_thread::yield();
    }
}

}  // namespace orv::store
