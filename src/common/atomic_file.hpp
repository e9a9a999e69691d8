// Durable replacement of a whole file: write a fresh "<name>.tmp" beside the
// target, fsync it, move it into place, fsync the folder. Shared by every
// stored file (vault, authenticator, settings).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace orv {

enum class Publish : std::uint8_t {
    Replace,   // rename over whatever file is at the target
    IfAbsent,  // fail with AtomicWrite::Exists rather than replace anything
};

struct AtomicWriteOptions {
    Publish publish = Publish::Replace;
    // Stands in for the target's name in the temporary name when that name
    // is empty or not valid UTF-8 (e.g. "vault.orvane").
    std::string_view fallback_name = "file";
    // Off only for benchmarks that measure everything but the disk flush.
    bool sync = true;
};

enum class AtomicWrite : std::uint8_t { Ok, Failed, Exists };

// Creates the missing folders of the target (mode 0700), removes a stale
// temporary regular file or symlink, creates the temporary file with
// O_EXCL|O_NOFOLLOW and mode 0600, writes `bytes`, and publishes it. On any
// failure the target is untouched and our temporary file is removed.
AtomicWrite write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                              const AtomicWriteOptions& options = {});

// The temporary file used for `target`: same folder, name + ".tmp".
std::filesystem::path temp_path_for(const std::filesystem::path& target, std::string_view fallback_name);

// Creates `folder` and its missing ancestors with mode 0700; an existing
// folder is no failure.
bool make_private_dirs(const std::filesystem::path& folder);

}  // namespace orv
