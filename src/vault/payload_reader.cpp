// A single forward pass over the payload that fills the records as it goes.
// It gives up (nullopt) at the first thing outside the plain shape rather
// than judging it: the strict reader then decides, so its rules (repeated
// keys, depth, Unicode, types, error kinds) stay the only ones.
#include "vault/open_vault.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/heap.hpp"
#include "common/json.hpp"
#include "common/same_text.hpp"
#include "common/utf8.hpp"

namespace orv::vault {

namespace {

class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool payload(VaultData& out) {
        bool seen[3] = {false, false, false};
        if (!open('{')) return false;
        if (!closes('}')) {
            do {
                std::string_view k;
                if (!key(k)) return false;
                int slot = k == "entries" ? 0 : k == "groups" ? 1 : k == "fav_groups" ? 2 : -1;
                if (slot < 0 || seen[slot]) return false;
                seen[slot] = true;
                const bool ok = slot == 0 ? entries(out.entries) : texts(slot == 1 ? out.groups : out.fav_groups);
                if (!ok) return false;
            } while (next('}'));
            if (failed_) return false;
        }
        skip_ws();
        return seen[0] && p_ == end_;
    }

private:
    void skip_ws() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool open(char c) {
        skip_ws();
        if (p_ == end_ || *p_ != c) return false;
        ++p_;
        return true;
    }

