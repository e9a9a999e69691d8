// The single-instance guard on a real socket: later launches are read on the
// main context without blocking it, and slow, oversized or malformed peers
// are dropped while a real launch still gets through.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/single_instance.hpp"

namespace orv::platform::linux_host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous for a loaded machine; only a hang reaches it.
constexpr auto patience = 30s;

struct Running {
    fs::path dir;
    std::unique_ptr<InstanceGuard> guard;
    std::vector<Handover> launches;

    Running() {
        std::string name = (fs::temp_directory_path() / "orv-instance-XXXXXX").string();
        EXPECT_NE(::mkdtemp(name.data()), nullptr);
        dir = name;
        std::string error;
        EXPECT_EQ(InstanceGuard::acquire(dir, {{"orvane"}, "/"}, guard, error), InstanceGuard::Role::Primary)
            << error;
        guard->serve([this](Handover h) { launches.push_back(std::move(h)); });
    }
    ~Running() {
        guard.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs the main context until `done` holds; false when it never did.
    template <typename Done>
    bool spin_until(Done done) {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // A second launch, as the program makes it, on a thread of its own.
    std::future<InstanceGuard::Role> launch(Handover h) {
        return std::async(std::launch::async, [this, h] {
            std::unique_ptr<InstanceGuard> none;
            std::string error;
            return InstanceGuard::acquire(dir, h, none, error);
        });
    }

    int connect_raw() const {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = (dir / "instance.sock").string();
        std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        return fd;
    }
};

template <typename T>
bool ready(const std::future<T>& f) {
    return f.wait_for(0s) == std::future_status::ready;
}

// What a raw peer gets back once the guard is done with it.
std::string answer_after(int fd) {
    std::string out;
    char buf[16];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
}

TEST(InstanceGuard, HandsOverArgumentsAndWorkingFolder) {
    Running first;
    auto second = first.launch({{"orvane", "--startup", ""}, "/some folder"});
    ASSERT_TRUE(first.spin_until([&] { return ready(second); }));
    EXPECT_EQ(second.get(), InstanceGuard::Role::HandedOver);
    ASSERT_EQ(first.launches.size(), 1u);
    EXPECT_EQ(first.launches[0].args, (std::vector<std::string>{"orvane", "--startup", ""}));
    EXPECT_EQ(first.launches[0].cwd, "/some folder");
}

TEST(InstanceGuard, DropsBadMessagesWithoutAnAnswer) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"no final NUL", std::string("/\0orvane", 8)},
        {"too big", std::string(InstanceGuard::max_message + 1, '\0')},
    };
    for (const auto& c : cases) {
        Running first;
        int fd = first.connect_raw();
        auto answer = std::async(std::launch::async, [fd, &c] {
            std::size_t done = 0;
            while (done < c.bytes.size()) {
                ssize_t n = ::send(fd, c.bytes.data() + done, c.bytes.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;  // the guard stopped reading
                done += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            return answer_after(fd);
        });
        ASSERT_TRUE(first.spin_until([&] { return ready(answer); })) << c.name;
        EXPECT_EQ(answer.get(), "") << c.name;
        EXPECT_TRUE(first.launches.empty()) << c.name;
        ::close(fd);
    }
}

TEST(InstanceGuard, SlowPeerIsDroppedAtItsDeadlineWhileARealLaunchGetsThrough) {
    Running first;
    int slow = first.connect_raw();
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    // One byte at a time, never the whole message.
    std::thread trickle([&] {
        while (!stop && ::send(slow, "/", 1, MSG_NOSIGNAL) == 1) {
            ++sent;
            std::this_thread::sleep_for(300ms);
        }
    });
    ASSERT_TRUE(first.spin_until([&] { return sent >= 2; }));

    auto second = first.launch({{"orvane"}, "/"});
    ASSERT_TRUE(first.spin_until([&] { return ready(second); }));
    EXPECT_EQ(second.get(), InstanceGuard::Role::HandedOver);
    EXPECT_EQ(first.launches.size(), 1u);

    // The guard closes the slow peer once its time is up.
    auto closed = std::async(std::launch::async, [slow] { return answer_after(slow); });
    ASSERT_TRUE(first.spin_until([&] { return ready(closed); }));
    EXPECT_EQ(closed.get(), "");
    stop = true;
    trickle.join();
    ::close(slow);
    EXPECT_EQ(first.launches.size(), 1u);
}

TEST(InstanceGuard, ManySlowPeersCannotShutOutALaunch) {
    Running first;
    std::vector<int> idle;
    for (std::size_t i = 0; i < InstanceGuard::max_pending + 2; ++i) {
        // The guard accepts meanwhile, so the backlog never fills.
        auto fd = std::async(std::launch::async, [&first] { return first.connect_raw(); });
        ASSERT_TRUE(first.spin_until([&] { return ready(fd); }));
        idle.push_back(fd.get());
    }
    auto second = first.launch({{"orvane"}, "/"});
    ASSERT_TRUE(first.spin_until([&] { return ready(second); }));
    EXPECT_EQ(second.get(), InstanceGuard::Role::HandedOver);
    EXPECT_EQ(first.launches.size(), 1u);
    for (int fd : idle) ::close(fd);
}

}  // namespace
}  // namespace orv::platform::linux_host
