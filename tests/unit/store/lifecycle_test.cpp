// Every lifecycle step of the store core, run over both stores.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "common/base64.hpp"
#include "common/random.hpp"
#include "common/secret_lock.hpp"
#include "crypto/aead.hpp"
#include "key_memory.hpp"
#include "state_probe.hpp"
#include "store/store_file.hpp"
#include "temp_dir.hpp"
#include "totp/file.hpp"
#include "totp/session.hpp"
#include "vault/vault_file.hpp"
#include "vault/vault_state.hpp"

namespace orv::store {
namespace {

namespace fs = std::filesystem;
using test::slurp;

// Memory in KiB, iterations and lanes. Besides being quick, it differs from the normal cost of
// 65536, 3 and 1, so a test can tell when a store's cost has changed.
inline constexpr KdfParams cheap_kdf{8, 1, 1};

// What differs between the stores, as the tests need it: a payload that a
// layout-1 file carries, and a look at it in the open store.
struct VaultStore {
    using Kind = vault::VaultKind;
    // Holds exactly one item as items() counts them, which the migration test expects to find
    // again.
    static constexpr const char* v1_payload = R"({"entries":[],"groups":["G"]})";
    static std::size_t items(const OpenStore<Kind>& open) { return open.groups.size(); }
    static void add_item(OpenStore<Kind>& open) { open.groups.push_back("New"); }
    // Text that an added item leaves in the payload. It must start with a quote followed by a
    // letter, because the large-payload test changes the case of the character after the quote.
    static constexpr std::string_view added_text = "\"New\"";
    // Takes back the latest add_item, so it can serve as that change's undo.
    static void drop_item(OpenStore<Kind>& open) { open.groups.pop_back(); }
};

struct TotpStore {
    using Kind = totp::TotpKind;
    // One entry with the required fields, so items() is 1 after migration.
    static constexpr const char* v1_payload =
        R"({"entries":[{"id":"i","label":"l","issuer":"s","secret":"JBSWY3DP","digits":6,"period":30}]})";
    static std::size_t items(const OpenStore<Kind>& open) { return open.entries.size(); }
    static void add_item(OpenStore<Kind>& open) { open.entries.push_back({"n", "l", "s", "JBSWY3DP", 6, 30}); }
    // The label of an added entry as it appears in the payload, again a quote and then a letter.
    static constexpr std::string_view added_text = "\"l\"";
    static void drop_item(OpenStore<Kind>& open) { open.entries.pop_back(); }
};

// Shared ground for the tests, instantiated once per store type. Each test gets a fresh temporary
// folder and a locked state; Kind selects the payload, error and file types.
template <class Store>
class Lifecycle : public ::testing::Test {
protected:
    using Kind = typename Store::Kind;
    using State = StoreState<Kind>;
    using Open = OpenStore<Kind>;
    using Error = typename Kind::Error;
    using Undo = typename State::Undo;

    fs::path path() const { return dir_ / "data" / "store.dat"; }
    Locator where() const { return at(path()); }
    // A locator that finds no path at all, which the operations answer with Io, unlike a path
    // where nothing exists.
    static Locator nowhere() {
        return [] { return std::optional<fs::path>(); };
    }

    // A cheap-cost store on disk with one item, opened in the state.
    void open_cheap(std::string_view password = "pw") {
        // Built by hand because create() would use the normal cost. The store ends up open with
        // one item, and its file matches memory.
        Open open;
        if constexpr (Kind::levelled) open.level = "normal";
        open.kdf = cheap_kdf;
        // The payload is sealed under this random key, and the password only wraps the key. A
        // password change can therefore rewrap the key without replacing it.
        open.data_key.resize(data_key_size);
        ASSERT_TRUE(random_bytes(open.data_key.data(), open.data_key.size()));
        auto wrap = wrap_key(password, cheap_kdf, open.data_key);
        ASSERT_TRUE(wrap);
        open.password_wrap = std::move(*wrap);
        Store::add_item(open);
        ASSERT_TRUE(write_file(path(), open));
        ASSERT_TRUE(state_.unlock(where(), password));
    }
    // A folder under the temporary file's name keeps the writer from creating that file, so writes
    // fail with Io while the store file stays readable. The data folder must exist already, since
    // create_directory makes only the last level.
    void block_writes() { fs::create_directory(dir_ / "data" / "store.dat.tmp"); }
    void unblock_writes() { fs::remove(dir_ / "data" / "store.dat.tmp"); }