    // After an opening bracket: whether the container is empty (and consumed).
    bool closes(char c) {
        skip_ws();
        if (p_ != end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }

    // After a value: true for a comma (another one follows), false for the
    // closing bracket, or false with failed_ set for anything else.
    bool next(char close) {
        skip_ws();
        if (p_ != end_ && *p_ == ',') {
            ++p_;
            return true;
        }
        if (p_ != end_ && *p_ == close) {
            ++p_;
            return false;
        }
        failed_ = true;
        return false;
    }

    // `"key":` of plain bytes only (any escape gives up).
    bool key(std::string_view& out) {
        skip_ws();
        if (p_ == end_ || *p_ != '"') return false;
        const char* start = ++p_;
        p_ = json::ascii_run_end(p_, end_);
        if (p_ == end_ || *p_ != '"') return false;
        out = {start, static_cast<std::size_t>(p_ - start)};
        ++p_;
        skip_ws();
        if (p_ == end_ || *p_ != ':') return false;
        ++p_;
        return true;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    bool hex4(const char*& q, std::uint32_t& cp) const {
        if (end_ - q < 4) return false;
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex(q[i]);
            if (h < 0) return false;
            cp = cp << 4 | static_cast<std::uint32_t>(h);
        }
        q += 4;
        return true;
    }

    // A string value decoded into `out`, whose room is reserved from the raw
    // length first: a secret is never left behind in a grown-out buffer.
    bool text(std::string& out) {
        skip_ws();
        if (p_ == end_ || *p_ != '"') return false;
        const char* start = ++p_;
        bool escaped = false;
        const char* q = start;
        // No continuation byte is a quote, so each sequence is judged where
        // it starts as it would be in the text alone.
        const std::string_view rest(start, static_cast<std::size_t>(end_ - start));
        for (;;) {
            q = json::ascii_run_end(q, end_);
            if (q == end_) return false;
            const auto b = static_cast<unsigned char>(*q);
            if (b == '"') break;
            if (b < 0x20) return false;
            if (b >= 0x80) {
                const std::size_t n = utf8_sequence_length(rest, static_cast<std::size_t>(q - start));
                if (n == 0) return false;
                q += n;
                continue;
            }
            escaped = true;  // a backslash: the byte after it is taken as it is here
            if (++q == end_) return false;
            ++q;
        }
        const std::string_view raw(start, static_cast<std::size_t>(q - start));
        p_ = q + 1;
        out.clear();
        if (!escaped) {
            out.assign(raw);
            return true;
        }
        out.reserve(raw.size());
        for (const char* r = start; r != q;) {
            if (*r != '\\') {
                // The run up to the next escape at once.
                const auto* stop = static_cast<const char*>(std::memchr(r, '\\', static_cast<std::size_t>(q - r)));
                const char* run_end = stop != nullptr ? stop : q;
                out.append(r, static_cast<std::size_t>(run_end - r));
                r = run_end;
                continue;
            }
            ++r;
            const char e = *r++;
            switch (e) {
            case '"': out.push_back('"'); continue;
            case '\\': out.push_back('\\'); continue;
            case '/': out.push_back('/'); continue;
            case 'b': out.push_back('\b'); continue;
            case 'f': out.push_back('\f'); continue;
            case 'n': out.push_back('\n'); continue;
            case 'r': out.push_back('\r'); continue;
            case 't': out.push_back('\t'); continue;
            case 'u': break;
            default: return false;
            }
            std::uint32_t cp = 0;
            if (!hex4(r, cp) || r > q) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                std::uint32_t low = 0;
                if (q - r < 6 || r[0] != '\\' || r[1] != 'u') return false;
                r += 2;
                if (!hex4(r, low) || low < 0xDC00 || low > 0xDFFF) return false;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            append_utf8(out, cp);
        }
        return true;
    }

    // A plain integer within i64; fractions, exponents and wider ones give up.
    bool integer(std::int64_t& out) {
        skip_ws();
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        const char* digits = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        if (p_ == digits || (*digits == '0' && p_ - digits > 1)) return false;
        if (p_ != end_ && (*p_ == '.' || *p_ == 'e' || *p_ == 'E')) return false;
        std::uint64_t magnitude = 0;
        if (p_ - digits <= 18) {
            // Every time of ours: no overflow possible, and a loop beats from_chars.
            for (const char* d = digits; d != p_; ++d) {
                magnitude = magnitude * 10 + static_cast<unsigned>(*d - '0');
            }
        } else {
            auto r = std::from_chars(digits, p_, magnitude);
            if (r.ec != std::errc() || r.ptr != p_) return false;
        }
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (!negative) {
            if (magnitude > max) return false;
            out = static_cast<std::int64_t>(magnitude);
        } else {
            if (magnitude > max + 1) return false;
            out = magnitude == max + 1 ? std::numeric_limits<std::int64_t>::min()
                                       : -static_cast<std::int64_t>(magnitude);
        }
        return true;
    }

    bool boolean(bool& out) {
        skip_ws();
        if (end_ - p_ >= 4 && std::memcmp(p_, "true", 4) == 0) {
            p_ += 4;
            out = true;
            return true;
        }
        if (end_ - p_ >= 5 && std::memcmp(p_, "false", 5) == 0) {
            p_ += 5;
            out = false;
            return true;
        }
        return false;
    }

    bool texts(std::vector<std::string>& out) {
        out.clear();
        if (!open('[')) return false;
        if (closes(']')) return true;
        do {
            if (!text(out.emplace_back())) return false;
        } while (next(']'));
        return !failed_;
    }

    bool custom_field(CustomField& f) {
        if (!open('{')) return false;
        unsigned seen = 0;
        if (!closes('}')) {
            do {
                std::string_view k;
                if (!key(k)) return false;
                const unsigned bit = k == "label" ? 1u : k == "value" ? 2u : k == "secret" ? 4u : 0u;
                if (bit == 0 || (seen & bit)) return false;
                seen |= bit;
                const bool ok = bit == 1 ? text(f.label) : bit == 2 ? text(f.value) : boolean(f.secret);
                if (!ok) return false;
            } while (next('}'));
            if (failed_) return false;
        }
        return (seen & 3u) == 3u;
    }

    bool custom_fields(std::vector<CustomField>& out) {
        out.clear();
        if (!open('[')) return false;
        if (closes(']')) return true;
        do {
            if (!custom_field(out.emplace_back())) return false;
        } while (next(']'));
        return !failed_;
    }

    // The members of Entry in its shape's order; the first six are required.
    bool member(Entry& e, std::string_view k, std::uint32_t& seen) {
        static constexpr std::string_view names[] = {"id",       "name", "username", "password",
                                                     "url",      "note", "group",    "modified",
                                                     "favorite", "kind", "fields",   "password_modified"};
        // Keys usually come in this order: start the search after the last one.
        for (std::size_t n = 0; n < std::size(names); ++n) {
            const std::size_t at = hint_ + n;
            const std::size_t i = at < std::size(names) ? at : at - std::size(names);
            if (!same_text(names[i], k)) continue;
            const std::uint32_t bit = 1u << i;
            if (seen & bit) return false;
            seen |= bit;
            hint_ = i + 1;
            switch (i) {
            case 0: return text(e.id);
            case 1: return text(e.name);
            case 2: return text(e.username);
            case 3: return text(e.password);
            case 4: return text(e.url);
            case 5: return text(e.note);
            case 6: return text(e.group);
            case 7: return integer(e.modified);
            case 8: return boolean(e.favorite);
            case 9: return text(e.kind);
            case 10: return custom_fields(e.fields);
            default: return integer(e.password_modified);
            }
        }
        return false;
    }

    bool entry(Entry& e) {
        if (!open('{')) return false;
        std::uint32_t seen = 0;
        hint_ = 0;
        if (!closes('}')) {
            do {
                std::string_view k;
                if (!key(k) || !member(e, k, seen)) return false;
            } while (next('}'));
            if (failed_) return false;
        }
        return (seen & 0x3Fu) == 0x3Fu;
    }

    bool entries(std::vector<Entry>& out) {
        out.clear();
        // Our writer opens every entry with its id: room for all of them at
        // once, so a large vault is not moved from buffer to buffer.
        out.reserve(count_of(R"({"id":)"));
        advise_huge_pages(out.data(), out.capacity() * sizeof(Entry));
        if (!open('[')) return false;
        if (closes(']')) return true;
        do {
            if (!entry(out.emplace_back())) return false;
        } while (next(']'));
        return !failed_;
    }

    // Found by its first byte, which is rarer in a payload than any other of it.
    std::size_t count_of(std::string_view needle) const {
        std::size_t n = 0;
        for (const char* at = p_;;) {
            const auto* found =
                static_cast<const char*>(std::memchr(at, needle[0], static_cast<std::size_t>(end_ - at)));
            if (found == nullptr) return n;
            if (static_cast<std::size_t>(end_ - found) >= needle.size() &&
                std::memcmp(found, needle.data(), needle.size()) == 0) {
                ++n;
                at = found + needle.size();
            } else {
                at = found + 1;
            }
        }
    }

    const char* p_;
    const char* end_;
    std::size_t hint_ = 0;
    bool failed_ = false;
};

}  // namespace

std::optional<VaultData> VaultKind::read_payload(std::string_view plaintext) {
    VaultData data;
    Reader reader(plaintext);
    if (!reader.payload(data)) return std::nullopt;
    return data;
}

}  // namespace orv::vault
