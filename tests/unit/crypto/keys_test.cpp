/*
 * Checks how a 32-byte data key is sealed under a key derived from a password, and how it is
 * recovered. `wrap_key` yields a salt, a nonce and the sealed key; `unwrap_key` derives the same
 * key again from the password, the salt and the cost, then opens the sealed part. The cost is
 * handed over separately, so a caller has to keep it with the wrap. The error tells which stage
 * failed: `Kdf` for the derivation, `Decrypt` for the opening, `BadKeyLength` for a key that
 * opened but has the wrong size. `decode_wrap_fields` rebuilds a wrap from base64 texts.
 */
#include "crypto/keys.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/base64.hpp"
#include "common/random.hpp"
#include "crypto/aead.hpp"
#include "test_bytes.hpp"

namespace orv {
namespace {

using test::filled;

constexpr KdfParams tiny{8, 1, 1};

// Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
// function like this one. Sizes other than 32 serve the tests of refused keys.
SecretBytes random_key(std::size_t n = 32) {
    SecretBytes key(n);
    EXPECT_TRUE(random_bytes(key.data(), key.size()));
    return key;
}

TEST(WrapKey, RoundTripAndShape) {
    auto data_key = random_key();
    // The last set has two lanes, which libsodium's Argon2id does not offer, so the round trip
    // covers both back ends.
    for (const KdfParams& p : {tiny, KdfParams{64, 2, 1}, KdfParams{32, 1, 2}}) {
        SCOPED_TRACE(::testing::Message() << p.mem_kib << "/" << p.iterations << "/" << p.parallelism);
        auto wrap = wrap_key("master password", p, data_key);
        ASSERT_TRUE(wrap.has_value());
        EXPECT_EQ(wrap->salt.size(), 16u);
        EXPECT_EQ(wrap->nonce.size(), 24u);
        // 32 bytes of key and a 16-byte tag.
        EXPECT_EQ(wrap->wrapped.size(), 48u);
        auto back = unwrap_key("master password", p, *wrap);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(*back, data_key);
    }
}

// A fresh salt and nonce on each call mean that equal passwords and keys cannot be recognized by
// comparing stored wraps.
TEST(WrapKey, TwoWrapsOfTheSameKeyDiffer) {
    auto data_key = random_key();
    auto a = wrap_key("pw", tiny, data_key);
    auto b = wrap_key("pw", tiny, data_key);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->salt, b->salt);
    EXPECT_NE(a->nonce, b->nonce);
    EXPECT_NE(a->wrapped, b->wrapped);
}

TEST(WrapKey, Failures) {
    auto data_key = random_key();
    // Each set breaks one rule of the cost check, such as 15 KiB where two lanes need 16. The
    // answer is an empty optional, which gives no reason.
    for (const KdfParams& p : {KdfParams{8, 0, 1}, KdfParams{15, 1, 2}, KdfParams{8, 1, 0}, KdfParams{7, 1, 1},
                               KdfParams{max_kdf_mem_kib + 1, 1, 1}}) {
        EXPECT_FALSE(wrap_key("pw", p, data_key).has_value());
    }
    // The cost is valid here, so the key length alone causes the refusal; nothing but 32 bytes is
    // wrapped.
    for (std::size_t n : {0u, 31u, 33u}) {
        EXPECT_FALSE(wrap_key("pw", tiny, random_key(n)).has_value()) << n;
    }
}

TEST(UnwrapKey, WrongPasswordOrParametersIsDecrypt) {
    auto data_key = random_key();
    auto wrap = wrap_key("right", tiny, data_key);
    ASSERT_TRUE(wrap.has_value());
    struct Case {
        const char* password;
        KdfParams params;
    };
    // The altered costs are all acceptable ones. The derivation succeeds with a different key, and
    // the tag then fails just as it does for a wrong password, so the two cannot be told apart.
    const Case cases[] = {
        {"wrong", tiny},       {"", tiny}, {"right ", tiny}, {"right", {8, 2, 1}}, {"right", {16, 1, 1}},
        {"right", {16, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << '"' << c.password << "\" " << c.params.mem_kib << "/"
                                          << c.params.iterations << "/" << c.params.parallelism);
        auto key = unwrap_key(c.password, c.params, *wrap);
        ASSERT_FALSE(key.ok());
        EXPECT_EQ(key.error(), UnwrapError::Decrypt);
    }
}

// The other work runs on the calling thread, while the derivation runs on
// another; the answers are unwrap_key's, and a throw waits for the thread.
// Handed an `ending`, the answer is in before that thread is joined there.
TEST(UnwrapKeyBeside, AnswersAsUnwrapKeyWhileTheOtherWorkRuns) {
    auto data_key = random_key();
    auto wrap = wrap_key("right", tiny, data_key);
    ASSERT_TRUE(wrap.has_value());
    const auto caller = std::this_thread::get_id();
    for (const bool handed_on : {false, true}) {
        for (const char* password : {"right", "wrong"}) {
            SCOPED_TRACE(::testing::Message() << password << (handed_on ? ", thread handed on" : ""));
            // A default id equals that of no running thread, so the check below also fails if the
            // work was never run.
            std::thread::id ran_on;
            std::atomic<bool> derived{false};
            // Declared after `derived` and therefore destroyed before it, while the flag handed to
            // the thread still exists.
            JoinedThread ending;
            auto key = unwrap_key_beside(
                password, tiny, *wrap, [&] { ran_on = std::this_thread::get_id(); }, &derived,
                handed_on ? &ending : nullptr);
            EXPECT_EQ(ran_on, caller);
            // The flag is already set when the call returns, even if the thread has been handed on
            // and not yet joined.
            EXPECT_TRUE(derived.load());
            // Without an `ending` the call joins the thread itself and this object stays empty;
            // with one, ending the thread becomes the caller's part.
            EXPECT_EQ(ending.thread.joinable(), handed_on);
            // Made a std::string because == on two char pointers would compare addresses.
            if (std::string(password) == "right") {
                ASSERT_TRUE(key.ok());
                EXPECT_EQ(*key, data_key);
            } else {
                ASSERT_FALSE(key.ok());
                EXPECT_EQ(key.error(), UnwrapError::Decrypt);
            }
        }
    }
    // The exception reaches the caller with its own type, though the password is right and the key
    // could have been had.
    EXPECT_THROW(unwrap_key_beside("right", tiny, *wrap, [] { throw std::runtime_error("meanwhile"); }),
                 std::runtime_error);
}

TEST(UnwrapKey, DamagedWraps) {
    auto data_key = random_key();
    auto good = wrap_key("pw", tiny, data_key);
    ASSERT_TRUE(good.has_value());

    struct Case {
        const char* what;
        KeyWrap wrap;
        KdfParams params;
        UnwrapError error;
    };
    // Changes a copy, so `good` stays whole for the rows that follow.
    auto with = [&](auto change) {
        KeyWrap w = *good;
        change(w);
        return w;
    };
    // The error follows the stage reached. A cost or a salt that Argon2 refuses gives `Kdf`, while
    // an 8-byte salt is long enough to derive a key, only a different one, and so ends in
    // `Decrypt`. Damage to the nonce or the sealed bytes shows up when opening, including 15
    // bytes, which cannot even hold a tag.
    const Case cases[] = {
        {"rejected parameters", *good, {8, 0, 1}, UnwrapError::Kdf},
        {"absurd memory from a file", *good, {0xFFFFFFFF, 3, 1}, UnwrapError::Kdf},
        {"empty salt", with([](KeyWrap& w) { w.salt.clear(); }), tiny, UnwrapError::Kdf},
        {"7-byte salt", with([](KeyWrap& w) { w.salt.resize(7); }), tiny, UnwrapError::Kdf},
        {"8-byte salt (other key)", with([](KeyWrap& w) { w.salt.resize(8); }), tiny, UnwrapError::Decrypt},
        {"12-byte nonce", with([](KeyWrap& w) { w.nonce.resize(12); }), tiny, UnwrapError::Decrypt},
        {"empty nonce", with([](KeyWrap& w) { w.nonce.clear(); }), tiny, UnwrapError::Decrypt},
        {"bit flipped", with([](KeyWrap& w) { w.wrapped[10] ^= 4; }), tiny, UnwrapError::Decrypt},
        {"15-byte wrapped", with([](KeyWrap& w) { w.wrapped.resize(15); }), tiny, UnwrapError::Decrypt},
        {"empty wrapped", with([](KeyWrap& w) { w.wrapped.clear(); }), tiny, UnwrapError::Decrypt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto key = unwrap_key("pw", c.params, c.wrap);
        ASSERT_FALSE(key.ok());
        EXPECT_EQ(key.error(), c.error);
    }
}

TEST(UnwrapKey, PlaintextOfWrongLengthIsBadKeyLength) {
    // Wraps built by hand the way wrap_key does, around keys of other sizes.
    for (std::size_t n : {0u, 16u, 31u, 33u, 64u}) {
        SCOPED_TRACE(n);
        KeyWrap wrap;
        wrap.salt = filled(16, 0x42);
        // Same password, salt and cost as the unwrap below, so the wrap opens properly and only
        // the length of its content is wrong.
        auto kek = derive_key("pw", wrap.salt, tiny);
        ASSERT_TRUE(kek.ok());
        auto sealed = encrypt_blob(*kek, random_key(n).raw());
        ASSERT_TRUE(sealed.ok());
        // `encrypt_blob` chooses the nonce itself, so it has to be carried into the wrap or the
        // opening would fail first.
        wrap.nonce = sealed->nonce;
        wrap.wrapped = sealed->ciphertext;
        auto key = unwrap_key("pw", tiny, wrap);
        ASSERT_FALSE(key.ok());
        // The tag matched, so this is not reported as a wrong password, and a key of another size
        // is not handed out.
        EXPECT_EQ(key.error(), UnwrapError::BadKeyLength);
    }
}

TEST(DecodeWrapFields, StoredTextsRoundTrip) {
    auto wrap = wrap_key("pw", tiny, random_key());
    ASSERT_TRUE(wrap.has_value());
    auto decoded =
        decode_wrap_fields(base64_encode(wrap->salt), base64_encode(wrap->nonce), base64_encode(wrap->wrapped));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->salt, wrap->salt);
    EXPECT_EQ(decoded->nonce, wrap->nonce);
    EXPECT_EQ(decoded->wrapped, wrap->wrapped);

    // Lengths are taken as they come; the empty text is no bytes.
    auto odd = decode_wrap_fields("", "Zg==", "Zm9vYmFy");
    ASSERT_TRUE(odd.has_value());
    EXPECT_TRUE(odd->salt.empty());
    // "Zg==" is two characters of data and two of padding, which make one byte; the eight of
    // "Zm9vYmFy" make six. Judging the lengths is left to `unwrap_key`.
    EXPECT_EQ(odd->nonce.size(), 1u);
    EXPECT_EQ(odd->wrapped.size(), 6u);
}

TEST(DecodeWrapFields, AnyFieldThatDoesNotDecodeFails) {
    // Only canonical base64 passes: padding must be complete and not in excess, and no space or
    // newline may follow. "Zh==" is refused because the four bits left over after its one byte are
    // not zero, unlike in "Zg==".
    const char* bad[] = {"Zg", "Zg=", "Zh==", "Zm9v\n", "Zm9v ", "Zm9v===="};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        // The bad text takes each position in turn beside two good ones, so a field left unchecked
        // would show.
        EXPECT_FALSE(decode_wrap_fields(text, "Zm9v", "Zm9v").has_value());
        EXPECT_FALSE(decode_wrap_fields("Zm9v", text, "Zm9v").has_value());
        EXPECT_FALSE(decode_wrap_fields("Zm9v", "Zm9v", text).has_value());
    }
}

}  // namespace
}  // namespace orv
