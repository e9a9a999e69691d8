// Writing a whole buffer to a descriptor, through short writes and signals.
#pragma once

#include <string_view>

namespace orv {

// False on the first failed write, or one that wrote nothing.
bool write_all(int fd, std::string_view bytes);

}  // namespace orv
