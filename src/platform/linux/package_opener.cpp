/*
 * Spawns the opener and polls it until it exits or the grace period ends, so the calling thread
 * can block for that long.
 */
#include "platform/linux/package_opener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace orv::platform::linux_host {

namespace {

constexpr std::chrono::milliseconds poll_step{20};

}  // namespace

bool open_with(const std::string& opener, const std::filesystem::path& file, std::chrono::milliseconds grace) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The driver's answers go to stdout: the opener must not write there.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // argv needs writable char pointers, so both strings are held in locals that last through the
    // spawn.
    std::string arg0 = opener;
    std::string arg1 = file.string();
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = 0;
    int started = posix_spawnp(&pid, opener.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so any nonzero value means no child to wait
    // for.
    if (started != 0) return false;

    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (true) {
        int status = 0;
        // WNOHANG returns 0 while the child runs, which falls through to the deadline check. With
        // a grace of 5000 ms and 20 ms steps that is at most about 250 polls.
        pid_t done = waitpid(pid, &status, WNOHANG);
        // Death by a signal counts as failure, like a nonzero exit status.
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return true;
        std::this_thread::sleep_for(poll_step);
    }
}

}  // namespace orv::platform::linux_host
