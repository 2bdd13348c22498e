#pragma once
// The window front end: opens the window, turns SDL input into the engine's
// pointer, keys and widget presses, draws each frame in the engine's draw
// phase (the game's drawables on an SdlCanvas), plays the sounds, takes
// screenshots and runs the frame loop.
#include "engine/Engine.h"
#include "engine/sdl/Audio.h"
#include "engine/sdl/Window.h"
#include "engine/ui/Script.h"
#include "engine/ui/Widgets.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;

namespace engine::sdl {

class Fonts;
class SdlCanvas;

struct RunOptions {
    Script* script = nullptr; // runs with fixed 1/60 s frames while it lasts
    long frames = -1;         // stop after this many frames (-1: until closed)
    double maxFrameTime = 0.1; // a long stall steps the game at most this far
    // In the browser Run returns at once and the frames follow, one per
    // animation frame; this is called with the exit status after the last.
    std::function<void(int)> onEnd;
};

class FrontEnd : public ScriptHost {
public:
    explicit FrontEnd(Engine& engine);
    ~FrontEnd() override;
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    bool Open(const WindowOptions& options, std::string& error);
    Window& GetWindow() { return window_; }
    SdlCanvas* GetCanvas() { return canvas_.get(); }

    // Frames until the window closes, the game quits, the script says quit
    // or the frame limit is reached. Returns the exit status (2 when the
    // script failed). In the browser it hands the frames to the page's
    // animation frames and does not return (options.onEnd hears the end).
    int Run(const RunOptions& options);
    // One frame: input, the engine's step (drawing in its draw phase), sounds, present.
    void Frame(double dt);
    bool CloseRequested() const { return closeRequested_; }

    // SDL events are queued here and handled in the next frame's input phase.
    void Queue(const SDL_Event& event);

    // ScriptHost
    bool RequestScreenshot(const std::filesystem::path& path, std::string& error) override;
    std::string FocusedField() const override;

    // The widgets under a point (engine coordinates, origin bottom left).
    ui::TextField* FieldAt(Vec2 point) const;
    ui::ScrollView* ScrollViewAt(Vec2 point) const;

private:
    using Clock = std::chrono::steady_clock;
    // One turn of the frame loop; false once the run is over.
    bool Loop();
    // The run's exit status, once its loop is over.
    int Finish();
    void HandleInput();
    void Handle(const SDL_Event& event);
    void PointerDown(Vec2 point);
    void PointerMove(Vec2 point);
    void PointerUp(Vec2 point);
    void Wheel(Vec2 point, float notches);
    void UpdateFocus();
    void Focus(ui::TextField* field);
    void Draw();
    // Window pixels (top left origin) to the engine's screen (bottom left).
    Vec2 ToScreen(float x, float y) const;

    Engine& engine_;
    Window window_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Fonts> fonts_;
    std::unique_ptr<SdlCanvas> canvas_;
    std::vector<SDL_Event> pending_;
    Script* script_ = nullptr;
    RunOptions run_;
    long frameCount_ = 0;
    Clock::time_point last_{};
    double period_ = 1.0 / 60;
    bool unpaced_ = false;
    int inputId_ = 0, drawId_ = 0;
    bool closeRequested_ = false;

    // The pointer's press: what it landed on, and whether it became a drag.
    Ref<ui::Button> pressed_;
    Ref<ui::ScrollView> dragged_;
    Vec2 pressPoint_{}, lastPoint_{};
    bool pointerDown_ = false, dragging_ = false;
    long long finger_ = -1; // the touch that acts as the pointer
    Ref<ui::TextField> focused_;

    std::filesystem::path screenshot_;
    bool screenshotWanted_ = false;
    std::string screenshotError_;
};

} // namespace engine::sdl
