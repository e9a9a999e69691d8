/*
 * Checks that secrets leave no readable bytes behind and that key memory stays locked in RAM while
 * it is in use. The WipedString tests look at the buffer itself after an assignment or a move, not
 * only at the visible text. The KeyMemory tests follow a lock through creation, sharing of a page,
 * copies, moves, growth and release, and catch a block's bytes as it is freed. They share the
 * process-wide count of locked pages, so a test that expects zero relies on earlier keys being
 * gone.
 */
#include "common/secret.hpp"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "common/secret_lock.hpp"
#include "key_memory.hpp"

namespace orv {
namespace {

const std::string old_text(40, 'S');  // on the heap, past any inline buffer
const std::string new_text = "short";

// Whether none of the old text's bytes is left past the text in `s`.
bool tail_clean(const std::string& s) {
    const char* begin = s.data() + s.size();
    return std::all_of(begin, s.data() + s.capacity(), [](char c) { return c == '\0'; });
}

// A replacement that keeps the buffer must not leave the old text's tail in it.
TEST(WipedString, ReplacingKeepsNoStaleTail) {
    const struct {
        const char* name;
        std::function<void(WipedString&)> assign;
    } cases[] = {
        {"copy of a WipedString",
         [](WipedString& s) {
             const WipedString o(new_text);
             s = o;
         }},
        {"copy of a string", [](WipedString& s) { s = new_text; }},
        {"a string view", [](WipedString& s) { s = std::string_view(new_text); }},
        {"a literal", [](WipedString& s) { s = "short"; }},
    };
    for (const auto& c : cases) {
        WipedString s(old_text);
        // The address is taken before the assignment. If the string moved to a new buffer, the
        // tail check would look at fresh memory and prove nothing. With the buffer kept, "short"
        // covers 5 of the 40 old bytes and the other 35 must read as zero.
        const char* buffer = s.data();
        c.assign(s);
        EXPECT_EQ(s, new_text) << c.name;
        ASSERT_EQ(s.data(), buffer) << c.name << ": the case needs a reused buffer";
        EXPECT_TRUE(tail_clean(s)) << c.name;
    }
}

// A move hands the old buffer to the source, which must not read as the old text.
TEST(WipedString, MovingInLeavesTheOldTextNowhere) {
    // Runs the move once from a WipedString and once from a plain std::string. Both sources hold
    // 50 characters, enough to be on the heap, so there is a buffer to exchange.
    for (const bool from_plain : {false, true}) {
        WipedString s(old_text);
        const char* buffer = s.data();
        std::string plain(50, 'n');
        WipedString wiped(std::string(50, 'n'));
        if (from_plain) {
            s = std::move(plain);
        } else {
            s = std::move(wiped);
        }
        // The cast gives both branches the same type, so the reference binds to the moved-from
        // object itself. A copy would have another buffer and break the address check below.
        const std::string& source = from_plain ? plain : static_cast<const std::string&>(wiped);
        EXPECT_EQ(s, std::string(50, 'n'));
        ASSERT_EQ(source.data(), buffer) << from_plain << ": the case needs the buffers swapped";
        EXPECT_TRUE(source.empty());
        EXPECT_TRUE(tail_clean(source)) << from_plain;
    }
}

// A WipedString binds to a const std::string& without a conversion call, so code that takes
// strings can read it directly.
TEST(WipedString, ReadsAndComparesAsAString) {
    WipedString s("abc");
    const std::string& plain = s;
    EXPECT_EQ(plain, "abc");
    EXPECT_TRUE(s == std::string("abc"));
    EXPECT_TRUE(s != WipedString("abd"));
    WipedString copy = s;
    WipedString moved = std::move(copy);
    EXPECT_EQ(moved, "abc");
}

using test::freed_bytes;
using test::page_locked;
using test::watch_free;

bool all_zero(const std::vector<std::uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

TEST(KeyMemory, LockedWhileAliveWipedAndUnlockedWhenGone) {
    ASSERT_EQ(locked_key_pages(), 0u);
    auto key = std::make_unique<SecretBytes>(SecretBytes::locked(32));
    // The non-zero fill is what gives the later all-zero check its meaning.
    std::fill(key->data(), key->data() + key->size(), 0xA5);
    const std::uint8_t* where = key->data();
    EXPECT_TRUE(key->memory_locked());
    EXPECT_TRUE(page_locked(where));
    EXPECT_GE(locked_key_pages(), 1u);

    // The watch has to be set before the reset, because the bytes are to be seen as they are at
    // the moment the block is freed.
    watch_free(where, 32);
    key.reset();
    auto freed = freed_bytes();
    ASSERT_TRUE(freed);
    EXPECT_TRUE(all_zero(*freed));
    EXPECT_EQ(locked_key_pages(), 0u);
    EXPECT_FALSE(page_locked(where));
}

// Locks are counted per page, not per key: the ranges at offsets 0 and 64 lie in the same
// 4096-byte page, so the count is 1. Releasing the first must not unlock the page under the
// second.
TEST(KeyMemory, APageSharedByTwoKeysStaysLockedUntilBothGo) {
    alignas(4096) static std::uint8_t page[4096];
    ASSERT_TRUE(lock_key_memory(page, 32));
    ASSERT_TRUE(lock_key_memory(page + 64, 32));
    EXPECT_EQ(locked_key_pages(), 1u);
    unlock_key_memory(page, 32);
    EXPECT_TRUE(page_locked(page + 64));
    unlock_key_memory(page + 64, 32);
    EXPECT_FALSE(page_locked(page));
    EXPECT_EQ(locked_key_pages(), 0u);

    // A key across a page boundary holds both pages.
    alignas(4096) static std::uint8_t two[8192];
    // The range runs from 4080 to 4112, so 16 bytes fall in the first page and 16 in the second.
    ASSERT_TRUE(lock_key_memory(two + 4080, 32));
    EXPECT_TRUE(page_locked(two) && page_locked(two + 4096));
    unlock_key_memory(two + 4080, 32);
    EXPECT_FALSE(page_locked(two) || page_locked(two + 4096));
}

// A copy gets a locked block of its own, while a move hands over the existing block along with its
// lock.
TEST(KeyMemory, CopiesMovesAndGrowthKeepTheLock) {
    SecretBytes key = SecretBytes::locked(32);
    key.data()[0] = 7;
    SecretBytes copy = key;
    EXPECT_TRUE(copy.memory_locked());
    EXPECT_TRUE(page_locked(copy.data()));
    EXPECT_EQ(copy, key);

    const std::uint8_t* where = key.data();
    SecretBytes moved = std::move(key);
    EXPECT_EQ(moved.data(), where);
    EXPECT_TRUE(moved.memory_locked());
    EXPECT_FALSE(key.memory_locked());  // NOLINT(bugprone-use-after-move): the husk holds no lock

    SecretBytes assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.memory_locked());

    // The address still names the live block, since both moves passed it on. Growing to 4096 bytes
    // must lock the new block, carry the contents over and wipe the old block before it is freed.
    watch_free(where, 32);
    assigned.resize(4096);  // a new block: the old one is wiped and freed
    auto freed = freed_bytes();
    ASSERT_TRUE(freed);
    EXPECT_TRUE(all_zero(*freed));
    EXPECT_TRUE(assigned.memory_locked());
    EXPECT_EQ(assigned.data()[0], 7);
    // Offset 4000 lies far beyond the original 32 bytes, so this shows that the lock covers the
    // added part too.
    EXPECT_TRUE(page_locked(assigned.data() + 4000));

    // The argument is room, not length: the text starts empty, and 100 characters outgrow the 4
    // asked for.
    SecretString text = SecretString::locked(4);
    for (char c : std::string(100, 'x')) text.push_back(c);
    EXPECT_EQ(text.str(), std::string(100, 'x'));
    EXPECT_TRUE(text.memory_locked());
    EXPECT_TRUE(page_locked(text.data()));

    // Plain secrets (payloads) are never locked.
    SecretBytes payload(32);
    EXPECT_FALSE(payload.memory_locked());
}

// Without CAP_IPC_LOCK and with a lock limit of 0, as for a user at the
// limit: the keys still work and the refusal is reported once.
TEST(KeyMemory, RefusedLocksFallBackAndAreReportedOnce) {
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    // Dropping the capability and the limit would spoil the other key tests, so it happens in a
    // child process. The child reports through its exit code, 10 to 14 naming the step that
    // failed, and through stderr, which goes into the pipe. It leaves with _exit so that the
    // parent's exit handlers and buffered output are not run twice.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(err[1], STDERR_FILENO);
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        // Version 3 of the capability interface splits the set over two 32-bit halves, hence two
        // elements.
        __user_cap_data_struct caps[2]{};
        const rlimit none{0, 0};
        if (::syscall(SYS_capget, &header, caps) != 0) ::_exit(10);
        caps[0].effective = caps[1].effective = 0;
        if (::syscall(SYS_capset, &header, caps) != 0 || ::setrlimit(RLIMIT_MEMLOCK, &none) != 0) ::_exit(11);
        SecretBytes first = SecretBytes::locked(32);
        SecretBytes second = SecretBytes::locked(reinterpret_cast<const std::uint8_t*>("0123456789"), 10);
        SecretString text = SecretString::locked(32);
        text.push_back('k');
        if (first.memory_locked() || second.memory_locked() || text.memory_locked()) ::_exit(12);
        if (second.size() != 10 || second.data()[9] != '9' || text.str() != "k") ::_exit(13);
        if (locked_key_pages() != 0) ::_exit(14);
        ::_exit(0);
    }
    ::close(err[1]);
    std::string out;
    char buf[256];
    // The loop ends when read returns 0, which needs every write end closed: the parent's just
    // above and the child's when it exits. Reading before waitpid also keeps the child from
    // blocking on a full pipe.
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Three secrets asked for a lock and were refused, yet one line is expected.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.rfind("Orvane: key memory cannot be locked (", 0), 0u) << out;
    EXPECT_NE(out.find("keys may reach swap"), std::string::npos) << out;
}

}  // namespace
}  // namespace orv
