// The window front end on SDL's offscreen driver: window size on the screen,
// SDL input to the pointer, widgets and keys, and screenshots.
#include "engine/Picture.h"
#include "engine/Pointer.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/Screenshot.h"
#include "engine/sdl/SdlCanvas.h"
#include "support/Files.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh engine and front end, opens a hidden window, and drives it with hand-made
// SDL events, one frame per event. Mouse positions are given in SDL's coordinates, with y counted
// down from the top, while widgets are placed with y counted up from the bottom.
struct Window : ::testing::Test {
    static void SetUpTestSuite() {
        // Set for the whole suite, before the first fixture object exists, because front is a
        // member and is built before any SetUp would run.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    engine::Engine e;
    // Must stay below e: it is built on the engine and has to be destroyed before it.
    engine::sdl::FrontEnd front{e};
    int clicks = 0;
    engine::ui::TextField* field = nullptr;
    engine::ui::ScrollView* view = nullptr;

    void Open(int w = 640, int h = 480) {
        std::string error;
        engine::sdl::WindowOptions o;
        o.width = w;
        o.height = h;
        o.hidden = true;
        // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(front.Open(o, error)) << error;
    }
    // A widget at a rectangle in engine coordinates (origin bottom left).
    engine::SceneObject* Widget(const char* name, engine::ui::Rect r) {
        auto* obj = e.CreateObject(name);
        auto* rect = obj->AddComponent<engine::ui::RectTransform>();
        // Both anchors sit on the bottom left corner, so the offsets are plain screen positions.
        // The button's {100, 40, 200, 60} becomes corners (100, 40) and (300, 100).
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->offsetMin = {r.x, r.y};
        rect->offsetMax = {r.x + r.width, r.y + r.height};
        return obj;
    }
    void Build() {
        // The button is low on the screen: y 40..100 from the bottom is SDL's 380..440.
        Widget("Go", {100, 40, 200, 60})->AddComponent<engine::ui::Button>()->onClick.Subscribe([this] { ++clicks; });
        // In a window 480 high this is SDL's y 30..80, so the tests click it at y 55.
        field = Widget("Search", {300, 400, 300, 50})->AddComponent<engine::ui::TextField>();
        // SDL's y 130..380, so wheel and drag events at x 400 and y 200 to 300 fall inside it.
        view = Widget("Cards", {300, 100, 300, 250})->AddComponent<engine::ui::ScrollView>();
    }
    // Runs exactly one frame per event, so a press and its release fall in separate frames and the
    // state can be checked between them.
    void Send(SDL_Event ev) {
        front.Queue(ev);
        front.Frame(1.0 / 60);
    }
    static SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event ev{};
        ev.type = type;
        // SDL_Event is a union, and motion and button events lay out x and y differently, so the
        // position must go into the member that matches the type.
        if (type == SDL_MOUSEMOTION) {
            ev.motion.x = x;
            ev.motion.y = y;
        } else {
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.x = x;
            ev.button.y = y;
        }
        return ev;
    }
    // Only the press is made; no test sends a key release.
    static SDL_Event Key(SDL_Keycode key) {
        SDL_Event ev{};
        ev.type = SDL_KEYDOWN;
        ev.key.keysym.sym = key;
        return ev;
    }
    static SDL_Event Text(const char* text) {
        SDL_Event ev{};
        ev.type = SDL_TEXTINPUT;
        // Text too long for the event's fixed buffer is cut, and the copy still ends in a zero
        // byte.
        SDL_strlcpy(ev.text.text, text, sizeof(ev.text.text));
        return ev;
    }
    static SDL_Event WindowEvent(SDL_WindowEventID what) {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = static_cast<Uint8>(what);
        return ev;
    }
    static SDL_Event Wheel(int x, int y, float notches) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEWHEEL;
        // The event carries its own pointer position, so no motion event is needed first.
        ev.wheel.mouseX = x;
        ev.wheel.mouseY = y;
        ev.wheel.preciseY = notches;
        // The whole-number count drops any fraction: half a notch would be 0 here and 0.5 in
        // preciseY.
        ev.wheel.y = static_cast<Sint32>(notches);
        return ev;
    }
};

} // namespace

