// The shared state of the vault: the store core's state over the vault.
#pragma once

#include "store/state.hpp"
#include "vault/open_vault.hpp"
#include "vault/vault_error.hpp"

namespace orv::vault {

using VaultState = store::StoreState<VaultKind>;
using VaultLocator = store::Locator;
using Undo = VaultState::Undo;
using Change = VaultState::Change;

// The empty Undo: the change altered nothing, so modify writes nothing and succeeds.
inline Undo nothing_changed() { return {}; }

}  // namespace orv::vault

extern template class orv::store::StoreState<orv::vault::VaultKind>;
