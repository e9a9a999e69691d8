// Keeping the pages of key material out of swap.
#pragma once

#include <cstddef>

namespace orv {

// Locks the pages under [data, data + size) in memory. Pages are counted,
// so two keys that share a page keep it locked until both are gone. False
// when the system refuses (the lock limit): the key works unlocked and the
// first refusal is reported once on the error output.
bool lock_key_memory(const void* data, std::size_t size);
// Undoes one successful lock_key_memory of the same range.
void unlock_key_memory(const void* data, std::size_t size);

// Pages held locked by key buffers right now.
std::size_t locked_key_pages();

}  // namespace orv
