/*
 * Parses CSV text into vault entries and, as a separate step, appends finished entries to an open
 * vault. CsvReader walks the text with a single position and yields one record per call, refilling
 * the same vector of cells. csv_entries takes the first record as the header, gives its columns
 * roles, and builds at most one entry from a later record. import_entries knows nothing of CSV: it
 * stamps ids and times on the rows it gets and appends them in one modify call, whose undo cuts
 * the lists back.
 */
#include "vault/csv.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "common/clock.hpp"
#include "common/record_id.hpp"
#include "common/secret.hpp"
#include "common/utf8.hpp"
#include "vault/groups.hpp"

namespace orv::vault {

namespace {

constexpr std::string_view bom = "\xEF\xBB\xBF";
constexpr std::string_view kelvin_sign = "\xE2\x84\xAA";  // U+212A lower-cases to ASCII "k"

struct NamedRole {
    std::string_view name;
    CsvColumn role;
};

// Names are in lower case because csv_column_role compares them with a lowered header. The array
// size must equal the number of rows: a spare element would have an empty name and the role Title,
// and an empty header cell would then match it.
constexpr std::array<NamedRole, 32> header_names{{
    {"name", CsvColumn::Title},
    {"title", CsvColumn::Title},
    {"account", CsvColumn::Title},
    {"item name", CsvColumn::Title},
    {"entry name", CsvColumn::Title},
    {"user", CsvColumn::Username},
    {"email", CsvColumn::Username},
    {"e-mail", CsvColumn::Username},
    {"username", CsvColumn::Username},
    {"login name", CsvColumn::Username},
    {"login_username", CsvColumn::Username},
    {"pass", CsvColumn::Password},
    {"password", CsvColumn::Password},
    {"login_password", CsvColumn::Password},
    {"url", CsvColumn::Url},
    {"uri", CsvColumn::Url},
    {"urls", CsvColumn::Url},
    {"link", CsvColumn::Url},
    {"website", CsvColumn::Url},
    {"web site", CsvColumn::Url},
    {"login_uri", CsvColumn::Url},
    {"note", CsvColumn::Note},
    {"notes", CsvColumn::Note},
    {"extra", CsvColumn::Note},
    {"comment", CsvColumn::Note},
    {"comments", CsvColumn::Note},
    {"group", CsvColumn::Group},
    {"folder", CsvColumn::Group},
    {"grouping", CsvColumn::Group},
    {"category", CsvColumn::Group},
    {"collection", CsvColumn::Group},
    {"collections", CsvColumn::Group},
}};

// Unicode lower case, as far as it can matter: every known name is ASCII,
// and the only other character whose lower case is ASCII is the Kelvin
// sign. nullopt when the text holds anything else that is not ASCII.
std::optional<std::string> ascii_lower_case(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        // Tested before the byte check below, since the sign's first byte, 0xE2, would otherwise
        // end the function with nullopt.
        if (text.starts_with(kelvin_sign)) {
            out += 'k';
            text.remove_prefix(kelvin_sign.size());
            continue;
        }
        const char c = text.front();
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // pass as ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        text.remove_prefix(1);
    }
    return out;
}

std::size_t role_index(CsvColumn role) { return static_cast<std::size_t>(role); }

}  // namespace

namespace {

// Cells carry passwords: a buffer they outgrow is wiped before it is freed,
// as is the room of cells moved when the row outgrows the vector.
void append_wiping(std::string& cell, std::string_view more) {
    // Room is made first so that append finds enough capacity and does not reallocate by itself,
    // which would free the old buffer unwiped.
    reserve_wiping(cell, more.size());
    cell.append(more);
}

void add_cell(std::vector<std::string>& cells) {
    if (cells.size() == cells.capacity()) {
        std::vector<std::string> bigger;
        // Capacity goes from 0 to 8, then doubles to 16, 32 and so on. Reserving it up front keeps
        // the push_back calls, and the emplace_back at the end, from reallocating on their own.
        bigger.reserve(std::max<std::size_t>(8, cells.capacity() * 2));
        for (std::string& cell : cells) {
            bigger.push_back(std::move(cell));
            wipe(cell);  // a short text stays in the string it was moved from
        }
        cells.swap(bigger);
    }
    cells.emplace_back();
}

// Wipes every cell when the import is done with them, on every path.
struct WipedCells {
    std::vector<std::string> cells;
    WipedCells() = default;
    WipedCells(const WipedCells&) = delete;
    WipedCells& operator=(const WipedCells&) = delete;
    ~WipedCells() {
        for (std::string& cell : cells) wipe(cell);
    }
};

}  // namespace

