#include "ui/LanguageController.h"

#include "core/Datas.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"
#include "engine/ui/KeyboardFocus.h"
#include "ui/LanguageElement.h"

namespace ui {

namespace {

bool Known(const std::string& lang) { return lang == core::kEnglishCode || lang == core::kVietnameseCode; }

// Every occurrence, left to right; a replacement is never searched again.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

LanguageController* LanguageController::Existing() {
    if (!engine::Engine::HasCurrent()) return nullptr;
    return engine::Engine::Current().FindObjectOfType<LanguageController>();
}

void LanguageController::Awake() {
    Singleton::Awake(); // a second controller removes itself
    if (Owner().IsDestroying()) return;
    if (auto* datas = core::Datas::Instance()) list = datas->allLanguages;
    // The language the player chose last time; English the first time.
    const std::string stored = Owner().GetEngine().Settings().GetString(kLanguageSettingKey);
    ChangeLanguage(Known(stored) ? stored : std::string(core::kEnglishCode));
}

void LanguageController::Update() {
    engine::Engine& e = Owner().GetEngine();
    // Space is the Vietnamese key unless it presses the button that has the
    // keyboard focus; E is the English key.
    if (e.GetKeyDown("space") && !engine::ui::FocusedButtonTakesPresses(e)) ChangeLanguage(core::kVietnameseCode);
    if (e.GetKeyDown("e")) ChangeLanguage(core::kEnglishCode);
}

bool LanguageController::SymbolWordsLoaded() const {
    for (const char* key : kSymbolWordKeys)
        if (!list.contains(key)) return false;
    return true;
}

const std::string* LanguageController::Text(std::string_view key) const {
    if (!Known(currentLang)) return nullptr;
    auto it = list.find(std::string(key));
    if (it == list.end()) return nullptr;
    return currentLang == core::kVietnameseCode ? &it->second.Vietnam : &it->second.Eng;
}

std::string LanguageController::TranslateSymbol(const std::string& symbol) const {
    if (!Known(currentLang) || !SymbolWordsLoaded()) return symbol;
    const bool vi = currentLang == core::kVietnameseCode;
    // Each word is replaced in what the words before it left, so a symbol
    // with two words gets both.
    std::string out = symbol;
    for (const char* key : kSymbolWordKeys) {
        const auto& word = list.at(key);
        const std::string& from = vi ? word.Eng : word.Vietnam;
        if (!from.empty()) ReplaceAll(out, from, vi ? word.Vietnam : word.Eng);
    }
    return out;
}

void LanguageController::ChangeLanguage(const std::string& lang) {
    if (list.empty()) return; // no language table: nothing to switch to
    engine::Engine& e = Owner().GetEngine();
    auto labels = e.FindObjectsOfType<LanguageElement>(true);
    currentLang = lang;
    core::SetCurrentLanguage(lang);
    if (Known(lang) && e.Settings().GetString(kLanguageSettingKey) != lang)
        e.Settings().SetString(kLanguageSettingKey, lang);
    for (auto* label : labels) label->Apply();
    if (!Known(lang)) return;
    if (!SymbolWordsLoaded()) engine::Log::Warning("the language table lacks a symbol word; symbols stay as they are");

    // The shared records first: what is drawn from them afterwards (new
    // cards, equations) already has the new words.
    if (auto* datas = core::Datas::Instance())
        for (auto& substance : datas->allElements) {
            if (!substance) continue;
            try {
                substance->Symbol = TranslateSymbol(substance->Symbol);
            } catch (const std::exception& ex) {
                engine::Log::Error("symbol words of substance " + std::to_string(substance->ID) + ": " + ex.what());
            }
        }
    for (auto* listener : e.FindObjectsOfType<ILanguageListener>(true)) {
        try {
            listener->OnLanguageChanged(*this);
        } catch (const std::exception& ex) {
            const auto* c = dynamic_cast<const engine::Component*>(listener);
            engine::Log::Error("language switch on '" + (c ? c->Owner().Name() : std::string("?")) + "': " + ex.what());
        }
    }
}

void LanguageController::Toggle() {
    ChangeLanguage(currentLang == core::kVietnameseCode ? core::kEnglishCode : core::kVietnameseCode);
}

} // namespace ui
