/*
 * Anchors a RectTransform to the screen's safe area, once on Awake and again whenever Update sees
 * a different orientation.
 */
#include "ui/SafeArea.h"

namespace ui {

using engine::ui::Screen;

void SafeArea::Awake() {
    rect = GetComponent<engine::ui::RectTransform>();
    Fit();
}

void SafeArea::Start() { orientation = Screen::Current().orientation; }

void SafeArea::Update() {
    const Screen& screen = Screen::Current();
    if (screen.orientation == orientation) return;
    orientation = screen.orientation;
    Fit();
}

void SafeArea::Fit() {
    const Screen& screen = Screen::Current();
    safeArea = screen.safeArea;
    if (screen.width <= 0 || screen.height <= 0) return; // nothing to be a fraction of
    auto w = static_cast<float>(screen.width);
    auto h = static_cast<float>(screen.height);
    // Anchors are fractions of the screen: on a height of 2000, a safe area at y 100 and 1800 high
    // gives 0.05 and 0.95.
    minAnchor = {safeArea.x / w, safeArea.y / h};
    maxAnchor = {(safeArea.x + safeArea.width) / w, (safeArea.y + safeArea.height) / h};
    if (!rect) return;
    rect->anchorMin = minAnchor;
    rect->anchorMax = maxAnchor;
}

} // namespace ui
