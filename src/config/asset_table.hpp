// The page's files, stored Brotli-compressed in the program, and the script
// digests its content security policy carries.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::config {

struct AssetFile {
    std::string_view path;                 // "/index.html"
    std::span<const std::uint8_t> stored;  // one Brotli stream
};

struct PageDigests {
    std::string_view page;
    std::vector<std::string_view> digests;  // "'sha256-...'" of its inline scripts
};

class AssetTable {
public:
    AssetTable() = default;
    // `files` sorted by path; all data is constant and referred to in place.
    AssetTable(std::span<const AssetFile> files, std::vector<std::string_view> script_digests,
               std::vector<PageDigests> inline_digests);

    // The plain bytes, or nullopt when absent or not a valid stream.
    std::optional<std::string> get(std::string_view path) const;
    const AssetFile* find(std::string_view path) const;
    std::span<const AssetFile> files() const { return files_; }
    // The two script digests, then the page's inline ones.
    std::vector<std::string_view> digests_for(std::string_view page) const;

private:
    std::span<const AssetFile> files_;
    std::vector<std::string_view> script_digests_;
    std::vector<PageDigests> inline_digests_;
};

struct ServedAsset {
    std::string path;  // the entry's key
    std::string bytes;
    std::string mime_type;
    bool is_html = false;
};

// The lookup key of a request path: one trailing "/" dropped, percent-decoded,
// invalid UTF-8 replaced, "" -> "/index.html", components joined by "/".
std::string asset_key(std::string_view request_path);

// The entry answering a request: the path, then path + ".html", then
// path + "/index.html", then "/index.html". nullopt only without an index page.
std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path);

std::string_view mime_type_for(std::string_view path);

// Brotli decompression of one whole stream.
std::optional<std::string> brotli_decode(std::span<const std::uint8_t> stream);

}  // namespace orv::config