TEST_F(Window, TheWindowIsTheScreen) {
    Open(400, 700);
    auto& screen = engine::ui::Screen::Current();
    EXPECT_EQ(screen.width, 400);
    EXPECT_EQ(screen.height, 700);
    EXPECT_EQ(screen.orientation, engine::ui::ScreenOrientation::Portrait);
    EXPECT_EQ(screen.safeArea, (engine::ui::Rect{0, 0, 400, 700}));
    EXPECT_FALSE(front.GetWindow().RendererName().empty());
}

TEST_F(Window, APressAndReleaseOnAButtonClicksItWithYFlipped) {
    Open();
    Build();
    front.Frame(1.0 / 60);
    // Gathered during the frame through OnDraw, since Send returns only when the frame is over and
    // a press counts as new for one frame only.
    bool pressedSeen = false;
    e.OnDraw.Subscribe([&] { pressedSeen = pressedSeen || engine::Pointer::PressedThisFrame(); });
    // y 420 from the top is 480 - 420 = 60 from the bottom, inside the button's 40..100.
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 150, 420));
    EXPECT_TRUE(pressedSeen);
    EXPECT_TRUE(engine::Pointer::IsDown());
    EXPECT_FLOAT_EQ(engine::Pointer::Position().y, 60);
    EXPECT_EQ(clicks, 0) << "a click needs the release";
    // Two pixels across and one down from the press: a small slip on the button is still a click.
    Send(Mouse(SDL_MOUSEBUTTONUP, 152, 421));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(engine::Pointer::IsDown());
    // Pressed on the button, let go elsewhere: no click. Near the top: nothing there.
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 150, 420));
    Send(Mouse(SDL_MOUSEBUTTONUP, 20, 20));
    // This y would hit the button if it were not flipped, as 60 lies in 40..100. Flipped it is
    // 420, where there is no button.
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 150, 60));
    Send(Mouse(SDL_MOUSEBUTTONUP, 150, 60));
    EXPECT_EQ(clicks, 1);
}

TEST_F(Window, TypingGoesToTheClickedFieldAndNotToTheGame) {
    Open();
    Build();
    front.Frame(1.0 / 60);
    bool wDown = false, spaceDown = false;
    e.OnDraw.Subscribe([&] {
        wDown = wDown || e.GetKeyDown("w");
        spaceDown = spaceDown || e.GetKeyDown("space");
    });
    Send(Text("x")); // no field has the keyboard yet
    EXPECT_EQ(field->GetText(), "");
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 400, 55)); // the field: y 400..450 from the bottom
    Send(Mouse(SDL_MOUSEBUTTONUP, 400, 55));
    EXPECT_EQ(front.FocusedField(), "Search");
    // A real key press brings both a key event and a text event. Only the text may change the
    // field, or the letter would appear twice.
    Send(Key(SDLK_w));
    Send(Text("Nư"));
    Send(Text("ớc"));
    EXPECT_EQ(field->GetText(), "Nước");
    EXPECT_FALSE(wDown) << "letters typed into a field are not game keys";
    Send(Key(SDLK_BACKSPACE));
    EXPECT_EQ(field->GetText(), "Nướ");
    field->SetText("H<sub>2</sub>");
    // Removing the 2 leaves nothing between the tags, so they go as well. With 12 below, the tags
    // stay round the remaining 1.
    Send(Key(SDLK_BACKSPACE));
    EXPECT_EQ(field->GetText(), "H") << "a subscript digit goes with its tags";
    field->SetText("C<sub>12</sub>");
    Send(Key(SDLK_BACKSPACE));
    EXPECT_EQ(field->GetText(), "C<sub>1</sub>");
    // A click elsewhere takes the keyboard back; keys reach the game again.
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 20, 20));
    Send(Mouse(SDL_MOUSEBUTTONUP, 20, 20));
    EXPECT_EQ(front.FocusedField(), "");
    Send(Key(SDLK_SPACE));
    // wDown was still false after the typing above, so it can only turn true through this press.
    Send(Key(SDLK_w));
    EXPECT_TRUE(spaceDown);
    EXPECT_TRUE(wDown);
}

