#include "common/record_id.hpp"

#include <array>
#include <cstdint>

#include "common/base64.hpp"
#include "common/random.hpp"

namespace orv {

std::optional<std::string> new_record_id() {
    std::array<std::uint8_t, 12> raw{};
    if (!random_bytes(raw.data(), raw.size())) return std::nullopt;
    return base64url_encode(raw.data(), raw.size());
}

}  // namespace orv
