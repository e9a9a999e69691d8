// Strict JSON reader and writers (see json.hpp for the rules).
//
// The reader is a small hand parser rather than nlohmann's: it runs twice
// over the text. The first pass validates everything and records how many
// children each container has; the second pass builds the tree with exactly
// reserved vectors, and sizes each string by a scan before decoding it.
// Nothing is ever reallocated while building, so no copy of a string (which
// may be a secret) is left behind in freed memory, and the tree handed back
// is the only place the decoded texts live (see wipe()). Both passes are
// iterative with an explicit stack bounded by max_depth.
//
// For the record readers (parse_for_records) a container beyond max_depth is
// scanned, not built, with a one-bit-per-level stack and no limit, and a text
// that is not valid Unicode is not decoded: both become Kind::Unread, which a
// record reader refuses only when it reads them.
#include "common/json.hpp"

#include "common/heap.hpp"
#include "common/secret.hpp"
#include "common/utf8.hpp"

#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ranges>
#include <system_error>

namespace orv::json {

Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

const Value* Value::find_last(std::string_view key) const {
    if (kind != Kind::Object) return nullptr;
    for (const auto& m : std::views::reverse(members)) {
        if (m.first == key) return &m.second;
    }
    return nullptr;
}

std::size_t Value::count(std::string_view key) const {
    if (kind != Kind::Object) return 0;
    std::size_t n = 0;
    for (const auto& m : members) {
        if (m.first == key) ++n;
    }
    return n;
}

namespace {

// Strings and numbers are read outside any locale: only the "C" one.
double strtod_c(const char* text) {
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, c_locale);
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::size_t utf8_length(std::uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Length of the well-formed UTF-8 sequence (RFC 3629) of two or more bytes
// starting at p, or 0 when it is ill-formed (overlong, surrogate, beyond
// U+10FFFF, truncated, stray continuation byte).
std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
    const auto left = static_cast<std::size_t>(end - p);
    const unsigned char b0 = p[0];
    auto cont = [](unsigned char b) { return b >= 0x80 && b <= 0xBF; };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        return left >= 2 && cont(p[1]) ? 2 : 0;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3) return 0;
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        return p[1] >= lo && p[1] <= hi && cont(p[2]) ? 3 : 0;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4) return 0;
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= lo && p[1] <= hi && cont(p[2]) && cont(p[3]) ? 4 : 0;
    }
    return 0;
}

struct Failure {
    const char* reason = nullptr;
    std::size_t offset = 0;
};

// Marks, in the first pass's count of an object, that one of its keys is not
// valid Unicode: the second pass then builds the object as Kind::Unread.
constexpr std::size_t unread_mark = std::size_t{1} << (sizeof(std::size_t) * 8 - 1);

// One pass over the text. Build == false validates and fills `counts` (the
// number of children of each container, in text order); Build == true
// consumes them to build the tree.
template <bool Build>
class Pass {
public:
    Pass(std::string_view text, std::vector<std::size_t>& counts, bool lenient)
        : begin_(text.data()),
          p_(text.data()),
          end_(text.data() + text.size()),
          counts_(counts),
          lenient_(lenient) {}

