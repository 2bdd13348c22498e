/*
 * Gathers machine-wide defaults from text files and answers lookups by key. Load walks a folder
 * list, taken from ConfigFolders unless the caller passes one, runs each file it can read through
 * Parse and merges the resulting maps into one. Get reads that map alone, while Resolve turns to
 * it only after the player's store and the environment. A missing file or a malformed line is
 * passed over and loading goes on.
 */
#include "engine/SystemSettings.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/Strings.h"

#include <cstdlib>

namespace engine {

namespace fs = std::filesystem;

std::vector<fs::path> SystemSettings::ConfigFolders() {
    std::vector<fs::path> folders;
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS"); dirs && *dirs) {
        std::string_view rest = dirs;
        while (!rest.empty()) {
            auto colon = rest.find(':');
            fs::path folder(rest.substr(0, colon));
            if (folder.is_absolute()) folders.push_back(folder);
            // Must come before the step past the colon: npos + 1 wraps to 0, so nothing would be
            // removed and the loop would never end.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (folders.empty()) folders.emplace_back("/etc/xdg");
    return folders;
}

SystemSettings SystemSettings::Load() { return Load(ConfigFolders()); }

SystemSettings SystemSettings::Load(const std::vector<fs::path>& folders) {
    SystemSettings merged;
    for (const auto& folder : folders) {
        const fs::path file = folder / "molarion" / "settings";
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) continue;
        auto text = Resources::ReadFile(file);
        if (!text) {
            Log::Warning("The settings file " + file.string() + " cannot be read");
            continue;
        }
        // try_emplace leaves a key that is already present alone, which is what gives earlier
        // folders precedence.
        for (auto& [key, value] : Parse(*text, file.string()).values_) merged.values_.try_emplace(key, value);
    }
    return merged;
}

SystemSettings SystemSettings::Parse(std::string_view text, const std::string& source) {
    SystemSettings settings;
    int number = 0;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        line = Trim(line);
        if (line.empty() || line.front() == '#') continue;
        auto eq = line.find('=');
        std::string_view key = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(0, eq));
        if (key.empty()) {
            Log::Warning(source + " line " + std::to_string(number) + ": not key = value; skipped");
            continue;
        }
        // Only the first '=' splits, so "a = b=c" stores "b=c" under "a"; "a =" stores an empty
        // value, which still counts as set.
        settings.values_[std::string(key)] = std::string(Trim(line.substr(eq + 1)));
    }
    return settings;
}

std::optional<std::string> SystemSettings::Get(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string SystemSettings::Resolve(const SettingsStore& player, std::string_view key, const char* environment) const {
    if (player.HasKey(key)) return player.GetString(key);
    if (environment)
        if (const char* value = std::getenv(environment); value && *value) return value;
    return Get(key).value_or("");
}

} // namespace engine
