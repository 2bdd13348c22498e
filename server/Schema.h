#pragma once
// The store's tables, one text for SQLite and PostgreSQL alike (SQLite reads
// BIGINT as its INTEGER). NULL in a unique column means "none", so many
// accounts may have no address or no Google subject. Run at every start:
// tables a store made by an older server lacks are added beside its own,
// which stay as they are.
#include <cstdint>
#include <string>
#include <vector>

namespace server {

inline constexpr const char* kStoreSchema = R"(
CREATE TABLE IF NOT EXISTS accounts (
  user_id TEXT PRIMARY KEY,
  email TEXT UNIQUE,
  password_hash TEXT NOT NULL DEFAULT '',
  google_subject TEXT UNIQUE
);
CREATE TABLE IF NOT EXISTS sessions (
  access_hash TEXT PRIMARY KEY,
  refresh_hash TEXT NOT NULL UNIQUE,
  user_id TEXT NOT NULL,
  access_expires BIGINT NOT NULL,
  refresh_expires BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS documents (
  collection TEXT NOT NULL,
  id TEXT NOT NULL,
  body TEXT NOT NULL,
  revision BIGINT NOT NULL,
  PRIMARY KEY (collection, id)
);
CREATE TABLE IF NOT EXISTS attempts (
  key TEXT NOT NULL,
  win BIGINT NOT NULL,
  count BIGINT NOT NULL,
  PRIMARY KEY (key, win)
);
CREATE TABLE IF NOT EXISTS roles (
  user_id TEXT NOT NULL,
  role TEXT NOT NULL,
  PRIMARY KEY (user_id, role)
);
CREATE TABLE IF NOT EXISTS activity (
  user_id TEXT PRIMARY KEY,
  last_active BIGINT NOT NULL
);
CREATE TABLE IF NOT EXISTS classes (
  class_id TEXT PRIMARY KEY,
  teacher_id TEXT NOT NULL,
  name TEXT NOT NULL,
  code TEXT NOT NULL UNIQUE,
  created BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS classes_by_teacher ON classes (teacher_id);
CREATE TABLE IF NOT EXISTS class_members (
  class_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  joined BIGINT NOT NULL,
  PRIMARY KEY (class_id, user_id)
);
CREATE INDEX IF NOT EXISTS class_members_by_user ON class_members (user_id);
CREATE TABLE IF NOT EXISTS assignments (
  assignment_id TEXT PRIMARY KEY,
  class_id TEXT NOT NULL,
  title TEXT NOT NULL,
  due TEXT NOT NULL,
  questions TEXT NOT NULL,
  created BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS assignments_by_class ON assignments (class_id);
)";

// Question numbers as stored: "3,1,17".
std::string JoinNumbers(const std::vector<int32_t>& numbers);
std::vector<int32_t> SplitNumbers(const std::string& text);

} // namespace server
