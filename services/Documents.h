#pragma once
// The per-user document database: documents by collection and ID, each a map
// of field name to value. A write replaces the whole document. Integers,
// texts, lists, maps, booleans and floats read back as they were written (an
// integer stays an integer, "7" stays a text). A player reads and writes only
// the documents whose ID is their own user ID.
#include "engine/Task.h"
#include "engine/Value.h"
#include "services/Errors.h"

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace services {

using Document = engine::Value::Map;

// A record stored as a document: it gives its fields and is made from them
// (throwing DocumentMismatch, e.g. through the Field helpers, when a field
// has another type).
template <class R>
concept DocumentRecord = requires(const R& record, const Document& document) {
    { record.ToDocument() } -> std::convertible_to<Document>;
    { R::FromDocument(document) } -> std::convertible_to<R>;
};

// Typed field reads for FromDocument: a missing field gives the default, a
// field of another type throws DocumentMismatch.
int32_t FieldInt(const Document& document, const std::string& name, int32_t fallback = 0);
std::string FieldText(const Document& document, const std::string& name, const std::string& fallback = "");
std::vector<int32_t> FieldIntList(const Document& document, const std::string& name);

class DocumentDatabase {
public:
    virtual ~DocumentDatabase() = default;

    // The document, or none when it does not exist. NotSignedIn, PermissionDenied.
    virtual engine::Task<std::optional<Document>> Read(std::string collection, std::string id) = 0;
    // Replaces the document (creating it). NotSignedIn, PermissionDenied,
    // UnsupportedValue. Once Write is called, reads give the new content.
    virtual engine::Task<void> Write(std::string collection, std::string id, Document fields) = 0;
    // A player's progress: the write is merged with what is stored (the
    // union of the progress lists, services/Merge.h), so a save from another
    // device or another copy of the game is never undone; gives back the
    // document as it now stands. By default a plain Write.
    virtual engine::Task<Document> WriteMerged(std::string collection, std::string id, Document fields);

    template <DocumentRecord R> engine::Task<std::optional<R>> ReadAs(std::string collection, std::string id) {
        std::optional<Document> document = co_await Read(std::move(collection), std::move(id));
        if (!document) co_return std::nullopt;
        co_return R::FromDocument(*document);
    }
    template <DocumentRecord R> engine::Task<void> WriteAs(std::string collection, std::string id, R record) {
        co_await Write(std::move(collection), std::move(id), record.ToDocument());
    }
};

// The stored form of a document (JSON that keeps integers and floats apart).
// Encode throws UnsupportedValue for an object or a non-finite float; Decode
// throws StoreUnavailable for text that is not a stored document.
std::string EncodeDocument(const Document& document);
Document DecodeDocument(const std::string& text);

// The writes a database has started and not yet seen land, the newest per
// document: what a read gives back meanwhile. Main thread only.
class PendingWrites {
public:
    // Keeps the write; its number, larger than every earlier one.
    uint64_t Begin(const std::string& collection, const std::string& id, Document fields);
    // The write numbered `sequence` has landed or failed; forgotten unless a
    // later write to the document was made meanwhile.
    void End(const std::string& collection, const std::string& id, uint64_t sequence);
    // The document's newest write still on its way, if any.
    const Document* Find(const std::string& collection, const std::string& id) const;

private:
    struct Pending {
        uint64_t sequence;
        Document fields;
    };
    uint64_t next_ = 1;
    std::map<std::pair<std::string, std::string>, Pending> pending_;
};

} // namespace services
