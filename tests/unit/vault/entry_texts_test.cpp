// Writes re-serialise only the entries a change touched: after every kind
// of change, failed ones included, the file must hold exactly the payload a
// full serialisation of the open vault gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/read_file.hpp"
#include "crypto/aead.hpp"
#include "store/store_file.hpp"
#include "temp_dir.hpp"
#include "vault/csv.hpp"
#include "vault/entries.hpp"
#include "vault/groups.hpp"
#include "vault/vault_backup.hpp"
#include "vault/vault_file.hpp"

namespace orv::vault {
namespace {

namespace fs = std::filesystem;

// One change to the vault, with the outcome the loop expects of it. The steps share a single
// VaultState and file, so a step starts from what the earlier ones left.
struct Step {
    const char* name;
    std::function<bool(VaultState&, const VaultLocator&)> run;  // true: the change succeeded
    bool blocked = false;                                       // the write cannot make its temporary file
};

// Ids are looked up when a step runs, because sample() sets none and positions shift as entries
// are deleted and reordered. `at` throws for an index past the end instead of reading beyond the
// list.
std::string id_at(VaultState& state, std::size_t index) {
    std::string id;
    EXPECT_TRUE(state.inspect([&](const OpenVault& v) { id = v.entries.at(index).id; }).ok());
    return id;
}

// Names every entry, last one first, and gives the one that becomes first the group "Moved". A
// single reorder thus changes both places and a group, and a text kept by place or with the old
// group would show.
std::vector<EntryOrder> reversed_order(VaultState& state) {
    std::vector<EntryOrder> order;
    EXPECT_TRUE(state
                    .inspect([&](const OpenVault& v) {
                        for (auto it = v.entries.rbegin(); it != v.entries.rend(); ++it) {
                            order.push_back({it->id, it == v.entries.rbegin() ? "Moved" : it->group});
                        }
                    })
                    .ok());
    return order;
}

// The quotes and the newline in the password make the writer escape, and the custom field adds a
// nested record, so a reused text has more than plain strings to get right.
Entry sample(const std::string& name, const std::string& group) {
    Entry e;
    e.name = name;
    e.username = name + "@example.org";
    e.password = "pw \"" + name + "\"\n";
    e.group = group;
    e.kind = "login";
    e.fields.push_back({"PIN", "12" + name, true});
    return e;
}

const std::vector<Step>& steps() {
    using S = VaultState;
    using L = VaultLocator;
    // The order is part of the test. Six entries are stored beforehand; "add" makes seven, so
    // deleting index 3 leaves six and index 5 is then the last. Later steps need the renamed group
    // "Job", the group "Spare" and the password "pw2" from earlier ones. A step put in between
    // must keep these indices and names valid.
    static const std::vector<Step> all = {
        {"add", [](S& s, const L& w) { return add_entry(s, w, sample("added", "Work")).ok(); }},
        {"update",
         [](S& s, const L& w) { return update_entry(s, w, id_at(s, 2), sample("edited", "Home")).ok(); }},
        {"favourite", [](S& s, const L& w) { return toggle_favorite(s, w, id_at(s, 0)).ok(); }},
        {"set password", [](S& s, const L& w) { return set_password(s, w, id_at(s, 4), "fresh").ok(); }},
        {"delete middle", [](S& s, const L& w) { return delete_entry(s, w, id_at(s, 3)).ok(); }},
        // The entries after the deleted one have moved up by one place.
        {"update after delete",
         [](S& s, const L& w) { return update_entry(s, w, id_at(s, 3), sample("shifted", "Work")).ok(); }},
        {"delete last", [](S& s, const L& w) { return delete_entry(s, w, id_at(s, 5)).ok(); }},
        {"reorder with a group change",
         [](S& s, const L& w) { return reorder_entries(s, w, reversed_order(s)).ok(); }},
        {"favourite after reorder", [](S& s, const L& w) { return toggle_favorite(s, w, id_at(s, 1)).ok(); }},
        {"rename group", [](S& s, const L& w) { return rename_group(s, w, "Work", "Job").ok(); }},
        {"delete group", [](S& s, const L& w) { return delete_group(s, w, "Home").ok(); }},
        {"create group", [](S& s, const L& w) { return create_group(s, w, "Spare").ok(); }},
        {"reorder groups", [](S& s, const L& w) { return reorder_groups(s, w, {"Spare"}).ok(); }},
        {"pin group", [](S& s, const L& w) { return toggle_group_favorite(s, w, "Spare").ok(); }},
        {"import",
         [](S& s, const L& w) {
             // "Job" exists since the rename, while "New" has not been used by an earlier step, so
             // the import meets a known group and a new one. A text that does not parse makes the
             // step fail before the vault is asked to import.
             auto rows = csv_entries("name,password,folder\nA,p1,Job\nB,p2,New\n");
             return rows && import_entries(s, w, std::move(*rows)).ok();
         }},
        {"change password", [](S& s, const L& w) { return s.change_password(w, "pw", "pw2").ok(); }},
        // A restore locks the vault; the reopened one starts with no texts.
        {"restore and unlock",
         [](S& s, const L& w) {
             // The vault's own current file serves as the backup, so the entries come back
             // unchanged. It was last written after the password change, which is why the unlock
             // takes "pw2".
             const auto bytes = read_file(*w());
             return bytes && restore_vault_file(s, w, *bytes).ok() && s.unlock(w, "pw2").ok();
         }},
        {"update after unlock", [](S& s, const L& w) { return toggle_favorite(s, w, id_at(s, 3)).ok(); }},
        // A change through the general pattern that says nothing of what it touched.
        {"untold change",
         [](S& s, const L& w) {
             // Two entries are changed behind the back of any record of touched entries, at both
             // ends of the list. Stale texts for them would appear in the stored payload. The
             // empty Undo is enough because this write is expected to succeed.
             return s
                 .modify(w,
                         [](OpenVault& v) -> Result<Undo, VaultError> {
                             v.entries.front().password = "changed quietly";
                             v.entries.back().name = "renamed quietly";
                             return Undo([](OpenVault&) {});
                         })
                 .ok();
         }},
        // Failed writes put the entries back; the next writes must not reuse
        // a text made for the undone change.
        {"failed update",
         [](S& s, const L& w) { return update_entry(s, w, id_at(s, 1), sample("lost", "")).ok(); }, true},
        {"update after failure", [](S& s, const L& w) { return toggle_favorite(s, w, id_at(s, 1)).ok(); }},
        {"failed delete", [](S& s, const L& w) { return delete_entry(s, w, id_at(s, 0)).ok(); }, true},
        {"failed reorder", [](S& s, const L& w) { return reorder_entries(s, w, reversed_order(s)).ok(); }, true},
        {"failed rename", [](S& s, const L& w) { return rename_group(s, w, "Job", "Lost").ok(); }, true},
        {"failed import",
         [](S& s, const L& w) {
             auto rows = csv_entries("name,password\nC,p3\n");
             return rows && import_entries(s, w, std::move(*rows)).ok();
         },
         true},
        {"delete after failures", [](S& s, const L& w) { return delete_entry(s, w, id_at(s, 2)).ok(); }},
        {"update after failures", [](S& s, const L& w) { return set_password(s, w, id_at(s, 0), "again").ok(); }},
    };
    return all;
}

// The file's payload, decrypted, and a full serialisation of the open vault.
std::pair<std::string, std::string> stored_and_fresh(VaultState& state, const fs::path& file) {
    // Undoes the layers in turn: file text, parsed vault file, nonce and ciphertext, then the
    // payload decrypted with the open vault's data key. A layer that fails leaves `stored` empty,
    // so the caller's comparison fails as well.
    const auto text = read_file(file);
    EXPECT_TRUE(text);
    const auto parsed = text ? parse_vault_file_v2(*text) : std::nullopt;
    const auto sealed = parsed ? store::decode_data(*parsed) : std::nullopt;
    EXPECT_TRUE(sealed);
    std::string stored, fresh;
    EXPECT_TRUE(state
                    .inspect([&](const OpenVault& v) {
                        write_vault_data(fresh, v);
                        if (!sealed) return;
                        auto plain = decrypt_blob(v.data_key, sealed->nonce, sealed->ciphertext);
                        // Leaves just the lambda when it fails; the function itself returns a
                        // value, and there ASSERT would not compile.
                        ASSERT_TRUE(plain.ok());
                        stored.assign(reinterpret_cast<const char*>(plain.value().data()), plain.value().size());
                    })
                    .ok());
    return {stored, fresh};
}

TEST(KeptEntryTexts, EveryChangeWritesWhatAFullSerialisationWrites) {
    test::TempDir dir;
    const fs::path file = dir / "vault.orvane";
    // Holds its own copy of the path and gives the same file at every call, so all the steps write
    // to one place.
    const VaultLocator where = [file] { return std::optional<fs::path>(file); };
    VaultState state;
    ASSERT_TRUE(state.create(where, "pw", "normal", false).ok());
    ASSERT_TRUE(create_group(state, where, "Work").ok());
    ASSERT_TRUE(create_group(state, where, "Home").ok());
    // Even numbers go to "Work" and odd ones to "Home", so the later rename and the group's
    // deletion each touch some entries and leave others alone.
    for (int i = 0; i < 6; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_TRUE(add_entry(state, where, sample("entry " + n, i % 2 == 0 ? "Work" : "Home")).ok());
    }

    for (const Step& step : steps()) {
        SCOPED_TRACE(step.name);
        const std::string before = read_file(file).value_or("");
        // A directory under the temporary file's name keeps the write from creating that file, so
        // the change fails after it was made in memory and has to be undone.
        if (step.blocked) fs::create_directory(dir / "vault.orvane.tmp");
        EXPECT_EQ(step.run(state, where), !step.blocked);
        if (step.blocked) {
            // The directory must go before the next step, whose write needs the name again.
            fs::remove(dir / "vault.orvane.tmp");
            EXPECT_EQ(read_file(file).value_or(""), before);
        }
        // Compared after failed steps too: `fresh` comes from memory and `stored` from the
        // untouched file, so they agree only if the undo put the contents back.
        const auto [stored, fresh] = stored_and_fresh(state, file);
        EXPECT_EQ(stored, fresh);
    }
}

}  // namespace
}  // namespace orv::vault
