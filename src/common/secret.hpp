// Buffers that hold secrets and zero themselves over their whole capacity.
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
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    SecretString(SecretString&& o) noexcept : s_(std::move(o.s_)) { wipe(o.s_); }
    SecretString& operator=(SecretString&& o) noexcept {
        if (this != &o) {
            wipe(s_);
            s_ = std::move(o.s_);
            wipe(o.s_);
        }
        return *this;
    }
    ~SecretString() { wipe(s_); }

    const std::string& str() const { return s_; }
    std::string_view view() const { return s_; }
    const char* data() const { return s_.data(); }
    std::size_t size() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    // Explicit copy for the rare place that must hand the text on.
    std::string copy() const { return s_; }

private:
    std::string s_;
};

// Bytes that are wiped when they go away (keys, decrypted payloads).
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t n) : b_(n) {}
    explicit SecretBytes(std::vector<std::uint8_t> b) : b_(std::move(b)) {}
    SecretBytes(const std::uint8_t* p, std::size_t n) : b_(p, p + n) {}
    SecretBytes(const SecretBytes& o) : b_(o.b_) {}
    SecretBytes& operator=(const SecretBytes& o) {
        if (this != &o) {
            wipe(b_);
            b_ = o.b_;
        }
        return *this;
    }
    SecretBytes(SecretBytes&& o) noexcept : b_(std::move(o.b_)) { wipe(o.b_); }
    SecretBytes& operator=(SecretBytes&& o) noexcept {
        if (this != &o) {
            wipe(b_);
            b_ = std::move(o.b_);
            wipe(o.b_);
        }
        return *this;
    }
    ~SecretBytes() { wipe(b_); }

    std::uint8_t* data() { return b_.data(); }
    const std::uint8_t* data() const { return b_.data(); }
    std::size_t size() const { return b_.size(); }
    bool empty() const { return b_.empty(); }
    void resize(std::size_t n) { b_.resize(n); }
    std::vector<std::uint8_t>& raw() { return b_; }
    const std::vector<std::uint8_t>& raw() const { return b_; }
    bool operator==(const SecretBytes& o) const { return b_ == o.b_; }

private:
    std::vector<std::uint8_t> b_;
};

}  // namespace orv
