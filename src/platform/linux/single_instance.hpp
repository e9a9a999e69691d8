// One instance per user and identifier: the first launch holds a lock and
// listens on a Unix socket in the private run-time folder; a later launch
// sends its arguments and working directory there and ends. No session bus needed.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::platform::linux_host {

struct Handover {
    std::vector<std::string> args;
    std::string cwd;
};

class InstanceGuard {
public:
    enum class Role { Primary, HandedOver, Failed };

    // Takes the instance or hands `args` and `cwd` over to the one running.
    static Role acquire(const std::filesystem::path& runtime_dir, const Handover& mine,
                        std::unique_ptr<InstanceGuard>& guard, std::string& error);
    ~InstanceGuard();

    int listen_fd() const { return listen_fd_; }
    // Accepts one pending launch; nullopt for a peer of another user or a bad message.
    std::optional<Handover> accept_one();

private:
    InstanceGuard(int lock_fd, int listen_fd) : lock_fd_(lock_fd), listen_fd_(listen_fd) {}
    int lock_fd_;
    int listen_fd_;
};

// The wire form: NUL-terminated cwd, then NUL-terminated arguments.
std::string encode_handover(const Handover& h);
std::optional<Handover> decode_handover(const std::string& bytes);

}  // namespace orv::platform::linux_host
