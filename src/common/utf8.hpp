// UTF-8 checks for file names and paths handed to the page as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

// Well-formed UTF-8 (RFC 3629): no overlong forms, surrogates or values beyond U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The length of the well-formed sequence starting at `s[i]`, or 0.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i);

// `bytes` with every ill-formed byte replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of the scalar value `cp` (at most U+10FFFF).
void append_utf8(std::string& out, std::uint32_t cp);

}  // namespace orv
