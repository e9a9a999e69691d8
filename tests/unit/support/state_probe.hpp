// The tests' view inside a store's state: its lock (to poison it the way a
// throwing holder does) and the open store itself.
#pragma once

#include <optional>
#include <stdexcept>

#include "store/state.hpp"

namespace orv::store {

template <class Kind>
struct StateProbe {
    static std::optional<OpenStore<Kind>>& open(StoreState<Kind>& state) { return state.open_; }

    static void poison(StoreState<Kind>& state) {
        try {
            auto guard = state.mu_.lock();
            throw std::runtime_error("fails while holding the lock");
        } catch (const std::runtime_error&) {
        }
    }
};

}  // namespace orv::store