    // Reads the whole text into `root` (ignored when !Build).
    bool run(Value& root) {
        struct Frame {
            Value* container;
            std::size_t count_index;
            bool object;
        };
        std::vector<Frame> stack;
        stack.reserve(max_depth + 1);
        // The open containers of a value that is scanned, not built (lenient
        // only): whether each is an object, innermost last.
        std::vector<bool> skipped;

        skip_ws();
        if (p_ == end_) return fail("empty input");
        Value* target = &root;
        for (;;) {
            // A value goes into *target.
            skip_ws();
            if (p_ == end_) return fail("unexpected end of input");
            const char c = *p_;
            if (c == '{' || c == '[') {
                const bool object = c == '{';
                const bool too_deep = stack.size() >= static_cast<std::size_t>(max_depth);
                if (too_deep && !lenient_) return fail("nesting too deep");
                ++p_;
                if (too_deep && skipped.empty()) target->kind = Kind::Unread;
                const std::size_t index = too_deep ? 0 : begin_container(*target, object);
                skip_ws();
                if (p_ != end_ && *p_ == (object ? '}' : ']')) {
                    ++p_;  // empty container, the value is complete
                } else if (too_deep) {
                    skipped.push_back(object);
                    if (object && !key(nullptr)) return false;
                    continue;
                } else {
                    stack.push_back({target, index, object});
                    if (!open_child(stack.back().container, index, object, target)) return false;
                    continue;
                }
            } else if (!skipped.empty()) {
                if (!skip_scalar()) return false;
            } else if (!scalar(*target)) {
                return false;
            }

            // The value is complete: a separator, a closing bracket or the end.
            for (;;) {
                const bool skipping = !skipped.empty();
                if (!skipping && stack.empty()) {
                    skip_ws();
                    if (p_ != end_) return fail("trailing characters");
                    return true;
                }
                const bool object = skipping ? bool(skipped.back()) : stack.back().object;
                skip_ws();
                if (p_ == end_) return fail("unexpected end of input");
                if (*p_ == ',') {
                    ++p_;
                    if (skipping) {
                        if (object && !key(nullptr)) return false;
                    } else {
                        Frame& top = stack.back();
                        if (!open_child(top.container, top.count_index, object, target)) return false;
                    }
                    break;
                }
                if (*p_ == (object ? '}' : ']')) {
                    ++p_;
                    if (skipping) {
                        skipped.pop_back();
                    } else {
                        stack.pop_back();
                    }
                    continue;
                }
                return fail(object ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
    }

    Failure failure() const { return failure_; }

private:
    bool fail(const char* reason) {
        failure_.reason = reason;
        failure_.offset = static_cast<std::size_t>(p_ - begin_);
        return false;
    }

    void skip_ws() {
        while (p_ != end_ && is_ws(*p_)) ++p_;
    }

    // A container that is built: the first pass counts its children at the
    // index it returns, the second reserves room for them.
    std::size_t begin_container(Value& v, bool object) {
        if constexpr (Build) {
            const std::size_t counted = counts_[next_count_++];
            const std::size_t n = counted & ~unread_mark;
            if (object) {
                v.kind = counted & unread_mark ? Kind::Unread : Kind::Object;
                v.members.reserve(n);
            } else {
                v.kind = Kind::Array;
                v.items.reserve(n);
            }
            return 0;
        } else {
            (void)v;
            (void)object;
            counts_.push_back(0);
            return counts_.size() - 1;
        }
    }

    // Starts the next child of a container: for an object reads `"key" :`.
    // Sets `target` to the slot where the child's value goes.
    bool open_child(Value* container, std::size_t count_index, bool object, Value*& target) {
        if constexpr (!Build) {
            ++counts_[count_index];
        } else {
            (void)count_index;
        }
        if (!object) {
            if constexpr (Build) {
                container->items.emplace_back();
                target = &container->items.back();
            }
            return true;
        }
        if constexpr (Build) {
            container->members.emplace_back();
            Member& m = container->members.back();
            target = &m.second;
            return key(&m.first);
        } else {
            if (!key(nullptr)) return false;
            if (!text_ok_) counts_[count_index] |= unread_mark;
            return true;
        }
    }

    // Reads `"key" :` into `out`, or only checks it when `out` is null.
    bool key(std::string* out) {
        skip_ws();
        if (p_ == end_) return fail("unexpected end of input");
        if (*p_ != '"') return fail("expected a string key");
        std::string unused;
        if (!string(out != nullptr ? *out : unused, out != nullptr)) return false;
        skip_ws();
        if (p_ == end_) return fail("unexpected end of input");
        if (*p_ != ':') return fail("expected ':'");
        ++p_;
        return true;
    }

    // A scalar of a skipped value: checked, never built.
    bool skip_scalar() {
        if (*p_ == '"') {
            std::string unused;
            return string(unused, false);
        }
        Value unused;
        return scalar(unused);
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) {
            return fail("invalid literal");
        }
        p_ += word.size();
        return true;
    }

    bool scalar(Value& v) {
        switch (*p_) {
        case '"':
            if constexpr (Build) {
                if (!string(v.text)) return false;
                v.kind = text_ok_ ? Kind::String : Kind::Unread;
                return true;
            } else {
                std::string unused;
                return string(unused, false);
            }
        case 't':
            if (!literal("true")) return false;
            v.kind = Kind::Bool;
            v.boolean = true;
            return true;
        case 'f':
            if (!literal("false")) return false;
            v.kind = Kind::Bool;
            v.boolean = false;
            return true;
        case 'n':
            if (!literal("null")) return false;
            v.kind = Kind::Null;
            return true;
        default:
            if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return number(v);
            return fail("unexpected character");
        }
    }

    bool number(Value& v) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !(*p_ >= '0' && *p_ <= '9')) return fail("invalid number");
        const char* digits = p_;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        const char* digits_end = p_;
        bool integral = true;
        if (p_ != end_ && *p_ == '.') {
            integral = false;
            ++p_;
            if (p_ == end_ || !(*p_ >= '0' && *p_ <= '9')) return fail("invalid number");
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !(*p_ >= '0' && *p_ <= '9')) return fail("invalid number");
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }

