/*
 * Decides whether an SQLite file is damaged and moves such a file out of the way under a free
 * name. CheckSqliteFile separates bad content from other failures through badFile, using
 * IsBadSqliteFileCode for the result code. BadFileAsideName supplies a target that
 * MoveBadFileAside can take, and SqliteTablesMatch tests the table layout separately.
 */
#include "engine/BadFile.h"

#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <string>

namespace engine {

namespace fs = std::filesystem;

fs::path BadFileAsideName(const fs::path& file) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    std::string base = file.filename().string() + ".bad-" + std::to_string(ms);
    fs::path aside = file.parent_path() / base;
    std::error_code ec;
    // The first clash gets the ending -2, the next -3. If exists fails it returns false, which
    // ends the search with the current name.
    for (int n = 2; fs::exists(aside, ec); ++n) aside = file.parent_path() / (base + "-" + std::to_string(n));
    return aside;
}

// The journal of a bad file belongs to it, so it goes along; a leftover
// journal next to the fresh database would be replayed into it.
bool MoveBadFileAside(const fs::path& file, const fs::path& aside, std::error_code& ec) {
    // The main file goes first: if it cannot be moved, its journals are still untouched beside it.
    fs::rename(file, aside, ec);
    if (ec) return false;
    for (const char* suffix : {"-wal", "-journal"}) {
        fs::path journal = file.string() + suffix;
        std::error_code ignored;
        // Journal errors stay out of ec, so a true result speaks for the main file only.
        if (fs::exists(journal, ignored)) fs::rename(journal, aside.string() + suffix, ignored);
    }
    std::error_code ignored;
    fs::remove(file.string() + "-shm", ignored);
    return true;
}

bool SqliteTablesMatch(sqlite3* db, std::initializer_list<const char*> probes, std::string& error) {
    for (const char* probe : probes) {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, probe, -1, &stmt, nullptr);
        // The probe is only compiled, never run. A failed prepare leaves stmt null, and finalizing
        // null does nothing, so the message read below is still the one from the prepare.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

bool IsBadSqliteFileCode(int rc) {
    // Extended codes keep the primary code in the low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool CheckSqliteFile(sqlite3* db, bool& badFile, std::string& error) {
    badFile = false;
    // Opening reads nothing; the first query is what meets a bad file.
    int rc = sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    bool intact = true;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(
            db, "PRAGMA quick_check",
            [](void* flag, int columns, char** values, char**) -> int {
                // An intact file yields the single row "ok"; other rows describe problems, and one
                // of them is enough to clear the flag.
                if (columns < 1 || !values[0] || std::strcmp(values[0], "ok") != 0) *static_cast<bool*>(flag) = false;
                // A nonzero return would abort the query, and the failure would then be handled as
                // an error code instead of as damage.
                return 0;
            },
            &intact, nullptr);
    if (rc != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        badFile = IsBadSqliteFileCode(rc);
        return false;
    }
    if (!intact) {
        error = "database disk image is malformed";
        badFile = true;
        return false;
    }
    return true;
}

} // namespace engine
