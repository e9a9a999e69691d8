// The one instance of the store lifecycle over the vault.
#include "vault/vault_state.hpp"

#include "store/credentials.hpp"

template class orv::store::StoreState<orv::vault::VaultKind>;
