// Signatures made by Debian's minisign, read and checked by our verifier.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/update/install.hpp"
#include "app/update/minisign.hpp"
#include "common/base64.hpp"
#include "temp_folder.hpp"

namespace orv::app {
namespace {

using test::slurp;
using test::spill;

// The encoder takes raw bytes and a length, so characters are passed on as they are, line feeds
// included; update_key and package_verifies expect whole files in this form.
std::string b64(const std::string& text) {
    return base64_encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Key pairs "a" and "b" are made once and shared by every test here, since each costs a run of the
// minisign program. Tests only read them; the altered keys are copies in memory.
class Minisign : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new test::TempFolder();
        for (const char* name : {"a", "b"}) {
            // -G makes a key pair and -W leaves the secret key without a password, so that sign()
            // can run later with nobody to type one.
            std::string cmd = std::string(ORV_MINISIGN) + " -G -W -p " + at(name) + ".pub -s " + at(name) +
                              ".key >/dev/null 2>&1";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
        }
    }
    static void TearDownTestSuite() { delete folder_; }

    static std::string at(const std::string& name) { return (folder_->path() / name).string(); }

    // The .minisig text minisign writes for `data`.
    static std::string sign(const std::string& data, bool legacy, const std::string& comment,
                            const std::string& key = "a") {
        // Each call overwrites the same "data" and "data.sig", so the signature must be read back
        // before the next call; callers get it as text of their own.
        spill(at("data"), data);
        // With -l the data itself is signed, otherwise its hash. The comment stands in single
        // quotes for the shell, so it must not contain one. Input comes from /dev/null, so a
        // prompt meets end of file instead of hanging the test.
        std::string cmd = std::string(ORV_MINISIGN) + " -S" + (legacy ? " -l" : "") + " -s " + at(key) +
                          ".key -m " + at("data") + " -x " + at("data.sig") + " -t '" + comment +
                          "' </dev/null >/dev/null 2>&1";
        // EXPECT and not ASSERT, because ASSERT returns without a value and works only in void
        // functions.
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return slurp(at("data.sig"));
    }

    static MinisignKey key(const std::string& name) {
        auto k = parse_minisign_key(slurp(at(name) + ".pub"));
        EXPECT_TRUE(k.has_value());
        // After a failed parse the test is already marked as failed; an empty key lets it go on
        // without reading an empty optional.
        return k.value_or(MinisignKey{});
    }

    static test::TempFolder* folder_;
};

test::TempFolder* Minisign::folder_ = nullptr;

TEST_F(Minisign, LegacyAndPrehashedFormsVerify) {
    const std::string data = "package bytes\n\x00\x01\xff";
    for (bool legacy : {true, false}) {
        SCOPED_TRACE(legacy ? "Ed" : "ED");
        auto sig = parse_minisign_signature(sign(data, legacy, "timestamp:1 file:pkg"));
        ASSERT_TRUE(sig.has_value());
        EXPECT_EQ(sig->prehashed, !legacy);
        EXPECT_EQ(sig->trusted_comment, "timestamp:1 file:pkg");
        EXPECT_EQ(sig->key_id, key("a").key_id);
        EXPECT_EQ(verify_minisign(key("a"), *sig, data), MinisignCheck::Valid);
    }
}

TEST_F(Minisign, EveryAlterationIsCaught) {
    const std::string data = "the release package";
    // The lambdas capture nothing, so they convert to this plain function pointer. Each one
    // changes a single input and leaves the other two alone.
    struct Case {
        const char* what;
        void (*alter)(MinisignSignature&, std::string&, MinisignKey&);
        MinisignCheck expected;
    };
    // The expected results also fix the order of the checks: key id first, then the signature over
    // the data, then the global one. The global signature covers the signature bytes too, so a
    // flipped signature byte would break both, yet BadSignature must be reported.
    const Case cases[] = {
        {"data changed", [](MinisignSignature&, std::string& d, MinisignKey&) { d[0] ^= 1; },
         MinisignCheck::BadSignature},
        {"data extended", [](MinisignSignature&, std::string& d, MinisignKey&) { d += '\n'; },
         MinisignCheck::BadSignature},
        {"signature byte", [](MinisignSignature& s, std::string&, MinisignKey&) { s.signature[5] ^= 0x40; },
         MinisignCheck::BadSignature},
        {"trusted comment edited",
         [](MinisignSignature& s, std::string&, MinisignKey&) { s.trusted_comment += "x"; },
         MinisignCheck::BadGlobal},
        {"global signature byte",
         [](MinisignSignature& s, std::string&, MinisignKey&) { s.global_signature[0] ^= 1; },
         MinisignCheck::BadGlobal},
        {"form switched", [](MinisignSignature& s, std::string&, MinisignKey&) { s.prehashed = !s.prehashed; },
         MinisignCheck::BadSignature},
        {"key id differs", [](MinisignSignature&, std::string&, MinisignKey& k) { k.key_id[7] ^= 1; },
         MinisignCheck::KeyMismatch},
    };
    for (bool legacy : {true, false}) {
        const auto original = parse_minisign_signature(sign(data, legacy, "trusted"));
        ASSERT_TRUE(original.has_value());
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (legacy ? " (Ed)" : " (ED)"));
            // Fresh copies for each case, so that one alteration cannot carry over into the next
            // and hide its result.
            MinisignSignature sig = *original;
            std::string d = data;
            MinisignKey k = key("a");
            c.alter(sig, d, k);
            EXPECT_EQ(verify_minisign(k, sig, d), c.expected);
        }
    }
}