        if (integral) {
            std::uint64_t magnitude = 0;
            auto r = std::from_chars(digits, digits_end, magnitude);
            if (r.ec == std::errc() && r.ptr == digits_end) {
                if (!negative || magnitude == 0) {
                    v.kind = Kind::Uint;  // "-0" is the unsigned zero
                    v.uint_value = magnitude;
                    return true;
                }
                constexpr std::uint64_t min_magnitude = std::uint64_t{1} << 63;
                if (magnitude <= min_magnitude) {
                    v.kind = Kind::Int;
                    v.int_value = magnitude == min_magnitude ? std::numeric_limits<std::int64_t>::min()
                                                             : -static_cast<std::int64_t>(magnitude);
                    return true;
                }
            }
            // Beyond 64 bits: read as a double below.
        }

        double d = 0;
        auto r = std::from_chars(start, p_, d);
        if (r.ec == std::errc::result_out_of_range) {
            // libstdc++ reports both overflow and underflow to zero; strtod
            // tells them apart (zero versus infinity).
            std::string copy(start, p_);
            d = strtod_c(copy.c_str());
            orv::wipe(copy);
            if (std::isinf(d)) {
                p_ = start;
                return fail("number out of range");
            }
        } else if (r.ec != std::errc() || r.ptr != p_) {
            p_ = start;
            return fail("invalid number");
        }
        v.kind = Kind::Float;
        v.float_value = d;
        return true;
    }

    bool hex4(std::uint32_t& out) {
        if (end_ - p_ < 4) return fail("invalid \\u escape");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hex_value(p_[i]);
            if (h < 0) return fail("invalid \\u escape");
            value = (value << 4) | static_cast<std::uint32_t>(h);
        }
        p_ += 4;
        out = value;
        return true;
    }

    // Reads a string starting at the opening quote into `out` (when `decode`
    // in the second pass), reserved to its exact decoded length first so that
    // it never reallocates. A text that is not valid Unicode (lenient only)
    // clears text_ok_ and is left undecoded.
    bool string(std::string& out, bool decode = true) {
        std::size_t length = 0;
        text_ok_ = true;
        const char* start = p_;
        if (!scan_string<false>(out, length)) return false;
        if (!Build || !decode || !text_ok_) return true;
        p_ = start;
        out.reserve(length);
        advise_huge_pages(out.data(), out.capacity());
        return scan_string<true>(out, length);
    }

    // Invalid Unicode is a failure, or only noted in lenient mode.
    bool bad_text(const char* reason) {
        if (!lenient_) return fail(reason);
        text_ok_ = false;
        return true;
    }

    // Reads a string starting at the opening quote: appends it to `out`
    // (Emit) or only validates it and counts its decoded bytes in `length`.
    template <bool Emit>
    bool scan_string(std::string& out, std::size_t& length) {
        ++p_;  // opening quote
        for (;;) {
            // Copy a run of plain ASCII at once.
            const char* run = p_;
            p_ = ascii_run_end(p_, end_);
            if (p_ != run) {
                if constexpr (Emit) {
                    out.append(run, static_cast<std::size_t>(p_ - run));
                } else {
                    length += static_cast<std::size_t>(p_ - run);
                }
            }
            if (p_ == end_) return fail("unterminated string");
            const auto b = static_cast<unsigned char>(*p_);
            if (b == '"') {
                ++p_;
                return true;
            }
            if (b < 0x20) return fail("control character in string");
            if (b >= 0x80) {
                std::size_t n = utf8_sequence(reinterpret_cast<const unsigned char*>(p_),
                                              reinterpret_cast<const unsigned char*>(end_));
                if (n == 0) {
                    if (!bad_text("invalid UTF-8")) return false;
                    n = 1;
                }
                if constexpr (Emit) {
                    out.append(p_, n);
                } else {
                    length += n;
                }
                p_ += n;
                continue;
            }
            // Backslash.
            const char* escape = p_;
            ++p_;
            if (p_ == end_) return fail("unterminated string");
            char simple = 0;
            switch (*p_) {
            case '"': simple = '"'; break;
            case '\\': simple = '\\'; break;
            case '/': simple = '/'; break;
            case 'b': simple = '\b'; break;
            case 'f': simple = '\f'; break;
            case 'n': simple = '\n'; break;
            case 'r': simple = '\r'; break;
            case 't': simple = '\t'; break;
            case 'u': break;
            default: p_ = escape; return fail("invalid escape");
            }
            ++p_;
            if (simple != 0) {
                if constexpr (Emit) {
                    out.push_back(simple);
                } else {
                    ++length;
                }
                continue;
            }
            std::uint32_t cp = 0;
            if (!hex4(cp)) return false;
            if (cp >= 0xDC00 && cp <= 0xDFFF) {
                if (!lenient_) p_ = escape;
                if (!bad_text("lone surrogate escape")) return false;
                continue;
            }
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                std::uint32_t low = 0;
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
                    if (!lenient_) p_ = escape;
                    if (!bad_text("lone surrogate escape")) return false;
                    continue;
                }
                p_ += 2;
                if (!hex4(low)) return false;
                if (low < 0xDC00 || low > 0xDFFF) {
                    if (!lenient_) p_ = escape;
                    if (!bad_text("lone surrogate escape")) return false;
                    continue;
                }
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            if constexpr (Emit) {
                append_utf8(out, cp);
            } else {
                length += utf8_length(cp);
            }
        }
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::vector<std::size_t>& counts_;
    std::size_t next_count_ = 0;
    Failure failure_;
    const bool lenient_;
    bool text_ok_ = true;  // the last string read was valid Unicode
};

