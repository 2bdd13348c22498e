#pragma once
// The player's settings: key to integer, float or text, kept in SQLite. Each
// write commits on its own, so a crash right after a Set loses nothing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SettingsStore {
public:
    // A store that lives as long as the object; for tests and tools.
    static std::unique_ptr<SettingsStore> InMemory();
    // Opens or creates the file and its folders. A file SQLite cannot read is
    // moved aside as "<name>.bad-<unix ms>" and a fresh one started; if even
    // that fails the store runs in memory. Never returns null.
    static std::unique_ptr<SettingsStore> OpenFile(const std::filesystem::path& file);
    // $XDG_CONFIG_HOME/molarion/settings.sqlite, else ~/.config/molarion/...
    static std::filesystem::path DefaultPath();

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    void SetInt(std::string_view key, int64_t value);
    void SetFloat(std::string_view key, double value);
    void SetString(std::string_view key, std::string_view value);

    // A float key read as an integer is truncated toward zero; a text key read
    // as a number gives the default; a number read as text gives its decimal text.
    int64_t GetInt(std::string_view key, int64_t defaultValue = 0) const;
    double GetFloat(std::string_view key, double defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes are already committed; this also syncs the write-ahead log into
    // the main file. Returns false (and logs) when that fails.
    bool Flush();

    // The file behind the store; empty when it lives in memory.
    const std::filesystem::path& Path() const { return path_; }

private:
    enum class Kind : int { Int = 0, Float = 1, Text = 2 };
    struct Entry;

    SettingsStore(sqlite3* db, std::filesystem::path path);
    // Opens and reads the database; on failure says why and whether the file
    // itself is the problem (not a database, damaged, someone else's table).
    static std::unique_ptr<SettingsStore> TryOpen(const std::filesystem::path& file, bool& badFile,
                                                  std::string& error);
    void Write(std::string_view key, Kind kind, const std::function<int(sqlite3_stmt*)>& bindValue);
    bool Read(std::string_view key, Entry& out) const;
    void Report(std::string_view what, std::string_view key) const;

    sqlite3* db_ = nullptr;
    std::filesystem::path path_;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    // One connection, reused statements: calls from other threads take turns.
    mutable std::mutex mutex_;
};

} // namespace engine
