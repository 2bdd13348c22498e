/*
 * Pins down how machine-wide settings are found, read and overridden. Load looks for
 * molarion/settings under the folders from XDG_CONFIG_DIRS, Parse turns such text into keys for
 * Get, and Resolve lays the player's store and an environment variable over them. Within one text
 * the later line wins, while across folders the earlier one does. The variable has to be set
 * before the call that reads it.
 */
#include "engine/SystemSettings.h"

#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "support/EnvVar.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::SystemSettings;
using support::EnvVar;

TEST(SystemSettings, ConfigFoldersFollowXdgConfigDirs) {
    // The fourth row splits at the colons into /a, relative/b, an empty entry and /c, and the two
    // absolute ones stay in order. With nothing usable left, the result is the same as for an
    // unset variable.
    const struct {
        std::optional<std::string> dirs;
        std::vector<fs::path> expected;
    } cases[] = {
        {std::nullopt, {"/etc/xdg"}},     {"", {"/etc/xdg"}},
        {"/school/xdg", {"/school/xdg"}}, {"/a:relative/b::/c", {"/a", "/c"}}, // relative and empty entries are ignored
        {"relative", {"/etc/xdg"}},
    };
    for (const auto& c : cases) {
        EnvVar dirs("XDG_CONFIG_DIRS", c.dirs);
        EXPECT_EQ(SystemSettings::ConfigFolders(), c.expected) << c.dirs.value_or("(unset)");
    }
}

TEST(SystemSettings, ParsesKeyValueLines) {
    engine::LogCapture log;
    auto settings = SystemSettings::Parse("# the school's server\r\n"
                                          "cloud_server = https://cloud.school.example:8443\r\n"
                                          "\n"
                                          "   serverCaFile=/etc/school/ca.pem   \n"
                                          "query = a=b\n"
                                          "no equals sign here\n"
                                          " = no key\n"
                                          "empty =\n"
                                          "cloud_server = https://later.example\n",
                                          "/etc/xdg/molarion/settings");
    EXPECT_EQ(settings.Get("cloud_server"), "https://later.example");
    EXPECT_EQ(settings.Get("serverCaFile"), "/etc/school/ca.pem");
    // The split is at the first equals sign, so the value keeps its own.
    EXPECT_EQ(settings.Get("query"), "a=b");
    // An empty value is stored as empty text, distinct from the nullopt of a key that was not set.
    EXPECT_EQ(settings.Get("empty"), "");
    EXPECT_EQ(settings.Get("no equals sign here"), std::nullopt);
    EXPECT_EQ(settings.Get("# the school's server"), std::nullopt);
    // The repeated key and the empty value pass without a warning.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2u);
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Warning, "/etc/xdg/molarion/settings line 6"));
    EXPECT_TRUE(log.ContainsSubstring(engine::LogLevel::Warning, "/etc/xdg/molarion/settings line 7"));
}

// The first folder of XDG_CONFIG_DIRS that sets a key wins; folders without
// the file are passed over.
TEST(SystemSettings, TheFirstFolderToSetAKeyWins) {
    support::TempFolder root{"molarion-xdg"};
    const fs::path first = root.Path() / "first", empty = root.Path() / "empty", second = root.Path() / "second";
    fs::create_directories(empty);
    support::WriteAll(first / "molarion" / "settings", "cloud_server = https://first.example\n");
    support::WriteAll(second / "molarion" / "settings",
                      "cloud_server = https://second.example\nserverCaFile = /second/ca.pem\n");
    EnvVar dirs("XDG_CONFIG_DIRS", first.string() + ":" + empty.string() + ":" + second.string());
    auto settings = SystemSettings::Load();
    // The merge is per key: the first folder hides the second's cloud_server, yet the second still
    // supplies serverCaFile.
    EXPECT_EQ(settings.Get("cloud_server"), "https://first.example");
    EXPECT_EQ(settings.Get("serverCaFile"), "/second/ca.pem");
    // An explicit list replaces the variable, which still names the first folder here, and a
    // folder without the file yields no keys instead of a failure.
    EXPECT_EQ(SystemSettings::Load({empty}).Get("cloud_server"), std::nullopt);
}

// The player's own setting, else the environment, else the machine's file.
TEST(SystemSettings, ThePlayerBeatsTheEnvironmentWhichBeatsTheFile) {
    const auto machine = SystemSettings::Parse("cloud_server = https://school.example\n", "test");
    const struct {
        std::optional<std::string> player, environment;
        std::string expected;
    } cases[] = {
        {std::nullopt, std::nullopt, "https://school.example"},
        {std::nullopt, "", "https://school.example"}, // set but empty: not given
        {std::nullopt, "https://env.example", "https://env.example"},
        {"https://mine.example", "https://env.example", "https://mine.example"},
        {"", "https://env.example", ""}, // a player who cleared it plays without a server
    };
    for (const auto& c : cases) {
        auto player = engine::SettingsStore::InMemory();
        // For nullopt the key stays absent, but an empty string is stored, and that difference
        // decides the last row.
        if (c.player) player->SetString("cloud_server", *c.player);
        EnvVar env("MOLARION_TEST_CLOUD_SERVER", c.environment);
        EXPECT_EQ(machine.Resolve(*player, "cloud_server", "MOLARION_TEST_CLOUD_SERVER"), c.expected)
            << c.player.value_or("(none)") << " / " << c.environment.value_or("(unset)");
    }
    auto player = engine::SettingsStore::InMemory();
    // Null means there is no variable to ask; a key found nowhere resolves to empty text, not
    // nullopt.
    EXPECT_EQ(machine.Resolve(*player, "serverCaFile", nullptr), "");
}

} // namespace
