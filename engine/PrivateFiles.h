#pragma once
// A pupil's files are the pupil's: the stores and the log are made readable
// by their owner only (files 600, their folder 700), and ones an older
// version made open to everyone are tightened when they are next opened.
#include <filesystem>

namespace engine {

// Creates the folder (and its parents) if needed, then makes the folder
// itself owner-only; the parents are left as they are.
void MakePrivateFolder(const std::filesystem::path& folder);
// Makes the file's folder private, creates the file empty and owner-only if
// it does not exist, and tightens an existing one (with an SQLite journal,
// write-ahead log and shared-memory index beside it). Failures are left to
// the open that follows, which says why.
void MakePrivateFile(const std::filesystem::path& file);

} // namespace engine
