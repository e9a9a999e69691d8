// Handing a verified package to the desktop's default handler.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/platform.hpp"

namespace orv::platform::linux_host {

// Opens a file with the desktop's default handler for its type.
inline constexpr const char* default_package_opener = "xdg-open";

// How long an opener that is still running may take before it counts as
// launched: some handlers stay in front until the user closes them.
inline constexpr std::chrono::milliseconds opener_grace{5000};

// Starts `opener` (looked up on PATH) with `file` as its only argument, input
// and output on /dev/null. True once it launched: it ended with status 0, or
// it is still running after `grace`. False when it cannot be started or fails.
bool open_with(const std::string& opener, const std::filesystem::path& file,
               std::chrono::milliseconds grace = opener_grace);

// Opens packages with `program` (the desktop's default handler unless a test
// names another).
class SpawnOpener final : public PackageOpener {
public:
    SpawnOpener() : SpawnOpener(default_package_opener) {}
    explicit SpawnOpener(std::string program) : program_(std::move(program)) {}
    bool open(const std::filesystem::path& file) override { return open_with(program_, file); }

private:
    std::string program_;
};

}  // namespace orv::platform::linux_host