CsvReader::CsvReader(std::string_view text) : text_(text) {
    // Left in place, the mark would start the first cell, and a quote right after it would no
    // longer open a quoted field.
    if (text_.starts_with(bom)) pos_ = bom.size();
}

bool CsvReader::next(std::vector<std::string>& cells) {
    while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
    // Also reached after trailing line breaks, so a final newline gives no extra record.
    if (pos_ >= text_.size()) return false;
    std::size_t width = 0;
    while (true) {
        // Cells of the previous record are reused; one is added only when this record is wider
        // than the vector.
        if (width == cells.size()) add_cell(cells);
        std::string& cell = cells[width++];
        cell.clear();
        // A quote opens a quoted field only as its first character: ab"c" keeps its quotes.
        if (pos_ < text_.size() && text_[pos_] == '"') {
            ++pos_;
            while (true) {
                const std::size_t quote = text_.find('"', pos_);
                if (quote == std::string_view::npos) {  // unclosed: the field runs to the end
                    append_wiping(cell, text_.substr(pos_));
                    pos_ = text_.size();
                    break;
                }
                append_wiping(cell, text_.substr(pos_, quote - pos_));
                pos_ = quote + 1;
                // A doubled quote stands for one and the field goes on. In "a""b",c the loop
                // appends a, then a quote, then b, and stops at the quote before the comma, giving
                // a"b.
                if (pos_ < text_.size() && text_[pos_] == '"') {
                    append_wiping(cell, "\"");
                    ++pos_;
                    continue;
                }
                break;
            }
        }
        // Unquoted text, or what follows a closing quote, is kept as written.
        const std::size_t stop = std::min(text_.find_first_of(",\r\n", pos_), text_.size());
        append_wiping(cell, text_.substr(pos_, stop - pos_));
        pos_ = stop;
        // The end is tested after a field is stored, not before, so the text a, gives two cells: a
        // and an empty one.
        if (pos_ >= text_.size()) break;
        const char c = text_[pos_++];
        if (c == ',') continue;
        if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        break;
    }
    // Cuts off cells left from a wider earlier record, so the size is this record's field count.
    cells.resize(width);
    return true;
}

bool is_utf8_record(const std::vector<std::string>& cells) {
    for (const std::string& cell : cells) {
        if (!is_valid_utf8(cell)) return false;
    }
    return true;
}

// The whole name has to match: "Web Site" becomes "web site" and gets Url, while "password 2" gets
// no role.
std::optional<CsvColumn> csv_column_role(std::string_view header) {
    const auto lower = ascii_lower_case(trim_white_space(header));
    if (!lower) return std::nullopt;
    for (const NamedRole& n : header_names) {
        if (n.name == *lower) return n.role;
    }
    return std::nullopt;
}

// Gives one element per header cell, so a cell's index in a row is also the index of its role.
std::vector<std::optional<CsvColumn>> csv_header_roles(const std::vector<std::string>& header) {
    std::vector<std::optional<CsvColumn>> roles;
    roles.reserve(header.size());
    for (const std::string& cell : header) roles.push_back(csv_column_role(cell));
    return roles;
}

