/*
 * Registers a scene that shows one message and offers nothing but a way out. The game can be ended
 * with the button, with Escape through a small component on the canvas, or with Enter, because the
 * button is given the keyboard focus as the last step of the build.
 */
#include "scenes/DataErrorScene.h"

#include "engine/Engine.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Widgets.h"
#include "ui/FrontEndPictures.h"
#include "ui/Pictures.h"
#include "ui/SafeArea.h"
#include "ui/WidgetBuilder.h"

namespace scenes {

namespace {

// Escape ends the game as the button does.
class QuitOnEscape : public engine::Component {
protected:
    // Asks the engine for the key directly, so it does not depend on which widget has the focus.
    void Update() override {
        auto& e = engine::Engine::Current();
        if (e.GetKeyDown("escape")) e.Quit();
    }
};

} // namespace

void RegisterDataErrorScene(const std::string& message) {
    // The message is copied into the builder, since the caller's string may be gone by the time
    // the scene is built.
    engine::Engine::RegisterScene(kDataErrorScene, [message](engine::Scene&) {
        engine::Engine& e = engine::Engine::Current();
        auto* canvas = ::ui::Widget(e, "Canvas", nullptr, {0, 0}, {1, 1});
        canvas->AddComponent<engine::ui::CanvasScaler>([](engine::ui::CanvasScaler& c) {
            c.referenceResolution = {1280, 720};
            c.matchWidthOrHeight = 0.5f;
        });
        auto* keys = canvas->AddComponent<engine::ui::KeyboardFocus>();
        canvas->AddComponent<QuitOnEscape>();
        ::ui::Widget(e, "Backdrop", &canvas->transform, {0, 0}, {1, 1})->AddComponent<::ui::FrontEndBackdrop>();
        // The backdrop hangs on the canvas and fills it to the edges, while the panel with the
        // text and the button hangs under this object and so follows the safe area.
        auto* safe = ::ui::Widget(e, "Safe area", &canvas->transform, {0, 0}, {1, 1});
        safe->AddComponent<::ui::SafeArea>();
        auto* panel = ::ui::Widget(e, "Problem", &safe->transform, {0.12f, 0.2f}, {0.88f, 0.8f});
        panel->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = {0.12f, 0.15f, 0.24f, 1}; });
        ::ui::Label(e, "Title", &panel->transform, {0.05f, 0.7f}, {0.95f, 0.92f}, "The chemistry could not be loaded", 38,
                    {1, 0.78f, 0.5f, 1});
        auto* text = ::ui::Label(e, kDataErrorText, &panel->transform, {0.05f, 0.3f}, {0.95f, 0.68f}, message, 24);
        // The message holds a folder path and a reason of no fixed length, so one line may not be
        // enough.
        text->wrap = true;
        auto* quit = ::ui::LabelledButton(e, kDataErrorQuit, &panel->transform, {0.35f, 0.07f}, {0.65f, 0.25f}, "Quit",
                                          {0.85f, 0.3f, 0.25f, 1});
        quit->onClick.Subscribe(quit, [] { engine::Engine::Current().Quit(); });
        keys->SetFocus(&quit->Owner()); // Enter ends it at once
    });
}

} // namespace scenes