TEST_F(Minisign, AnotherKeyIsRefused) {
    const std::string data = "x";
    auto by_b = parse_minisign_signature(sign(data, false, "c", "b"));
    ASSERT_TRUE(by_b.has_value());
    EXPECT_EQ(verify_minisign(key("a"), *by_b, data), MinisignCheck::KeyMismatch);
    // The other key's signature under a borrowed key id still fails.
    MinisignKey a_with_b_id = key("a");
    // With the ids now equal the check passes the id comparison and reaches the signature itself,
    // which a's public key cannot confirm.
    a_with_b_id.key_id = key("b").key_id;
    EXPECT_EQ(verify_minisign(a_with_b_id, *by_b, data), MinisignCheck::BadSignature);
}

TEST_F(Minisign, MalformedFilesAreRefused) {
    const std::string pub = slurp(at("a.pub"));
    const std::string sig = sign("d", true, "tc");
    // Changes the first match only. A pattern that is not found fails the test, as the unchanged
    // text would otherwise be tried as if it were malformed.
    auto replace = [](std::string text, const std::string& from, const std::string& to) {
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    };
    // Lines count from 0 and come without their line feed. The text must hold at least n line
    // feeds: a failed find gives npos, and adding 1 wraps round to the start.
    auto line = [](const std::string& text, int n) {
        std::size_t start = 0;
        for (int i = 0; i < n; ++i) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start);
    };
    const std::string key_line = line(pub, 1);
    const std::string sig_line = line(sig, 1);

    // A key line is 56 characters for 42 bytes: 2 of algorithm, 8 of key id, 32 of key. Cutting it
    // to 52 leaves valid Base64 of 39 bytes and "AAAA" makes it 45, so these two cases test the
    // length and not the decoding.
    const std::string bad_keys[] = {
        "",
        replace(pub, "untrusted comment: ", "comment: "),
        replace(pub, key_line, key_line.substr(0, 52)),        // too short
        replace(pub, key_line, "RXS" + key_line.substr(3)),    // algorithm "Et", not "Ed"
        replace(pub, key_line, key_line + "AAAA"),             // too long
        replace(pub, key_line, key_line.substr(0, 55) + "!"),  // not Base64
        line(pub, 0) + "\n",                                   // no key line
    };
    for (const auto& text : bad_keys) EXPECT_FALSE(parse_minisign_key(text).has_value()) << text;

    // "trusted comment: " also occurs inside the first line's "untrusted comment: ", so the "tc"
    // is needed to hit the third line. A signature line has 100 characters for 74 bytes, cut here
    // to 72 bytes; the global line has 88 for 64, cut to 63. The 20 is the 19 characters of the
    // comment line plus its line feed.
    const std::string bad_sigs[] = {
        "",
        replace(sig, "untrusted comment: ", "untrusted: "),
        replace(sig, "trusted comment: tc", "trusted  comment: tc"),
        replace(sig, sig_line, "RXS" + sig_line.substr(3)),
        replace(sig, sig_line, sig_line.substr(0, 96)),
        sig.substr(0, sig.find("trusted comment: tc") + 20),  // no global line
        replace(sig, line(sig, 3), line(sig, 3).substr(0, 84)),
    };
    for (const auto& text : bad_sigs) EXPECT_FALSE(parse_minisign_signature(text).has_value()) << text;

    // CRLF line ends and a missing final line feed are both fine.
    std::string crlf;
    for (char c : sig) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_TRUE(parse_minisign_signature(crlf).has_value());
    EXPECT_TRUE(parse_minisign_key(pub.substr(0, pub.size() - 1)).has_value());
}

TEST_F(Minisign, ConfiguredKeyAndManifestSignatureAreBase64OfTheFiles) {
    const std::string pub = slurp(at("a.pub"));
    const std::string data = "zip or deb";
    const std::string sig = sign(data, false, "tc");
    // 152 characters are 38 groups of three bytes, so the key file has 112 to 114 bytes.
    EXPECT_EQ(b64(pub).size(), 152u);
    auto k = update_key(b64(pub));
    ASSERT_TRUE(k.has_value());
    EXPECT_TRUE(package_verifies(data, b64(sig), *k));
    EXPECT_FALSE(package_verifies(data + "!", b64(sig), *k));
    EXPECT_FALSE(package_verifies(data, sig, *k));  // the file itself, not its Base64
    // The plain key file has spaces and a colon, which are outside the Base64 alphabet, so it is
    // refused before any key is looked for.
    EXPECT_FALSE(update_key(pub).has_value());
    EXPECT_FALSE(update_key("").has_value());
}

}  // namespace
}  // namespace orv::app