void set_error(std::string* error, const Failure& f) {
    if (error == nullptr) return;
    *error = f.reason;
    *error += " at byte ";
    *error += std::to_string(f.offset);
}

std::optional<Value> parse_text(std::string_view text, std::string* error, bool lenient) {
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) {
        set_error(error, {"byte-order mark", 0});
        return std::nullopt;
    }
    std::vector<std::size_t> counts;
    {
        Value unused;
        Pass<false> check(text, counts, lenient);
        if (!check.run(unused)) {
            set_error(error, check.failure());
            return std::nullopt;
        }
    }
    std::optional<Value> result;
    result.emplace();
    Pass<true> build(text, counts, lenient);
    if (!build.run(*result)) {  // cannot happen after the first pass
        set_error(error, build.failure());
        wipe(*result);
        result.reset();
    }
    return result;
}

}  // namespace

std::optional<Value> parse(std::string_view text, std::string* error) { return parse_text(text, error, false); }

std::optional<Value> parse_for_records(std::string_view text, std::string* error) {
    return parse_text(text, error, true);
}

void wipe(Value& value) {
    std::vector<Value*> pending{&value};
    while (!pending.empty()) {
        Value* v = pending.back();
        pending.pop_back();
        orv::wipe(v->text);
        for (Value& item : v->items) pending.push_back(&item);
        for (Member& m : v->members) {
            orv::wipe(m.first);
            pending.push_back(&m.second);
        }
    }
}