// A field that asks for the keyboard gets it once its panel takes input, and
// gives it back when the panel stops taking input.
TEST_F(Window, AFieldAskingForTheKeyboardGetsItWhenItsPanelOpens) {
    Open();
    Build();
    auto* panel = e.CreateObject("panel");
    panel->AddComponent<engine::ui::RectTransform>();
    // The group governs input for everything beneath it, so putting the field under the panel lets
    // one flag open and close it.
    auto* group = panel->AddComponent<engine::ui::CanvasGroup>();
    group->interactable = false;
    field->Owner().transform.SetParent(&panel->transform);
    front.Frame(1.0 / 60);

    field->ActivateInputField();
    // Text sent while the panel is closed is dropped, not kept for later: once the field has focus
    // it reads Na, with no x in front.
    Send(Text("x"));
    EXPECT_EQ(front.FocusedField(), "") << "a closed panel's field waits";
    EXPECT_EQ(field->GetText(), "");
    group->interactable = true;
    // Focus moves during a frame, so a change to interactable shows only after the next one.
    front.Frame(1.0 / 60);
    EXPECT_EQ(front.FocusedField(), "Search");
    Send(Text("Na"));
    EXPECT_EQ(field->GetText(), "Na");

    group->interactable = false; // the panel closes
    front.Frame(1.0 / 60);
    EXPECT_EQ(front.FocusedField(), "");
    Send(Text("Cl"));
    EXPECT_EQ(field->GetText(), "Na") << "nothing types into a closed panel";
    // The request made by ActivateInputField was used up by the first opening, so reopening the
    // panel alone does not bring the keyboard back.
    group->interactable = true;
    front.Frame(1.0 / 60);
    EXPECT_EQ(front.FocusedField(), "") << "one request, one focus";
}

TEST_F(Window, WheelAndDragScrollTheViewUnderThePointer) {
    Open();
    Build();
    front.Frame(1.0 / 60);
    // Starts halfway so that there is room to scroll both ways; 1 is the top and 0 the bottom.
    view->SetVerticalNormalizedPosition(0.5f);
    Send(Wheel(20, 20, 1)); // not over the view
    EXPECT_FLOAT_EQ(view->VerticalNormalizedPosition(), 0.5f);
    Send(Wheel(400, 250, 1)); // over it: towards the top
    float up = view->VerticalNormalizedPosition();
    EXPECT_GT(up, 0.5f);
    Send(Wheel(400, 250, -2));
    EXPECT_LT(view->VerticalNormalizedPosition(), up);

    // Pushing the list up moves towards its bottom; the drag is no click.
    engine::ui::Button* overView = view->Owner().AddComponent<engine::ui::Button>();
    overView->onClick.Subscribe([this] { ++clicks; });
    float before = view->VerticalNormalizedPosition();
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 400, 300));
    Send(Mouse(SDL_MOUSEMOTION, 400, 250));
    // SDL's y falls from 300 to 200 over the drag, which moves the pointer 100 pixels up the
    // screen.
    Send(Mouse(SDL_MOUSEMOTION, 400, 200));
    Send(Mouse(SDL_MOUSEBUTTONUP, 400, 200));
    EXPECT_LT(view->VerticalNormalizedPosition(), before);
    EXPECT_EQ(clicks, 0);
}

