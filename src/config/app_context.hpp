// Build-time application configuration, read-only for the whole run.
#pragma once

#include <string>

namespace orv::config {

struct AppIdentity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

struct AppContext {
    AppIdentity identity;
};

AppContext build_app_context();

}  // namespace orv::config