    std::size_t items() {
        // Stays 0 if the store is not open, and the failed expectation marks the test.
        std::size_t n = 0;
        EXPECT_TRUE(state_.inspect([&](const Open& o) { n = Store::items(o); }));
        return n;
    }

    // A version-1 file as an earlier release wrote it: the payload encrypted
    // directly under the password's key, here with an 8-byte salt and 2 lanes.
    static std::string v1_file(std::string_view password, std::string_view payload) {
        // Both the salt length and the two lanes differ from what a new store gets, so the reader
        // has to take them from the file.
        const std::vector<std::uint8_t> salt = {1, 2, 3, 4, 5, 6, 7, 8};
        auto key = derive_key(password, salt, {64, 2, 2});
        auto sealed =
            encrypt_blob(key.value(), {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()});
        // Only a levelled store carries a level. "fort" differs from the "normal" used elsewhere,
        // so a migration that fell back to a default would show.
        return std::string(R"({"version": 1, )") + (Kind::levelled ? R"("level": "fort", )" : "") +
               R"("kdf_mem_kib": 64, "kdf_iterations": 2, "kdf_parallelism": 2, "salt": ")" + base64_encode(salt) +
               R"(", "nonce": ")" + base64_encode(sealed->nonce) + R"(", "ciphertext": ")" +
               base64_encode(sealed->ciphertext) + R"("})";
    }

    // Parsed afresh from disk on each call, to compare the file rather than memory; empty when it
    // is not a readable version-2 file.
    std::optional<FileV2<Kind>> stored() const { return parse_file_v2<Kind>(slurp(path())); }

    test::TempDir dir_;
    State state_;
};

using Stores = ::testing::Types<VaultStore, TotpStore>;
// Runs each typed test for both stores. Inside them the fixture's members need `this->`, because
// the base class depends on the type parameter.
TYPED_TEST_SUITE(Lifecycle, Stores);

TYPED_TEST(Lifecycle, CreateUnlockLock) {
    auto& state = this->state_;
    // The result nests two answers: whether the create succeeded, and the recovery code, which is
    // present because the last argument asked for one.
    auto code = state.create(this->where(), "master pw", "normal", true);
    ASSERT_TRUE(code);
    ASSERT_TRUE(code.value());
    EXPECT_EQ(code.value()->size(), 39u);
    EXPECT_TRUE(state.is_unlocked());
    EXPECT_TRUE(state.has_recovery());
    if constexpr (TestFixture::Kind::levelled) {
        EXPECT_EQ(state.level(), "normal");
    }

    auto file = this->stored();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, 2u);
    // A new store gets the normal cost: 65536 KiB, 3 iterations and 1 lane.
    EXPECT_EQ(stored_params(*file), KdfParams({65536, 3, 1}));

    state.lock();
    EXPECT_FALSE(state.is_unlocked());
    // A locked store has no level to report, so the optional is empty.
    EXPECT_FALSE(state.level());
    state.lock();  // locking a locked store does nothing

    // Differs from the password in letter case alone: unlike a recovery code, a password is not
    // normalised.
    auto wrong = state.unlock(this->where(), "master PW");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), TestFixture::Error::WrongPassword);
    ASSERT_TRUE(state.unlock(this->where(), "master pw"));
    state.lock();
    // Lower case and spaces instead of dashes normalise to the same code.
    std::string typed = *code.value();
    for (char& c : typed) c = c == '-' ? ' ' : static_cast<char>(std::tolower(c));
    ASSERT_TRUE(state.unlock_with_recovery(this->where(), typed));
    EXPECT_TRUE(state.has_recovery());
}

