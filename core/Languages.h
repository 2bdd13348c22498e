#pragma once
// One localised string of the language table, and the language the player
// chose last.
#include <string>

namespace core {

class Languages {
public:
    std::string Key;     // the lookup key
    std::string Eng;     // English text
    std::string Vietnam; // Vietnamese text
};

inline constexpr const char* kEnglishCode = "en-US";
inline constexpr const char* kVietnameseCode = "vi-VN";

// The code of the language last chosen in this run ("en-US", "vi-VN" or
// any other code a control passed); empty until the first choice. The
// language controller sets it; whatever words text for the player reads it.
// The language controller keeps the choice in the settings, so a start is in
// the language chosen last (English the first time).
const std::string& CurrentLanguage();
void SetCurrentLanguage(std::string code);
inline bool InVietnamese() { return CurrentLanguage() == kVietnameseCode; }

} // namespace core
