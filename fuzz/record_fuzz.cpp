// The record reader over every record the program reads from outside: the
// commands' argument records and the stores' payloads.
#include "app/bridge/arg_records.hpp"
#include "common/json.hpp"
#include "common/record.hpp"
#include "fuzz_input.hpp"
#include "totp/file.hpp"
#include "vault/entries.hpp"
#include "vault/vault_file.hpp"

namespace {

template <class T>
void read_as(const orv::json::Value& value) {
    for (auto order : {orv::record::KeyOrder::Text, orv::record::KeyOrder::Sorted}) {
        try {
            (void)orv::record::read<T>(value, order);
        } catch (const orv::record::Error&) {
            // A refusal with its text is the expected answer to bad input.
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = orv::json::parse_for_records(orv::fuzz::text_of(data, size));
    if (!value) return 0;
    read_as<orv::app::EntryInput>(*value);
    read_as<orv::app::TotpInput>(*value);
    read_as<orv::app::PasswordOptions>(*value);
    read_as<orv::app::PassphraseOptions>(*value);
    read_as<std::vector<orv::vault::EntryOrder>>(*value);
    read_as<orv::vault::VaultData>(*value);
    read_as<orv::vault::VaultFileV2>(*value);
    read_as<orv::totp::TotpData>(*value);
    read_as<orv::totp::TotpFileV2>(*value);
    return 0;
}
