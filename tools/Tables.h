#pragma once
// Writes the compiled database as the eleven tables the game loads, and the
// whole build from a source folder to a data folder.
#include "tools/Source.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tools {

// File name ("nguyen_to.txt") -> its bytes. Ordered, so writing is too.
using Tables = std::map<std::string, std::string>;

// The eleven file names, in the loader's resource order.
const std::vector<std::string>& TableFileNames();

Tables MakeTables(const Database& db);

// Writes every table into `dir` (created when missing): each through a
// temporary file renamed into place. Returns an error text or "".
std::string WriteTables(const Tables& tables, const std::filesystem::path& dir);

struct BuildResult {
    Tables tables; // only when there are no errors
    std::vector<Diagnostic> errors;
    std::vector<Diagnostic> warnings;
    bool Ok() const { return errors.empty(); }
};

// Reads and compiles a source folder; nothing is written.
BuildResult BuildFromFolder(const std::filesystem::path& source);

std::string XmlEscape(std::string_view text);

} // namespace tools
