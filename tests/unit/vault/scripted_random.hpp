// A random source that hands out a fixed script of bytes, to pin down which
// draws the generators accept and which they reject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vault/generators.hpp"

namespace orv::vault::test {

struct ScriptedRandom {
    std::vector<std::uint8_t> bytes;
    std::size_t used = 0;

    // Fails once the script runs out.
    RandomSource source() {
        return [this](void* out, std::size_t size) {
            if (bytes.size() - used < size) return false;
            std::memcpy(out, bytes.data() + used, size);
            used += size;
            return true;
        };
    }

    // Appends a 16-bit draw in little-endian order.
    void push_u16(unsigned value) {
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
};

}  // namespace orv::vault::test
