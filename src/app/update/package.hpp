// The verified download turned into the file that is opened: a ZIP archive
// gives up its only entry, anything else is the package itself.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orv::app {

struct PackageFile {
    std::string name;  // a plain file name: no "/", no ".."
    std::string bytes;
};

// A local-file or empty-archive signature at the start.
bool is_zip(std::string_view bytes);

// The archive's single entry, refused when the archive holds any other
// number of entries, when the name is empty, ".", holds "/" or "..", when it
// is encrypted, bigger than `max_size`, or fails its CRC.
std::optional<PackageFile> unzip_package(std::string_view archive, std::size_t max_size);

// The file name a downloaded package is opened under: the last path segment
// of its address when it is made of letters, digits, ".", "_" and "-" and
// does not start with ".", else `fallback`.
std::string package_name(std::string_view url, std::string_view fallback);

// A name that may be used inside the download folder.
bool safe_entry_name(std::string_view name);

}  // namespace orv::app
