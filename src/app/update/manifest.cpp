/*
 * Parses the update manifest into a Release and validates its date format. parse_manifest rejects
 * the document when the version, notes or date is malformed or repeated, but a missing download
 * link only leaves the package empty, which judge_manifest reports later if the release is newer.
 */
#include "app/update/manifest.hpp"

#include "common/json.hpp"

namespace orv::app {

namespace {

bool digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    // Checked first so that the loop cannot read past the end. On failure `out` may be left at 0
    // or a partial number, so callers use it only after true.
    if (at + count > text.size()) return false;
    out = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // `month` must be 1 to 12, as it indexes the table. February has 29 days in 2000 and 2024 but
    // 28 in 1900, a century not divisible by 400.
    return month == 2 && leap ? 29 : days[month - 1];
}

// The member named `key`: absent and null give nullptr; a repeat fails.
bool single(const json::Value& obj, std::string_view key, const json::Value*& out) {
    if (obj.count(key) > 1) return false;
    out = obj.find_last(key);
    if (out != nullptr && out->kind == json::Kind::Null) out = nullptr;
    return true;
}

// Both members must be strings; half a link counts as none.
std::optional<PackageLink> link_in(const json::Value* obj) {
    if (obj == nullptr || !obj->is_object()) return std::nullopt;
    const json::Value* url = obj->find_last("url");
    const json::Value* sig = obj->find_last("signature");
    if (url == nullptr || !url->is_string() || sig == nullptr || !sig->is_string()) return std::nullopt;
    return PackageLink{url->text, sig->text};
}

}  // namespace

bool is_rfc3339(std::string_view t) {
    int year, month, day, hour, minute, second;
    // Date, separator and time take 19 characters and the zone at least one, hence 20. This also
    // keeps the fixed indexes below, up to t[19], in range.
    if (t.size() < 20 || !digits(t, 0, 4, year) || t[4] != '-' || !digits(t, 5, 2, month) || t[7] != '-' ||
        !digits(t, 8, 2, day) || !digits(t, 11, 2, hour) || t[13] != ':' || !digits(t, 14, 2, minute) ||
        t[16] != ':' || !digits(t, 17, 2, second))
        return false;
    if (t[10] != 'T' && t[10] != 't') return false;
    // The month is tested before days_in_month is called, which relies on it.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
    // 60 is a leap second.
    if (hour > 23 || minute > 59 || second > 60) return false;
    std::size_t at = 19;
    if (t[at] == '.') {
        std::size_t start = ++at;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
        // A dot needs at least one digit after it: ".5Z" leaves "Z" as the zone, while ".Z" fails.
        if (at == start) return false;
    }
    // Digits may run to the end of the text; the zone is then empty and is refused below. A
    // numeric zone has exactly six characters, such as "+02:00".
    std::string_view zone = t.substr(at);
    if (zone == "Z" || zone == "z") return true;
    int oh, om;
    return zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digits(zone, 1, 2, oh) && zone[3] == ':' &&
           digits(zone, 4, 2, om) && oh <= 23 && om <= 59;
}

std::optional<Release> parse_manifest(std::string_view body) {
    auto doc = json::parse(body);
    if (!doc || !doc->is_object()) return std::nullopt;
    const json::Value* version;
    const json::Value* notes;
    const json::Value* pub_date;
    if (!single(*doc, "version", version) || !single(*doc, "notes", notes) || !single(*doc, "pub_date", pub_date))
        return std::nullopt;
    if (version == nullptr || !version->is_string()) return std::nullopt;
    auto semver = config::parse_semver(version->text);
    if (!semver) return std::nullopt;
    if (notes != nullptr && !notes->is_string()) return std::nullopt;
    // The date is optional and only checked; nothing from it goes into the Release.
    if (pub_date != nullptr && (!pub_date->is_string() || !is_rfc3339(pub_date->text))) return std::nullopt;

    Release r{version->text, std::move(*semver), notes ? notes->text : std::string(), link_in(&*doc)};
    // A complete link at the top level wins; the entry for this platform under "platforms" is
    // looked up only without one.
    if (!r.package) {
        const json::Value* platforms = doc->find_last("platforms");
        if (platforms != nullptr && platforms->is_object())
            r.package = link_in(platforms->find_last(platform_key));
    }
    return r;
}

}  // namespace orv::app
