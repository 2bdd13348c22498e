#pragma once
// Small builders for scene code that puts widgets together: a widget by
// anchors, a white label, a glassy labelled button.
#include "engine/Engine.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"

#include <string>

namespace ui {

// A widget placed by anchors (fractions of its parent, y from the bottom).
engine::SceneObject* Widget(engine::Engine& e, const char* name, engine::Transform* parent, engine::Vec2 anchorMin,
                            engine::Vec2 anchorMax);
engine::ui::Text* Label(engine::Engine& e, const char* name, engine::Transform* parent, engine::Vec2 anchorMin,
                        engine::Vec2 anchorMax, const std::string& text, float size,
                        engine::Color color = engine::Color::White());
// A button with the glassy face in `color` and a white label.
engine::ui::Button* LabelledButton(engine::Engine& e, const char* name, engine::Transform* parent,
                                   engine::Vec2 anchorMin, engine::Vec2 anchorMax, const std::string& text,
                                   engine::Color color, float fontSize = 28);

} // namespace ui
