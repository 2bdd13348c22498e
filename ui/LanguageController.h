#pragma once
// Switches the game between English ("en-US") and Vietnamese ("vi-VN"):
// every LanguageElement label, and the symbol words ("conc", "white", "red",
// "pure" and their Vietnamese words) inside the substance symbols of the
// shared records, of the cards and of whatever else listens. One per run,
// kept across scene loads, so a choice holds in every scene.
#include "core/Languages.h"
#include "core/Singleton.h"

#include <map>
#include <string>
#include <string_view>

namespace ui {

class LanguageController;

// Told after a switch, once the labels and the shared substance records have
// changed: cards, the menu's entries, the vessel's contents and the equation
// panel rewrite what they show. Found on active and inactive objects.
class ILanguageListener {
public:
    virtual ~ILanguageListener() = default;
    virtual void OnLanguageChanged(const LanguageController& language) = 0;
};

// Settings-store key of the language chosen last ("en-US" or "vi-VN"); a
// start without it is in English.
inline constexpr const char* kLanguageSettingKey = "language";

class LanguageController : public core::Singleton<LanguageController> {
public:
    // The keys of the symbol words in the language table, in the order the
    // pass applies them.
    static constexpr const char* kSymbolWordKeys[] = {"hd", "white", "red", "pure"};

    std::map<std::string, core::Languages> list; // the language table
    std::string currentLang;                     // the code last chosen; empty at start

    // Switches the labels and the symbol words to `lang`. Any other code than
    // the two is recorded and changes nothing else. English or Vietnamese is
    // kept in the settings, so the next start is in it.
    void ChangeLanguage(const std::string& lang);
    // English to Vietnamese and back: what a language button does.
    void Toggle();

    // The text of a key in the current language; null before any choice,
    // for another code, or for a key not in the table.
    const std::string* Text(std::string_view key) const;
    // The symbol with every symbol word of the other language replaced by
    // the current language's ("P red" in Vietnamese is "P đỏ"); unchanged
    // for another code or when a symbol word is missing from the table.
    std::string TranslateSymbol(const std::string& symbol) const;

    // The controller when the game has one (never creates it).
    static LanguageController* Existing();

protected:
    void Awake() override;
    void Update() override;

private:
    bool SymbolWordsLoaded() const;
};

} // namespace ui
