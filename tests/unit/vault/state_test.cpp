// What the driver cannot show: a location that cannot be resolved and a
// poisoned state lock, for every contents operation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vault/audits.hpp"
#include "vault/entries.hpp"
#include "vault/groups.hpp"

namespace orv::vault {
namespace {

namespace fs = std::filesystem;

using Check = std::function<std::optional<VaultError>(VaultState&, const VaultLocator&)>;

// Reduces a result of whatever value type to its error alone, so that operations returning
// different things fit the one Check signature. An empty optional stands for success and therefore
// never compares equal to an error.
template <class R>
std::optional<VaultError> error_of(const R& r) {
    if (r.ok()) return std::nullopt;
    return r.error();
}

// Every contents operation, by name.
const std::vector<std::pair<std::string, Check>>& operations() {
    // Built on the first call and shared by both tests. The id "x" belongs to no entry, since the
    // suite creates only the group "G"; the tests still expect Io, so the location or lock failure
    // has to be reported ahead of anything about the entry.
    static const std::vector<std::pair<std::string, Check>> ops = {
        {"visit_entries",
         [](VaultState& s, const VaultLocator&) { return error_of(visit_entries(s, [](const auto&) {})); }},
        {"entry_password", [](VaultState& s, const VaultLocator&) { return error_of(entry_password(s, "x")); }},
        {"add_entry", [](VaultState& s, const VaultLocator& w) { return error_of(add_entry(s, w, Entry{})); }},
        {"update_entry",
         [](VaultState& s, const VaultLocator& w) { return error_of(update_entry(s, w, "x", {})); }},
        {"delete_entry", [](VaultState& s, const VaultLocator& w) { return error_of(delete_entry(s, w, "x")); }},
        {"toggle_favorite",
         [](VaultState& s, const VaultLocator& w) { return error_of(toggle_favorite(s, w, "x")); }},
        {"set_password",
         [](VaultState& s, const VaultLocator& w) { return error_of(set_password(s, w, "x", "p")); }},
        {"reorder_entries",
         [](VaultState& s, const VaultLocator& w) { return error_of(reorder_entries(s, w, {})); }},
        {"groups", [](VaultState& s, const VaultLocator&) { return error_of(groups(s)); }},
        {"favorite_groups", [](VaultState& s, const VaultLocator&) { return error_of(favorite_groups(s)); }},
        {"create_group", [](VaultState& s, const VaultLocator& w) { return error_of(create_group(s, w, "G")); }},
        {"rename_group",
         [](VaultState& s, const VaultLocator& w) { return error_of(rename_group(s, w, "G", "H")); }},
        {"delete_group", [](VaultState& s, const VaultLocator& w) { return error_of(delete_group(s, w, "G")); }},
        {"reorder_groups",
         [](VaultState& s, const VaultLocator& w) { return error_of(reorder_groups(s, w, {})); }},
        {"toggle_group_favorite",
         [](VaultState& s, const VaultLocator& w) { return error_of(toggle_group_favorite(s, w, "G")); }},
        {"find_weak", [](VaultState& s, const VaultLocator&) { return error_of(find_weak(s)); }},
        {"find_duplicates", [](VaultState& s, const VaultLocator&) { return error_of(find_duplicates(s)); }},
        {"find_old", [](VaultState& s, const VaultLocator&) { return error_of(find_old(s, 0)); }},
    };
    return ops;
}

class ContentsState : public testing::Test {
protected:
    // Runs once for the whole suite, so the tests share one state and one vault file, and what one
    // test leaves behind is seen by the next.
    static void SetUpTestSuite() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder. The path must be set before where() is first called on.
        dir_ = fs::temp_directory_path() / ("orv-contents-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        ASSERT_TRUE(state_.create(where(), "pw", "normal", false).ok());
        ASSERT_TRUE(create_group(state_, where(), "G").ok());
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    // The lambda captures nothing and reads the static dir_ each time it is called, so a locator
    // stays usable after this function returns.
    static VaultLocator where() {
        return [] { return std::optional<fs::path>(dir_ / "vault.orvane"); };
    }

    static inline fs::path dir_;
    static inline VaultState state_;
};

TEST_F(ContentsState, AnUnresolvedLocationFailsEveryWriterFirst) {
    const VaultLocator nowhere = [] { return std::optional<fs::path>(); };
    // These are the operations whose table entries ignore the locator. An operation added to the
    // table counts as a writer unless it is named here too, and is then expected to fail without a
    // location.
    const std::vector<std::string> readers = {"visit_entries", "entry_password",  "groups",  "favorite_groups",
                                              "find_weak",     "find_duplicates", "find_old"};
    for (const auto& [name, op] : operations()) {
        const bool reads = std::find(readers.begin(), readers.end(), name) != readers.end();
        if (!reads) {
            EXPECT_EQ(op(state_, nowhere), VaultError::Io) << name;
        }
    }
    // The empty-name check comes before the vault is looked at.
    EXPECT_EQ(error_of(create_group(state_, nowhere, " ")), VaultError::GroupNameEmpty);
    // Starts at 1 so that a visitor that was never called cannot pass for an empty vault. Zero
    // entries afterwards show that the refused add_entry left nothing in memory.
    std::size_t seen = 1;
    EXPECT_TRUE(visit_entries(state_, [&](const std::vector<Entry>& entries) { seen = entries.size(); }));
    EXPECT_EQ(seen, 0u);
}

// Defined last, so it runs last: poisoning lasts for the rest of the process.
TEST_F(ContentsState, PoisonedLockAnswersIoEverywhere) {
    // The change throws while modify is running it, and this is what poisons the lock. The
    // location is valid, so the failure cannot come from resolving it.
    const Change failing = [](OpenVault&) -> Result<Undo, VaultError> { throw std::runtime_error("x"); };
    EXPECT_THROW((void)state_.modify(where(), failing), std::runtime_error);
    // Readers are included this time, and where() still resolves, so each Io answer comes from the
    // poisoned lock.
    for (const auto& [name, op] : operations()) EXPECT_EQ(op(state_, where()), VaultError::Io) << name;
}

}  // namespace
}  // namespace orv::vault
