#include "totp/file.hpp"

#include <array>

#include "common/json.hpp"

namespace orv::totp {

namespace {

constexpr std::array data_fields{record::required<&TotpData::entries>("entries")};
constexpr auto data_shape = record::make_shape("TotpData", data_fields);

}  // namespace

const record::Shape& record_shape(record::Tag<TotpData>) { return data_shape; }

void write_totp_data(std::string& out, const TotpData& data) {
    // Room for the worst escaping (6 bytes per byte), so that no reallocation
    // leaves a copy of the plaintext behind unwiped.
    std::size_t bound = 16;
    for (const TotpEntry& e : data.entries) {
        bound += 96 + 6 * (e.id.size() + e.label.size() + e.issuer.size() + e.secret.size());
    }
    reserve_wiping(out, bound);
    json::Writer w(out);
    w.begin_object().key("entries").begin_array();
    for (const TotpEntry& e : data.entries) write_json(w, e);
    w.end_array().end_object();
}

std::string serialize_totp_data(const std::vector<TotpEntry>& entries) {
    std::string out;
    write_totp_data(out, TotpData{entries});
    return out;
}

}  // namespace orv::totp
