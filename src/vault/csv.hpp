// CSV import: our reader of the file, the roles of the header names, the
// row rules, and the one write that appends every imported entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "vault/entry.hpp"
#include "vault/vault_state.hpp"

namespace orv::vault {

// Records of a CSV text: commas between fields, double quotes around a
// field that holds commas, line breaks or "" for a quote; a record ends at
// LF, CR or CRLF; empty lines are skipped; a leading UTF-8 byte-order mark
// is ignored. Cells are bytes as written, untrimmed and unchecked.
class CsvReader {
public:
    explicit CsvReader(std::string_view text);
    // The next record into `cells` (resized to its width); false at the end.
    bool next(std::vector<std::string>& cells);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

bool is_utf8_record(const std::vector<std::string>& cells);

enum class CsvColumn : std::uint8_t { Title, Username, Password, Url, Note, Group };

// Trimmed and lower-cased, the header must be one of the known names exactly.
std::optional<CsvColumn> csv_column_role(std::string_view header);
std::vector<std::optional<CsvColumn>> csv_header_roles(const std::vector<std::string>& header);

enum class CsvError : std::uint8_t {
    Invalid,  // header not UTF-8, or no header cell has a role (empty text included)
    Empty,    // no row gives an entry
};

inline constexpr std::string_view csv_default_title = "Import";

// The entries the rows of `text` give, in file order: name, username,
// password, url, note, group and kind set; ids and times left to the import.
Result<std::vector<Entry>, CsvError> csv_entries(std::string_view text);

// Appends every row (new id, both times now, not favourite) and the groups
// they name that the list lacks, in one write; on any failure the entries
// and groups stay as they were, in memory and on disk.
Result<std::size_t, VaultError> import_entries(VaultState& state, const VaultLocator& where,
                                               std::vector<Entry> rows);

}  // namespace orv::vault
