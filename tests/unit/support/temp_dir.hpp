// A private scratch folder per test, removed afterwards.
#pragma once

#include <sys/stat.h>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/read_file.hpp"

namespace orv::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orv-vault-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so it needs a writable buffer, and creates the
        // folder for its owner only.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        path_ = pattern;
    }
    ~TempDir() {
        // With an error code a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the folder while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

inline std::string slurp(const std::filesystem::path& p) { return read_file(p).value_or("<unreadable>"); }

// lstat reports a symlink itself, not its target. The mask drops the file type: 0100600 gives
// 0600.
inline unsigned mode_of(const std::filesystem::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 07777;
}

}  // namespace orv::test