// Each way of opening leaves the data key on a locked page; locking the
// store wipes the key before its block is freed and unlocks the page.
TYPED_TEST(Lifecycle, TheDataKeyIsLockedWhileOpenThenWipedAndUnlocked) {
    auto& state = this->state_;
    auto code = state.create(this->where(), "master pw", "normal", true);
    ASSERT_TRUE(code && code.value());
    const std::string recovery = *code.value();
    // Each round locks the store at its end, so the second and third openings start from a closed
    // one.
    const std::function<bool()> openings[] = {
        [] { return true; },  // the store create left open
        [&] { return state.unlock(this->where(), "master pw").ok(); },
        [&] { return state.unlock_with_recovery(this->where(), recovery).ok(); },
    };
    for (std::size_t i = 0; i < std::size(openings); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(openings[i]());
        // The address is kept past inspect() because the checks need it there. It points at live
        // key bytes only until lock().
        const std::uint8_t* key = nullptr;
        bool locked = false;
        ASSERT_TRUE(state.inspect([&](const typename TestFixture::Open& o) {
            key = o.data_key.data();
            locked = o.data_key.memory_locked();
        }));
        EXPECT_TRUE(locked);
        EXPECT_TRUE(test::page_locked(key));
        EXPECT_GE(locked_key_pages(), 1u);

        // Must be set before lock(), which frees the block; freed_bytes() then tells what the
        // block held at that moment, and anything but zeros means the key was not wiped first.
        test::watch_free(key, data_key_size);
        state.lock();
        auto freed = test::freed_bytes();
        ASSERT_TRUE(freed);
        EXPECT_EQ(*freed, std::vector<std::uint8_t>(data_key_size, 0));
        // The count must fall back to 0, so a page lock left behind by one way of opening fails
        // its own round.
        EXPECT_EQ(locked_key_pages(), 0u);
        EXPECT_FALSE(test::page_locked(key));
    }
}

TYPED_TEST(Lifecycle, CreateNeverReplacesAnything) {
    using Error = typename TestFixture::Error;
    auto& state = this->state_;
    const std::string_view no_derivation = "";  // each case fails before any key work
    fs::create_directories(this->path());       // a folder at the location
    // Anything at the path counts as existing, even a folder that could not be a store.
    auto exists = state.create(this->where(), no_derivation, "normal", false);
    ASSERT_FALSE(exists);
    EXPECT_EQ(exists.error(), Error::AlreadyExists);

    std::ofstream(this->dir_ / "plain") << "x";
    const fs::path under_file = this->dir_ / "plain" / "store.dat";  // ENOTDIR: not "absent"
    // A path below a plain file cannot be looked up, and that must not pass for a free place.
    auto io = state.create(at(under_file), no_derivation, "normal", false);
    ASSERT_FALSE(io);
    EXPECT_EQ(io.error(), Error::Io);

    auto unresolved = state.create(this->nowhere(), no_derivation, "normal", false);
    ASSERT_FALSE(unresolved);
    EXPECT_EQ(unresolved.error(), Error::Io);
    EXPECT_FALSE(state.is_unlocked());
}

TYPED_TEST(Lifecycle, UnlockFailuresInOrder) {
    using Error = typename TestFixture::Error;
    auto& state = this->state_;
    // Expects the same error from both ways of opening: trouble with the location or the file is
    // reported before the password or recovery code matters.
    const auto fails_with = [&](const Locator& w, Error e) {
        auto r = state.unlock(w, "pw");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), e);
        auto rec = state.unlock_with_recovery(w, "AAAA");
        ASSERT_FALSE(rec);
        EXPECT_EQ(rec.error(), e);
    };
    fails_with(this->nowhere(), Error::Io);
    fails_with(this->where(), Error::NotFound);
    fs::create_directories(this->path());  // metadata readable, contents not
    // A folder can be found but not read as a file, hence Io and not NotFound.
    fails_with(this->where(), Error::Io);
    fs::remove(this->path());
    // A dangling link is nothing there.
    fs::create_directory_symlink(this->dir_ / "gone", this->path());
    fails_with(this->where(), Error::NotFound);
    fs::remove(this->path());

    // The two ways of opening differ for versions 1 and 3: the password way finds the file
    // corrupt, while the recovery way answers that there is no recovery. A version 2 without its
    // fields is corrupt to both.
    const struct {
        const char* text;
        Error unlock;
        Error recovery;
    } cases[] = {
        {"garbage", Error::Corrupt, Error::Corrupt},
        {R"({"version": 3})", Error::Corrupt, Error::NoRecovery},
        {R"({"version": 2})", Error::Corrupt, Error::Corrupt},
        {R"({"version": 1})", Error::Corrupt, Error::NoRecovery},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(this->path()) << c.text;
        auto r = state.unlock(this->where(), "pw");
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.unlock);
        auto rec = state.unlock_with_recovery(this->where(), "AAAA");
        ASSERT_FALSE(rec);
        EXPECT_EQ(rec.error(), c.recovery);
    }
    fs::remove(this->path());

    // A store without recovery, and stored costs that are refused or absurd.
    this->open_cheap("pw");
    state.lock();
    EXPECT_EQ(state.unlock_with_recovery(this->where(), "AAAA").error(), Error::NoRecovery);
    std::string text = slurp(this->path());
    // Both values still parse as numbers, so the refusal comes from the key derivation as Crypto,
    // not from the parser as Corrupt.
    for (const char* cost : {R"("kdf_mem_kib": 4294967295)", R"("kdf_iterations": 0)"}) {
        SCOPED_TRACE(cost);
        std::string bad = text;
        const std::string key = std::string(cost).substr(0, std::string(cost).find(':'));
        const auto from = bad.find(key);
        // Replaces from the quoted name up to the next comma, turning "kdf_iterations": 1 into
        // "kdf_iterations": 0. The rest of the file stays as it was.
        bad.replace(from, bad.find(',', from) - from, cost);
        std::ofstream(this->path(), std::ios::trunc) << bad;
        EXPECT_EQ(state.unlock(this->where(), "pw").error(), Error::Crypto);
    }
    EXPECT_FALSE(state.is_unlocked());
}

