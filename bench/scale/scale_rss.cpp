#include "scale_rss.hpp"

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "scale_data.hpp"

namespace orv::bench {

namespace {

// VmRSS of this process, in MB (the kernel gives kB).
double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

}  // namespace

std::optional<RssFigures> probe_rss(const std::filesystem::path& vault, const std::string& password) {
    // popen's shell would read its own /proc/self/exe: resolve ours first.
    // The paths are ours (mkdtemp under /dev/shm or /tmp): no quoting needed.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    const std::string command = self.string() + " --rss-probe " + vault.string() + " '" + password + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr) return std::nullopt;
    RssFigures f;
    const int read = std::fscanf(child, "%lf %lf %lf", &f.before_mb, &f.unlocked_mb, &f.locked_mb);
    if (::pclose(child) != 0 || read != 3) return std::nullopt;
    return f;
}

int run_rss_probe(const char* vault, const char* password) {
    vault::VaultState state;
    RssFigures f;
    f.before_mb = resident_mb();
    // On threads of their own, as the program runs its commands on a worker
    // pool: the heap of a thread's arena is the one to give back.
    bool ok = false;
    std::thread([&] { ok = bool(state.unlock(locator(vault), password)); }).join();
    if (!ok) return 1;
    f.unlocked_mb = resident_mb();
    std::thread([&] { state.lock(); }).join();
    f.locked_mb = resident_mb();
    std::printf("%.1f %.1f %.1f\n", f.before_mb, f.unlocked_mb, f.locked_mb);
    return 0;
}

}  // namespace orv::bench
