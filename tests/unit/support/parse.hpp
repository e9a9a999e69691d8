// Parses a JSON fixture, failing the test on bad input.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace orv::test {

inline json::Value parse_json(std::string_view text) {
    std::string error;
    auto value = json::parse(text, &error);
    if (!value) throw std::invalid_argument("bad fixture: " + std::string(text) + ": " + error);
    return std::move(*value);
}

}  // namespace orv::test
