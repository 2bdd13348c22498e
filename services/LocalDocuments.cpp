/*
 * Serves a player's documents from the local store on background threads while the caller awaits.
 * Read answers from pending_ while a write of the same document is unfinished, and from the store
 * otherwise. Write and WriteMerged both go through Store, which enters the write in pending_,
 * lands it in the background and then ends the entry. Each write's sequence number is compared
 * with landed_, so a late older write cannot cover a newer one.
 */
#include "services/LocalDocuments.h"

#include "services/Merge.h"

#include <nlohmann/json.hpp>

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
    if (const Document* pending = pending_.Find(collection, id)) co_return *pending;
    co_return co_await ReadInBackground(store_, std::move(collection), std::move(id));
}

engine::Task<void> LocalDocumentDatabase::Write(std::string collection, std::string id, Document fields) {
    co_await Store(std::move(collection), std::move(id), std::move(fields), false);
}

engine::Task<Document> LocalDocumentDatabase::WriteMerged(std::string collection, std::string id, Document fields) {
    co_return co_await Store(std::move(collection), std::move(id), std::move(fields), true);
}

engine::Task<Document> LocalDocumentDatabase::Store(std::string collection, std::string id, Document fields,
                                                    bool merge) {
    CheckOwnDocument(auth_, id);
    std::string body = EncodeDocument(fields); // refuses what a document cannot hold, before anything lands
    Key key{collection, id};
    uint64_t sequence = pending_.Begin(collection, id, fields);

    using Json = nlohmann::json;
    std::function<std::string()> write = [store = store_, landed = landed_, key, sequence, merge,
                                          body = std::move(body)]() -> std::string {
        // Held across both the check and the store call. If two writes could interleave here, the
        // older one could pass the check and still land last.
        std::lock_guard lock(landed->mutex);
        // A key seen for the first time starts at 0. If write 5 has landed while write 4 was
        // waiting, newest is 5, so write 4 returns an empty string and leaves the store alone.
        uint64_t& newest = landed->sequence[key];
        if (newest > sequence) return {}; // a later write is already in
        std::string stored = body;
        if (!merge) {
            store->ReplaceDocument(key.first, key.second, body);
        } else {
            stored = store->UpdateDocument(key.first, key.second, [&](const std::optional<std::string>& old) {
                if (!old) return body;
                Json before = Json::parse(*old, nullptr, false);
                if (before.is_discarded()) return body; // unreadable: this save stands alone
                return MergeProgress(before, Json::parse(body)).dump();
            });
        }
        // Set only after the store call has returned, so a write that threw does not count as
        // landed.
        newest = sequence;
        return stored;
    };
    std::exception_ptr error;
    std::string stored;
    try {
        stored = co_await engine::RunInBackground<std::string>(std::move(write));
    } catch (...) {
        error = std::current_exception();
    }
    // Runs after a failure as well as a success; otherwise Read could go on answering with a
    // document that never landed.
    pending_.End(key.first, key.second, sequence);
    if (error) std::rethrow_exception(error);
    // Empty means the write was skipped for a later one; the caller then gets its own fields back.
    co_return stored.empty() ? fields : DecodeDocument(stored);
}

} // namespace services
