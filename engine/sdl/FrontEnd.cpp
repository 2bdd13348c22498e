#include "engine/sdl/FrontEnd.h"

#include "engine/Log.h"
#include "engine/Pointer.h"
#include "engine/Resources.h"
#include "engine/sdl/Screenshot.h"

#include "engine/sdl/Fonts.h"
#include "engine/sdl/SdlCanvas.h"
#include "engine/Drawing.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace engine::sdl {

namespace {

constexpr double kScriptFrame = 1.0 / 60.0;
constexpr float kDragThreshold = 8;     // points the pointer moves before a press becomes a drag
constexpr float kWheelPixels = 60;      // one wheel notch
constexpr float kFallbackWheelStep = 0.1f; // when the list's extent is unknown

// Topmost (drawn last) active T under the point whose panels take input.
template <class T> void CollectAt(const SceneObject& obj, Vec2 point, T*& top) {
    if (!obj.ActiveInHierarchy()) return;
    for (auto* group : obj.GetComponents<ui::CanvasGroup>())
        if (group->Enabled() && (!group->blocksRaycasts || group->Alpha() <= 0)) return;
    if (auto* c = obj.GetComponent<T>(); c && c->Enabled())
        if (auto* rect = obj.GetComponent<ui::RectTransform>(); rect && rect->ScreenRect().Contains(point)) top = c;
    for (auto* child : obj.transform.Children()) CollectAt(child->Owner(), point, top);
}

template <class T> T* TopmostAt(const Engine& engine, Vec2 point) {
    T* top = nullptr;
    for (auto* obj : engine.Objects())
        if (!obj->transform.Parent()) CollectAt(*obj, point, top);
    return top;
}

// How far a scroll view's content reaches past its own rectangle, in pixels.
float ScrollRange(const ui::ScrollView& view) {
    auto* rect = view.Owner().GetComponent<ui::RectTransform>();
    auto* content = view.content.Get();
    if (!rect || !content) return 0;
    ui::Rect r = rect->ScreenRect();
    float low = r.y, high = r.y + r.height;
    for (auto* child : content->transform.Children())
        if (auto* cr = child->Owner().GetComponent<ui::RectTransform>(); cr && child->Owner().ActiveInHierarchy()) {
            ui::Rect c = cr->ScreenRect();
            low = std::min(low, c.y);
            high = std::max(high, c.y + c.height);
        }
    return std::max(0.0f, (high - low) - r.height);
}

// Lower-case key names; Shift+Tab is "shift+tab", the keypad's Enter "return".
std::string KeyName(const SDL_Keysym& keysym) {
    if (keysym.sym == SDLK_KP_ENTER) return "return";
    std::string name = SDL_GetKeyName(keysym.sym);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (keysym.sym == SDLK_TAB && (keysym.mod & KMOD_SHIFT)) name = "shift+tab";
    // Ctrl with a letter is a command ("ctrl+a"), not the letter.
    if (name.size() == 1 && (keysym.mod & KMOD_CTRL)) name = "ctrl+" + name;
    return name;
}

} // namespace

FrontEnd::FrontEnd(Engine& engine) : engine_(engine) {
    inputId_ = engine_.OnInput.Subscribe([this] {
        HandleInput();
        if (script_) script_->Advance(engine_, *this);
    });
    drawId_ = engine_.OnDraw.Subscribe([this] { Draw(); });
}

FrontEnd::~FrontEnd() {
    engine_.OnInput.Unsubscribe(inputId_);
    engine_.OnDraw.Unsubscribe(drawId_);
    canvas_.reset();
    fonts_.reset();
    audio_.reset();
    window_.Close();
}

bool FrontEnd::Open(const WindowOptions& options, std::string& error) {
    // Touch also arrives as fingers; the synthesised mouse would press twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (!window_.Open(options, error)) return false;
    SDL_StopTextInput(); // only while a field has the keyboard
    audio_ = std::make_unique<Audio>();
#ifdef MOLARION_NO_FONTCONFIG
    // No fontconfig (the browser): the fonts shipped with the data.
    fonts_ = std::make_unique<Fonts>(Resources::DataFolder() / "fonts");
#else
    fonts_ = std::make_unique<Fonts>();
#endif
    canvas_ = std::make_unique<SdlCanvas>(window_.Renderer(), *fonts_);
    return true;
}

// ------------------------------------------------------------------- frames

