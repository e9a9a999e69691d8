// The EFF large word list for passphrases, compiled in at build time.
#pragma once

#include <string_view>

namespace orv::vault {

// 7,776 lower-case words in the list's order, each followed by a line feed
// (62,144 bytes).
std::string_view wordlist_text();

}  // namespace orv::vault
