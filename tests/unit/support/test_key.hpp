// A fresh random key for the authenticated-encryption tests.
#pragma once

#include <gtest/gtest.h>

#include "common/random.hpp"
#include "common/secret.hpp"
#include "crypto/aead.hpp"

namespace orv::test {

inline SecretBytes random_aead_key() {
    SecretBytes key(aead_key_size);
    EXPECT_TRUE(random_bytes(key.data(), key.size()));
    return key;
}

}  // namespace orv::test