int FrontEnd::Run(const RunOptions& options) {
    script_ = options.script;
    run_ = options;
    frameCount_ = 0;
    last_ = Clock::now();
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(window_.Handle());
    period_ = SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0
                  ? 1.0 / mode.refresh_rate
                  : 1.0 / 60;
    // A script's frames do not wait for the display; vsync comes back when it ends.
    unpaced_ = script_ && !script_->Done();
    if (unpaced_) SDL_RenderSetVSync(window_.Renderer(), 0);
#ifdef __EMSCRIPTEN__
    // The browser calls for each frame when it draws (requestAnimationFrame)
    // and gets control back in between; the run's objects stay where they
    // are, as this call does not return.
    emscripten_set_main_loop_arg(
        [](void* self) {
            auto* frontEnd = static_cast<FrontEnd*>(self);
            if (frontEnd->Loop()) return;
            emscripten_cancel_main_loop();
            int status = frontEnd->Finish();
            if (frontEnd->run_.onEnd) frontEnd->run_.onEnd(status);
            emscripten_force_exit(status);
        },
        this, 0, 1);
    return 0;
#else
    while (Loop()) {}
    return Finish();
#endif
}

bool FrontEnd::Loop() {
    if (closeRequested_ || engine_.IsQuitting()) return false;
    if (run_.frames >= 0 && frameCount_ >= run_.frames) return false;
    if (script_ && script_->Failed()) return false;
    ++frameCount_;
    auto start = Clock::now();
    double real = std::chrono::duration<double>(start - last_).count();
    last_ = start;
    if (unpaced_ && (!script_ || script_->Done())) {
        unpaced_ = false;
        SDL_RenderSetVSync(window_.Renderer(), window_.VSync() ? 1 : 0);
    }
    if (script_ && !script_->Done()) {
        // Scripted frames are the same whatever the machine: fixed steps,
        // background work finished first, as fast as they draw.
        engine_.WaitForBackground();
        Frame(kScriptFrame);
        return true;
    }
    Frame(std::clamp(real, 0.0, run_.maxFrameTime));
#ifndef __EMSCRIPTEN__
    // Without a working vsync the loop would spin; keep to the display rate.
    double spent = std::chrono::duration<double>(Clock::now() - start).count();
    if (spent < period_ * 0.9) SDL_Delay(static_cast<Uint32>((period_ - spent) * 1000));
#endif
    return true;
}

int FrontEnd::Finish() {
    int status = 0;
    if (script_ && script_->Failed()) {
        std::fprintf(stderr, "molarion: %s\n", script_->Error().c_str());
        status = 2;
    }
    script_ = nullptr;
    return status;
}

void FrontEnd::Frame(double dt) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) {
            closeRequested_ = true;
            engine_.Quit(); // the quit hooks run while every object is still there
        } else if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                                     event.window.event == SDL_WINDOWEVENT_RESIZED)) {
            window_.UpdateScreen();
        } else {
            Queue(event);
        }
    }
    engine_.Step(dt);
    UpdateFocus();
    if (audio_) audio_->Poll(engine_);
    if (window_.Renderer()) SDL_RenderPresent(window_.Renderer());
}

void FrontEnd::Draw() {
    SDL_Renderer* r = window_.Renderer();
    if (!r) return;
    ui::ArrangeGrids(engine_);
    const ui::Screen& screen = ui::Screen::Current();
    canvas_->Begin(static_cast<float>(screen.width), static_cast<float>(screen.height));
    DrawFrame(engine_, *canvas_);
    canvas_->End();
    if (screenshotWanted_) {
        screenshotWanted_ = false;
        std::string error;
        if (!SaveScreenshot(r, screenshot_, error)) {
            if (script_) script_->Fail(error);
            else Log::Error(error);
        }
    }
}

bool FrontEnd::RequestScreenshot(const std::filesystem::path& path, std::string& error) {
    if (!window_.Renderer()) {
        error = "cannot take screenshot " + path.string() + ": no window";
        return false;
    }
    screenshot_ = path;
    screenshotWanted_ = true;
    return true;
}

// -------------------------------------------------------------------- input

void FrontEnd::Queue(const SDL_Event& event) { pending_.push_back(event); }

void FrontEnd::HandleInput() {
    std::vector<SDL_Event> events;
    events.swap(pending_);
    for (auto& e : events) Handle(e);
}

Vec2 FrontEnd::ToScreen(float x, float y) const {
    float s = window_.PixelsPerPoint();
    return {x * s, static_cast<float>(window_.Height()) - y * s};
}

