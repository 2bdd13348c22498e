#pragma once
// Whether every control a player can reach now is on the screen and in
// sight: nothing drawn after it (a panel, a label, another control) lies
// over it, and its label fits it. The layout tests of the lab, the quiz and
// the front end ask this in each state they put a screen in.
#include "engine/Drawing.h"
#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/WidgetPainter.h"
#include "engine/ui/Widgets.h"

#include <algorithm>
#include <string>
#include <vector>

namespace support {

inline bool IsUnder(const engine::SceneObject& obj, const engine::SceneObject& parent) {
    for (const engine::Transform* t = &obj.transform; t; t = t->Parent())
        if (&t->Owner() == &parent) return true;
    return false;
}

inline engine::ui::Rect Clipped(const engine::ui::WidgetItem& item) {
    if (!item.clipped) return item.rect;
    const auto& a = item.rect;
    const auto& b = item.clip;
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Whether the widget shows something or takes the pointer.
inline bool Shows(const engine::SceneObject& obj) {
    if (auto* b = obj.GetComponent<engine::ui::Button>(); b && b->Enabled()) return true;
    if (auto* f = obj.GetComponent<engine::ui::TextField>(); f && f->Enabled()) return true;
    if (auto* d = obj.GetComponent<engine::Drawable>(); d && d->Enabled()) return true;
    if (auto* i = obj.GetComponent<engine::ui::Image>(); i && i->Enabled() && i->color.a > 0.02f) return true;
    if (auto* t = obj.GetComponent<engine::ui::Text>(); t && t->Enabled() && !t->text.empty() && t->fontSize > 0)
        return true;
    return false;
}

inline std::string Describe(const engine::ui::Rect& r) {
    auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
    return "(" + n(r.x) + "," + n(r.y) + " " + n(r.width) + "x" + n(r.height) + ")";
}

// What is wrong with the controls that take input now, one line each;
// empty when every control is clear. A control scrolled out of its list is
// not in sight and not counted; one partly scrolled out counts as far as it shows.
inline std::vector<std::string> ControlProblems(engine::Engine& e) {
    std::vector<std::string> problems;
    const auto& screen = engine::ui::Screen::Current();
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    constexpr float kSlack = 0.5f;
    for (auto* keys : e.FindObjectsOfType<engine::ui::KeyboardFocus>()) {
        auto items = engine::ui::WidgetDrawList(keys->Owner(), h);
        auto controls = keys->Focusables();
        for (size_t i = 0; i < items.size(); ++i) {
            engine::SceneObject* control = items[i].object;
            if (std::find(controls.begin(), controls.end(), control) == controls.end()) continue;
            const engine::ui::Rect r = Clipped(items[i]);
            if (r.width < 1 || r.height < 1) continue; // scrolled away
            const std::string name = "'" + control->Name() + "' " + Describe(r);
            if (r.x < -kSlack || r.y < -kSlack || r.x + r.width > w + kSlack || r.y + r.height > h + kSlack)
                problems.push_back(name + " runs off the screen");
            for (size_t j = i + 1; j < items.size(); ++j) {
                engine::SceneObject* over = items[j].object;
                if (IsUnder(*over, *control) || !Shows(*over)) continue;
                const engine::ui::Rect o = Clipped(items[j]);
                const float ox = std::min(r.x + r.width, o.x + o.width) - std::max(r.x, o.x);
                const float oy = std::min(r.y + r.height, o.y + o.height) - std::max(r.y, o.y);
                if (ox > kSlack && oy > kSlack) {
                    problems.push_back(name + " is covered by '" + over->Name() + "' " + Describe(o));
                    break; // the first is enough to say
                }
            }
        }
    }
    return problems;
}

inline void CollectLabels(const engine::SceneObject& obj, std::vector<engine::ui::Text*>& out) {
    if (auto* t = obj.GetComponent<engine::ui::Text>()) out.push_back(t);
    for (auto* child : obj.transform.Children()) CollectLabels(child->Owner(), out);
}

// Labels of the controls that take input now that are wider or taller than
// their control leaves room for, at a glyph width of 0.55 of the size (the
// measure of text without a window; the game's sans face is a little narrower).
inline std::vector<std::string> LabelsTooBig(engine::Engine& e) {
    std::vector<std::string> problems;
    for (auto* keys : e.FindObjectsOfType<engine::ui::KeyboardFocus>())
        for (auto* control : keys->Focusables()) {
            if (!control->GetComponent<engine::ui::Button>()) continue;
            std::vector<engine::ui::Text*> labels;
            CollectLabels(*control, labels);
            for (auto* label : labels) {
                // Formulas (marked-up subscripts) fit their cards by shrinking a little.
                if (!label->Owner().ActiveInHierarchy() || label->text.empty() || label->wrap ||
                    label->text.find('<') != std::string::npos)
                    continue;
                // Rows laid out by a panel (the equations) shrink to fit it.
                auto* own = label->Owner().GetComponent<engine::ui::RectTransform>();
                if (!own) continue;
                const engine::ui::Rect box = own->ScreenRect();
                const float scale = own->ScaleFactor();
                const engine::Vec2 need = label->PreferredSize() * scale;
                const float pad = 8 * scale; // the painter's inset, both sides
                // The measure is a few per cent wider than the game's sans face.
                if (0.95f * need.x > box.width - pad || label->fontSize * scale > box.height - pad + 0.5f)
                    problems.push_back("'" + label->text + "' on '" + control->Name() + "' needs " +
                                       std::to_string(static_cast<int>(need.x)) + " of " +
                                       std::to_string(static_cast<int>(box.width - pad)));
            }
        }
    return problems;
}

} // namespace support
