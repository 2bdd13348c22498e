#pragma once
// A store file that cannot be read is kept for a look later, not deleted:
// it is moved aside beside itself, with its journal.
#include <filesystem>
#include <system_error>

namespace engine {

// "<name>.bad-<unix ms>" beside the file; a counter keeps two moves within
// the same millisecond apart.
std::filesystem::path BadFileAsideName(const std::filesystem::path& file);

// Moves an SQLite file and its journal to `aside`; drops the shared-memory
// index, which belongs to neither. False (with `ec`) when the file stays.
bool MoveBadFileAside(const std::filesystem::path& file, const std::filesystem::path& aside, std::error_code& ec);

} // namespace engine
