/*
 * Tests the typed key-value store behind the program's settings, first in memory and then in a
 * SQLite file. One table of awkward sample values is written and read back through Store and Load,
 * so both kinds of store face the same types and limits. The file tests close and reopen stores to
 * prove what reached the disk, then hand over damaged files. Recovery must keep the old bytes
 * under a new name, warn once and leave a working store at the original path.
 */
#include "engine/SettingsStore.h"

#include "engine/Log.h"
#include "support/EnvVar.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using support::EnvVar;
using support::ReadAll;
using support::TempFolder;
using support::WriteAll;
using engine::LogLevel;
using engine::SettingsStore;

// Files moved aside as "<name>.bad-<unix ms>".
std::vector<fs::path> BadFiles(const fs::path& folder, const std::string& name) {
    // Directory order is unspecified, so callers may rely on the count, and on the first entry
    // only when the count is 1.
    std::vector<fs::path> found;
    std::string prefix = name + ".bad-";
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string file = entry.path().filename().string();
        // The size check is needed because searching from the very end finds nothing, which would
        // let a bare "settings.sqlite.bad-" pass as all digits. A name such as
        // "settings.sqlite.bad-12-x" is refused for its trailing part.
        if (file.starts_with(prefix) && file.size() > prefix.size() &&
            file.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

using Value = std::variant<int64_t, double, std::string>;

// A variant holds one alternative at a time, so exactly one of these setters runs and the value
// keeps its type.
void Store(SettingsStore& s, const std::string& key, const Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) s.SetInt(key, *i);
    if (auto* d = std::get_if<double>(&v)) s.SetFloat(key, *d);
    if (auto* t = std::get_if<std::string>(&v)) s.SetString(key, *t);
}

// The type of like picks the getter. The fallbacks -99 and "<default>" don't occur among the
// samples, so a lost key can't pass for a stored value.
Value Load(const SettingsStore& s, const std::string& key, const Value& like) {
    if (std::holds_alternative<int64_t>(like)) return s.GetInt(key, -99);
    if (std::holds_alternative<double>(like)) return s.GetFloat(key, -99);
    return s.GetString(key, "<default>");
}

const std::vector<std::pair<std::string, Value>>& SampleValues() {
    // The integer limits catch a detour through double, which would round 9223372036854775807 up
    // by one. The text with a NUL needs its length of 5, or it would end after "a". The key with a
    // quote and SQL in it must be treated as plain data. NaN is left out because it never equals
    // itself and would fail the comparison.
    static const std::vector<std::pair<std::string, Value>> values{
        {"int.zero", int64_t{0}},
        {"int.min", std::numeric_limits<int64_t>::min()},
        {"int.max", std::numeric_limits<int64_t>::max()},
        {"float.half", 0.5},
        {"float.denormal", 5e-324},
        {"float.huge", -1e300},
        {"float.inf", std::numeric_limits<double>::infinity()},
        {"text.empty", std::string()},
        {"text.utf8", std::string("Natri – Na, nguyên tố ✓")},
        {"text.nul", std::string("a\0b\r\n", 5)},
        {"", std::string("the empty key is a key too")},
        {"'; DROP TABLE settings; --", int64_t{7}},
    };
    return values;
}

TEST(SettingsStore, ValuesRoundTripWithTheirType) {
    auto store = SettingsStore::InMemory();
    for (const auto& [key, value] : SampleValues()) Store(*store, key, value);
    for (const auto& [key, value] : SampleValues()) {
        EXPECT_TRUE(store->HasKey(key)) << key;
        EXPECT_EQ(Load(*store, key, value), value) << key;
    }
    // Checked with isnan for want of equality; the default of 1 makes sure that a lost value isn't
    // taken for NaN.
    store->SetFloat("float.nan", std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(store->HasKey("float.nan"));
    EXPECT_TRUE(std::isnan(store->GetFloat("float.nan", 1)));
}

TEST(SettingsStore, MissingKeysGiveTheDefault) {
    auto store = SettingsStore::InMemory();
    EXPECT_FALSE(store->HasKey("volume"));
    // Without a default argument the getters fall back to 0, 0.0 and empty text.
    EXPECT_EQ(store->GetInt("volume"), 0);
    EXPECT_EQ(store->GetInt("volume", 7), 7);
    EXPECT_EQ(store->GetFloat("volume"), 0.0);
    EXPECT_EQ(store->GetFloat("volume", 0.25), 0.25);
    EXPECT_EQ(store->GetString("volume"), "");
    EXPECT_EQ(store->GetString("volume", "loud"), "loud");
}

TEST(SettingsStore, ReadingAsAnotherType) {
    auto store = SettingsStore::InMemory();
    store->SetInt("i", 42);
    store->SetInt("neg", -7);
    store->SetFloat("f", -2.75);
    store->SetFloat("whole", 3.0);
    store->SetFloat("big", 1e300);
    store->SetString("digits", "12");
    store->SetString("decimal", "1.5");

    // Numbers read as text give their decimal text.
    EXPECT_EQ(store->GetString("i", "x"), "42");
    EXPECT_EQ(store->GetString("neg", "x"), "-7");
    EXPECT_EQ(store->GetString("f", "x"), "-2.75");
    // A whole number stored as a float loses its fraction in text form: 3.0 reads as "3", not
    // "3.0".
    EXPECT_EQ(store->GetString("whole", "x"), "3");
    // Text is never parsed as a number.
    EXPECT_EQ(store->GetInt("digits", 5), 5);
    EXPECT_EQ(store->GetFloat("digits", 2.5), 2.5);
    EXPECT_EQ(store->GetInt("decimal", 5), 5);
    EXPECT_EQ(store->GetFloat("decimal", 2.5), 2.5);
    // Between numbers: widened, or truncated toward zero when it fits.
    EXPECT_EQ(store->GetFloat("i"), 42.0);
    // Truncation goes toward zero, so -2.75 becomes -2 where rounding down would give -3. 1e300 is
    // beyond 64 bits and yields the default 9.
    EXPECT_EQ(store->GetInt("f"), -2);
    EXPECT_EQ(store->GetInt("big", 9), 9);
}

TEST(SettingsStore, WritingAnotherTypeReplacesTheValue) {
    auto store = SettingsStore::InMemory();
    store->SetInt("k", 1);
    store->SetString("k", "one");
    // A key has one value, not one for each type: after the text is written the old 1 is gone, and
    // the default 9 comes back.
    EXPECT_EQ(store->GetInt("k", 9), 9);
    EXPECT_EQ(store->GetString("k"), "one");
    store->SetFloat("k", 0.5);
    EXPECT_EQ(store->GetFloat("k"), 0.5);
    EXPECT_EQ(store->GetString("k"), "0.5");
}

TEST(SettingsStore, DeleteKeyAndDeleteAll) {
    auto store = SettingsStore::InMemory();
    for (const auto& [key, value] : SampleValues()) Store(*store, key, value);

    store->DeleteKey("'; DROP TABLE settings; --");
    // Deleting a key that was never written is allowed and must leave the others alone.
    store->DeleteKey("never.written");
    EXPECT_FALSE(store->HasKey("'; DROP TABLE settings; --"));
    EXPECT_EQ(store->GetInt("'; DROP TABLE settings; --", -1), -1);
    EXPECT_TRUE(store->HasKey("int.zero"));
    EXPECT_EQ(store->GetString("text.utf8"), "Natri – Na, nguyên tố ✓");

    store->DeleteAll();
    for (const auto& [key, value] : SampleValues()) EXPECT_FALSE(store->HasKey(key)) << key;
    // The store has to stay usable after everything is deleted.
    store->SetInt("after", 3);
    EXPECT_EQ(store->GetInt("after"), 3);
}

class SettingsFile : public ::testing::Test {
protected:
    // Must come before file, whose initializer reads the folder's path.
    TempFolder temp;
    fs::path file = temp.Path() / "config" / "molarion" / "settings.sqlite";
};

TEST_F(SettingsFile, ValuesSurviveReopeningWithoutFlush) {
    {
        // The block ends the first store before the second opens, so the values below can only
        // come from the file. Flush is left uncalled on purpose of the test.
        auto store = SettingsStore::OpenFile(file); // creates the missing folders
        EXPECT_EQ(store->Path(), file);
        for (const auto& [key, value] : SampleValues()) Store(*store, key, value);
        store->DeleteKey("int.zero");
    }
    ASSERT_TRUE(fs::is_regular_file(file));
    auto store = SettingsStore::OpenFile(file);
    // Deletions have to persist as well as writes; a key that came back would show its old value
    // of 0.
    EXPECT_FALSE(store->HasKey("int.zero"));
    for (const auto& [key, value] : SampleValues()) {
        if (key == "int.zero") continue;
        EXPECT_EQ(Load(*store, key, value), value) << key;
    }
    EXPECT_TRUE(store->Flush());
}

TEST_F(SettingsFile, EachWriteIsCommittedAtOnce) {
    auto writer = SettingsStore::OpenFile(file);
    writer->SetInt("volume", 80);
    // Both stores stay open on the same file. The reader must see the later write and deletion
    // without being reopened, so it can't answer from a copy made when it was opened.
    auto reader = SettingsStore::OpenFile(file);
    EXPECT_EQ(reader->GetInt("volume"), 80);
    writer->SetString("language", "vi");
    writer->DeleteKey("volume");
    EXPECT_EQ(reader->GetString("language"), "vi");
    EXPECT_FALSE(reader->HasKey("volume"));
}

std::string RealDatabaseBytes(const fs::path& scratch) {
    {
        auto store = SettingsStore::OpenFile(scratch);
        // 200 values of 100 characters make at least 20000 bytes, enough to spread the rows over
        // several pages of 4096. The block closes the store before the file is read.
        for (int i = 0; i < 200; ++i) store->SetString("volume" + std::to_string(i), std::string(100, 'x'));
    }
    return ReadAll(scratch);
}

TEST_F(SettingsFile, UnreadableFileIsMovedAsideAndAFreshOneStarted) {
    std::string real = RealDatabaseBytes(temp.Path() / "scratch.sqlite");
    ASSERT_GT(real.size(), 8192u);
    std::string garbage(4096, '\0');
    // A fixed formula gives the same scrambled bytes on every run, so a failure can be repeated.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 2654435761u) >> 13);

    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"garbage bytes", garbage},
        {"plain text", "volume=80\nlanguage=vi\n"},
        {"header only", real.substr(0, 100)},
        {"first page only", real.substr(0, 4096)},
        {"cut in half", real.substr(0, real.size() / 2)},
        // Header and schema intact; only a page of rows is damaged.
        {"damaged rows", real.substr(0, real.size() - 4096) + garbage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder; otherwise files moved aside earlier would upset
        // the count of one.
        fs::remove_all(file.parent_path());
        fs::create_directories(file.parent_path());
        WriteAll(file, c.bytes);

        LogCapture log;
        {
            auto store = SettingsStore::OpenFile(file);
            // volume0 exists in the real database, so finding it would mean rows were taken over
            // from the damaged file.
            EXPECT_FALSE(store->HasKey("volume0"));
            // An empty path would mean the store had fallen back to memory instead of starting a
            // new file.
            EXPECT_EQ(store->Path(), file);
            store->SetInt("volume", 80);
        }
        auto bad = BadFiles(file.parent_path(), file.filename().string());
        ASSERT_EQ(bad.size(), 1u);
        // The file moved aside must match the input byte for byte, so nothing that could still be
        // recovered by hand is lost.
        EXPECT_EQ(ReadAll(bad[0]), c.bytes);
        auto warnings = log.Texts(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find(bad[0].string()), std::string::npos) << warnings[0];

        // The new file at the old path is a working store.
        auto reopened = SettingsStore::OpenFile(file);
        EXPECT_EQ(reopened->GetInt("volume"), 80);
        // Still one warning and one file moved aside: reopening the new database must not set off
        // a second recovery.
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
        EXPECT_EQ(BadFiles(file.parent_path(), file.filename().string()).size(), 1u);
    }
}

TEST_F(SettingsFile, FolderInTheWayFallsBackToMemory) {
    // The folder takes the very name the database file needs, so no file can be opened there.
    fs::create_directories(file);
    LogCapture log;
    auto store = SettingsStore::OpenFile(file);
    // An empty path marks a store that lives in memory. It still takes values, but the folder must
    // stay in place and not be moved aside like a damaged file.
    EXPECT_TRUE(store->Path().empty());
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Warning, file.string()));
    store->SetInt("volume", 80);
    EXPECT_EQ(store->GetInt("volume"), 80);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(BadFiles(file.parent_path(), file.filename().string()).empty());
}

TEST(SettingsStore, DefaultPathFollowsXdgThenHome) {
    // XDG_CONFIG_HOME counts only when it holds an absolute path. Unset, empty and relative values
    // all lead to .config under HOME, so "relative/cfg" gives
    // /home/p/.config/molarion/settings.sqlite.
    struct Case {
        std::optional<std::string> xdg, home;
        fs::path expected;
    } cases[] = {
        {"/xdg", "/home/p", "/xdg/molarion/settings.sqlite"},
        {std::nullopt, "/home/p", "/home/p/.config/molarion/settings.sqlite"},
        {"", "/home/p", "/home/p/.config/molarion/settings.sqlite"},
        {"relative/cfg", "/home/p", "/home/p/.config/molarion/settings.sqlite"},
    };
    for (const auto& c : cases) {
        EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(SettingsStore::DefaultPath(), c.expected) << c.xdg.value_or("<unset>");
    }
}

} // namespace
