// The user's folders by the XDG base directory rules.
#pragma once

#include "platform/platform.hpp"

namespace orv::platform::linux_host {

class XdgFolders final : public UserFolders {
public:
    // $HOME if absolute, else the user database's entry.
    std::optional<std::filesystem::path> home() const override;
    // $XDG_DATA_HOME if absolute, else ~/.local/share.
    std::optional<std::filesystem::path> data_home() const override;
    // $XDG_CONFIG_HOME if absolute, else ~/.config.
    std::optional<std::filesystem::path> config_home() const override;
};

}  // namespace orv::platform::linux_host
