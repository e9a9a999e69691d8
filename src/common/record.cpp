/*
 * Turns parsed JSON values into records laid out by Shape tables, throwing Error at the first
 * mismatch. read_record sends an object to be matched by member name and an array to be matched by
 * position. Both then call the field's own read function, which comes back to a read_value
 * overload, so nested records recurse with the same key order. The tree stays unchanged unless the
 * thread's taking_texts flag is set, in which case strings are moved out of it.
 */
#include "common/record.hpp"

#include <algorithm>
#include <limits>

namespace orv::record {

namespace {

void append_debug_quoted(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    for (char c : s) {
        // char may be signed; without the cast, bytes of 0x80 and above would compare below 0x20
        // and be escaped.
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (b < 0x20 || b == 0x7f) {
                out += "\\u{";
                if (b >= 0x10) out.push_back(hex[b >> 4]);
                out.push_back(hex[b & 0xf]);
                out.push_back('}');
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
}

std::string struct_name(const Shape& shape) {
    std::string s = "struct ";
    s += shape.name;
    return s;
}

[[noreturn]] void fail_value(const json::Value& found, std::string_view expected) {
    std::string msg = "invalid value: ";
    msg += describe(found);
    msg += ", expected ";
    msg += expected;
    throw Error(msg);
}

[[noreturn]] void fail_length(std::size_t length, std::string_view expected) {
    std::string msg = "invalid length ";
    msg += std::to_string(length);
    msg += ", expected ";
    msg += expected;
    throw Error(msg);
}

[[noreturn]] void fail_field(std::string_view what, std::string_view field) {
    std::string msg(what);
    msg += " `";
    msg += field;
    msg += '`';
    throw Error(msg);
}

// Takes one member for its field, if the record has one by that name.
// `hint` is where the search starts: stored records usually list their keys
// in field order, so the next key is nearly always the next field.
void take_member(const json::Member& member, const Shape& shape, void* record, KeyOrder order,
                 std::uint64_t& taken, std::size_t& hint) {
    // The search wraps round, so all fields are tried whatever the hint. With three fields and
    // hint 3, left by a match on the last one, it starts again at field 0. A name that matches
    // none falls out of the loop and is ignored.
    for (std::size_t n = 0; n < shape.count; ++n) {
        const std::size_t i = (hint + n) % shape.count;
        const Field& field = shape.fields[i];
        if (field.name != member.first) continue;
        const std::uint64_t bit = std::uint64_t{1} << i;
        // Checked before the read, so a repeated key fails without its second value overwriting
        // the first.
        if (taken & bit) fail_field("duplicate field", field.name);
        taken |= bit;
        hint = i + 1;
        field.read(member.second, record, order);
        return;
    }
}

void read_object(const json::Value& value, const Shape& shape, void* record, KeyOrder order) {
    std::uint64_t taken = 0;
    std::size_t hint = 0;
    if (order == KeyOrder::Text) {
        for (const json::Member& member : value.members) {
            take_member(member, shape, record, order, taken, hint);
        }
    } else {
        // Pointers are sorted instead of members, which leaves the tree in text order and copies
        // no values.
        std::vector<const json::Member*> sorted;
        sorted.reserve(value.members.size());
        for (const json::Member& member : value.members) sorted.push_back(&member);
        // Stable, so a repeated key still reaches its field twice.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const json::Member* a, const json::Member* b) { return a->first < b->first; });
        for (const json::Member* member : sorted) {
            take_member(*member, shape, record, order, taken, hint);
        }
    }
    // Runs after all members were read, so a wrong type or a duplicate is reported ahead of a
    // missing field. Among missing ones, the first in shape order is named.
    for (std::size_t i = 0; i < shape.count; ++i) {
        if (shape.fields[i].required && !(taken & (std::uint64_t{1} << i))) {
            fail_field("missing field", shape.fields[i].name);
        }
    }
}

// Elements fill fields by position. For three fields with only the last defaulted, two elements
// are enough, one fails with "invalid length 1", and four fail after the first three were read.
void read_array(const json::Value& value, const Shape& shape, void* record, KeyOrder order) {
    const std::size_t length = value.items.size();
    const std::size_t present = std::min(length, shape.count);
    for (std::size_t i = 0; i < present; ++i) shape.fields[i].read(value.items[i], record, order);
    for (std::size_t i = present; i < shape.count; ++i) {
        if (!shape.fields[i].required) continue;
        std::string expected = struct_name(shape);
        expected += " with ";
        expected += std::to_string(shape.count);
        expected += shape.count == 1 ? " element" : " elements";
        fail_length(length, expected);
    }
    // Tested last, so a bad element among the expected ones is reported before the surplus.
    if (length > shape.count) fail_length(length, "fewer elements in array");
}

// Integers of an unsigned field up to `max`.
std::uint64_t read_unsigned(const json::Value& value, std::uint64_t max, std::string_view type) {
    // A number that is an integer but out of range is an "invalid value"; anything else, a Float
    // such as 5.0 included, is an "invalid type".
    if (value.kind == json::Kind::Uint) {
        if (value.uint_value > max) fail_value(value, type);
        return value.uint_value;
    }
    // Kind::Int holds negative integers only, so none of them fits an unsigned field.
    if (value.kind == json::Kind::Int) fail_value(value, type);
    fail_type(value, type);
}

}  // namespace

std::string describe(const json::Value& value) {
    switch (value.kind) {
    case json::Kind::Null: return "unit value";
    case json::Kind::Bool: return value.boolean ? "boolean `true`" : "boolean `false`";
    case json::Kind::Int: return "integer `" + std::to_string(value.int_value) + "`";
    case json::Kind::Uint: return "integer `" + std::to_string(value.uint_value) + "`";
    case json::Kind::Float: return "floating point `" + json::format_double(value.float_value) + "`";
    case json::Kind::String: {
        std::string s = "string ";
        append_debug_quoted(s, value.text);
        return s;
    }
    case json::Kind::Array: return "sequence";
    case json::Kind::Object: return "map";
    case json::Kind::Unread: return "value nested too deep or not valid Unicode";
    }
    return "unit value";
}

void fail_type(const json::Value& found, std::string_view expected) {
    std::string msg = "invalid type: ";
    msg += describe(found);
    msg += ", expected ";
    msg += expected;
    throw Error(msg);
}

// A failure throws midway and leaves the fields read so far filled in, so the record is usable
// only after a normal return.
void read_record(const json::Value& value, const Shape& shape, void* record, KeyOrder order) {
    if (value.kind == json::Kind::Object) {
        read_object(value, shape, record, order);
    } else if (value.kind == json::Kind::Array) {
        read_array(value, shape, record, order);
    } else {
        fail_type(value, struct_name(shape));
    }
}

namespace {
// Set while read_taking runs on this thread: the tree's texts may be moved out.
thread_local bool taking_texts = false;
}  // namespace

// The earlier flag is saved and put back, so an inner scope ending does not switch off an outer
// one, and an exception restores it too.
TakingTexts::TakingTexts() : was_(taking_texts) { taking_texts = true; }
TakingTexts::~TakingTexts() { taking_texts = was_; }

void read_value(const json::Value& value, std::string& out, KeyOrder) {
    if (value.kind != json::Kind::String) fail_type(value, "a string");
    // Moving changes the tree behind a const reference, so this value's text must not be read
    // again afterwards. The kind is checked first, so a refused value is left as it was.
    if (taking_texts) {
        // The tree is the caller's own, handed over to be read once.
        out = std::move(const_cast<std::string&>(value.text));
    } else {
        out = value.text;
    }
}

void read_value(const json::Value& value, bool& out, KeyOrder) {
    if (value.kind != json::Kind::Bool) fail_type(value, "a boolean");
    out = value.boolean;
}

void read_value(const json::Value& value, std::uint32_t& out, KeyOrder) {
    // The bound makes the cast lossless: 4294967295 is accepted and 4294967296 is refused before
    // it could wrap to 0.
    out = static_cast<std::uint32_t>(read_unsigned(value, std::numeric_limits<std::uint32_t>::max(), "u32"));
}

void read_value(const json::Value& value, std::uint64_t& out, KeyOrder) {
    out = read_unsigned(value, std::numeric_limits<std::uint64_t>::max(), "u64");
}

void read_value(const json::Value& value, std::int64_t& out, KeyOrder) {
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (value.kind == json::Kind::Int) {
        out = value.int_value;
    } else if (value.kind == json::Kind::Uint) {
        // Non-negative numbers arrive as Uint, so the upper bound is tested here:
        // 9223372036854775807 fits and one more is refused.
        if (value.uint_value > max) fail_value(value, "i64");
        out = static_cast<std::int64_t>(value.uint_value);
    } else {
        fail_type(value, "i64");
    }
}

}  // namespace orv::record