// The key derives from the file's first bytes while the rest is read; the
// whole file decides. Files laid out otherwise, cut short or damaged after
// the head answer as they always did.
TYPED_TEST(Lifecycle, TheWholeFileDecidesWhatItsHeadStarted) {
    using Kind = typename TestFixture::Kind;
    using Error = typename TestFixture::Error;
    auto& state = this->state_;
    this->open_cheap("pw");
    state.lock();
    const std::string ours = slurp(this->path());

    // Our writer's head names what the whole file does.
    const auto head = parse_head_v2<Kind>(std::string_view(ours).substr(0, file_head_room));
    ASSERT_TRUE(head);
    EXPECT_TRUE(same_password_wrap(*head, *this->stored()));
    // The head ends before the ciphertext, so it can start the key derivation but cannot open the
    // store.
    EXPECT_TRUE(head->data_ct.empty());
    // A file replaced between the two reads: any other number or wrap field
    // means the early key is not the file's.
    const std::function<void(FileV2<Kind>&)> changes[] = {
        [](auto& f) { ++f.kdf_mem_kib; },     [](auto& f) { ++f.kdf_iterations; },
        [](auto& f) { ++f.kdf_parallelism; }, [](auto& f) { f.pw_salt += "A"; },
        [](auto& f) { f.pw_nonce += "A"; },   [](auto& f) { f.pw_wrap += "A"; },
    };
    // One field differs at a time, so a comparison that leaves one out fails for that field.
    for (const auto& change : changes) {
        auto other = *head;
        change(other);
        EXPECT_FALSE(same_password_wrap(*head, other));
    }

    // The ciphertext moved to the front: no head to go on, the file still opens.
    const auto ct_at = ours.find(R"(  "data_ct")");
    std::string moved = ours;
    // Runs from the member's indent to the last quote in the file, which closes the ciphertext
    // because data_ct is written last.
    std::string ct_member = moved.substr(ct_at, moved.rfind('"') + 1 - ct_at);
    moved.erase(ct_at, ct_member.size());
    // JSON allows no comma after the last member.
    moved.erase(moved.rfind(','), 1);  // the comma before the member taken away
    // Position 2 lies behind the opening brace and its newline.
    moved.insert(2, ct_member + ",\n");
    ASSERT_FALSE(parse_head_v2<Kind>(moved));

    std::string damaged = ours;
    // The last quote closes the ciphertext, so this hits its final character; '!' is outside the
    // Base64 alphabet.
    damaged[damaged.rfind('"') - 1] = '!';  // the ciphertext's Base64 breaks
    const std::string cut = ours.substr(0, ours.size() / 2);

    // The two damaged rows show the order of the checks. The password is proved against the wrap
    // first, so a wrong one answers WrongPassword, and only the right one gets as far as finding
    // the ciphertext corrupt.
    const struct {
        const char* name;
        const std::string& text;
        const char* password;
        std::optional<Error> error;
    } cases[] = {
        {"ours", ours, "pw", std::nullopt},
        {"ours, wrong password", ours, "pW", Error::WrongPassword},
        {"ciphertext first", moved, "pw", std::nullopt},
        {"cut short", cut, "pw", Error::Corrupt},
        {"damaged ciphertext", damaged, "pw", Error::Corrupt},
        {"damaged ciphertext, wrong password", damaged, "pW", Error::WrongPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(this->path(), std::ios::trunc) << c.text;
        auto r = state.unlock(this->where(), c.password);
        if (c.error) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), *c.error);
            EXPECT_FALSE(state.is_unlocked());
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(this->items(), 1u);
            // Closed again so that the next case cannot pass on a store left open by this one.
            state.lock();
        }
    }
}

