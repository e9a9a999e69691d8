// Taking a command's parameters from the page's argument object.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/bridge/arg_records.hpp"
#include "common/json.hpp"
#include "common/record.hpp"
#include "common/secret.hpp"

namespace orv::app {

// Thrown when a parameter cannot be taken; what() is the whole rejection text
// "invalid args `KEY` for command `CMD`: REASON".
class ArgError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void reject_argument(std::string_view command, std::string_view key, std::string_view reason);

// The value under `key` (its last occurrence, as a sorted map keeps it);
// rejects with the missing-key reason when there is none or `body` is no object.
const json::Value& argument_value(std::string_view command, const json::Value& body, std::string_view key);

// Reads the parameter `key` as T: a text, a boolean, an i64, a record of
// arg_records.hpp or a list of them. Record objects are walked in key order.
template <class T>
T extract_argument(std::string_view command, const json::Value& body, std::string_view key) {
    const json::Value& value = argument_value(command, body, key);
    try {
        return record::read<T>(value, record::KeyOrder::Sorted);
    } catch (const record::Error& e) {
        reject_argument(command, key, e.what());
    }
}

// The parameters of one call. `body` must outlive it.
class Args {
public:
    Args(std::string_view command, const json::Value& body) : command_(command), body_(body) {}

    std::string text(std::string_view key) { return take<std::string>(key); }
    // A text that is a secret (passwords, recovery codes).
    SecretString secret(std::string_view key);
    bool boolean(std::string_view key) { return take<bool>(key); }
    std::int64_t int64(std::string_view key) { return take<std::int64_t>(key); }
    EntryInput entry_input(std::string_view key) { return take<EntryInput>(key); }
    TotpInput totp_input(std::string_view key) { return take<TotpInput>(key); }
    PasswordOptions password_options(std::string_view key) { return take<PasswordOptions>(key); }
    PassphraseOptions passphrase_options(std::string_view key) { return take<PassphraseOptions>(key); }
    std::vector<EntryOrder> entry_orders(std::string_view key) { return take<std::vector<EntryOrder>>(key); }
    std::vector<std::string> texts(std::string_view key) { return take<std::vector<std::string>>(key); }

private:
    template <class T>
    T take(std::string_view key) {
        return extract_argument<T>(command_, body_, key);
    }

    std::string command_;
    const json::Value& body_;
};

}  // namespace orv::app
