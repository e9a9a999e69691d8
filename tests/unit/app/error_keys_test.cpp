/*
 * Ties the error kinds of the vault, the authenticator and the tools to the text keys the page
 * shows. The first tests fix the key of each listed kind, the next checks that the vault and
 * authenticator keys appear in errors::all, and the last that ui/i18n.js has a text for everything
 * in that table. A new key therefore has to go into both the table and the page, in each of its
 * languages. The page is searched as plain text, so the layout of its entries matters here.
 */
#include "app/error_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace orv::app {
namespace {

using totp::TotpError;
using vault::BreachError;
using vault::CsvError;
using vault::GeneratorError;
using vault::VaultError;

// Io and Crypto share e.internal, so the key alone does not tell those two apart.
TEST(ErrorKeys, VaultKinds) {
    const std::pair<VaultError, const char*> cases[] = {
        {VaultError::AlreadyExists, "e.alreadyExists"},
        {VaultError::NotFound, "e.notFound"},
        {VaultError::Locked, "e.locked"},
        {VaultError::WrongPassword, "e.wrongPassword"},
        {VaultError::EntryNotFound, "e.entryNotFound"},
        {VaultError::GroupExists, "e.groupExists"},
        {VaultError::GroupNameEmpty, "e.groupNameEmpty"},
        {VaultError::NoRecovery, "e.noRecovery"},
        {VaultError::Corrupt, "e.corrupt"},
        {VaultError::Io, "e.internal"},
        {VaultError::Crypto, "e.internal"},
    };
    for (const auto& [error, key] : cases) EXPECT_EQ(vault_error_key(error), key);
}

// WrongPassword, EntryNotFound, NoRecovery and the two internal kinds reuse the vault's keys. The
// others have their own, since "locked" or "corrupt" must say which store is meant.
TEST(ErrorKeys, AuthenticatorKinds) {
    const std::pair<TotpError, const char*> cases[] = {
        {TotpError::AlreadyExists, "e.totpExists"},
        {TotpError::NotFound, "e.totpNotFound"},
        {TotpError::Locked, "e.totpLocked"},
        {TotpError::WrongPassword, "e.wrongPassword"},
        {TotpError::EntryNotFound, "e.entryNotFound"},
        {TotpError::InvalidSecret, "e.invalidSecret"},
        {TotpError::NoRecovery, "e.noRecovery"},
        {TotpError::Corrupt, "e.totpCorrupt"},
        {TotpError::Io, "e.internal"},
        {TotpError::Crypto, "e.internal"},
    };
    for (const auto& [error, key] : cases) EXPECT_EQ(totp_error_key(error), key);
}

TEST(ErrorKeys, ToolKinds) {
    EXPECT_EQ(generator_error_key(GeneratorError::NoCharset), "e.genCharset");
    EXPECT_EQ(generator_error_key(GeneratorError::BadLength), "e.genLength");
    EXPECT_EQ(generator_error_key(GeneratorError::Random), "e.internal");
    EXPECT_EQ(csv_error_key(CsvError::Invalid), "e.csvInvalid");
    EXPECT_EQ(csv_error_key(CsvError::Empty), "e.csvEmpty");
    EXPECT_EQ(breach_error_key(BreachError::Failed), "e.hibpFailed");
    EXPECT_EQ(breach_error_key(BreachError::Unreadable), "e.hibpUnreadable");
}

TEST(ErrorKeys, TheTableHoldsEachKeyOnce) {
    // The set drops repeats, so a key listed twice makes it smaller than the table.
    const std::set<std::string_view> keys(errors::all.begin(), errors::all.end());
    EXPECT_EQ(keys.size(), errors::all.size());
    for (std::string_view key : keys) EXPECT_TRUE(key.starts_with("e.")) << key;
    // Every mapping lands in the table.
    for (int k = 0; k <= 10; ++k) EXPECT_TRUE(keys.count(vault_error_key(VaultError(k)))) << k;
    // Both loops build the kinds from their numbers, counting on enumerators that start at 0
    // without gaps. A kind added at the end is covered only once the bound is raised.
    for (int k = 0; k <= 9; ++k) EXPECT_TRUE(keys.count(totp_error_key(TotpError(k)))) << k;
}

// The page's text table: `"key": { fr: "...", en: "...", ... }`, one entry
// per key, possibly over several lines.
std::string page_table() {
    // A file that cannot be opened gives an empty string, which the caller's assertion catches.
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/ui/i18n.js");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The languages an entry gives a non-empty text in.
std::set<std::string> languages_of(const std::string& table, std::string_view key) {
    // Searches for the key with both quotes and the brace, so a key that is the beginning of
    // another one cannot match it.
    std::string opening = "\"";
    opening.append(key).append("\": {");
    const auto start = table.find(opening);
    if (start == std::string::npos) return {};
    // The first closing brace ends the entry, so a text that itself contains one would cut the
    // entry short.
    const auto end = table.find('}', start);
    const std::string body = table.substr(start + opening.size(), end - start - opening.size());
    std::set<std::string> found;
    // Matches a two-letter name and a double-quoted text of at least one character, escapes
    // included. An entry with fr: "" therefore does not count as having French.
    static const std::regex text(R"re(([a-z]{2}): "([^"\\]|\\.)+")re");
    for (std::sregex_iterator it(body.begin(), body.end(), text), stop; it != stop; ++it) found.insert((*it)[1]);
    return found;
}

TEST(ErrorKeys, ThePageHasATextForEveryKeyInEveryLanguage) {
    const std::string table = page_table();
    ASSERT_FALSE(table.empty());
    // The page's own languages, as its first entry gives them.
    const auto first = table.find("\": {");
    ASSERT_NE(first, std::string::npos);
    // The search starts just before the key's closing quote, so it finds the opening one; adding 1
    // steps past it.
    const auto key_start = table.rfind('"', first - 1) + 1;
    const std::set<std::string> languages = languages_of(table, table.substr(key_start, first - key_start));
    // Without this, a first entry that failed to parse would give an empty set, and keys missing
    // from the page would compare equal to it.
    ASSERT_GE(languages.size(), 2u);
    for (std::string_view key : errors::all) EXPECT_EQ(languages_of(table, key), languages) << key;
}

}  // namespace
}  // namespace orv::app