// A payload large enough to be decrypted on several cores opens whole, and
// any changed byte of its ciphertext or tag is a wrong password, as it is
// for a small one.
TYPED_TEST(Lifecycle, ALargePayloadOpensWholeOrNotAtAll) {
    using Error = typename TestFixture::Error;
    using Open = typename TestFixture::Open;
    using Undo = typename TestFixture::Undo;
    auto& state = this->state_;
    this->open_cheap("pw");
    // Every item writes at least five bytes of payload.
    const std::size_t added = crewed_open_from / 5;
    // All items go in with a single write. The undo does nothing but must not be empty, because an
    // empty Undo tells modify() that nothing changed and the write would be skipped.
    ASSERT_TRUE(state.modify(this->where(), [&](Open& open) -> Result<Undo, Error> {
        for (std::size_t i = 0; i < added; ++i) TypeParam::add_item(open);
        return Undo([](Open&) {});
    }));
    state.lock();
    const std::string ours = slurp(this->path());
    const auto file = this->stored();
    ASSERT_TRUE(file);
    const auto ct = base64_decode(file->data_ct);
    ASSERT_TRUE(ct);
    // Guards the test itself: a smaller payload would take the ordinary path and leave the one
    // meant here untested.
    ASSERT_GE(ct->size(), crewed_open_from + aead_tag_size);
    // A letter of a text in the middle, whose case can change with the
    // payload still readable: the tag alone refuses that one, though the
    // payload's reading may start before the tag is known.
    const auto wrap = decode_wrap_fields(file->pw_salt, file->pw_nonce, file->pw_wrap);
    ASSERT_TRUE(wrap);
    // Opens the file by hand in the store's own steps: the password unwraps the data key, and the
    // data key decrypts the payload.
    const auto key = unwrap_key("pw", stored_params(*file), *wrap);
    ASSERT_TRUE(key);
    const auto nonce = base64_decode(file->data_nonce);
    ASSERT_TRUE(nonce);
    const auto plain = decrypt_blob(key.value(), *nonce, *ct);
    ASSERT_TRUE(plain);
    std::string readable(reinterpret_cast<const char*>(plain->data()), plain->size());
    // Searching from the middle finds a letter well away from both ends of the payload.
    const std::size_t letter = readable.find(TypeParam::added_text, readable.size() / 2);
    ASSERT_NE(letter, std::string::npos);
    // Bit 0x20 is the case bit of ASCII letters: 'N' (0x4e) becomes 'n' (0x6e), and 'l' becomes
    // 'L'. The +1 steps over the quote.
    readable[letter + 1] ^= 0x20;
    // Proves that the changed text still parses, so a refusal of that case below can only come
    // from the tag.
    ASSERT_TRUE(parse_payload<typename TestFixture::Kind>(readable));
    wipe(readable);

    // Changes one byte of the decoded ciphertext and encodes it again, so the Base64 and the
    // length stay valid and only the authentication can fail. Payload and ciphertext share
    // offsets, which is why `letter` can be used here as well.
    const auto flipped = [&](std::size_t at) {
        auto bytes = *ct;
        bytes[at] ^= 0x20;
        std::string text = ours;
        text.replace(text.find(file->data_ct), file->data_ct.size(), base64_encode(bytes));
        return text;
    };
    const struct {
        const char* name;
        std::string text;
        std::optional<Error> error;
    } cases[] = {
        {"whole", ours, std::nullopt},
        {"first byte changed", flipped(0), Error::WrongPassword},
        {"a middle byte changed", flipped(ct->size() / 2 + 1), Error::WrongPassword},
        {"a letter's case changed", flipped(letter + 1), Error::WrongPassword},
        {"last byte before the tag changed", flipped(ct->size() - aead_tag_size - 1), Error::WrongPassword},
        {"tag changed", flipped(ct->size() - 1), Error::WrongPassword},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(this->path(), std::ios::trunc) << c.text;
        auto r = state.unlock(this->where(), "pw");
        if (c.error) {
            ASSERT_FALSE(r);
            EXPECT_EQ(r.error(), *c.error);
            EXPECT_FALSE(state.is_unlocked());
        } else {
            ASSERT_TRUE(r);
            // The added items and the one from open_cheap().
            EXPECT_EQ(this->items(), added + 1);
            state.lock();
        }
    }
}

