#include "engine/Resources.h"

#include "engine/Log.h"
#include "engine/LogFile.h"
#include "engine/SettingsStore.h"
#include "support/EnvVar.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::LogCapture;
using engine::LogLevel;
using engine::Resources;
using support::EnvVar;
using support::WriteAll;

// A data folder of its own, inside a scratch root that also holds a file
// outside the data folder; the previous data folder comes back afterwards.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = scratch.Path();
        data = root / "data";
        // Must be read before SetDataFolder replaces it, or TearDown would put the scratch folder
        // back instead of the earlier one.
        previous = Resources::DataFolder();
        Resources::SetDataFolder(data);

        WriteAll(root / "secret.txt", "outside");
        WriteAll(data / "Data/nguyen_to.csv", "Z,Symbol\r\n1,H\r\n");
        WriteAll(data / "Data/exact", "as given");
        WriteAll(data / "Data/exact.txt", "with txt");
        WriteAll(data / "Data/both.txt", "txt");
        WriteAll(data / "Data/both.csv", "csv");
        WriteAll(data / "Data/markup.xml", "<a/>");
        WriteAll(data / "Data/markup.json", "{}");
        WriteAll(data / "Data/only.json", "[1]");
        fs::create_directories(data / "Data/folder.txt"); // a folder is not a resource
        WriteAll(data / "Data/folder.csv", "file");
        // The explicit length of 7 keeps the bytes after the embedded NUL; building the string
        // from the literal alone would stop after "b".
        WriteAll(data / "Data/raw.txt", std::string("a\r\nb\0\xff\r", 7));
    }
    void TearDown() override {
        Resources::SetDataFolder(previous);
    }

    support::TempFolder scratch{"molarion-resources"};
    fs::path root, data, previous;
};

// An exact name wins, so Data/exact ignores exact.txt. Otherwise extensions are tried in order:
// both.txt comes before both.csv and markup.xml before markup.json. Data/folder skips the
// directory folder.txt and ends at folder.csv.
TEST_F(ResourcesTest, FindsTheFileAsGivenOrWithTheFirstExtension) {
    struct Case {
        const char* path;
        const char* text;
    } cases[] = {
        {"Data/nguyen_to", "Z,Symbol\r\n1,H\r\n"},
        {"Data/nguyen_to.csv", "Z,Symbol\r\n1,H\r\n"},
        {"Data/exact", "as given"},
        {"Data/exact.txt", "with txt"},
        {"Data/both", "txt"},
        {"Data/markup", "<a/>"},
        {"Data/only", "[1]"},
        {"Data/folder", "file"},
        {"./Data/only", "[1]"},
    };
    LogCapture log;
    for (const auto& c : cases) {
        auto text = Resources::LoadText(c.path);
        ASSERT_TRUE(text.has_value()) << c.path;
        EXPECT_EQ(*text, c.text) << c.path;
    }
    // The extensions tried before the match must stay silent; only a lookup that finds nothing may
    // warn.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(ResourcesTest, KeepsTheBytesExactly) {
    EXPECT_EQ(Resources::LoadText("Data/raw"), std::string("a\r\nb\0\xff\r", 7));
}

TEST_F(ResourcesTest, MissingResourceGivesNothingAndNamesThePath) {
    LogCapture log;
    EXPECT_EQ(Resources::LoadText("Data/missing"), std::nullopt);
    EXPECT_EQ(Resources::LoadText("Nowhere/nguyen_to"), std::nullopt);
    // One warning for each lookup, naming the path as asked for under the data folder, without any
    // of the extensions that were tried.
    EXPECT_EQ(log.Texts(LogLevel::Warning),
              (std::vector<std::string>{"Resource not found: " + (data / "Data/missing").string(),
                                        "Resource not found: " + (data / "Nowhere/nguyen_to").string()}));
}

