#include "lab/ElementAvatar.h"

#include "core/Utils.h"
#include "engine/Random.h"

namespace lab {

namespace {
void Show(const engine::Ref<engine::ui::Image>& image, bool on) {
    if (auto* i = image.Get()) i->Owner().SetActive(on);
}
} // namespace

void ElementAvatar::SetName(const std::string& name) {
    if (auto* t = elementName.Get()) t->text = name;
}

std::string ElementAvatar::GetElementName() const { return element ? element->Symbol : std::string(); }

void ElementAvatar::SetElement(core::ElementPtr ele) {
    element = std::move(ele);
    const int state = element && element->CurrentState ? element->CurrentState->ID : 0;
    if (state == core::Utils::State_Solid) {
        Show(liquid_outerImage, false);
        Show(liquid_insideImage, false);
        Show(air_image, false);
        // Any picture but the last one; the first is the lump's own.
        const int n = static_cast<int>(solid_sprites.size());
        const int index = n >= 2 ? engine::Random::Range(0, n - 1) : 0;
        if (index >= 1 && index < n)
            if (auto* img = solid_image.Get()) img->sprite = solid_sprites[static_cast<size_t>(index)];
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
    for (auto* image : {liquid_insideImage.Get(), solid_image.Get(), air_image.Get()})
        if (image) image->color = color;
}

void ElementAvatar::Click() { OnClick.Raise(); }

} // namespace lab
