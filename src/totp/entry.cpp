/*
 * Holds both directions of an account's JSON form: a constexpr table ties each member to its key
 * for the record reader, and write_json emits the same six keys in the same order. A key renamed
 * on one side must be renamed on the other.
 */
#include "totp/entry.hpp"

#include <array>

namespace orv::totp {

namespace {

using record::required;

constexpr std::array entry_fields{
    required<&TotpEntry::id>("id"),         required<&TotpEntry::label>("label"),
    required<&TotpEntry::issuer>("issuer"), required<&TotpEntry::secret>("secret"),
    required<&TotpEntry::digits>("digits"), required<&TotpEntry::period>("period"),
};
constexpr auto entry_shape = record::make_shape("TotpEntry", entry_fields);

}  // namespace

const record::Shape& record_shape(record::Tag<TotpEntry>) { return entry_shape; }

// write_totp_data budgets 96 bytes per entry for keys, punctuation and numbers, so a field added
// here needs that figure checked.
void write_json(json::Writer& w, const TotpEntry& entry) {
    w.begin_object();
    w.key("id").string(entry.id);
    w.key("label").string(entry.label);
    w.key("issuer").string(entry.issuer);
    w.key("secret").string(entry.secret);
    w.key("digits").unsigned_integer(entry.digits);
    w.key("period").unsigned_integer(entry.period);
    w.end_object();
}

}  // namespace orv::totp
