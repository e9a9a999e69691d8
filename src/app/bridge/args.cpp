#include "app/bridge/args.hpp"

namespace orv::app {

void reject_argument(std::string_view command, std::string_view key, std::string_view reason) {
    std::string text = "invalid args `";
    text += key;
    text += "` for command `";
    text += command;
    text += "`: ";
    text += reason;
    throw ArgError(text);
}

const json::Value& argument_value(std::string_view command, const json::Value& body, std::string_view key) {
    const json::Value* value = body.find_last(key);
    if (value == nullptr) {
        std::string reason = "command ";
        reason += command;
        reason += " missing required key ";
        reason += key;
        reject_argument(command, key, reason);
    }
    return *value;
}

SecretString Args::secret(std::string_view key) {
    // Built from a view and the read text wiped, so no short-string copy
    // stays behind on the stack.
    auto read = take<std::string>(key);
    SecretString out{std::string_view(read)};
    wipe(read);
    return out;
}

}  // namespace orv::app