TEST_F(Window, KeysReachTheGameByLowerCaseName) {
    Open();
    front.Frame(1.0 / 60);
    std::vector<std::string> down;
    e.OnDraw.Subscribe([&] {
        for (const char* k : {"space", "w", "e", "q", "escape"})
            if (e.GetKeyDown(k)) down.push_back(k);
    });
    // Each key gets its own frame and is never released. The exact match below therefore also
    // proves that GetKeyDown reports a key only in the frame it goes down.
    for (SDL_Keycode k : {SDLK_SPACE, SDLK_w, SDLK_e, SDLK_q, SDLK_ESCAPE}) Send(Key(k));
    EXPECT_EQ(down, (std::vector<std::string>{"space", "w", "e", "q", "escape"}));
}

// What the game hears of leaving and coming back.
struct LifeEvents : engine::Component {
    std::vector<std::string> heard;
    void OnApplicationPause(bool paused) override { heard.push_back(paused ? "pause" : "resume"); }
    void OnApplicationQuit() override { heard.push_back("quit"); }
};

TEST_F(Window, FocusMinimiseAndCloseAreThePauseResumeAndQuitOfTheGame) {
    Open();
    front.Frame(1.0 / 60);
    auto* life = e.CreateObject("life")->AddComponent<LifeEvents>();
    // Losing focus and being minimised are one departure, so the second event must not pause
    // again; likewise restoring and regaining focus give a single resume.
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Send(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(e.IsApplicationPaused());
    Send(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Send(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Goes through SDL's own queue instead of Send, so this also checks that Frame collects events
    // from SDL. SDL_PushEvent returns 1 when the event was added.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    front.Frame(1.0 / 60);
    EXPECT_TRUE(front.CloseRequested());
    EXPECT_TRUE(e.IsQuitting());
    // Quitting while paused goes straight from pause to quit, with no resume in between.
    EXPECT_EQ(life->heard, (std::vector<std::string>{"pause", "resume", "pause", "quit"}));
}

TEST_F(Window, ScreenshotsAreTheDrawnFrame) {
    Open(320, 200);
    front.Frame(1.0 / 60);
    support::TempFolder scratch{"molarion-shot"};
    auto path = scratch.Path() / "shot.png";
    std::string error;
    ASSERT_TRUE(front.RequestScreenshot(path, error)) << error;
    front.Frame(1.0 / 60);
    engine::sdl::RgbImage image;
    ASSERT_TRUE(engine::sdl::ReadPng(path, image, error)) << error;
    EXPECT_EQ(image.width, 320);
    EXPECT_EQ(image.height, 200);
    // Whatever the painter drew, it is not the black of an unread buffer everywhere.
    size_t lit = 0;
    for (size_t i = 0; i < image.pixels.size(); ++i) lit += image.pixels[i] > 8;
    EXPECT_GT(lit, image.pixels.size() / 2);
    std::filesystem::remove(path);
}

TEST(Png, WriteThenReadGivesTheSamePixels) {
    engine::sdl::RgbImage a;
    a.width = 3;
    a.height = 2;
    a.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
    support::TempFolder scratch{"molarion-png"};
    auto path = scratch.Path() / "roundtrip.png";
    std::string error;
    ASSERT_TRUE(engine::sdl::WritePng(path, a, error)) << error;
    engine::sdl::RgbImage b;
    ASSERT_TRUE(engine::sdl::ReadPng(path, b, error)) << error;
    EXPECT_EQ(b.width, 3);
    EXPECT_EQ(b.height, 2);
    EXPECT_EQ(b.pixels, a.pixels);
    std::filesystem::remove(path);
    EXPECT_FALSE(engine::sdl::ReadPng(path, b, error));
    // Under a file nothing can be written, even as root.
    support::WriteAll(scratch.Path() / "file", "not a folder");
    EXPECT_FALSE(engine::sdl::WritePng(scratch.Path() / "file" / "x.png", a, error));
}

namespace {

// The screen's pixels as ARGB.
std::vector<Uint32> ReadScreen(SDL_Renderer* r, int w, int h) {
    std::vector<Uint32> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4), 0) << SDL_GetError();
    return pixels;
}

// How far two screens are apart: the largest difference of a channel, and
// how many pixels differ by more than rounding (six levels: the software
// renderer's blending rounds faint pixels coarsely).
struct Difference {
    int largest = 0;
    size_t off = 0;
};
Difference Compare(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
    Difference d;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        int most = 0;
        for (int shift : {0, 8, 16})
            most =
                std::max(most, std::abs(static_cast<int>(a[i] >> shift & 255) - static_cast<int>(b[i] >> shift & 255)));
        d.largest = std::max(d.largest, most);
        d.off += most > 6 ? 1 : 0;
    }
    return d;
}

} // namespace

