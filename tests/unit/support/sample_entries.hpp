// Entries the record tests share: one with every kind of text and field,
// and plain ones at their widest times.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "vault/entry.hpp"

namespace orv::test {

inline vault::Entry sample_entry() {
    return {"AbCdEfGhIjKlMnOp",
            "Caf\xC3\xA9",
            "me@example.org",
            "p\"w\\",
            "https://mail.example",
            "line1\nline2",
            "Work",
            1700000000,
            true,
            "login",
            {{"pin", "1234", true}, {"q", "a", false}},
            -5};
}

// Plain texts at their widest times, with and without custom fields.
inline std::vector<vault::Entry> widest_plain_entries() {
    const std::int64_t widest = std::numeric_limits<std::int64_t>::min();
    return {
        {"AbCdEfGhIjKlMnOp",
         "Name",
         "user",
         "pass",
         "https://x.example",
         "note",
         "Group",
         widest,
         true,
         "login",
         {},
         widest},
        {"i", "n", "u", "p", "", "", "", widest, false, "note", {{"pin", "1234", true}, {"", "", false}}, widest},
    };
}

}  // namespace orv::test
