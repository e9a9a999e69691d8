// Buffers that hold secrets and zero themselves over their whole capacity.
// Key buffers (made by `locked`) also keep their pages out of swap while
// they live; when the system refuses the lock they work unlocked.
#pragma once

#include <concepts>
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

// Zeroes the stack below the caller: what finished calls left there
// (short texts kept inline, registers saved by the dynamic linker).
// Called once a request has been answered, on the thread that served it.
void wipe_stack();

// Makes room for `extra` more bytes; a buffer the text outgrows is wiped
// before it is freed, so growing a text that holds secrets leaves no copy.
void reserve_wiping(std::string& s, std::size_t extra);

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

// A secret text field of a record (an entry's password or note, an
// account's secret): an ordinary string that wipes its buffer when it goes
// or is replaced, so every copy of a record cleans up after itself.
// Records stay aggregates, and everything that takes a string takes it.
class WipedString : public std::string {
public:
    using std::string::string;
    WipedString() = default;
    WipedString(const std::string& s) : std::string(s) {}
    WipedString(std::string&& s) noexcept : std::string(std::move(s)) {}
    WipedString(const WipedString&) = default;
    WipedString(WipedString&&) noexcept = default;
    WipedString& operator=(const WipedString& o) { return replace_with(static_cast<const std::string&>(o)); }
    WipedString& operator=(WipedString&& o) noexcept { return replace_with(static_cast<std::string&&>(o)); }
    template <class T>
        requires std::assignable_from<std::string&, T&&>
    WipedString& operator=(T&& value) {
        return replace_with(std::forward<T>(value));
    }
    ~WipedString() { wipe(*this); }

private:
    // The old text is wiped first: an assignment may reuse or free its buffer.
    template <class T>
    WipedString& replace_with(T&& value) {
        if (static_cast<const void*>(&value) != this) {
            wipe(*this);
            std::string::operator=(std::forward<T>(value));
        }
        return *this;
    }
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
