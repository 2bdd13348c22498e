#include "services/LocalDocuments.h"

#include <exception>

namespace services {

namespace {

// Background steps are plain functions taking their inputs by value (GCC 12
// and coroutine temporaries).
engine::Task<std::optional<Document>> ReadInBackground(std::shared_ptr<LocalStore> store, std::string collection,
                                                       std::string id) {
    std::function<std::optional<Document>()> read = [store, collection, id]() -> std::optional<Document> {
        auto body = store->ReadDocument(collection, id);
        if (!body) return std::nullopt;
        return DecodeDocument(*body);
    };
    co_return co_await engine::RunInBackground<std::optional<Document>>(std::move(read));
}

} // namespace

LocalDocumentDatabase::LocalDocumentDatabase(std::shared_ptr<LocalStore> store, const AuthService& auth)
    : store_(std::move(store)), auth_(auth), landed_(std::make_shared<Landed>()) {}

engine::Task<std::optional<Document>> LocalDocumentDatabase::Read(std::string collection, std::string id) {
    CheckOwnDocument(auth_, id);
    // A write still on its way is what the document is about to hold.
    if (auto it = pending_.find(Key{collection, id}); it != pending_.end()) co_return it->second.fields;
    co_return co_await ReadInBackground(store_, std::move(collection), std::move(id));
}

engine::Task<void> LocalDocumentDatabase::Write(std::string collection, std::string id, Document fields) {
    CheckOwnDocument(auth_, id);
    std::string body = EncodeDocument(fields); // refuses what a document cannot hold, before anything lands
    Key key{collection, id};
    uint64_t sequence = nextSequence_++;
    pending_[key] = Pending{sequence, std::move(fields)};

    std::function<bool()> write = [store = store_, landed = landed_, key, sequence, body = std::move(body)] {
        std::lock_guard lock(landed->mutex);
        uint64_t& newest = landed->sequence[key];
        if (newest > sequence) return false; // a later write is already in
        store->ReplaceDocument(key.first, key.second, body);
        newest = sequence;
        return true;
    };
    std::exception_ptr error;
    try {
        co_await engine::RunInBackground<bool>(std::move(write));
    } catch (...) {
        error = std::current_exception();
    }
    if (auto it = pending_.find(key); it != pending_.end() && it->second.sequence == sequence) pending_.erase(it);
    if (error) std::rethrow_exception(error);
}

} // namespace services
