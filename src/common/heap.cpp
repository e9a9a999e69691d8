#include "common/heap.hpp"

#include <malloc.h>

namespace orv {

void release_free_heap() { ::malloc_trim(0); }

}  // namespace orv
