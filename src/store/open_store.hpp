// An open store: its payload (the store's own model) and everything a
// layout-2 file holds besides, decrypted. `Kind` describes the store: its
// error enum, payload, file name, cost policy and payload writer.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "common/secret.hpp"
#include "crypto/kdf.hpp"
#include "crypto/keys.hpp"

namespace orv::store {

// The large buffers of the file's writes (the payload sealed in place, then
// the file text), kept from one write to the next: a multi-megabyte store
// would otherwise fault in fresh pages for each. Wiped when the store goes
// (it locks); a copy of a store starts with none.
struct WriteBuffers {
    WipedString payload;
    WipedString text;

    WriteBuffers() = default;
    WriteBuffers(const WriteBuffers&) {}
    WriteBuffers& operator=(const WriteBuffers&) { return *this; }
    WriteBuffers(WriteBuffers&&) noexcept = default;
    WriteBuffers& operator=(WriteBuffers&&) noexcept = default;
    ~WriteBuffers() = default;
};

// For a store whose writes serialise the whole payload every time.
struct NoCache {
    void expect_changes() {}
    void settle() {}
    void forget() {}
    void none_changed() {}
};

// The payload comes first, so the data key, declared later, is wiped before
// the payload goes (members go in reverse order, then the base).
template <class Kind>
struct OpenStore : Kind::Payload {
    std::string level;  // stored unchanged, even when it names no level; empty without levels
    KeyWrap password_wrap;
    std::optional<KeyWrap> recovery_wrap;  // absent: no recovery code; always recovery_params
    SecretBytes data_key;                  // 32 bytes; wiped when the store goes
    KdfParams kdf;                         // of password_wrap only
    mutable WriteBuffers buffers;          // a write changes nothing else
    mutable typename Kind::Cache cache;    // the payload's serialised parts, as the last write made them
};

// Where the store's file is, resolved anew by each operation (a move takes
// effect at the next one); nullopt when it cannot be determined (Io).
using Locator = std::function<std::optional<std::filesystem::path>()>;

// A fixed place.
inline Locator at(std::filesystem::path path) {
    return [p = std::move(path)] { return std::optional(p); };
}

// Puts back what a change altered, when its write failed.
template <class Open>
using UndoOf = std::function<void(Open&)>;
// Alters the open store and says how to undo it, or fails before altering
// anything, or answers an empty undo when there was nothing to alter.
template <class Open, class Error>
using ChangeOf = std::function<Result<UndoOf<Open>, Error>(Open&)>;

}  // namespace orv::store
