// The authenticator account and its stored JSON form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/record.hpp"
#include "common/secret.hpp"

namespace orv::totp {

// Fields in file order. Stored values are kept as read: only add_totp
// cleans and bounds what it stores.
struct TotpEntry {
    std::string id;
    std::string label;
    std::string issuer;
    WipedString secret;  // Base32, wiped with every copy
    std::uint32_t digits = 0;
    std::uint32_t period = 0;  // seconds; 0 stands for 30
};

const record::Shape& record_shape(record::Tag<TotpEntry>);

// The stored payload's object.
void write_json(json::Writer& w, const TotpEntry& entry);

}  // namespace orv::totp
