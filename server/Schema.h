#pragma once
// The store's tables, one text for SQLite and PostgreSQL alike (SQLite reads
// BIGINT as its INTEGER). NULL in a unique column means "none", so many
// accounts may have no address or no Google subject.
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
)";

} // namespace server
