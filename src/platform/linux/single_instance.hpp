// One instance per user and identifier: the first launch holds a lock and
// listens on a Unix socket in the private run-time folder; a later launch
// sends its arguments and working directory there and ends. No session bus needed.
#pragma once

#include <glib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace orv::platform::linux_host {

struct Handover {
    std::vector<std::string> args;
    std::string cwd;
};

class InstanceGuard final : public SingleInstance {
public:
    enum class Role { Primary, HandedOver, Failed };

    // A launch must send its whole message within this time and size, or it is dropped.
    static constexpr std::chrono::milliseconds deadline{2000};
    static constexpr std::size_t max_message = std::size_t{64} * 1024;
    // Launches read at the same time; a new one beyond this drops the oldest.
    static constexpr std::size_t max_pending = 8;

    // Takes the instance or hands `args` and `cwd` over to the one running.
    static Role acquire(const std::filesystem::path& runtime_dir, const Handover& mine,
                        std::unique_ptr<InstanceGuard>& guard, std::string& error);
    ~InstanceGuard() override;
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

    // Reads later launches on the default main context without ever blocking
    // it; `on_launch` runs there for each complete message of a same-user peer.
    void serve(std::function<void(Handover)> on_launch);
    void serve(std::function<void()> on_launch) override {
        serve([on_launch = std::move(on_launch)](const Handover&) { on_launch(); });
    }

private:
    struct Connection {
        InstanceGuard* guard = nullptr;
        int fd = -1;
        std::string bytes;
        guint reading = 0;
        guint expiry = 0;
    };
    InstanceGuard(int lock_fd, int listen_fd) : lock_fd_(lock_fd), listen_fd_(listen_fd) {}
    void accept_pending();
    // Reads what is there; false once the connection is finished with.
    bool read_some(Connection& c);
    void drop(Connection& c);

    int lock_fd_;
    int listen_fd_;
    guint listening_ = 0;
    std::list<Connection> pending_;
    std::function<void(Handover)> on_launch_;
};

// The wire form: NUL-terminated cwd, then NUL-terminated arguments.
std::string encode_handover(const Handover& h);
std::optional<Handover> decode_handover(const std::string& bytes);

}  // namespace orv::platform::linux_host
