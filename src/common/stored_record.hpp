// Reading one record from the whole text of a stored file or of a decrypted
// payload: the rules both stores share (limits bind only what is read).
#pragma once

#include <optional>
#include <string_view>

#include "common/json.hpp"
#include "common/record.hpp"

namespace orv {

// A record out of a text parsed by parse_for_records, or nullopt when it
// breaks a rule; so one parse of a file serves several readers.
template <class T>
std::optional<T> read_parsed(const json::Value& value) {
    try {
        return record::read<T>(value, record::KeyOrder::Text);
    } catch (const record::Error&) {
        return std::nullopt;
    }
}

// The same, moving the tree's texts into the record; the tree is spent.
template <class T>
std::optional<T> read_parsed(json::Value&& value) {
    try {
        return record::read_taking<T>(std::move(value), record::KeyOrder::Text);
    } catch (const record::Error&) {
        return std::nullopt;
    }
}

// The record, or nullopt when the text breaks a rule. `secret`: the text is
// a decrypted payload, so the parsed tree's copies of it are wiped too.
template <class T>
std::optional<T> read_stored(std::string_view text, bool secret) {
    auto value = json::parse_for_records(text);
    if (!value) return std::nullopt;
    std::optional<T> out = read_parsed<T>(*value);
    if (secret) json::wipe(*value);
    return out;
}

}  // namespace orv