TYPED_TEST(Lifecycle, VersionOneIsMigratedWithItsOwnCosts) {
    using Error = typename TestFixture::Error;
    using Kind = typename TestFixture::Kind;
    auto& state = this->state_;
    // Opening a file for writing does not create missing folders.
    fs::create_directories(this->path().parent_path());
    const std::string old = this->v1_file("pw", TypeParam::v1_payload);
    std::ofstream(this->path()) << old;

    auto wrong = state.unlock(this->where(), "nope");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error(), Error::WrongPassword);
    // A wrong password must leave the old file as it was, byte for byte.
    EXPECT_EQ(slurp(this->path()), old);

    // Opening a version-1 file includes writing it as version 2. If that write fails the unlock
    // fails too, leaving the store locked and the old file in place for another try.
    this->block_writes();
    auto blocked = state.unlock(this->where(), "pw");
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error(), Error::Io);
    EXPECT_EQ(slurp(this->path()), old);
    EXPECT_FALSE(state.is_unlocked());
    this->unblock_writes();

    ASSERT_TRUE(state.unlock(this->where(), "pw"));
    // Version 1 had no recovery wrap to carry over.
    EXPECT_FALSE(state.has_recovery());
    auto file = this->stored();
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, 2u);
    if constexpr (Kind::levelled) {
        EXPECT_EQ(state.level(), "fort");
        EXPECT_EQ(file->level, "fort");
    }
    // The migrated file keeps the cost it came with and is not raised to the normal 65536, 3 and
    // 1.
    EXPECT_EQ(stored_params(*file), KdfParams({64, 2, 2}));
    EXPECT_EQ(file->rec_wrap, "");

    // Later password changes keep the version-1 lanes.
    ASSERT_TRUE(state.change_password(this->where(), "pw", "pw2"));
    // The normal cost has one lane, so a 2 here can only come from the old file.
    EXPECT_EQ(this->stored()->kdf_parallelism, 2u);
    state.lock();
    ASSERT_TRUE(state.unlock(this->where(), "pw2"));
    EXPECT_EQ(this->items(), 1u);
}

TYPED_TEST(Lifecycle, EveryChangeNeedsAnOpenStore) {
    using Error = typename TestFixture::Error;
    auto& state = this->state_;
    const auto w = this->where();
    // No file exists and the passwords are made up: Locked must come before any look at either.
    EXPECT_EQ(state.change_level(w, "pw", "fort").error(), Error::Locked);
    EXPECT_EQ(state.change_password(w, "pw", "x").error(), Error::Locked);
    EXPECT_EQ(state.reset_password(w, "x").error(), Error::Locked);
    EXPECT_EQ(state.setup_recovery(w).error(), Error::Locked);
    EXPECT_EQ(state.remove_recovery(w).error(), Error::Locked);
    EXPECT_EQ(state.inspect([](const typename TestFixture::Open&) {}).error(), Error::Locked);
    // The location comes first.
    EXPECT_EQ(state.remove_recovery(this->nowhere()).error(), Error::Io);
    // A refused change must not leave a new file behind.
    EXPECT_FALSE(fs::exists(this->path()));
}