Result<std::vector<Entry>, CsvError> csv_entries(std::string_view text) {
    CsvReader reader(text);
    WipedCells wiped;
    std::vector<std::string>& cells = wiped.cells;
    // A header that is not UTF-8 fails the import, whereas a later row that is not UTF-8 is
    // skipped alone.
    if (!reader.next(cells) || !is_utf8_record(cells)) return Err(CsvError::Invalid);
    const auto roles = csv_header_roles(cells);
    bool any_role = false;
    for (const auto& role : roles) any_role = any_role || role.has_value();
    if (!any_role) return Err(CsvError::Invalid);

    std::vector<Entry> entries;
    while (reader.next(cells)) {
        if (!is_utf8_record(cells)) continue;
        // Indexed by the enum's numeric value, so the size has to grow with CsvColumn.
        std::array<std::string, 6> values;  // by CsvColumn
        // Rows may differ in width from the header: missing cells leave their values empty and
        // surplus cells have no role.
        const std::size_t width = std::min(cells.size(), roles.size());
        for (std::size_t i = 0; i < width; ++i) {
            if (!roles[i]) continue;
            std::string& value = values[role_index(*roles[i])];
            // When several columns share a role, the first non-empty cell wins: under url,website
            // a row with an empty url takes the website.
            if (value.empty()) value = std::move(cells[i]);
        }
        std::string& title = values[role_index(CsvColumn::Title)];
        std::string& username = values[role_index(CsvColumn::Username)];
        std::string& password = values[role_index(CsvColumn::Password)];
        std::string& url = values[role_index(CsvColumn::Url)];
        std::string& note = values[role_index(CsvColumn::Note)];
        // A group alone does not make an entry.
        if (title.empty() && username.empty() && password.empty() && url.empty() && note.empty()) continue;

        Entry e;
        // The title is judged after trimming, so one made of spaces falls through to the username:
        // a blank title with username ann names the entry ann.
        if (!trim_white_space(title).empty()) {
            e.name = trim_white_space(title);
        } else if (!username.empty()) {
            e.name = trim_white_space(username);
        } else if (!url.empty()) {
            e.name = trim_white_space(url);
        } else {
            e.name = csv_default_title;
        }
        // Has to run before the moves below empty these strings. A url and a note without a login
        // make a "note"; a url alone makes a "login".
        e.kind = username.empty() && password.empty() && !note.empty() ? "note" : "login";
        e.url = trim_white_space(url);
        e.group = trim_white_space(values[role_index(CsvColumn::Group)]);
        e.username = std::move(username);
        e.password = std::move(password);
        e.note = std::move(note);
        entries.push_back(std::move(e));
    }
    if (entries.empty()) return Err(CsvError::Empty);
    return entries;
}

Result<std::size_t, VaultError> import_entries(VaultState& state, const VaultLocator& where,
                                               std::vector<Entry> rows) {
    auto done = state.modify(where, [&](OpenVault& vault) -> Result<Undo, VaultError> {
        // Every id first, so a failing random source leaves nothing to undo.
        auto ids = new_record_ids(rows.size());
        if (!ids) return Err(VaultError::Crypto);
        const std::size_t old_entries = vault.entries.size();
        const std::size_t old_groups = vault.groups.size();
        std::unordered_set<std::string> known(vault.groups.begin(), vault.groups.end());
        vault.entries.reserve(old_entries + rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Entry& e = rows[i];
            // insert reports true only for a name not yet in the set, so a new group is listed
            // once, where first named: with Work stored, rows in Work, Bank and Bank add Bank
            // once. The group is read before the entry is moved away.
            if (!e.group.empty() && known.insert(e.group).second) vault.groups.push_back(e.group);
            e.id = std::move((*ids)[i]);
            e.modified = now_seconds();
            e.password_modified = now_seconds();
            e.favorite = false;
            vault.entries.push_back(std::move(e));
        }
        vault.cache.appended(rows.size());
        // An import only appends, so cutting back to the old sizes restores all.
        return Undo([old_entries, old_groups](OpenVault& v) {
            v.entries.erase(v.entries.begin() + static_cast<std::ptrdiff_t>(old_entries), v.entries.end());
            v.groups.erase(v.groups.begin() + static_cast<std::ptrdiff_t>(old_groups), v.groups.end());
        });
    });
    if (!done) return Err(done.error());
    // The elements were moved out but the vector kept its length, so this is still the number
    // imported.
    return rows.size();
}

}  // namespace orv::vault
