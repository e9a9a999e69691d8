// Serving the embedded page: lookup fallbacks, decoding and the policy.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <fstream>
#include <sstream>

#include "common/base64.hpp"
#include "config/app_context.hpp"
#include "config/page_assets.hpp"

namespace orv::config {
namespace {

// The served scripts are what the build made (the bundle and the text table's copy); the other files are served
// as written.
std::string source_file(const std::string& name) {
    const bool built = name == "main.js" || name == "i18n.js";
    const std::string dir = built ? std::string(ORV_PAGE_DIR) : std::string(ORV_SOURCE_DIR) + "/ui";
    // A file that cannot be opened gives an empty string here, so the failure shows up later, in
    // the comparison with the served bytes.
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Builds a script source in the form a content security policy expects, single quotes included.
// The 32-byte digest takes 44 base64 characters, and the opening quote, "sha256-" and the closing
// quote add 9, which gives the 53 checked below.
std::string sha256_digest(const std::string& bytes) {
    unsigned char md[32];
    unsigned int len = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
    return "'sha256-" + base64_encode(md, len) + "'";
}

// Percent escapes are decoded before the lookup: %79 is "y", %2E a dot and %2D a hyphen. Extra
// slashes and a "." segment are dropped. A request that matches no entry gets the index page
// instead of an error, and this includes "/../main.js", which is not resolved to the script.
TEST(ServePage, RequestsFindTheirEntry) {
    const AssetTable table = embedded_page();
    struct Case {
        const char* request;
        const char* entry;
    };
    const Case cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index", "/index.html"},
        {"/index.html/", "/index.html"},
        {"/styles.css", "/styles.css"},
        {"styles.css", "/styles.css"},
        {"//./styles.css", "/styles.css"},
        {"/st%79les%2Ecss", "/styles.css"},
        {"/fonts/inter%2D400.woff2", "/fonts/inter-400.woff2"},
        {"/mian.js", "/index.html"},
        {"/fonts/", "/index.html"},
        {"/%FF%FE", "/index.html"},
        {"/../main.js", "/index.html"},
    };
    for (const auto& c : cases) {
        auto served = serve_asset(table, c.request);
        ASSERT_TRUE(served) << c.request;
        EXPECT_EQ(served->path, c.entry) << c.request;
    }
}

TEST(ServePage, ServesThePlainBytesWithTheirType) {
    const AssetTable table = embedded_page();
    struct Case {
        const char* entry;
        const char* file;
        const char* mime;
        bool html;
    };
    const Case cases[] = {
        {"/index.html", "index.html", "text/html", true},
        {"/main.js", "main.js", "text/javascript", false},
        {"/i18n.js", "i18n.js", "text/javascript", false},
        {"/styles.css", "styles.css", "text/css", false},
    };
    for (const auto& c : cases) {
        auto served = serve_asset(table, c.entry);
        ASSERT_TRUE(served);
        // The table holds compressed streams, so equality with the file on disk also proves that
        // serving decompresses them without loss.
        EXPECT_EQ(served->bytes, source_file(c.file)) << c.entry;
        EXPECT_EQ(served->mime_type, c.mime);
        EXPECT_EQ(served->is_html, c.html);
    }
}

// The eight are the four fonts listed here and the page, two scripts and style sheet of the test
// above. Adding a file to the page means changing this count.
TEST(ServePage, HoldsTheEightFilesAllCompressed) {
    const AssetTable table = embedded_page();
    ASSERT_EQ(table.files().size(), 8u);
    const char* fonts[] = {"/fonts/ibm-plex-mono-400.woff2", "/fonts/inter-400.woff2", "/fonts/inter-600.woff2",
                           "/fonts/space-grotesk-600.woff2"};
    for (const char* f : fonts) {
        const AssetFile* file = table.find(f);
        ASSERT_NE(file, nullptr) << f;
        // find gives the entry as stored and get gives its decoded bytes. The two are compared by
        // their first four bytes.
        auto plain = table.get(f);
        ASSERT_TRUE(plain) << f;
        // WOFF2 signature: stored as a Brotli stream even when it does not shrink.
        EXPECT_EQ(plain->substr(0, 4), "wOF2") << f;
        EXPECT_NE(std::string_view(reinterpret_cast<const char*>(file->stored.data()), 4), "wOF2");
    }
}

// The digests come in a fixed order, i18n.js before main.js, and the policy appends them to
// script-src in that same order. They are computed from the files here, so a script that changes
// without its digest fails the test.
TEST(ServePage, DigestsMatchTheScriptsAndExtendThePolicy) {
    AppContext ctx = build_app_context(embedded_page());
    auto digests = ctx.assets->digests_for("/index.html");
    ASSERT_EQ(digests.size(), 2u);
    EXPECT_EQ(digests[0], sha256_digest(source_file("i18n.js")));
    EXPECT_EQ(digests[1], sha256_digest(source_file("main.js")));
    EXPECT_EQ(digests[0].size(), 53u);
    EXPECT_EQ(ctx.page_policy("/index.html"),
              "default-src 'self'; img-src 'self' data:; style-src 'self'; script-src 'self' " +
                  std::string(digests[0]) + " " + std::string(digests[1]));
}

// The broken entry is the index page itself, so the usual fallback has nothing to turn to. A
// stream that does not decode must give an empty result, not partial bytes.
TEST(ServePage, CorruptStreamCountsAsMissing) {
    static const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0x00};
    static const AssetFile files[] = {{"/index.html", garbage}};
    AssetTable broken(files, {}, {});
    EXPECT_FALSE(broken.get("/index.html"));
    EXPECT_FALSE(serve_asset(broken, "/"));
}

}  // namespace
}  // namespace orv::config