TYPED_TEST(Lifecycle, CredentialChanges) {
    using Error = typename TestFixture::Error;
    auto& state = this->state_;
    const auto w = this->where();
    this->open_cheap("pw");
    // The password is checked even though the level asked for is the one the store already has.
    EXPECT_EQ(state.change_level(w, "bad", "normal").error(), Error::WrongPassword);
    EXPECT_EQ(state.change_password(w, "bad", "x").error(), Error::WrongPassword);

    // The cheap test cost gives way to the normal one.
    const auto before = this->stored();
    ASSERT_TRUE(state.change_level(w, "pw", "normal"));
    const auto after = this->stored();
    EXPECT_EQ(stored_params(*after), KdfParams({65536, 3, 1}));
    EXPECT_NE(after->pw_salt, before->pw_salt);
    EXPECT_NE(after->pw_nonce, before->pw_nonce);
    EXPECT_NE(after->data_nonce, before->data_nonce);  // every write seals anew

    // Needs no old password, since the store is already open and its data key is in memory.
    ASSERT_TRUE(state.reset_password(w, "fresh"));
    auto code1 = state.setup_recovery(w);
    // A second setup replaces the first code, which the unlock attempts below confirm.
    auto code2 = state.setup_recovery(w);
    ASSERT_TRUE(code1 && code2);
    state.lock();
    EXPECT_EQ(state.unlock(w, "pw").error(), Error::WrongPassword);
    EXPECT_EQ(state.unlock_with_recovery(w, code1.value()).error(), Error::WrongPassword);
    ASSERT_TRUE(state.unlock_with_recovery(w, code2.value()));
    // A recovery unlock leaves the password wrap as it was.
    ASSERT_TRUE(state.remove_recovery(w));
    ASSERT_TRUE(state.remove_recovery(w));  // also without one
    EXPECT_FALSE(state.has_recovery());
    EXPECT_EQ(this->stored()->rec_wrap, "");
    state.lock();
    // The password set before the recovery unlock still opens the store, and its item came through
    // all the changes.
    ASSERT_TRUE(state.unlock(w, "fresh"));
    EXPECT_EQ(this->items(), 1u);
}

