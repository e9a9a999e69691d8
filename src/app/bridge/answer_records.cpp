/*
 * Turns the stores' records into JSON text for the page. The list answers are built in a callback
 * that the store's visit function runs, so records are written straight from the store's own list.
 * The entry list is assembled by hand: its size is summed, room is reserved once, then each row is
 * appended piece by piece. The other answers go through json::Writer. When a visit fails, any text
 * already begun is dropped and only the store's error is returned.
 */
#include "app/bridge/answer_records.hpp"

#include <charconv>

#include "common/secret.hpp"
#include "vault/audits.hpp"

namespace orv::app {

namespace {

// How the audits name an entry.
void write_ref(json::Writer& w, std::string_view id, std::string_view name) {
    w.begin_object();
    w.key("id").string(id);
    w.key("name").string(name);
    w.end_object();
}

// A row's keys and punctuation with every text empty, the times at 20
// characters, and a comma before it; the same for a custom field.
constexpr std::size_t row_frame = 178;
// Counts the longer `false` and a comma even for the first field, so it is an upper bound. A key
// added to write_row must be added to these sizes too, or the reservation falls short.
constexpr std::size_t field_frame = 40;

// The row's keys and punctuation, which need no escape: appended as they
// stand, growing the text by wiping it like every other piece.
void put(std::string& out, std::string_view piece) {
    // With this room the append cannot reallocate, which would free the old buffer with its text
    // still in it.
    if (out.capacity() - out.size() < piece.size()) reserve_wiping(out, piece.size());
    out.append(piece);
}

void put_integer(std::string& out, std::int64_t v) {
    // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
    // room. It writes no terminator; the length comes from r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    put(out, {buf, static_cast<std::size_t>(r.ptr - buf)});
}

// Written piece by piece rather than through the writer's calls: a list of
// 10,000 rows makes some 200,000 of them.
void write_row(std::string& out, const vault::Entry& e) {
    // Only keys, numbers and punctuation may go through put; each text of the entry needs
    // append_quoted for its quotes and escapes.
    put(out, R"({"id":)");
    json::append_quoted(out, e.id);
    put(out, R"(,"name":)");
    json::append_quoted(out, e.name);
    put(out, R"(,"username":)");
    json::append_quoted(out, e.username);
    put(out, R"(,"url":)");
    json::append_quoted(out, e.url);
    put(out, R"(,"note":)");
    json::append_quoted(out, e.note);
    put(out, R"(,"group":)");
    json::append_quoted(out, e.group);
    put(out, R"(,"modified":)");
    put_integer(out, e.modified);
    put(out, e.favorite ? R"(,"favorite":true,"kind":)" : R"(,"favorite":false,"kind":)");
    json::append_quoted(out, e.kind);
    put(out, R"(,"fields":[)");
    bool first = true;
    for (const vault::CustomField& f : e.fields) {
        // Fields after the first bring their own comma, so an entry without fields gives an empty
        // array.
        put(out, first ? R"({"label":)" : R"(,{"label":)");
        first = false;
        json::append_quoted(out, f.label);
        put(out, R"(,"value":)");
        json::append_quoted(out, f.value);
        put(out, f.secret ? R"(,"secret":true})" : R"(,"secret":false})");
    }
    put(out, R"(],"password_modified":)");
    put_integer(out, e.password_modified);
    put(out, "}");
}

}  // namespace

// The password is not counted because write_row leaves it out. Example: texts of 60 bytes together
// and one field with a 3-byte label and a 7-byte value give 178 + 60 + 40 + 10 = 288.
std::size_t list_row_plain_size(const vault::Entry& e) {
    std::size_t n = row_frame + e.id.size() + e.name.size() + e.username.size() + e.url.size() + e.note.size() +
                    e.group.size() + e.kind.size();
    for (const vault::CustomField& f : e.fields) n += field_frame + f.label.size() + f.value.size();
    return n;
}

void write_entry_list(std::string& out, const std::vector<vault::Entry>& entries) {
    // Two bytes for the brackets, all that an empty list needs. Escapes can make the text outgrow
    // this sum; put then reserves more on the way.
    std::size_t size = 2;
    for (const vault::Entry& e : entries) size += list_row_plain_size(e);
    reserve_wiping(out, size);
    put(out, "[");
    bool first = true;
    for (const vault::Entry& e : entries) {
        if (!first) put(out, ",");
        first = false;
        write_row(out, e);
    }
    put(out, "]");
}

void write_totp_list(json::Writer& w, const std::vector<totp::TotpEntry>& entries) {
    w.begin_array();
    for (const totp::TotpEntry& e : entries) {
        w.begin_object();
        w.key("id").string(e.id);
        w.key("label").string(e.label);
        w.key("issuer").string(e.issuer);
        w.end_object();
    }
    w.end_array();
}

Result<std::string, vault::VaultError> entry_list_text(vault::VaultState& state) {
    std::string out;
    auto done = vault::visit_entries(
        state, [&](const std::vector<vault::Entry>& entries) { write_entry_list(out, entries); });
    if (!done) return Err{done.error()};
    return out;
}

// The array is opened before the visit and closed only after it succeeds, so a visit that finds no
// old entry answers [].
Result<std::string, vault::VaultError> old_entries_text(vault::VaultState& state, std::int64_t months) {
    std::string out;
    json::Writer w(out);
    w.begin_array();
    auto done = vault::visit_old(state, months, [&](const vault::Entry& e) { write_ref(w, e.id, e.name); });
    if (!done) return Err{done.error()};
    w.end_array();
    return out;
}

Result<std::string, totp::TotpError> totp_list_text(totp::TotpState& state) {
    std::string out;
    auto done = totp::visit_totp(state, [&](const std::vector<totp::TotpEntry>& entries) {
        json::Writer w(out);
        write_totp_list(w, entries);
    });
    if (!done) return Err{done.error()};
    return out;
}

void write_json(json::Writer& w, const vault::EntryRef& ref) { write_ref(w, ref.id, ref.name); }

void write_json(json::Writer& w, const vault::PwnedCount& count) {
    w.begin_object();
    w.key("id").string(count.id);
    w.key("name").string(count.name);
    w.key("count").integer(count.count);
    w.end_object();
}

void write_json(json::Writer& w, const totp::TotpCode& code) {
    w.begin_object();
    w.key("id").string(code.id);
    w.key("code").string(code.code);
    w.key("remaining").unsigned_integer(code.remaining);
    w.key("period").unsigned_integer(code.period);
    w.end_object();
}

}  // namespace orv::app
