#include "common/secret.hpp"

#include <sodium.h>

namespace orv {

void wipe_bytes(void* data, std::size_t size) {
    if (data != nullptr && size != 0) sodium_memzero(data, size);
}

void wipe(std::string& s) {
    wipe_bytes(s.data(), s.capacity());
    s.clear();
}

void wipe(std::vector<std::uint8_t>& v) {
    wipe_bytes(v.data(), v.capacity());
    v.clear();
}

}  // namespace orv
