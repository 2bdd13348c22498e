#pragma once
// A translatable label: the key of its text in the language table. It shows
// the text of the language chosen last when it is made (so a label built
// from a template after a switch is born in the new language) and follows
// every switch of the LanguageController.
#include "engine/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

#include <string>

namespace ui {

class LanguageElement : public engine::Component {
public:
    engine::Ref<engine::ui::Text> text; // the Text on the same object when not set
    // Or the hint a text field shows while it is empty.
    engine::Ref<engine::ui::TextField> hintOf;
    std::string key;

    // A table text cannot hold a line break (rows end in CR LF), so it
    // writes one as a backslash and n; the label shows CR LF there.
    void SetText(const std::string& value);
    // A label whose meaning changes ("Burner", "Burner on") takes another key
    // and shows its text in the current language at once; `english` is what
    // it shows when the table has no such key (or no language was chosen).
    void SetKey(std::string newKey, const std::string& english = "");
    // Shows the key's text in the current language; nothing before any
    // choice, for a code other than the two, or for a key not in the table.
    void Apply();

protected:
    void Awake() override;
};

// What a scene builder calls to localise a label: gives it a key of the
// language table (adds the LanguageElement, or reuses the one on the label's
// object), shows `english` when given, then the key's text in the current
// language, and follows every switch from then on. Also for texts the game
// writes later (a note, a button whose meaning changes): call it again with
// the new key. The game's LanguageController is made once by the scene
// (ui::LanguageController::Instance()); without one labels stay English.
LanguageElement* Localise(engine::ui::Text& label, std::string key, const std::string& english = "");
// The same for the first label on the object or under it; null when it has none.
LanguageElement* Localise(engine::SceneObject& obj, std::string key, const std::string& english = "");

// The same for the hint a field shows while empty (its placeholder).
LanguageElement* LocaliseHint(engine::ui::TextField& field, std::string key, const std::string& english = "");

// The key's text in the current language, for text the game composes
// itself; `english` when the table has no such key or nothing was chosen.
std::string LocalText(const std::string& key, const std::string& english);

} // namespace ui
