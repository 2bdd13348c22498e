/*
 * Checks how KeyboardFocus confines Tab to one panel while its modal reference names an active
 * object. One button sits on the canvas behind a dialog and two sit inside it; the test sets
 * modal, presses keys and reads the focus after a frame has run. The list from Focusables is
 * expected to follow modal and the active state at once, without a frame in between.
 */
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Screen.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"

#include <gtest/gtest.h>

using engine::SceneObject;
using engine::ui::KeyboardFocus;

namespace {
// The anchors cover a tenth of the parent's width, so x = 0.5 spans 0.5 to 0.6 and the next button
// at 0.7 leaves a gap.
SceneObject* ButtonAt(engine::Engine& e, const char* name, engine::Transform* parent, float x) {
    auto* obj = e.CreateObject(name, parent);
    obj->AddComponent<engine::ui::RectTransform>([x](engine::ui::RectTransform& r) {
        r.anchorMin = {x, 0.4f};
        r.anchorMax = {x + 0.1f, 0.5f};
    });
    obj->AddComponent<engine::ui::Image>();
    obj->AddComponent<engine::ui::Button>();
    return obj;
}
} // namespace

TEST(KeyboardFocus, AShownModalPanelKeepsTabAmongItsControls) {
    engine::Engine e;
    engine::HeadlessRunner run(e);
    // The current screen is shared state that outlives one engine, so it starts from a default
    // value here.
    engine::ui::Screen::Current() = engine::ui::Screen{};
    auto* canvas = e.CreateObject("Canvas");
    canvas->AddComponent<engine::ui::RectTransform>();
    auto* keys = canvas->AddComponent<KeyboardFocus>();
    auto* behind = ButtonAt(e, "Behind", &canvas->transform, 0.1f);
    auto* dialog = e.CreateObject("Dialog", &canvas->transform);
    dialog->AddComponent<engine::ui::RectTransform>();
    auto* ok = ButtonAt(e, "OK", &dialog->transform, 0.5f);
    auto* cancel = ButtonAt(e, "Cancel", &dialog->transform, 0.7f);

    EXPECT_EQ(keys->Focusables(), (std::vector<SceneObject*>{behind, ok, cancel}));
    e.PressKey("tab");
    run.Frame();
    ASSERT_EQ(keys->Focused(), behind);
    keys->modal = engine::Ref<SceneObject>(dialog);
    EXPECT_EQ(keys->Focusables(), (std::vector<SceneObject*>{ok, cancel}));
    run.Frame();
    EXPECT_EQ(keys->Focused(), ok) << "an open dialog takes the focus";
    // Two controls and three presses: from OK the focus goes to Cancel, wraps to OK, then reaches
    // Cancel again, without ever landing on Behind.
    for (SceneObject* expected : {cancel, ok, cancel}) {
        e.PressKey("tab");
        run.Frame();
        EXPECT_EQ(keys->Focused(), expected);
    }
    dialog->SetActive(false);
    EXPECT_EQ(keys->Focusables(), std::vector<SceneObject*>{behind}) << "a hidden modal panel holds nothing back";
    run.Frame();
    EXPECT_EQ(keys->Focused(), behind) << "the focus goes back where it was";
}
