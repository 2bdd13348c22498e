#pragma once
// Defaults for a whole machine, which a school's administrator writes once:
// molarion/settings in the folders of $XDG_CONFIG_DIRS (/etc/xdg when unset),
// lines of "key = value". An environment variable beats the file, and the
// player's own settings store beats both.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SettingsStore;

class SystemSettings {
public:
    // The absolute folders of $XDG_CONFIG_DIRS in order (relative ones are
    // ignored), else /etc/xdg.
    static std::vector<std::filesystem::path> ConfigFolders();
    // molarion/settings of each folder; the first folder to set a key wins.
    static SystemSettings Load();
    static SystemSettings Load(const std::vector<std::filesystem::path>& folders);
    // Blank lines and lines starting with # are skipped; spaces around the key
    // and the value are dropped; a later line for a key replaces an earlier
    // one. A line without "=" is skipped with a warning naming `source`.
    static SystemSettings Parse(std::string_view text, const std::string& source);

    std::optional<std::string> Get(std::string_view key) const;
    // The value for this run: the player's store when it holds the key, else
    // the environment variable when set and not empty, else this file's.
    std::string Resolve(const SettingsStore& player, std::string_view key, const char* environment) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace engine
