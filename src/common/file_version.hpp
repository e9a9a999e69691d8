// The version probe of the stored encrypted files: every one is a JSON
// object whose numeric `version` selects its layout, wherever it stands.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/record.hpp"
#include "common/stored_record.hpp"

namespace orv {

struct Peek {
    std::uint32_t version = 0;
};

inline const record::Shape& record_shape(record::Tag<Peek>) {
    static constexpr std::array fields{record::required<&Peek::version>("version")};
    static constexpr auto shape = record::make_shape("Peek", fields);
    return shape;
}

// The file's `version`, or nullopt when the whole text is not a Peek.
inline std::optional<std::uint32_t> peek_version(std::string_view bytes) {
    const auto peek = read_stored<Peek>(bytes, false);
    if (!peek) return std::nullopt;
    return peek->version;
}
// The same of a text already parsed by parse_for_records.
inline std::optional<std::uint32_t> peek_version(const json::Value& parsed) {
    const auto peek = read_parsed<Peek>(parsed);
    if (!peek) return std::nullopt;
    return peek->version;
}

}  // namespace orv