TYPED_TEST(Lifecycle, FailedWritesLeaveMemoryAndFileAsTheyWere) {
    using Error = typename TestFixture::Error;
    using Open = typename TestFixture::Open;
    using Undo = typename TestFixture::Undo;
    auto& state = this->state_;
    const auto w = this->where();
    this->open_cheap("pw");
    // Gives remove_recovery something to take away and setup_recovery something to replace, so a
    // missing undo shows in either.
    ASSERT_TRUE(state.setup_recovery(w));
    const std::string file_before = slurp(this->path());
    const auto level_before = state.level();
    this->block_writes();

    using Op = std::function<Error()>;
    // The arguments are valid, so the failing write is the only reason for an error. Each
    // operation runs on the state the one before it left, which must still be the original.
    const std::pair<const char*, Op> ops[] = {
        {"change_level", [&] { return state.change_level(w, "pw", "fort").error(); }},
        {"change_password", [&] { return state.change_password(w, "pw", "other").error(); }},
        {"reset_password", [&] { return state.reset_password(w, "other").error(); }},
        {"setup_recovery", [&] { return state.setup_recovery(w).error(); }},
        {"remove_recovery", [&] { return state.remove_recovery(w).error(); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        EXPECT_EQ(op(), Error::Io);
        // The file must be identical, not just readable: a successful write would have sealed it
        // anew under another nonce.
        EXPECT_EQ(slurp(this->path()), file_before);
        EXPECT_TRUE(state.has_recovery());
        EXPECT_EQ(state.level(), level_before);
    }
    // The cost is checked as well, because a change of password or level may already have put a
    // new one in memory when the write fails.
    std::optional<KdfParams> kdf;
    ASSERT_TRUE(state.inspect([&](const Open& o) { kdf = o.kdf; }));
    EXPECT_EQ(*kdf, cheap_kdf);
    // The old password still proves itself against memory.
    EXPECT_EQ(state.change_password(w, "other", "x").error(), Error::WrongPassword);

    // The general helper undoes a payload change the same way.
    auto added = state.modify(w, [](Open& o) -> Result<Undo, Error> {
        TypeParam::add_item(o);
        return Undo([](Open& u) { TypeParam::drop_item(u); });
    });
    // The item was added in memory before the write failed, so a count of 1 shows that the undo
    // ran.
    EXPECT_EQ(added.error(), Error::Io);
    EXPECT_EQ(this->items(), 1u);
}

TYPED_TEST(Lifecycle, AChangeThatAltersNothingWritesNothing) {
    using Error = typename TestFixture::Error;
    using Open = typename TestFixture::Open;
    using Undo = typename TestFixture::Undo;
    auto& state = this->state_;
    this->open_cheap("pw");
    const std::string file_before = slurp(this->path());
    // A write now would fail, so success shows that none was tried.
    this->block_writes();
    // An empty Undo is how a change says that it altered nothing.
    auto unchanged = state.modify(this->where(), [](Open&) -> Result<Undo, Error> { return Undo(); });
    EXPECT_TRUE(unchanged.ok());
    EXPECT_EQ(slurp(this->path()), file_before);
    // Errors of the change still come first.
    auto declined =
        state.modify(this->where(), [](Open&) -> Result<Undo, Error> { return Err{Error::NoRecovery}; });
    EXPECT_EQ(declined.error(), Error::NoRecovery);
    // A change that is written goes through.
    this->unblock_writes();
    auto added = state.modify(this->where(), [](Open& o) -> Result<Undo, Error> {
        TypeParam::add_item(o);
        return Undo([](Open& u) { TypeParam::drop_item(u); });
    });
    ASSERT_TRUE(added);
    state.lock();
    ASSERT_TRUE(state.unlock(this->where(), "pw"));
    // Read back from disk after a lock, so the second item was really written.
    EXPECT_EQ(this->items(), 2u);
}

TYPED_TEST(Lifecycle, AThrowingOperationPoisonsTheLock) {
    using Error = typename TestFixture::Error;
    using Open = typename TestFixture::Open;
    using Undo = typename TestFixture::Undo;
    using Probe = StateProbe<typename TestFixture::Kind>;
    auto& state = this->state_;
    const auto w = this->where();
    this->open_cheap("pw");
    ASSERT_TRUE(state.setup_recovery(w));
    // The exception reaches the caller, but it leaves while the operation holds the state's lock,
    // which marks the state as poisoned from then on.
    EXPECT_THROW(
        (void)state.modify(w, [](Open&) -> Result<Undo, Error> { throw std::runtime_error("unexpected"); }),
        std::runtime_error);

    // These answer as a locked store would, although the probe below finds the open store still in
    // memory.
    EXPECT_FALSE(state.is_unlocked());
    EXPECT_FALSE(state.has_recovery());
    EXPECT_FALSE(state.level());
    state.lock();  // does nothing, does not fail
    EXPECT_TRUE(Probe::open(state).has_value());
    // Io rather than Locked, so a caller can tell a poisoned state from a closed store.
    EXPECT_EQ(state.remove_recovery(w).error(), Error::Io);
    EXPECT_EQ(state.inspect([](const Open&) {}).error(), Error::Io);
    // Opening still does its work, then answers Io.
    EXPECT_EQ(state.unlock(w, "pw").error(), Error::Io);
    std::ofstream(this->path(), std::ios::trunc) << this->v1_file("pw", TypeParam::v1_payload);
    EXPECT_EQ(state.unlock(w, "pw").error(), Error::Io);
    // The file is migrated before the poisoned lock is met, so the error does not mean that the
    // disk is unchanged.
    EXPECT_EQ(this->stored()->version, 2u);  // the migration stays written
    // A create writes its file, then answers Io.
    const fs::path other = this->dir_ / "other.dat";
    EXPECT_EQ(state.create(at(other), "pw", "normal", false).error(), Error::Io);
    EXPECT_TRUE(fs::exists(other));
}

TYPED_TEST(Lifecycle, PoisonedByAnotherHolder) {
    using Error = typename TestFixture::Error;
    using Probe = StateProbe<typename TestFixture::Kind>;
    auto& state = this->state_;
    // Poisoned before anything was opened, so no open store is left in memory.
    Probe::poison(state);
    EXPECT_EQ(state.create(this->where(), "pw", "normal", false).error(), Error::Io);
    // The file is complete before the result goes into the state, and it stays although the answer
    // is Io.
    EXPECT_TRUE(fs::exists(this->path()));
    EXPECT_FALSE(Probe::open(state).has_value());
    // The existing file is noticed before the poisoned state matters, so the second answer differs
    // from the first.
    EXPECT_EQ(state.create(this->where(), "pw", "normal", false).error(), Error::AlreadyExists);
}

}  // namespace
}  // namespace orv::store
