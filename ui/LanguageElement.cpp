/*
 * Puts texts of the language table into labels and text-field hints. Localise and LocaliseHint
 * attach an element that holds a key. Its Apply looks that key up through the existing controller
 * and passes the value to SetText, which writes to the hint if hintOf is set and otherwise to the
 * label. The controller calls Apply again on a switch.
 */
#include "ui/LanguageElement.h"

#include "ui/LanguageController.h"

namespace ui {

namespace {
std::string WithLineBreaks(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // The bound check keeps a lone backslash at the end as it is. The four characters a,
        // backslash, n, b come out as a, CR, LF, b.
        if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}
} // namespace

void LanguageElement::Awake() {
    if (!text && !hintOf) text = GetComponent<engine::ui::Text>();
    Apply();
}

void LanguageElement::SetText(const std::string& value) {
    if (auto* f = hintOf.Get())
        f->placeholder = WithLineBreaks(value);
    else if (auto* t = text.Get())
        t->text = WithLineBreaks(value);
}

void LanguageElement::SetKey(std::string newKey, const std::string& english) {
    key = std::move(newKey);
    // The English goes in first and Apply overwrites it only when it finds a value, so it stays as
    // the fallback.
    if (!english.empty()) SetText(english);
    Apply();
}

void LanguageElement::Apply() {
    auto* language = LanguageController::Existing();
    if (!language) return;
    if (const std::string* value = language->Text(key)) SetText(*value);
}

LanguageElement* LocaliseHint(engine::ui::TextField& field, std::string key, const std::string& english) {
    if (!english.empty()) field.placeholder = WithLineBreaks(english);
    return field.Owner().AddComponent<LanguageElement>([&](LanguageElement& l) {
        l.hintOf = &field;
        l.key = std::move(key);
    });
}

LanguageElement* Localise(engine::ui::Text& label, std::string key, const std::string& english) {
    // An element bound to a hint is passed over, so localising a label never takes over the
    // element of a field on the same object.
    for (auto* element : label.Owner().GetComponents<LanguageElement>())
        if (!element->hintOf) {
            element->text = &label;
            element->SetKey(std::move(key), english);
            return element;
        }
    if (!english.empty()) label.text = WithLineBreaks(english);
    return label.Owner().AddComponent<LanguageElement>([&](LanguageElement& l) {
        l.text = &label;
        l.key = std::move(key);
    });
}

LanguageElement* Localise(engine::SceneObject& obj, std::string key, const std::string& english) {
    auto* label = obj.GetComponentInChildren<engine::ui::Text>(true);
    return label ? Localise(*label, std::move(key), english) : nullptr;
}

std::string LocalText(const std::string& key, const std::string& english) {
    if (auto* language = LanguageController::Existing())
        if (const std::string* value = language->Text(key)) return WithLineBreaks(*value);
    return english;
}

} // namespace ui
