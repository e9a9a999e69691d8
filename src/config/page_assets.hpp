// The page's files of ui/, embedded at build time (library orv_page).
#pragma once

#include "config/asset_table.hpp"

namespace orv::config {

AssetTable embedded_page();

}  // namespace orv::config
