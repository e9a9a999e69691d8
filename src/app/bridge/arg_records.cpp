/*
 * Describes, for the record reader, how JSON objects from the page map onto the argument structs.
 * Each table pairs a member pointer with its JSON key, make_shape joins the table to a record
 * name, and the record_shape overloads hand the result out by type. Args reaches these through
 * record::read.
 */
#include "app/bridge/arg_records.hpp"

#include <array>

namespace orv::app {

namespace {

using record::defaulted;
using record::make_shape;
using record::required;

// The string is the key the page sends; renaming a member does not change it. The last three keys
// are declared defaulted, the other five required.
constexpr std::array entry_input_fields{
    required<&EntryInput::name>("name"),         required<&EntryInput::username>("username"),
    required<&EntryInput::password>("password"), required<&EntryInput::url>("url"),
    required<&EntryInput::note>("note"),         defaulted<&EntryInput::group>("group"),
    defaulted<&EntryInput::kind>("kind"),        defaulted<&EntryInput::fields>("fields"),
};
constexpr auto entry_input_shape = make_shape("EntryInput", entry_input_fields);

constexpr std::array password_options_fields{
    required<&PasswordOptions::length>("length"),       required<&PasswordOptions::lowercase>("lowercase"),
    required<&PasswordOptions::uppercase>("uppercase"), required<&PasswordOptions::digits>("digits"),
    required<&PasswordOptions::symbols>("symbols"),
};
constexpr auto password_options_shape = make_shape("PasswordOptions", password_options_fields);

constexpr std::array passphrase_options_fields{
    required<&PassphraseOptions::words>("words"),
    required<&PassphraseOptions::separator>("separator"),
    required<&PassphraseOptions::capitalize>("capitalize"),
    required<&PassphraseOptions::number>("number"),
};
constexpr auto passphrase_options_shape = make_shape("PassphraseOptions", passphrase_options_fields);

// Digits and period are required keys, so a caller that wants the usual values still sends them,
// as 0.
constexpr std::array totp_input_fields{
    required<&TotpInput::label>("label"),   required<&TotpInput::issuer>("issuer"),
    required<&TotpInput::secret>("secret"), required<&TotpInput::digits>("digits"),
    required<&TotpInput::period>("period"),
};
constexpr auto totp_input_shape = make_shape("TotpInput", totp_input_fields);

}  // namespace

// The tag is unnamed because only its type matters: it picks the overload. The shapes have static
// storage, so the returned references stay valid for the whole run.
const record::Shape& record_shape(record::Tag<EntryInput>) { return entry_input_shape; }
const record::Shape& record_shape(record::Tag<PasswordOptions>) { return password_options_shape; }
const record::Shape& record_shape(record::Tag<PassphraseOptions>) { return passphrase_options_shape; }
const record::Shape& record_shape(record::Tag<TotpInput>) { return totp_input_shape; }

}  // namespace orv::app
