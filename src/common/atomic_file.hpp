// Durable replacement of a whole file: write a fresh "<name>.tmp" beside the
// target, fsync it, move it into place, fsync the folder. Shared by every
// stored file (vault, authenticator, settings) and the backup copies. A
// target that is a symbolic link is resolved once, before anything is
// written: the file it leads to is replaced and the link stays.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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
    // Off for a place the user chose: a missing folder is then a failure.
    bool make_folders = true;
    // A temporary name of its own ("<name>.<random>.tmp") instead of the
    // shared one, for folders that are not ours: nothing there is removed.
    bool unique_temp = false;
};

enum class AtomicWrite : std::uint8_t { Ok, Failed, Exists };

// Resolves a link at the target, creates the missing folders of the file to
// replace (mode 0700), removes a stale temporary regular file or symlink,
// creates the temporary file with O_EXCL|O_NOFOLLOW and mode 0600, writes
// `bytes`, and publishes it. On any failure the target is untouched and our
// temporary file is removed.
AtomicWrite write_file_atomic(const std::filesystem::path& target, std::string_view bytes,
                              const AtomicWriteOptions& options = {});

// Appends the next bytes to the temporary file; false when a write failed.
using FilePieces = std::function<bool(std::string_view)>;
// The same write with the bytes made while they are written, for files too
// large to hold twice: `fill` hands them to the writer it gets, in order,
// and answers false when it stopped (a write failed, or it could not make
// them). Each failure is handled as a failed write.
AtomicWrite write_file_atomic(const std::filesystem::path& target,
                              const std::function<bool(const FilePieces&)>& fill,
                              const AtomicWriteOptions& options = {});

// The temporary file used for `target`: same folder, name + ".tmp".
std::filesystem::path temp_path_for(const std::filesystem::path& target, std::string_view fallback_name);

// The file a write to `target` replaces: `target` itself, or the end of the
// chain of symbolic links starting there (it may not exist yet). nullopt when
// the chain cannot be followed (a loop, an unreadable link or folder).
std::optional<std::filesystem::path> link_destination(const std::filesystem::path& target);

// Creates `folder` and its missing ancestors with mode 0700; an existing
// folder is no failure.
bool make_private_dirs(const std::filesystem::path& folder);

}  // namespace orv