TEST_F(ResourcesTest, PathsLeavingTheDataFolderAreRejected) {
    // Each of these names an existing file outside the data folder.
    const std::string paths[] = {"../secret", "../secret.txt", "Data/../../secret", (root / "secret.txt").string()};
    for (const auto& path : paths) {
        // A new capture for each path keeps the count at exactly one, so an earlier rejection
        // can't stand in for a missing one.
        LogCapture log;
        EXPECT_EQ(Resources::LoadText(path), std::nullopt) << path;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << path;
        EXPECT_TRUE(log.ContainsSubstring(LogLevel::Warning, path)) << path;
    }
}

TEST_F(ResourcesTest, DataFolderComesFromArgumentThenEnvironmentThenInstall) {
    // The last expectations compare against this folder, and an empty path there would prove
    // nothing.
    ASSERT_FALSE(Resources::InstalledDataFolder().empty());
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> env;
        fs::path expected;
        bool warns;
    } cases[] = {
        {{"--data", "/from/arg"}, "/from/env", "/from/arg", false},
        {{"--verbose", "--data=/from/eq"}, "/from/env", "/from/eq", false},
        {{"--verbose"}, "/from/env", "/from/env", false},
        {{}, "", Resources::InstalledDataFolder(), false},
        {{}, std::nullopt, Resources::InstalledDataFolder(), false},
        {{"--data"}, "/from/env", "/from/env", true},
    };
    // The loop variable is a non-const reference because argv needs writable char pointers into
    // the argument strings, which must outlive the call.
    for (auto& c : cases) {
        SCOPED_TRACE(c.expected.string());
        // Both an empty value and no value at all must lead to the installed folder.
        EnvVar env("MOLARION_DATA", c.env);
        std::string program = "molarion";
        std::vector<char*> argv{program.data()};
        for (auto& a : c.args) argv.push_back(a.data());
        LogCapture log;
        // A trailing --data with no value warns and falls through to the environment. The call
        // also has to store its answer, which the next line reads back.
        EXPECT_EQ(Resources::ResolveDataFolder(static_cast<int>(argv.size()), argv.data()), c.expected);
        EXPECT_EQ(Resources::DataFolder(), c.expected);
        EXPECT_EQ(log.Count(LogLevel::Warning), c.warns ? 1u : 0u);
    }
}

// The installed folder is share/molarion beside the program's own folder,
// wherever the program was put; nothing of the machine that built it.
TEST(ResourcesBeside, DataFolderFollowsTheExecutable) {
    const struct {
        fs::path executable;
        fs::path expected;
    } cases[] = {
        {"/usr/bin/molarion", "/usr/share/molarion"},
        {"/opt/school/molarion/bin/molarion-lab", "/opt/school/molarion/share/molarion"},
        {"/home/pupil/unpacked/usr/bin/molarion", "/home/pupil/unpacked/usr/share/molarion"},
        {"/work/build/app/molarion", "/work/build/share/molarion"},
    };
    for (const auto& c : cases) EXPECT_EQ(Resources::DataFolderBeside(c.executable), c.expected) << c.executable;

    const fs::path self = Resources::Executable();
    ASSERT_EQ(self.filename(), "engine_tests");
    EXPECT_TRUE(fs::exists(self));
    EXPECT_EQ(Resources::InstalledDataFolder(), self.parent_path().parent_path() / "share" / "molarion");
}

} // namespace

