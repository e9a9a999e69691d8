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

void write_json(json::Writer& w, const TotpListItem& item) {
    w.begin_object();
    w.key("id").string(item.id);
    w.key("label").string(item.label);
    w.key("issuer").string(item.issuer);
    w.end_object();
}

std::vector<TotpListItem> totp_list_items(const std::vector<TotpEntry>& entries) {
    std::vector<TotpListItem> items;
    items.reserve(entries.size());
    for (const TotpEntry& e : entries) items.push_back({e.id, e.label, e.issuer});
    return items;
}

}  // namespace orv::totp
