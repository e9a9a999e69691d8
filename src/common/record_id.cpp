/*
 * Cuts one random draw into equal slices and encodes each as an id; a single id is a batch of one.
 */
#include "common/record_id.hpp"

#include <cstdint>
#include <utility>

#include "common/base64.hpp"
#include "common/random.hpp"

namespace orv {

std::optional<std::string> new_record_id() {
    auto ids = new_record_ids(1);
    if (!ids) return std::nullopt;
    return std::move(ids->front());
}

std::optional<std::vector<std::string>> new_record_ids(std::size_t count) {
    constexpr std::size_t id_bytes = 12;
    std::vector<std::uint8_t> raw(count * id_bytes);
    if (!random_bytes(raw.data(), raw.size())) return std::nullopt;
    std::vector<std::string> ids;
    ids.reserve(count);
    // Slices never overlap: id 0 takes bytes 0 to 11, id 1 bytes 12 to 23.
    for (std::size_t i = 0; i < count; ++i) ids.push_back(base64url_encode(raw.data() + i * id_bytes, id_bytes));
    return ids;
}

}  // namespace orv
