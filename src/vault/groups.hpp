// The vault's group list and its pinned groups.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "vault/vault_state.hpp"

namespace orv::vault {

// `text` without Unicode White_Space at either end.
std::string_view trim_white_space(std::string_view text);

// `names` without any occurrence of `name`, the others in order.
void remove_group_name(std::vector<std::string>& names, std::string_view name);
// The requested names that are in `known`, in request order, each once,
// followed by the rest of `known` in its order.
std::vector<std::string> reordered_groups(const std::vector<std::string>& known,
                                          const std::vector<std::string>& order);

Result<std::vector<std::string>, VaultError> groups(VaultState& state);
Result<std::vector<std::string>, VaultError> favorite_groups(VaultState& state);

// Names are compared byte for byte. The new names of create and rename are
// trimmed, and an empty one is refused (GroupNameEmpty) before the vault is looked at.
Result<Done, VaultError> create_group(VaultState& state, const VaultLocator& where, std::string_view name);
// The group keeps its place; its entries and its pin follow. A `from` that
// is not a group succeeds without writing.
Result<Done, VaultError> rename_group(VaultState& state, const VaultLocator& where, std::string_view from,
                                      std::string_view to);
// Its entries stay, ungrouped; its pin goes. An unknown name succeeds without writing.
Result<Done, VaultError> delete_group(VaultState& state, const VaultLocator& where, std::string_view name);
Result<Done, VaultError> reorder_groups(VaultState& state, const VaultLocator& where,
                                        const std::vector<std::string>& order);
// Whether the group is pinned afterwards; GroupNameEmpty when it is no group.
Result<bool, VaultError> toggle_group_favorite(VaultState& state, const VaultLocator& where,
                                               std::string_view name);

}  // namespace orv::vault
