// Fetching, verifying and opening the package of a newer release.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/update/manifest.hpp"
#include "app/update/minisign.hpp"
#include "common/result.hpp"
#include "platform/platform.hpp"

namespace orv::app {

enum class InstallFailure : std::uint8_t {
    NoKey,      // no usable public key configured
    Folder,     // the private folder or a file in it could not be made
    Download,   // network, status outside 2xx, too large
    Signature,  // unreadable signature or one that does not verify
    Package,    // a ZIP archive that gives no acceptable entry
    Opener,     // the opener could not be started or failed
};

// The largest package accepted, downloaded or unpacked.
inline constexpr std::size_t max_package = std::size_t{512} * 1024 * 1024;

// The key of a `pubkey` setting: Base64 of a minisign public-key file.
std::optional<MinisignKey> update_key(std::string_view pubkey);

// True when `signature` (Base64 of a .minisig file) verifies `data` with `key`.
bool package_verifies(std::string_view data, std::string_view signature, const MinisignKey& key);

// Downloads the release's package into a fresh folder (0700) under the
// temporary folder, verifies it there and writes the file to open from
// exactly the verified bytes. Gives that file; on failure nothing is left.
Result<std::filesystem::path, InstallFailure> fetch_package(const PackageLink& link, const MinisignKey& key);

// fetch_package, then `opener` on the file.
Result<std::filesystem::path, InstallFailure> install_release(const Release& release, std::string_view pubkey,
                                                              platform::PackageOpener& opener);

}  // namespace orv::app
