/*
 * Downloads an update package, checks its signature and hands the resulting file to the opener.
 * install_release decodes the key first, then fetch_package downloads into a private folder,
 * verifies the bytes in memory and writes the file to open from those same bytes. PrivateFolder
 * owns the folder until that file is complete; after that the caller does.
 */
#include "app/update/install.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "app/update/package.hpp"
#include "common/base64.hpp"
#include "common/read_file.hpp"
#include "common/write_all.hpp"
#include "net/https.hpp"

namespace orv::app {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view fallback_name = "orvane-update";
constexpr const char* download_name = ".download";

std::optional<std::string> base64_text(std::string_view b64) {
    auto bytes = base64_decode(b64);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// O_EXCL makes an existing name, even a dangling link, an error, so the descriptor belongs to a
// file created by this call.
int create_private_file(const fs::path& path) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Removes the folder unless released: every failure leaves nothing behind.
class PrivateFolder {
public:
    PrivateFolder() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) return;
        std::string name = (base / "orvane-update-XXXXXX").string();
        // mkdtemp replaces the six X in place. On failure path_ stays empty, which ok() reports
        // and the destructor takes as nothing to remove.
        if (::mkdtemp(name.data()) != nullptr) path_ = name;  // mkdtemp makes it 0700
    }
    ~PrivateFolder() {
        if (!path_.empty() && !keep_) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
    }
    // A copy would delete the folder in its destructor while the original still used it.
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }
    void keep() { keep_ = true; }

private:
    fs::path path_;
    bool keep_ = false;
};

Result<std::string, InstallFailure> download(const std::string& url, const fs::path& file) {
    int fd = create_private_file(file);
    if (fd < 0) return Err(InstallFailure::Folder);
    net::HttpsRequest request;
    request.url = url;
    request.headers = {{"Accept", "application/octet-stream"}};
    request.max_body = max_package;
    auto status = net::https_download(request, fd);
    // Closed before any result is judged, so no return leaks the descriptor. The outcome is kept
    // because a write error may surface only at close.
    bool closed = ::close(fd) == 0;
    if (!status || *status < 200 || *status > 299) return Err(InstallFailure::Download);
    if (!closed) return Err(InstallFailure::Folder);
    auto bytes = read_file(file);
    std::error_code ec;
    // Removed once read: the caller goes on with the bytes in memory, and the folder is left free
    // for the file to open.
    fs::remove(file, ec);
    if (!bytes || ec) return Err(InstallFailure::Folder);
    return std::move(*bytes);
}

}  // namespace

std::optional<MinisignKey> update_key(std::string_view pubkey) {
    auto text = base64_text(pubkey);
    if (!text) return std::nullopt;
    return parse_minisign_key(*text);
}

bool package_verifies(std::string_view data, std::string_view signature, const MinisignKey& key) {
    auto text = base64_text(signature);
    if (!text) return false;
    auto sig = parse_minisign_signature(*text);
    return sig && verify_minisign(key, *sig, data) == MinisignCheck::Valid;
}

Result<fs::path, InstallFailure> fetch_package(const PackageLink& link, const MinisignKey& key) {
    PrivateFolder folder;
    if (!folder.ok()) return Err(InstallFailure::Folder);
    auto bytes = download(link.url, folder.path() / download_name);
    if (!bytes) return Err(bytes.error());
    // The signature covers the download as it came, so for a ZIP it is the archive that is
    // verified, before anything is unpacked from it.
    if (!package_verifies(*bytes, link.signature, key)) return Err(InstallFailure::Signature);

    PackageFile file;
    if (is_zip(*bytes)) {
        // The limit applies again here because a small archive can unpack to far more than was
        // downloaded.
        auto entry = unzip_package(*bytes, max_package);
        if (!entry) return Err(InstallFailure::Package);
        file = std::move(*entry);
    } else {
        file = {package_name(link.url, fallback_name), std::move(*bytes)};
    }
    fs::path target = folder.path() / file.name;
    int fd = create_private_file(target);
    if (fd < 0) return Err(InstallFailure::Folder);
    bool written = write_all(fd, file.bytes);
    if (::close(fd) != 0 || !written) return Err(InstallFailure::Folder);
    // Must come after the last failure return, since from here the destructor leaves the folder in
    // place.
    folder.keep();
    return target;
}

Result<fs::path, InstallFailure> install_release(const Release& release, std::string_view pubkey,
                                                 platform::PackageOpener& opener) {
    // Without a key nothing is downloaded: nothing may ever be opened unverified.
    auto key = update_key(pubkey);
    if (!key) return Err(InstallFailure::NoKey);
    if (!release.package) return Err(InstallFailure::Download);
    auto file = fetch_package(*release.package, *key);
    if (!file) return file;
    if (!opener.open(*file)) {
        std::error_code ec;
        // fetch_package has given up the folder by now, so it is removed here through the file's
        // parent.
        fs::remove_all(file->parent_path(), ec);
        return Err(InstallFailure::Opener);
    }
    return file;
}

}  // namespace orv::app
