/*
 * Finds the page's embedded files and unpacks them on request. A request path goes through
 * serve_asset, which has asset_key turn it into a table key, tries that key and its fallbacks, and
 * picks the MIME type from the entry that answered. The table keeps only views of the file data,
 * which must outlive it, and each get decompresses anew. The script digests are kept beside the
 * files and are handed out per page.
 */
#include "config/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace orv::config {

AssetTable::AssetTable(std::span<const AssetFile> files, std::vector<std::string_view> script_digests,
                       std::vector<PageDigests> inline_digests)
    : files_(files), script_digests_(std::move(script_digests)), inline_digests_(std::move(inline_digests)) {}

// Binary search by byte order of the paths: in an unsorted table, entries that exist could be
// missed.
const AssetFile* AssetTable::find(std::string_view path) const {
    auto it = std::lower_bound(files_.begin(), files_.end(), path,
                               [](const AssetFile& f, std::string_view p) { return f.path < p; });
    return it != files_.end() && it->path == path ? &*it : nullptr;
}

std::optional<std::string> AssetTable::get(std::string_view path) const {
    const AssetFile* f = find(path);
    if (f == nullptr) return std::nullopt;
    return brotli_decode(f->stored);
}

std::vector<std::string_view> AssetTable::digests_for(std::string_view page) const {
    // Starts from a copy of the digests shared by every page, so a page without inline scripts
    // still gets those.
    std::vector<std::string_view> out = script_digests_;
    for (const auto& p : inline_digests_) {
        if (p.page == page) out.insert(out.end(), p.digests.begin(), p.digests.end());
    }
    return out;
}

// Decodes into a buffer that doubles whenever it is full, as the plain size is not known
// beforehand. A stream that ends early stops the loop asking for more input and gives nullopt, as
// does an empty one.
std::optional<std::string> brotli_decode(std::span<const std::uint8_t> stream) {
    BrotliDecoderState* s = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (s == nullptr) return std::nullopt;
    std::string out;
    // The floor of 64 matters for an empty stream: doubling a size of 0 would never make room.
    out.resize(std::max<std::size_t>(stream.size(), 64));
    std::size_t in_left = stream.size();
    const std::uint8_t* in = stream.data();
    std::size_t written = 0;
    BrotliDecoderResult r;
    do {
        if (written == out.size()) out.resize(out.size() * 2);
        std::size_t out_left = out.size() - written;
        // Worked out anew on each round, because the resize above may have moved the buffer.
        auto* next = reinterpret_cast<std::uint8_t*>(out.data()) + written;
        r = BrotliDecoderDecompressStream(s, &in_left, &in, &out_left, &next, nullptr);
        written = out.size() - out_left;
    } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    BrotliDecoderDestroyInstance(s);
    // Trailing bytes after the stream make it invalid too.
    if (r != BROTLI_DECODER_RESULT_SUCCESS || in_left != 0) return std::nullopt;
    out.resize(written);
    return out;
}

namespace {

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A "%" without two hex digits after it stays as it is: "%41" becomes "A", while "%4" and
        // "%zz" pass unchanged.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string utf8_lossy(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < s.size()) {
        unsigned char c = byte(i);
        // The length comes from the lead byte's top bits; 0 marks a byte that cannot start a
        // sequence.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len != 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = (byte(i + k) & 0xC0) == 0x80;
        if (ok && len > 1) {
            // The mask keeps the lead byte's payload bits. For E2 82 AC, `len` is 3 and the mask
            // 0F, giving 2, then 82, then 20AC (hex).
            std::uint32_t cp = c & (0xFF >> (len + 1));
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(i + k) & 0x3F);
            // The smallest code point that needs each length, indexed by `len`; anything lower is
            // an overlong form.
            static constexpr std::uint32_t min_cp[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= min_cp[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// Decoding comes before the split, so an encoded slash separates components too. Empty and "."
// components are dropped: "/a//./b/" becomes "/a/b", and "/" becomes "/index.html".
std::string asset_key(std::string_view request_path) {
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    std::string path = utf8_lossy(percent_decode(request_path));
    if (path.empty()) path = "index.html";
    std::string key;
    std::size_t start = 0;
    // `start` may equal the size, which yields one last empty part that is skipped.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string_view part(path.data() + start, slash - start);
        if (!part.empty() && part != ".") {
            key += '/';
            key += part;
        }
        start = slash + 1;
    }
    return key.empty() ? "/index.html" : key;
}

std::string_view mime_type_for(std::string_view path) {
    if (ends_with(path, ".html")) return "text/html";
    if (ends_with(path, ".js")) return "text/javascript";
    if (ends_with(path, ".css")) return "text/css";
    if (ends_with(path, ".woff2")) return "font/woff2";
    if (ends_with(path, ".png")) return "image/png";
    if (ends_with(path, ".svg")) return "image/svg+xml";
    if (ends_with(path, ".json")) return "application/json";
    return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(const AssetTable& table, std::string_view request_path) {
    std::string key = asset_key(request_path);
    // For "/about" these are "/about", "/about.html", "/about/index.html" and "/index.html". An
    // entry that fails to decompress counts as absent, so the next one is tried.
    const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};
    for (const auto& c : candidates) {
        if (auto bytes = table.get(c)) {
            // Taken from the entry found, not the request, so "/about" answered by "/about.html"
            // is served as HTML.
            std::string_view mime = mime_type_for(c);
            return ServedAsset{c, std::move(*bytes), std::string(mime), mime == "text/html"};
        }
    }
    return std::nullopt;
}

}  // namespace orv::config