namespace {

bool plain_byte(unsigned char b) { return b >= 0x20 && b != '"' && b != '\\'; }

std::uint64_t load_word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The end of the run of bytes from p that need no escape.
const char* plain_run_end(const char* p, const char* end) {
    const char* const start = p;
    while (end - p >= 8 && !needs_escape(load_word(p))) p += 8;
    // The last word, overlapping bytes already known to be plain, settles a
    // short tail at once.
    if (p != end && end - start >= 8 && end - p < 8 && !needs_escape(load_word(end - 8))) return end;
    while (p != end && plain_byte(static_cast<unsigned char>(*p))) ++p;
    return p;
}

}  // namespace

void append_quoted(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    const char* p = s.data();
    const char* end = p + s.size();
    const char* run_end = plain_run_end(p, end);
    // Growth wipes the buffer it leaves: the texts written may be secrets.
    if (run_end == end) {
        // The usual case, nothing to escape: one growth for the quotes, then
        // the text over the inner ones.
        orv::reserve_wiping(out, s.size() + 2);
        const std::size_t at = out.size();
        out.append(s.size() + 2, '"');
        if (!s.empty()) std::memcpy(out.data() + at + 1, s.data(), s.size());
        return;
    }
    orv::reserve_wiping(out, 6 * s.size() + 2);  // every byte as \u00XX at worst
    out.push_back('"');
    for (;;) {
        out.append(p, static_cast<std::size_t>(run_end - p));
        p = run_end;
        if (p == end) break;
        const auto b = static_cast<unsigned char>(*p++);
        switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char esc[] = {'\\', 'u', '0', '0', hex[b >> 4], hex[b & 0xF]};
            out.append(esc, sizeof esc);
        }
        }
        run_end = plain_run_end(p, end);
    }
    out.push_back('"');
}

std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    append_quoted(out, s);
    return out;
}

std::string format_double(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".e") == std::string::npos && s.find("inf") == std::string::npos &&
        s.find("nan") == std::string::npos) {
        s += ".0";
    }
    return s;
}

void Writer::room(std::size_t n) { orv::reserve_wiping(out_, n); }

void Writer::separate() {
    room(1);
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (depth_ != 0) {
        if (!first_) out_.push_back(',');
        first_ = false;
    }
}

Writer& Writer::begin_object() {
    separate();
    room(1);
    out_.push_back('{');
    ++depth_;
    first_ = true;
    return *this;
}

Writer& Writer::end_object() {
    room(1);
    out_.push_back('}');
    if (depth_ != 0) --depth_;
    first_ = false;
    after_key_ = false;
    return *this;
}

Writer& Writer::begin_array() {
    separate();
    room(1);
    out_.push_back('[');
    ++depth_;
    first_ = true;
    return *this;
}

Writer& Writer::end_array() {
    room(1);
    out_.push_back(']');
    if (depth_ != 0) --depth_;
    first_ = false;
    after_key_ = false;
    return *this;
}

Writer& Writer::key(std::string_view k) {
    separate();
    append_quoted(out_, k);
    room(1);
    out_.push_back(':');
    after_key_ = true;
    return *this;
}

Writer& Writer::string(std::string_view s) {
    separate();
    append_quoted(out_, s);
    return *this;
}

Writer& Writer::integer(std::int64_t v) {
    separate();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    room(static_cast<std::size_t>(r.ptr - buf));
    out_.append(buf, r.ptr);
    return *this;
}

Writer& Writer::unsigned_integer(std::uint64_t v) {
    separate();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    room(static_cast<std::size_t>(r.ptr - buf));
    out_.append(buf, r.ptr);
    return *this;
}

Writer& Writer::boolean(bool b) {
    separate();
    room(5);
    out_ += b ? "true" : "false";
    return *this;
}

Writer& Writer::null() {
    separate();
    room(4);
    out_ += "null";
    return *this;
}

Writer& Writer::raw(std::string_view json) {
    separate();
    room(json.size());
    out_.append(json);
    return *this;
}

std::string pretty_object(const std::vector<std::pair<std::string, std::string>>& members) {
    if (members.empty()) return "{}";
    std::string out = "{\n";
    bool first = true;
    for (const auto& [key, value] : members) {
        if (!first) out += ",\n";
        first = false;
        out += "  ";
        append_quoted(out, key);
        out += ": ";
        out += value;
    }
    out += "\n}";
    return out;
}

}  // namespace orv::json
