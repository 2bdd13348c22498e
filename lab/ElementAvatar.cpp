/*
 * Keeps what a substance card is given (name, element, colour, chosen lump picture) and writes it
 * to whichever labels and pictures exist at that moment. Each setter stores its value before it
 * touches a widget, so the setters may run before the widgets are made; ContentsMade then writes
 * everything again from the stored values. A language change rewrites the card's symbol and
 * refreshes the labels the same way.
 */
#include "lab/ElementAvatar.h"

#include "core/SpokenText.h"
#include "core/SubstanceNames.h"
#include "core/Utils.h"
#include "engine/Random.h"

namespace lab {

namespace {
void Show(const engine::Ref<engine::ui::Image>& image, bool on) {
    if (auto* i = image.Get()) i->Owner().SetActive(on);
}
} // namespace

std::string ElementAvatar::CardNameText(const std::string& name) {
    // Short names take one line; longer ones break at the space nearest
    // their middle, so the two lines are about as long.
    constexpr size_t kOneLine = 17;
    // Counted in characters, not bytes, so accented letters do not push a short name onto two
    // lines.
    if (engine::ui::Utf8Length(name) <= kOneLine) return name;
    const size_t middle = name.size() / 2;
    size_t best = std::string::npos;
    // The nearest space wins and a tie keeps the earlier one. "Sodium hydrogen carbonate" has 25
    // bytes, so the middle is 12; its spaces at 6 and 15 lie 6 and 3 away, and the break goes at
    // 15.
    for (size_t i = name.find(' '); i != std::string::npos; i = name.find(' ', i + 1))
        if (best == std::string::npos || (i > middle ? i - middle : middle - i) < (best > middle ? best - middle : middle - best))
            best = i;
    if (best == std::string::npos) return name;
    return name.substr(0, best) + "\r\n" + name.substr(best + 1);
}

void ElementAvatar::SetName(const std::string& name) {
    name_ = name;
    if (auto* t = elementName.Get()) t->text = name;
}

void ElementAvatar::ShowNames() {
    const auto language = core::CurrentNameLanguage();
    if (auto* t = substanceName.Get()) t->text = element ? CardNameText(core::SubstanceName(*element, language)) : "";
    if (auto* t = stateName.Get()) t->text = element ? core::StateWord(*element, language) : "";
}

void ElementAvatar::OnLanguageChanged(const ui::LanguageController& language) {
    if (element) {
        // Translated in place, so the card must hold its own copy of the element: one shared with
        // the list's entries would be translated by both.
        element->Symbol = language.TranslateSymbol(element->Symbol);
        SetName(core::Utils::GetElementSymbol(element->Symbol));
    }
    ShowNames();
}

void ElementAvatar::SetElement(core::ElementPtr ele) {
    element = std::move(ele);
    ShowNames();
    const int state = element && element->CurrentState ? element->CurrentState->ID : 0;
    if (state == core::Utils::State_Solid) {
        // Any picture but the last one; the first is the lump's own. Drawn
        // now, made or not, so the random numbers run as they always have.
        const int n = static_cast<int>(solid_sprites.size());
        // Drawn here and not in ShowState, which can run again for the same element and must show
        // the same picture.
        sprite_ = n >= 2 ? engine::Random::Range(0, n - 1) : 0;
    }
    ShowState();
}

void ElementAvatar::ShowState() {
    const int state = element && element->CurrentState ? element->CurrentState->ID : 0;
    if (state == core::Utils::State_Solid) {
        Show(liquid_outerImage, false);
        Show(liquid_insideImage, false);
        Show(air_image, false);
        const int n = static_cast<int>(solid_sprites.size());
        if (auto* img = solid_image.Get()) {
            // A card filled in again starts from the picture it was made with.
            if (!ownSprite_) ownSprite_ = img->sprite;
            // Index 0, or one beyond the list, falls back to the picture's own sprite.
            img->sprite = sprite_ >= 1 && sprite_ < n ? solid_sprites[static_cast<size_t>(sprite_)] : *ownSprite_;
        }
        Show(solid_image, true);
    } else if (state == core::Utils::State_Air) {
        Show(liquid_outerImage, false);
        Show(liquid_insideImage, false);
        Show(solid_image, false);
        Show(air_image, true);
    } else {
        Show(liquid_outerImage, true);
        Show(liquid_insideImage, true);
        Show(air_image, false);
        Show(solid_image, false);
    }
}

void ElementAvatar::SetColor(engine::Color color) {
    color_ = color;
    // The outer flask picture is left out and keeps its own colour.
    for (auto* image : {liquid_insideImage.Get(), solid_image.Get(), air_image.Get()})
        if (image) image->color = color;
}

void ElementAvatar::MakeContents() {
    if (auto* contents = Owner().GetComponent<engine::ui::MadeWhenShown>()) contents->Make();
}

void ElementAvatar::ContentsMade() {
    if (auto* t = elementName.Get()) t->text = name_;
    ShowNames();
    ShowState();
    if (color_) SetColor(*color_);
}

void ElementAvatar::Click() { OnClick.Raise(); }

std::string ElementAvatar::SpokenText() const {
    return element ? core::SpokenCard(*element, core::CurrentNameLanguage()) : std::string();
}

} // namespace lab
