#pragma once
// The embedded document database, in the local store beside the accounts.
// Reads and writes run on a background thread; each write is one
// transaction, so a document is always one whole write. Writes to one
// document land in the order they were made: a slower earlier write never
// overwrites a later one.
#include "services/Auth.h"
#include "services/Documents.h"
#include "services/LocalStore.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace services {

class LocalDocumentDatabase : public DocumentDatabase {
public:
    // Background work holds the store, so it may outlive this object.
    LocalDocumentDatabase(std::shared_ptr<LocalStore> store, const AuthService& auth);

    engine::Task<std::optional<Document>> Read(std::string collection, std::string id) override;
    engine::Task<void> Write(std::string collection, std::string id, Document fields) override;
    // Read, merged and replaced in one transaction of the store, so two
    // copies of the game saving into one file never undo each other.
    engine::Task<Document> WriteMerged(std::string collection, std::string id, Document fields) override;

private:
    engine::Task<Document> Store(std::string collection, std::string id, Document fields, bool merge);
    using Key = std::pair<std::string, std::string>;
    // Shared with the background work: the newest write that has landed.
    struct Landed {
        std::mutex mutex;
        std::map<Key, uint64_t> sequence;
    };

    std::shared_ptr<LocalStore> store_;
    const AuthService& auth_;
    PendingWrites pending_;
    std::shared_ptr<Landed> landed_;
};

} // namespace services
