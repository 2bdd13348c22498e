/*
 * Builds widgets in layers: Widget makes an object with an anchored rect, Label puts text on one,
 * and LabelledButton adds its image, picture and button to one and hangs a Label beneath it.
 */
#include "ui/WidgetBuilder.h"

#include "ui/Pictures.h"

namespace ui {

engine::SceneObject* Widget(engine::Engine& e, const char* name, engine::Transform* parent, engine::Vec2 anchorMin,
                            engine::Vec2 anchorMax) {
    auto* obj = e.CreateObject(name, parent);
    // The lambda captures parameters by reference, so it has to run before this function returns.
    obj->AddComponent<engine::ui::RectTransform>([&](engine::ui::RectTransform& r) {
        r.anchorMin = anchorMin;
        r.anchorMax = anchorMax;
    });
    return obj;
}

engine::ui::Text* Label(engine::Engine& e, const char* name, engine::Transform* parent, engine::Vec2 anchorMin,
                        engine::Vec2 anchorMax, const std::string& text, float size, engine::Color color) {
    return Widget(e, name, parent, anchorMin, anchorMax)->AddComponent<engine::ui::Text>([&](engine::ui::Text& t) {
        t.text = text;
        t.fontSize = size;
        t.color = color;
    });
}

engine::ui::Button* LabelledButton(engine::Engine& e, const char* name, engine::Transform* parent,
                                   engine::Vec2 anchorMin, engine::Vec2 anchorMax, const std::string& text,
                                   engine::Color color, float fontSize) {
    auto* obj = Widget(e, name, parent, anchorMin, anchorMax);
    obj->AddComponent<engine::ui::Image>([&](engine::ui::Image& i) { i.color = color; });
    obj->AddComponent<GlassButtonPicture>();
    // Anchors from {0, 0} to {1, 1} span the whole button; `color` goes to the image alone, so the
    // text keeps Label's default white.
    Label(e, "label", &obj->transform, {0, 0}, {1, 1}, text, fontSize);
    return obj->AddComponent<engine::ui::Button>();
}

} // namespace ui
