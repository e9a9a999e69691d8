#include "app/bridge/answer_records.hpp"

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
constexpr std::size_t field_frame = 40;

void write_row(json::Writer& w, const vault::Entry& e) {
    w.begin_object();
    w.key("id").string(e.id);
    w.key("name").string(e.name);
    w.key("username").string(e.username);
    w.key("url").string(e.url);
    w.key("note").string(e.note);
    w.key("group").string(e.group);
    w.key("modified").integer(e.modified);
    w.key("favorite").boolean(e.favorite);
    w.key("kind").string(e.kind);
    w.key("fields").begin_array();
    for (const vault::CustomField& f : e.fields) {
        w.begin_object();
        w.key("label").string(f.label);
        w.key("value").string(f.value);
        w.key("secret").boolean(f.secret);
        w.end_object();
    }
    w.end_array();
    w.key("password_modified").integer(e.password_modified);
    w.end_object();
}

}  // namespace

std::size_t list_row_plain_size(const vault::Entry& e) {
    std::size_t n = row_frame + e.id.size() + e.name.size() + e.username.size() + e.url.size() + e.note.size() +
                    e.group.size() + e.kind.size();
    for (const vault::CustomField& f : e.fields) n += field_frame + f.label.size() + f.value.size();
    return n;
}

void write_entry_list(json::Writer& w, const std::vector<vault::Entry>& entries) {
    std::size_t size = 2;
    for (const vault::Entry& e : entries) size += list_row_plain_size(e);
    w.reserve(size);
    w.begin_array();
    for (const vault::Entry& e : entries) write_row(w, e);
    w.end_array();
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
    auto done = vault::visit_entries(state, [&](const std::vector<vault::Entry>& entries) {
        json::Writer w(out);
        write_entry_list(w, entries);
    });
    if (!done) return Err{done.error()};
    return out;
}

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
