#pragma once
// A panel that slides off the screen to the left when closed and back into
// its padded place when opened.
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/SceneObject.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Widgets.h"
#include "ui/IToggleBehaviour.h"

namespace ui {

// Insets of the open panel, in canvas units.
struct Padding {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class UIOpenClose_Position : public engine::Component, public IToggleBehaviour {
public:
    Padding padding;
    engine::Ref<engine::ui::RectTransform> rect; // this object's, taken when first activated
    bool show = false;
    float width = 0; // how far left the closed panel goes, in local units
    engine::ui::ScreenOrientation orientation = engine::ui::ScreenOrientation::Unknown; // last seen
    engine::Vec2 baseOffsetMin{};
    engine::Vec2 baseOffsetMax{};

    void Open() override;
    void Close() override;
    void Toggle() override;
    // Applies the open or closed place whatever the panel was.
    void SetVisible(bool isOpen);

protected:
    void Start() override;
    void Update() override;

private:
    void ApplyPosition();
};

} // namespace ui
