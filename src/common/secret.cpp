/*
 * Wipes secret memory before it is freed or replaced, and has two owning types that can also lock
 * their storage. Growth fills a new buffer, wipes and unlocks the old one, then adopts and locks
 * the new one. wants_lock_ is the request and locked_ the outcome for the current buffer; a move
 * passes both on, so one owner does the unlocking.
 */
#include "common/secret.hpp"

#include <sodium.h>

#include <algorithm>

#include "common/secret_lock.hpp"

namespace orv {

namespace {

// Past the inline buffer of std::string, so a locked text lives on the heap
// and a move hands over the same locked pages.
constexpr std::size_t min_locked_text = 32;

}  // namespace

void wipe_bytes(void* data, std::size_t size) {
    if (data != nullptr && size != 0) sodium_memzero(data, size);
}

// Covers the capacity, not just the size, since longer earlier contents may remain past the end.
void wipe(std::string& s) {
    wipe_bytes(s.data(), s.capacity());
    s.clear();
}

// Deeper than any request's calls go; the cost is one memset per request.
constexpr std::size_t stack_wipe_size = std::size_t{64} * 1024;

// Kept out of line so the array gets its own frame, over stack that earlier, finished calls used.
[[gnu::noinline]] void wipe_stack() {
    unsigned char area[stack_wipe_size];
    sodium_memzero(area, sizeof area);
    __asm__ volatile("" : : "r"(area) : "memory");
}

// Growth by std::string itself would free the old buffer unwiped. With size 90, capacity 100 and
// 20 extra, the new room is 200.
void reserve_wiping(std::string& s, std::size_t extra) {
    if (s.size() + extra <= s.capacity()) return;
    std::string bigger;
    bigger.reserve(std::max(s.capacity() * 2, s.size() + extra));
    bigger.append(s);
    wipe(s);
    s.swap(bigger);
}

void wipe(std::vector<std::uint8_t>& v) {
    wipe_bytes(v.data(), v.capacity());
    v.clear();
}

SecretString SecretString::locked(std::size_t capacity) {
    SecretString s;
    s.wants_lock_ = true;
    s.s_.reserve(std::max(capacity, min_locked_text));
    s.lock_storage();
    return s;
}

SecretString::SecretString(SecretString&& o) noexcept
    : s_(std::move(o.s_)), wants_lock_(o.wants_lock_), locked_(o.locked_) {
    o.locked_ = false;
    // Moving a short string copies its inline characters, so the source still needs wiping.
    wipe(o.s_);
}

SecretString& SecretString::operator=(SecretString&& o) noexcept {
    if (this != &o) {
        release();
        std::string().swap(s_);  // std::string's move would hand our old buffer to `o`
        s_ = std::move(o.s_);
        wants_lock_ = o.wants_lock_;
        locked_ = o.locked_;
        o.locked_ = false;
        wipe(o.s_);
    }
    return *this;
}

// A full buffer is replaced by hand, at least doubling, so that the old one can be wiped and
// unlocked first.
void SecretString::push_back(char c) {
    if (s_.size() < s_.capacity()) {
        s_.push_back(c);
        return;
    }
    std::string next;
    next.reserve(std::max(s_.capacity() * 2, min_locked_text));
    next.assign(s_);
    next.push_back(c);
    release();
    s_ = std::move(next);
    lock_storage();
}

// clear() keeps the storage, so after the wipe data and capacity still name the range that was
// locked.
void SecretString::release() {
    wipe(s_);
    if (locked_) unlock_key_memory(s_.data(), s_.capacity());
    locked_ = false;
}

void SecretString::lock_storage() {
    if (wants_lock_) locked_ = lock_key_memory(s_.data(), s_.capacity());
}

SecretBytes SecretBytes::locked(std::size_t n) {
    SecretBytes b;
    b.wants_lock_ = true;
    b.b_.resize(n);
    b.lock_storage();
    return b;
}

// The storage is locked before the secret bytes are copied in.
SecretBytes SecretBytes::locked(const std::uint8_t* p, std::size_t n) {
    SecretBytes b = locked(n);
    if (n != 0) std::copy(p, p + n, b.b_.begin());
    return b;
}

// A copy has its own buffer, so it takes over the wish and locks for itself.
SecretBytes::SecretBytes(const SecretBytes& o) : b_(o.b_), wants_lock_(o.wants_lock_) { lock_storage(); }

SecretBytes& SecretBytes::operator=(const SecretBytes& o) {
    if (this != &o) {
        release();
        std::vector<std::uint8_t>().swap(b_);
        b_ = o.b_;
        wants_lock_ = o.wants_lock_;
        lock_storage();
    }
    return *this;
}

SecretBytes::SecretBytes(SecretBytes&& o) noexcept
    : b_(std::move(o.b_)), wants_lock_(o.wants_lock_), locked_(o.locked_) {
    o.locked_ = false;
    wipe(o.b_);
}

SecretBytes& SecretBytes::operator=(SecretBytes&& o) noexcept {
    if (this != &o) {
        release();
        b_ = std::move(o.b_);
        wants_lock_ = o.wants_lock_;
        locked_ = o.locked_;
        o.locked_ = false;
        wipe(o.b_);
    }
    return *this;
}

void SecretBytes::resize(std::size_t n) {
    // The buffer stays the same here, so its lock still holds.
    if (n <= b_.capacity()) {
        b_.resize(n);
        return;
    }
    std::vector<std::uint8_t> next;
    next.reserve(n);
    next.assign(b_.begin(), b_.end());
    next.resize(n);
    release();
    b_ = std::move(next);
    lock_storage();
}

void SecretBytes::release() {
    wipe(b_);
    if (locked_) unlock_key_memory(b_.data(), b_.capacity());
    locked_ = false;
}

void SecretBytes::lock_storage() {
    if (wants_lock_) locked_ = lock_key_memory(b_.data(), b_.capacity());
}

}  // namespace orv
