// Resident memory of a fresh process around one unlock and lock.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orv::bench {

struct RssFigures {
    double before_mb = 0;
    double unlocked_mb = 0;
    double locked_mb = 0;
};

// Runs this program again as `--rss-probe FILE PASSWORD` and reads its figures.
std::optional<RssFigures> probe_rss(const std::filesystem::path& vault, const std::string& password);

// The probe itself: unlocks FILE, locks it, prints the three figures; the exit code.
int run_rss_probe(const char* vault, const char* password);

}  // namespace orv::bench