void FrontEnd::Handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            PointerDown(ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            PointerUp(ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            PointerMove(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_MOUSEWHEEL: {
        float notches = e.wheel.preciseY * (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f);
        Wheel(ToScreen(static_cast<float>(e.wheel.mouseX), static_cast<float>(e.wheel.mouseY)), notches);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        // The first finger down is the pointer until it lifts.
        if (e.type == SDL_FINGERDOWN && finger_ < 0) finger_ = static_cast<long long>(e.tfinger.fingerId);
        if (static_cast<long long>(e.tfinger.fingerId) != finger_) break;
        Vec2 p{e.tfinger.x * static_cast<float>(window_.Width()),
               (1 - e.tfinger.y) * static_cast<float>(window_.Height())};
        if (e.type == SDL_FINGERDOWN) PointerDown(p);
        else if (e.type == SDL_FINGERMOTION) PointerMove(p);
        else {
            PointerUp(p);
            finger_ = -1;
        }
        break;
    }
    case SDL_TEXTINPUT:
        if (auto* field = focused_.Get()) {
            field->Type(e.text.text);
        }
        break;
    case SDL_WINDOWEVENT:
        // Leaving the window (another window takes the focus, or it is
        // minimised) sends the game to the background; coming back resumes it.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
            engine_.SetApplicationPaused(true);
        else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
            engine_.SetApplicationPaused(false);
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode key = e.key.keysym.sym;
        if (auto* field = focused_.Get()) {
            // While a field has the keyboard, letters are text, not game keys.
            if (field->EditKey(KeyName(e.key.keysym))) {
                // Backspace, Delete, Ctrl+A: the field's own.
            } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER || key == SDLK_ESCAPE || key == SDLK_TAB) {
                // The field gives the keyboard back; the game hears the key
                // (Escape closes, Enter and Tab move the focus on).
                Focus(nullptr);
                if (!e.key.repeat) engine_.PressKey(KeyName(e.key.keysym));
            }
            break;
        }
        if (!e.key.repeat) {
            std::string name = KeyName(e.key.keysym);
            if (!name.empty()) engine_.PressKey(name);
        }
        break;
    }
    default:
        break;
    }
}

void FrontEnd::PointerDown(Vec2 p) {
    Pointer::QueuePress(p);
    ui::UiDriver driver(engine_);
    pressed_ = Ref<ui::Button>(driver.ButtonAt(p));
    dragged_ = Ref<ui::ScrollView>(ScrollViewAt(p));
    pressPoint_ = lastPoint_ = p;
    pointerDown_ = true;
    dragging_ = false;
    Focus(FieldAt(p));
}

void FrontEnd::PointerMove(Vec2 p) {
    Pointer::QueueMove(p);
    if (!pointerDown_) return;
    float threshold = kDragThreshold * window_.PixelsPerPoint();
    if (!dragging_ && dragged_ && std::hypot(p.x - pressPoint_.x, p.y - pressPoint_.y) > threshold) {
        dragging_ = true;
        pressed_ = {}; // a drag is not a click
    }
    if (dragging_)
        if (auto* view = dragged_.Get()) {
            float range = ScrollRange(*view);
            float dy = p.y - lastPoint_.y;
            // Pushing the list up shows what is below it.
            float step = range >= 1 ? dy / range : dy / 300 * kFallbackWheelStep;
            view->SetVerticalNormalizedPosition(view->VerticalNormalizedPosition() - step);
        }
    lastPoint_ = p;
}

void FrontEnd::PointerUp(Vec2 p) {
    Pointer::QueueRelease(p);
    if (!pointerDown_) return;
    pointerDown_ = false;
    ui::UiDriver driver(engine_);
    // A click is a press and a release on the same button.
    if (auto* button = pressed_.Get(); button && !dragging_ && driver.ButtonAt(p) == button) button->Press();
    pressed_ = {};
    dragged_ = {};
    dragging_ = false;
}

void FrontEnd::Wheel(Vec2 p, float notches) {
    auto* view = ScrollViewAt(p);
    if (!view || notches == 0) return;
    float range = ScrollRange(*view);
    float step = range >= 1 ? kWheelPixels * window_.PixelsPerPoint() / range : kFallbackWheelStep;
    view->SetVerticalNormalizedPosition(view->VerticalNormalizedPosition() + notches * step);
}

// A field whose panel closed gives the keyboard back to the game; a field
// that asked for the keyboard gets it once it takes input.
void FrontEnd::UpdateFocus() {
    if (auto* field = focused_.Get(); field && (!field->Interactable() || field->TakeReleaseRequest())) Focus(nullptr);
    for (auto* field : engine_.FindObjectsOfType<ui::TextField>())
        if (field->TakeFocusRequest()) Focus(field);
}

void FrontEnd::Focus(ui::TextField* field) {
    if (field == focused_.Get()) return;
    if (auto* old = focused_.Get()) old->SetHasKeyboard(false);
    focused_ = Ref<ui::TextField>(field);
    if (field) {
        field->SetHasKeyboard(true);
        field->TakeReleaseRequest(); // an old request must not take it away again
        field->MoveTextEnd();
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

std::string FrontEnd::FocusedField() const {
    auto* field = focused_.Get();
    return field ? field->Owner().Name() : std::string{};
}

ui::TextField* FrontEnd::FieldAt(Vec2 point) const { return TopmostAt<ui::TextField>(engine_, point); }
ui::ScrollView* FrontEnd::ScrollViewAt(Vec2 point) const { return TopmostAt<ui::ScrollView>(engine_, point); }

} // namespace engine::sdl