// The developer's log file: every line with its level, appended; a file past
// 1 MiB is moved aside once when the log opens.
TEST(LogFile, KeepsEveryLineAndMovesABigFileAside) {
    // The state folder doesn't exist yet, so the first Open has to create it.
    support::TempFolder folder{"molarion-log"};
    const auto path = folder.Path() / "state" / "molarion.log";
    std::string error;
    ASSERT_TRUE(engine::LogFile::Open(path, error)) << error;
    engine::Log::Info("GameManager start");
    engine::Log::Error("user is null");
    engine::LogFile::Close();
    engine::Log::Info("after close");
    std::string text = support::ReadAll(path);
    EXPECT_NE(text.find("[info] GameManager start\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[error] user is null\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("after close"), std::string::npos);

    // Growing the closed file to 1048586 bytes puts it 10 past the limit without writing that many
    // log lines.
    std::filesystem::resize_file(path, (1u << 20) + 10);
    ASSERT_TRUE(engine::LogFile::Open(path, error)) << error;
    engine::Log::Warning("fresh file");
    engine::LogFile::Close();
    EXPECT_TRUE(std::filesystem::exists(path.string() + ".1"));
    // The fresh file holds little more than one warning; a size above a megabyte would mean the
    // old contents were still there.
    EXPECT_LT(std::filesystem::file_size(path), 200u);
    // The log is a regular file, so it can't serve as the parent folder of x, and Open must report
    // failure.
    EXPECT_FALSE(engine::LogFile::Open(folder.Path() / "state" / "molarion.log" / "x", error)) << "a path under a file";
}

// The log and the settings are the player's: owner-only files in an
// owner-only folder, also when an older version left them open.
TEST(PrivateFiles, TheLogAndTheSettingsAreTheOwnersOnly) {
    namespace fs = std::filesystem;
    support::TempFolder folder{"molarion-private"};
    const fs::path log = folder.Path() / "state" / "molarion.log";
    const fs::path settings = folder.Path() / "config" / "settings.sqlite";
    fs::create_directories(settings.parent_path());
    { std::ofstream(settings.string()); }
    fs::permissions(settings, fs::perms::all, fs::perm_options::replace);
    fs::permissions(settings.parent_path(), fs::perms::all, fs::perm_options::replace);
    std::string error;
    ASSERT_TRUE(engine::LogFile::Open(log, error)) << error;
    engine::Log::Info("a line");
    engine::LogFile::Close();
    {
        auto store = engine::SettingsStore::OpenFile(settings);
        store->SetInt("Quality", 3);
    }
    for (const fs::path& file : {log, settings}) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(fs::status(file.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    }
}

// While the game runs, a line that would take the file past its limit moves
// it to NAME.1 first: the two newest files are kept, neither past the limit,
// and no line is split between them.
TEST(LogFile, RotatesWhileRunningAndStaysUnderItsLimit) {
    support::TempFolder folder{"molarion-log"};
    const auto path = folder.Path() / "molarion.log";
    const auto older = [&] { return support::ReadAll(path.string() + ".1"); };
    const auto newer = [&] { return support::ReadAll(path); };
    constexpr std::uintmax_t kLimit = 2000;
    engine::Log::SetConsoleEnabled(false);
    std::string error;
    ASSERT_TRUE(engine::LogFile::Open(path, error, kLimit)) << error;
    for (int i = 0; i < 100; ++i) engine::Log::Info("line " + std::to_string(i) + " " + std::string(40, 'x'));
    engine::Log::Info("the last line");
    const std::string both = older() + newer();
    EXPECT_LE(older().size(), kLimit);
    EXPECT_LE(newer().size(), kLimit);
    EXPECT_FALSE(fs::exists(path.string() + ".2"));
    EXPECT_NE(newer().find("[info] the last line\n"), std::string::npos) << newer();
    // The newest lines survive; the oldest went with the file before.
    EXPECT_EQ(both.find("line 0 "), std::string::npos);
    EXPECT_NE(both.find("line 99 "), std::string::npos);
    // Every line of both files is whole: a time, a level, the text.
    for (const std::string& text : {older(), newer()}) {
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            EXPECT_EQ(text.compare(start + 20, 2, " ["), 0) << text.substr(start, end - start);
    }

    // A line longer than a whole file is cut to fit one, and the next starts a file of its own.
    engine::Log::Warning(std::string(5000, 'y'));
    engine::Log::Info("after the long line");
    engine::LogFile::Close();
    engine::Log::SetConsoleEnabled(true);
    EXPECT_LE(older().size(), kLimit);
    EXPECT_EQ(older().find("[warning] yyy"), 21u) << older();
    EXPECT_TRUE(older().ends_with("y...\n"));
    EXPECT_EQ(newer().substr(20), " [info] after the long line\n");
}
