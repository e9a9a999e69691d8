// The stored form of a key wrap: three Base64 texts (salt, nonce, wrapped
// key), the inverse of decode_wrap_fields.
#pragma once

#include <string>

#include "common/base64.hpp"
#include "crypto/keys.hpp"

namespace orv {

struct WrapFields {
    std::string salt;
    std::string nonce;
    std::string wrapped;
};

inline WrapFields encode_wrap_fields(const KeyWrap& wrap) {
    return {base64_encode(wrap.salt), base64_encode(wrap.nonce), base64_encode(wrap.wrapped)};
}

}  // namespace orv
