// Buffers that hold secrets and zero themselves over their whole capacity.
// Key buffers (made by `locked`) also keep their pages out of swap while
// they live; when the system refuses the lock they work unlocked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

void wipe_bytes(void* data, std::size_t size);

// Zeroes the string's whole buffer (inline or heap) and empties it.
void wipe(std::string& s);
void wipe(std::vector<std::uint8_t>& v);

// A text that is wiped when it goes away. Move-only so no silent copies.
class SecretString {
public:
    SecretString() = default;
    explicit SecretString(std::string s) : s_(std::move(s)) {}
    explicit SecretString(std::string_view s) : s_(s) {}
    // Empty, with room for `capacity` characters on locked pages.
    static SecretString locked(std::size_t capacity);
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    SecretString(SecretString&& o) noexcept;
    SecretString& operator=(SecretString&& o) noexcept;
    ~SecretString() { release(); }

    const std::string& str() const { return s_; }
    std::string_view view() const { return s_; }
    const char* data() const { return s_.data(); }
    std::size_t size() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    // Explicit copy for the rare place that must hand the text on.
    std::string copy() const { return s_; }
    // Grows without leaving an unwiped or unlocked copy behind.
    void push_back(char c);
    bool memory_locked() const { return locked_; }

private:
    void release();
    void lock_storage();

    std::string s_;
    bool wants_lock_ = false;
    bool locked_ = false;
};

// Bytes that are wiped when they go away (keys, decrypted payloads).
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t n) : b_(n) {}
    explicit SecretBytes(std::vector<std::uint8_t> b) : b_(std::move(b)) {}
    SecretBytes(const std::uint8_t* p, std::size_t n) : b_(p, p + n) {}
    // Key material: `n` zero bytes, or a copy of `p`, on locked pages.
    static SecretBytes locked(std::size_t n);
    static SecretBytes locked(const std::uint8_t* p, std::size_t n);
    SecretBytes(const SecretBytes& o);
    SecretBytes& operator=(const SecretBytes& o);
    SecretBytes(SecretBytes&& o) noexcept;
    SecretBytes& operator=(SecretBytes&& o) noexcept;
    ~SecretBytes() { release(); }

    std::uint8_t* data() { return b_.data(); }
    const std::uint8_t* data() const { return b_.data(); }
    std::size_t size() const { return b_.size(); }
    bool empty() const { return b_.empty(); }
    // Grows without leaving an unwiped or unlocked copy behind.
    void resize(std::size_t n);
    // Never grown through raw(): that would leave the old buffer behind.
    std::vector<std::uint8_t>& raw() { return b_; }
    const std::vector<std::uint8_t>& raw() const { return b_; }
    bool operator==(const SecretBytes& o) const { return b_ == o.b_; }
    bool memory_locked() const { return locked_; }

private:
    void release();
    void lock_storage();

    std::vector<std::uint8_t> b_;
    bool wants_lock_ = false;
    bool locked_ = false;
};

}  // namespace orv
