#pragma once
// A store file that cannot be read is kept for a look later, not deleted:
// it is moved aside beside itself, with its journal.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <system_error>

struct sqlite3;

namespace engine {

// "<name>.bad-<unix ms>" beside the file; a counter keeps two moves within
// the same millisecond apart.
std::filesystem::path BadFileAsideName(const std::filesystem::path& file);

// Moves an SQLite file and its journal to `aside`; drops the shared-memory
// index, which belongs to neither. False (with `ec`) when the file stays.
bool MoveBadFileAside(const std::filesystem::path& file, const std::filesystem::path& aside, std::error_code& ec);

// Reads the freshly opened file once and runs SQLite's quick check. False
// when that fails; `badFile` then tells whether the file's content is at
// fault (not a database, damaged) rather than, say, a lock or permissions.
bool CheckSqliteFile(sqlite3* db, bool& badFile, std::string& error);
// Prepares each probe ("SELECT columns FROM table LIMIT 0"); false with
// `error` at the first that fails: a file holding tables of another shape
// is not ours.
bool SqliteTablesMatch(sqlite3* db, std::initializer_list<const char*> probes, std::string& error);
// SQLITE_NOTADB or SQLITE_CORRUPT: the file, not the moment, is bad.
bool IsBadSqliteFileCode(int rc);

} // namespace engine
