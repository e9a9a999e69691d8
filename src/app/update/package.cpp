/*
 * Unpacks a downloaded ZIP archive in memory and settles the file name a package goes by.
 * Extraction checks the entry count, encryption, name and declared size before it allocates or
 * reads, then reads to the end of the entry. Each refusal is a plain nullopt, with no partial
 * result.
 */
#include "app/update/package.hpp"

#include <zip.h>

#include <memory>

namespace orv::app {

namespace {

struct ArchiveCloser {
    // Closes without writing anything back, and releases the source that the archive took over
    // when it opened.
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct EntryCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

bool plain_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}  // namespace

bool is_zip(std::string_view bytes) {
    return bytes.starts_with(std::string_view("PK\x03\x04", 4)) ||
           bytes.starts_with(std::string_view("PK\x05\x06", 4));
}

bool safe_entry_name(std::string_view name) {
    // ".." is refused anywhere in the name, so "a..b" fails too.
    return !name.empty() && name != "." && name.find('/') == name.npos && name.find("..") == name.npos;
}

std::optional<PackageFile> unzip_package(std::string_view archive, std::size_t max_size) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer; it reads the caller's bytes in place, so
    // `archive` must outlive `zip`.
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    if (source == nullptr) return std::nullopt;
    std::unique_ptr<zip_t, ArchiveCloser> zip(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!zip) {
        // A failed open leaves the source with the caller; after a successful one this call would
        // free it twice.
        zip_source_free(source);
        return std::nullopt;
    }
    if (zip_get_num_entries(zip.get(), 0) != 1) return std::nullopt;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip.get(), 0, ZIP_FL_ENC_RAW, &st) != 0) return std::nullopt;
    const zip_uint64_t need = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_ENCRYPTION_METHOD;
    // libzip flags in `valid` which fields it filled in; the others must not be read.
    if ((st.valid & need) != need || st.encryption_method != ZIP_EM_NONE) return std::nullopt;
    // Tested before the buffer is allocated, so a huge declared size costs no memory. A size equal
    // to `max_size` passes.
    if (!safe_entry_name(st.name) || st.size > max_size) return std::nullopt;

    PackageFile out{st.name, std::string(st.size, '\0')};
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(zip.get(), 0, 0));
    if (!entry) return std::nullopt;
    std::size_t got = 0;
    // A read may return less than asked for. Zero here means the entry ends before its declared
    // size.
    while (got < out.bytes.size()) {
        zip_int64_t n = zip_fread(entry.get(), out.bytes.data() + got, out.bytes.size() - got);
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    // Reading on to the end makes libzip check the CRC and refuse extra bytes.
    char extra;
    if (zip_fread(entry.get(), &extra, 1) != 0) return std::nullopt;
    return out;
}

std::string package_name(std::string_view url, std::string_view fallback) {
    std::string_view path = url.substr(0, url.find_first_of("?#"));
    // "/dl/app.zip?v=2" gives "app.zip". With no slash, npos + 1 wraps to 0 and the whole text is
    // kept.
    std::string_view last = path.substr(path.rfind('/') + 1);
    if (last.empty() || last.front() == '.') return std::string(fallback);
    for (char c : last) {
        if (!plain_char(c)) return std::string(fallback);
    }
    return std::string(last);
}

}  // namespace orv::app
