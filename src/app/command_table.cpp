#include "app/command.hpp"

namespace orv::app {

CommandTable build_command_table() {
    CommandTable table;
    return table;
}

}  // namespace orv::app