// A kept picture shows the pixels drawing it directly gives, on every
// renderer this machine has (translucent shadows, a gradient, an outline,
// text and a clip over a busy background), also moved by whole pixels;
// and it is drawn into its copy once.
TEST(KeptPictureOnRenderers, ShowsWhatDrawingItDirectlyGives) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    constexpr int W = 320, H = 200;
    SDL_Window* window = SDL_CreateWindow("kept", 0, 0, W, H, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    engine::sdl::Fonts fonts;
    using namespace engine::paint;
    auto background = [](engine::Canvas& c) {
        c.FillGradient({{0, 0}, {W, 0}, {W, H}, {0, H}}, Rgba(0.13f, 0.18f, 0.28f, 1), Rgba(0.62f, 0.46f, 0.33f, 1));
        for (int i = 0; i < 8; ++i)
            c.Fill({{i * 40.0f, 0}, {i * 40.0f + 20, 0}, {i * 40.0f + 20, H}, {i * 40.0f, H}},
                   Rgba(0.9f, 0.6f * static_cast<float>(i % 2), 0.3f, 0.5f));
    };
    auto card = [](float dx, float dy) {
        return [dx, dy](engine::Canvas& c) {
            const engine::Rect r{40 + dx, 30 + dy, 150, 110};
            for (int i = 3; i >= 1; --i) {
                const float k = static_cast<float>(i);
                c.Fill(engine::RoundedRect(engine::Shift(engine::Grow(r, k * 2), 0, k * 2), 16 + k * 2),
                       Rgba(0, 0, 0, 0.22f / (k + 1)));
            }
            c.FillGradient(engine::RoundedRect(r, 16), Rgba(0.97f, 0.98f, 0.99f, 0.85f), Rgba(0.6f, 0.7f, 0.9f, 0.7f));
            c.Polyline(engine::RoundedRect(r, 16), 1, Rgba(0.3f, 0.3f, 0.4f, 0.8f), true);
            c.SetClip({r.x, r.y, r.width, 60});
            c.SoftDot({r.x + 40, r.y + 40}, 30, Rgba(1, 1, 1, 0.45f));
            c.DrawText("Na<sub>2</sub>CO<sub>3</sub> nước", 22, Rgba(0.1f, 0.12f, 0.16f, 0.95f), r.x + 10, r.y + 20);
            c.ClearClip();
            c.DrawText("Hiđro clorua", 15, Rgba(0.15f, 0.18f, 0.25f, 1), r.x + 10, r.y + 80);
        };
    };
    const engine::Rect view{0, 20, W, 150}; // the picture shows inside a scroll view's clip
    int renderers = 0;
    for (int index = 0; index < SDL_GetNumRenderDrivers(); ++index) {
        SDL_RendererInfo info{};
        SDL_GetRenderDriverInfo(index, &info);
        SDL_Renderer* renderer = SDL_CreateRenderer(window, index, 0);
        if (!renderer) continue;
        SCOPED_TRACE(info.name);
        ++renderers;
        {
            engine::sdl::SdlCanvas canvas(renderer, fonts);
            auto direct = [&](float dx, float dy) {
                canvas.Begin(W, H);
                background(canvas);
                engine::PictureRecorder picture(canvas);
                card(dx, dy)(picture);
                picture.Replay(canvas, 0, 0, &view);
                canvas.End();
                return ReadScreen(renderer, W, H);
            };
            auto kept = [&](float dx, float dy) {
                canvas.Begin(W, H);
                background(canvas);
                canvas.KeptPicture(7, &view, card(dx, dy));
                canvas.End();
                return ReadScreen(renderer, W, H);
            };
            const auto expected = direct(0, 0), expectedMoved = direct(-30, 52);
            std::vector<Uint32> shown;
            for (int i = 0; i < 3; ++i) shown = kept(0, 0);
            EXPECT_EQ(canvas.PicturePaints(), 1);
            // Edges that run through pixel centres, and (in software) corners
            // snapped to whole pixels, may fall the other way: a few pixels
            // of the 16,500 the card covers.
            const Difference still = Compare(shown, expected);
            EXPECT_LE(still.off, 165u) << "kept pixels differ from drawn ones by rounding; largest " << still.largest;
            const auto moved = kept(-30, 52);
            EXPECT_EQ(canvas.PicturePaints(), 1) << "moved by whole pixels, the copy serves";
            const Difference away = Compare(moved, expectedMoved);
            EXPECT_LE(away.off, 165u) << "largest " << away.largest;
            EXPECT_GT(Compare(moved, shown).off, 5000u) << "the picture did move";
            if (canvas.PremultipliedPictures()) {
                // Blended by the renderer itself, a kept copy covers the very
                // pixels drawing covers; only the blend's rounding is left.
                EXPECT_LE(still.largest, 2);
                EXPECT_LE(away.largest, 2);
            }
            std::printf("%s: kept pictures %s; %zu and %zu pixels off by more than 6 levels, largest %d and %d\n",
                        info.name, canvas.PremultipliedPictures() ? "premultiplied" : "divided by alpha", still.off,
                        away.off, still.largest, away.largest);
        }
        SDL_DestroyRenderer(renderer);
    }
    EXPECT_GT(renderers, 0);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Where there is no fontconfig (the browser), the fonts are the files of one
// folder: in name order the first is the main face and the others stand in
// for what it lacks; files that are no fonts are passed over.
TEST(FontFolder, TheFirstFileIsTheMainFaceAndTheNextFillInItsGaps) {
    const std::filesystem::path sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::filesystem::path cjk = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
    if (!std::filesystem::exists(sans) || !std::filesystem::exists(cjk))
        GTEST_SKIP() << "needs fonts-dejavu-core and fonts-wqy-zenhei (scripts/setup)";
    support::TempFolder dir("molarion-fonts");
    std::filesystem::copy_file(sans, dir.Path() / "1-sans.ttf");
    std::filesystem::copy_file(cjk, dir.Path() / "2-cjk.ttc");
    support::WriteAll(dir.Path() / "0-notes.txt", "not a font");

    engine::sdl::Fonts fonts(dir.Path());
    ASSERT_TRUE(fonts.Ok());
    EXPECT_EQ(fonts.FontCount(), 2);
    // Vietnamese, the arrow and a subscript digit are the main face's; the Chinese the other's.
    auto runs = fonts.Runs("Natri \xe2\x86\x92 H\xe2\x82\x82 ti\xe1\xba\xbfng Vi\xe1\xbb\x87t \xe6\xb0\xb4");
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].font, 0);
    EXPECT_EQ(runs[0].text, "Natri \xe2\x86\x92 H\xe2\x82\x82 ti\xe1\xba\xbfng Vi\xe1\xbb\x87t ");
    EXPECT_EQ(runs[1].font, 1);
    EXPECT_EQ(runs[1].text, "\xe6\xb0\xb4");
    EXPECT_GT(fonts.Measure("Na", 20).x, 10);
}

TEST(FontFolder, AFolderWithoutFontsOpensNone) {
    support::TempFolder dir("molarion-fonts");
    support::WriteAll(dir.Path() / "font.ttf", "not really a font");
    engine::sdl::Fonts fonts(dir.Path());
    EXPECT_FALSE(fonts.Ok());
    engine::sdl::Fonts missing(dir.Path() / "nowhere");
    EXPECT_FALSE(missing.Ok());
}
