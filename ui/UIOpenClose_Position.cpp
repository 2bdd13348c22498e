#include "ui/UIOpenClose_Position.h"

namespace ui {

using engine::ui::Screen;
using engine::ui::ScreenOrientation;

void UIOpenClose_Position::Start() {
    show = false;
    rect = GetComponent<engine::ui::RectTransform>();
    // Not moved yet: the first orientation seen in Update puts it away.
}

void UIOpenClose_Position::Update() {
    const Screen& screen = Screen::Current();
    if (screen.orientation == orientation) return;
    orientation = screen.orientation;
    // Ten screens away is off the screen whatever the canvas scale.
    if (orientation == ScreenOrientation::LandscapeLeft || orientation == ScreenOrientation::LandscapeRight)
        width = static_cast<float>(screen.height) * 10;
    else if (orientation == ScreenOrientation::Portrait)
        width = static_cast<float>(screen.width) * 10;
    if (!show) ApplyPosition();
}

void UIOpenClose_Position::Open() {
    if (show) return;
    show = true;
    ApplyPosition();
}

void UIOpenClose_Position::Close() {
    if (!show) return;
    show = false;
    ApplyPosition();
}

void UIOpenClose_Position::Toggle() {
    show = !show;
    ApplyPosition();
}

void UIOpenClose_Position::SetVisible(bool isOpen) {
    show = isOpen;
    ApplyPosition();
}

void UIOpenClose_Position::ApplyPosition() {
    engine::Vec3& pos = GetTransform().localPosition;
    if (!show) {
        pos.x = -width; // the offsets stay, so reopening lands in the same place
        return;
    }
    pos.x = 0;
    if (!rect) return;
    rect->offsetMin = baseOffsetMin + engine::Vec2{static_cast<float>(padding.left), static_cast<float>(padding.bottom)};
    rect->offsetMax = baseOffsetMax + engine::Vec2{static_cast<float>(-padding.right), static_cast<float>(-padding.top)};
}

} // namespace ui
