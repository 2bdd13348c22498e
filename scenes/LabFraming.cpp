#include "scenes/LabFraming.h"

#include "engine/Engine.h"
#include "engine/Screen.h"

#include <algorithm>

namespace scenes {

namespace {
// The camera glides to its place in about a fifth of a second.
constexpr float kGlide = 12;
} // namespace

engine::Vec3 LabFraming::Target() const {
    const auto& screen = engine::ui::Screen::Current();
    if (screen.height > screen.width) return portrait;
    engine::Vec3 at = landscape;
    if (auto* m = menu.Get(); m && m->show) at.x += menuPan;
    return at;
}

void LabFraming::Snap() { GetTransform().localPosition = Target(); }

void LabFraming::Update() {
    const engine::Vec3 target = Target();
    engine::Vec3& at = GetTransform().localPosition;
    const float k = std::min(1.0f, kGlide * engine::Time::DeltaTime());
    at = at + (target - at) * k;
}

} // namespace scenes
