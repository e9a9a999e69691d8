// Strict JSON: one reader for every stored file and every command argument,
// and the writers for compact answers and the pretty stored files.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::json {

// Whether any of the 8 bytes of `w` is a control character, '"' or '\\'
// (the word-level answers of these bit tricks are exact).
inline bool needs_escape(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    // A byte equal to c is a zero byte of w ^ c; a zero byte is one below 1.
    const std::uint64_t quote = w ^ (ones * '"');
    const std::uint64_t backslash = w ^ (ones * '\\');
    const std::uint64_t control = (w - ones * 0x20) & ~w;
    const std::uint64_t quote_hit = (quote - ones) & ~quote;
    const std::uint64_t backslash_hit = (backslash - ones) & ~backslash;
    return ((control | quote_hit | backslash_hit) & highs) != 0;
}

// The first byte from `p` on that ends a run of plain ASCII string text (a
// quote, a backslash, a control character or any byte of 0x80 and above),
// or `end`. Sixteen bytes at a time where SSE2 is there, eight otherwise: a
// stored file's Base64 runs for megabytes, and texts make up most of a payload.
inline const char* ascii_run_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Compared as signed bytes, 0x80 and above are below the space too.
        const __m128i stops = _mm_or_si128(_mm_cmplt_epi8(v, space),
                                           _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
        if (const int hits = _mm_movemask_epi8(stops); hits != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(hits));
        }
    }
#endif
    constexpr std::uint64_t highs = 0x8080808080808080;
    for (std::uint64_t w; end - p >= 8; p += 8) {
        std::memcpy(&w, p, sizeof w);
        if ((w & highs) != 0 || needs_escape(w)) break;
    }
    while (p != end) {
        const auto b = static_cast<unsigned char>(*p);
        if (b < 0x20 || b == '"' || b == '\\' || b >= 0x80) break;
        ++p;
    }
    return p;
}

// Unread: only from parse_for_records, a value that may be skipped but not
// read (a container beyond max_depth, a text or an object key that is not
// valid Unicode); it holds nothing.
enum class Kind : std::uint8_t { Null, Bool, Int, Uint, Float, String, Array, Object, Unread };

struct Value;
using Member = std::pair<std::string, Value>;

// A parsed value. Objects keep their members in text order, duplicates
// included, so record readers can refuse a repeated field.
struct Value {
    // Defined where Member is complete: clang instantiates the members'
    // destructors at the class otherwise, before std::pair<..., Value> can be.
    Value() = default;
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t int_value = 0;    // Kind::Int: negative integers only
    std::uint64_t uint_value = 0;  // Kind::Uint: integers from 0 to 2^64-1
    double float_value = 0;        // Kind::Float: a fraction, an exponent, or an integer beyond 64 bits
    std::string text;              // Kind::String (unescaped UTF-8)
    std::vector<Value> items;      // Kind::Array
    std::vector<Member> members;   // Kind::Object

    bool is_object() const { return kind == Kind::Object; }
    bool is_array() const { return kind == Kind::Array; }
    bool is_string() const { return kind == Kind::String; }
    bool is_integer() const { return kind == Kind::Int || kind == Kind::Uint; }

    // Last member named `key`, or null (generic readers take the last occurrence).
    const Value* find_last(std::string_view key) const;
    // Number of members named `key`.
    std::size_t count(std::string_view key) const;
};

// Nesting of objects and arrays deeper than this fails.
inline constexpr int max_depth = 127;

// Reads exactly one value that only space, tab, LF or CR may surround.
// Fails on a byte-order mark, invalid UTF-8, nesting beyond max_depth,
// empty input or trailing garbage. `error` (optional) receives a short reason.
std::optional<Value> parse(std::string_view text, std::string* error = nullptr);

// The same syntax for a text that records are read from, where the limits
// bind only the values that are read: a container nested beyond max_depth is
// scanned without a depth limit, and a string that is not valid Unicode is
// accepted; each is left as a Kind::Unread value (an object with such a key
// too), which every record reader refuses.
std::optional<Value> parse_for_records(std::string_view text, std::string* error = nullptr);

// Overwrites every string of the tree (keys and values) with zeros over its
// whole capacity; used on argument trees that carried secrets.
void wipe(Value& value);

// Appends `s` as a JSON string: only the quote, the backslash and control
// characters are escaped; everything else is copied as raw UTF-8.
void append_quoted(std::string& out, std::string_view s);
std::string quoted(std::string_view s);

// Shortest text that reads back to the same double (used in messages).
std::string format_double(double d);

// Compact writer: no whitespace, values in the order they are written. A
// buffer the text outgrows is wiped, since answers may carry secrets.
class Writer {
public:
    explicit Writer(std::string& out) : out_(out) {}

    Writer& begin_object();
    Writer& end_object();
    Writer& begin_array();
    Writer& end_array();
    Writer& key(std::string_view k);
    Writer& string(std::string_view s);
    Writer& integer(std::int64_t v);
    Writer& unsigned_integer(std::uint64_t v);
    Writer& boolean(bool b);
    Writer& null();
    // Inserts already-encoded JSON as one value.
    Writer& raw(std::string_view json);
    // Room for `more` bytes of output at once: a large answer then grows
    // its text once instead of copying it at every doubling.
    void reserve(std::size_t more) { room(more); }

private:
    void separate();
    // Grows the text by wiping growth (see reserve_wiping).
    void room(std::size_t n);
    std::string& out_;
    // Only the innermost container's flag is needed: once a child closes, its
    // parent has always had a value already.
    std::size_t depth_ = 0;  // open containers
    bool first_ = true;      // the innermost container has no value yet
    bool after_key_ = false;
};

// Pretty form of the stored files: a flat object, "{" LF, then one line per
// member ("  \"key\": value"), separated by "," LF, then LF "}" with no final LF.
// Values are already-encoded JSON texts.
std::string pretty_object(const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace orv::json
