// Records read from parsed JSON: the stored files, the entries inside the
// encrypted payload and the command argument records all go through here.
//
// A record type is described once by its fields (name, required or not, and
// the member it fills); a missing defaulted field keeps the member's default
// initialiser. Failures throw record::Error carrying the message the page
// sees for a malformed argument.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"

namespace orv::record {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Order in which the members of an object are walked. Stored files are
// walked in text order; argument objects in ascending key order, since the
// bridge hands them over as a sorted map and that decides which wrong field
// is reported first.
enum class KeyOrder : std::uint8_t { Text, Sorted };

struct Field {
    std::string_view name;
    bool required;
    void (*read)(const json::Value& value, void* record, KeyOrder order);
};

struct Shape {
    std::string_view name;  // "Entry" reads as "struct Entry"
    const Field* fields;
    std::size_t count;  // at most 64
};

template <std::size_t N>
constexpr Shape make_shape(std::string_view name, const std::array<Field, N>& fields) {
    static_assert(N <= 64, "fields are tracked in one 64-bit mask");
    return {name, fields.data(), N};
}

// Picks a record type's shape by argument-dependent lookup: a record type T
// declares `const record::Shape& record_shape(record::Tag<T>)` next to itself.
template <class T>
struct Tag {};

template <class T>
concept Described = requires {
    { record_shape(Tag<T>{}) } -> std::same_as<const Shape&>;
};

// Description of a found value: `string "abc"`, "integer `5`", "map"...
std::string describe(const json::Value& value);
// "invalid type: {found}, expected {expected}"
[[noreturn]] void fail_type(const json::Value& found, std::string_view expected);

// Fills `record` (already holding its defaults) from an object or an array.
void read_record(const json::Value& value, const Shape& shape, void* record, KeyOrder order);

void read_value(const json::Value& value, std::string& out, KeyOrder order);
void read_value(const json::Value& value, bool& out, KeyOrder order);
void read_value(const json::Value& value, std::uint32_t& out, KeyOrder order);
void read_value(const json::Value& value, std::uint64_t& out, KeyOrder order);
void read_value(const json::Value& value, std::int64_t& out, KeyOrder order);

template <Described T>
void read_value(const json::Value& value, T& out, KeyOrder order) {
    read_record(value, record_shape(Tag<T>{}), &out, order);
}

template <class T>
void read_value(const json::Value& value, std::vector<T>& out, KeyOrder order) {
    if (!value.is_array()) fail_type(value, "a sequence");
    out.clear();
    out.reserve(value.items.size());
    for (const json::Value& item : value.items) read_value(item, out.emplace_back(), order);
}

template <class T>
T read(const json::Value& value, KeyOrder order = KeyOrder::Text) {
    T out{};
    read_value(value, out, order);
    return out;
}

// While alive, reads on this thread move texts out of the tree they read.
class TakingTexts {
public:
    TakingTexts();
    ~TakingTexts();
    TakingTexts(const TakingTexts&) = delete;
    TakingTexts& operator=(const TakingTexts&) = delete;

private:
    bool was_;
};

// As read, with the tree's texts moved into the record rather than copied:
// for a tree parsed only to be read once, such as a stored file of megabytes.
template <class T>
T read_taking(json::Value&& value, KeyOrder order = KeyOrder::Text) {
    TakingTexts taking;
    return read<T>(value, order);
}

namespace detail {

template <class>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
    using Record = R;
};

template <auto Member>
void read_member(const json::Value& value, void* record, KeyOrder order) {
    using R = typename MemberOf<decltype(Member)>::Record;
    read_value(value, static_cast<R*>(record)->*Member, order);
}

}  // namespace detail

// Field entries of a shape table, e.g. `required<&Entry::id>("id")`.
template <auto Member>
constexpr Field required(std::string_view name) {
    return {name, true, &detail::read_member<Member>};
}

template <auto Member>
constexpr Field defaulted(std::string_view name) {
    return {name, false, &detail::read_member<Member>};
}

}  // namespace orv::record
