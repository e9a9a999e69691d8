// Recovery codes: 20 random bytes shown as Base32 in eight groups of four.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/secret.hpp"

namespace orv {

// 39 characters, "AAAA-BBBB-...-HHHH" over "A"-"Z" and "2"-"7";
// fails only when the random source does.
std::optional<std::string> new_recovery_code();

// Keeps the ASCII letters and digits of `text`, upper-cased; everything else
// is dropped. The key is derived from this form, so it is kept on locked pages.
SecretString normalize_recovery_code(std::string_view text);

}  // namespace orv
