/*
 * Drives two kinds of panel frame by frame: one fades its CanvasGroup, the other jumps between a
 * place far off to the left and a padded place on screen. Open, Close and Toggle change the show
 * flag at once, while the fade itself runs as a routine over later frames. The helpers build a
 * panel with known starting values, and a first frame has to run before it is opened or closed,
 * because that frame puts it in its closed state. The sliding panel also follows the shared
 * Screen, whose orientation and size decide how far away it is parked.
 */
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/ui/Widgets.h"
#include "ui/IToggleBehaviour.h"
#include "ui/UIOpenClose_Alpha.h"
#include "ui/UIOpenClose_Position.h"

#include <gtest/gtest.h>

using engine::Engine;
using engine::HeadlessRunner;
using engine::SceneObject;
using engine::ui::CanvasGroup;
using engine::ui::RectTransform;
using engine::ui::Screen;
using engine::ui::ScreenOrientation;

namespace {

// A fading panel between two siblings under one canvas.
struct FadingPanel {
    SceneObject* canvas;
    CanvasGroup* group;
    ::ui::UIOpenClose_Alpha* panel;
};

// The panel starts at sibling index 1, between "below" at 0 and "above" at 2. Opening moves it to
// 2 and closing to 0, so an index of 1 means it was never moved.
FadingPanel MakeFadingPanel(Engine& e, float alpha, float fadeTime = 1) {
    FadingPanel p{};
    p.canvas = e.CreateObject("canvas");
    e.CreateObject("below", &p.canvas->transform);
    auto* obj = e.CreateObject("panel", &p.canvas->transform);
    e.CreateObject("above", &p.canvas->transform);
    p.group = obj->AddComponent<CanvasGroup>([alpha](CanvasGroup& g) { g.SetAlpha(alpha); });
    p.panel = obj->AddComponent<::ui::UIOpenClose_Alpha>([fadeTime](::ui::UIOpenClose_Alpha& a) { a.fadeTime = fadeTime; });
    return p;
}

// Seconds of frames from Open until the fade has ended.
double FadeInSeconds(float startAlpha, float fadeTime) {
    Engine e;
    HeadlessRunner run(e);
    FadingPanel p = MakeFadingPanel(e, startAlpha, fadeTime);
    run.Frame();
    p.panel->Open();
    int frames = 0;
    // The limit on frames turns a fade that never ends into a failed alpha check instead of an
    // endless loop.
    while (p.panel->RunningRoutines() > 0 && frames < 1000) {
        run.Frame();
        ++frames;
    }
    EXPECT_FLOAT_EQ(p.group->Alpha(), 1);
    return frames * run.FrameDuration();
}

} // namespace

TEST(UIOpenCloseAlpha, StartsClosedKeepingTheSceneAlphaAndOpenTwiceStartsOneFade) {
    Engine e;
    HeadlessRunner run(e);
    FadingPanel p = MakeFadingPanel(e, 1);
    run.Frame();
    EXPECT_EQ(p.panel->group.Get(), p.group);
    EXPECT_FALSE(p.panel->show);
    EXPECT_FALSE(p.group->interactable);
    EXPECT_FLOAT_EQ(p.group->Alpha(), 1) << "the scene's alpha stays";

    // Starts from transparent, so that opening has a fade to run and the count of routines below
    // means something.
    p.group->SetAlpha(0);
    // Callers reach the panel through the interface.
    auto* toggle = p.panel->Owner().GetComponent<::ui::IToggleBehaviour>();
    ASSERT_EQ(toggle, p.panel);
    toggle->Open();
    // The panel is already open, so this second call must not add another routine.
    toggle->Open();
    EXPECT_EQ(p.panel->RunningRoutines(), 1u);
    EXPECT_TRUE(p.panel->show);
    EXPECT_TRUE(p.group->interactable);
    EXPECT_EQ(p.panel->GetTransform().SiblingIndex(), 2u) << "drawn above its siblings";
}

TEST(UIOpenCloseAlpha, CloseOnAClosedPanelDoesNothing) {
    Engine e;
    HeadlessRunner run(e);
    FadingPanel p = MakeFadingPanel(e, 1);
    run.Frame();
    // A real close would start a fade and move the panel to index 0, so both are checked for
    // having stayed as they were.
    p.panel->Close();
    EXPECT_EQ(p.panel->RunningRoutines(), 0u);
    EXPECT_EQ(p.panel->GetTransform().SiblingIndex(), 1u);
    EXPECT_FLOAT_EQ(p.group->Alpha(), 1);
}

TEST(UIOpenCloseAlpha, AFullFadeLastsFadeTimeAndAPartialOneProportionallyLess) {
    const double frame = 1.0 / 60;
    // Two frames of slack cover the steps in which time advances.
    EXPECT_NEAR(FadeInSeconds(0, 1), 1.0, 2 * frame);
    EXPECT_NEAR(FadeInSeconds(0, 0.5f), 0.5, 2 * frame);
    // The speed is fixed by fadeTime, not the duration: from 0.5 only half the way is left, which
    // takes 0.5 of the 1 second.
    EXPECT_NEAR(FadeInSeconds(0.5f, 1), 0.5, 2 * frame);
}

TEST(UIOpenCloseAlpha, ToggleOnAnOpenPanelFadesOutEvenWhileTheFadeInRuns) {
    Engine e;
    HeadlessRunner run(e);
    FadingPanel p = MakeFadingPanel(e, 0);
    run.Frame();
    p.panel->Open();
    // A quarter of a one-second fade gives an alpha near 0.25, so the bounds below prove that it
    // is still under way.
    run.RunFor(0.25);
    ASSERT_GT(p.group->Alpha(), 0.1f);
    ASSERT_LT(p.group->Alpha(), 0.5f);

    p.panel->Toggle();
    EXPECT_FALSE(p.panel->show);
    EXPECT_FALSE(p.group->interactable);
    EXPECT_EQ(p.panel->GetTransform().SiblingIndex(), 0u) << "drawn below its siblings";
    EXPECT_EQ(p.panel->RunningRoutines(), 2u) << "the fade-in is not stopped";
    // The fade-in has about 0.75 seconds left and the fade-out is shorter than a full second, so
    // one second sees both to their end.
    run.RunFor(1);
    EXPECT_FLOAT_EQ(p.group->Alpha(), 0) << "the later fade is what shows";
    EXPECT_EQ(p.panel->RunningRoutines(), 0u) << "and both fades have ended";

    p.panel->Toggle(); // and back: the newest fade wins again
    run.RunFor(1.5);
    EXPECT_FLOAT_EQ(p.group->Alpha(), 1);
    EXPECT_TRUE(e.IsIdle());
}

namespace {

struct SlidingPanel {
    RectTransform* rect;
    ::ui::UIOpenClose_Position* panel;
};

// The starting values all differ, so the checks can tell which ones were used. The position's x of
// 3 is replaced on closing and opening, while y and z, 4 and 5, must survive. The rect's own
// offsets of 1 and -1 stay until the panel is first opened.
SlidingPanel MakeSlidingPanel(Engine& e) {
    auto* obj = e.CreateObject("drawer");
    obj->transform.localPosition = {3, 4, 5};
    SlidingPanel p{};
    p.rect = obj->AddComponent<RectTransform>([](RectTransform& r) {
        r.offsetMin = {1, 1};
        r.offsetMax = {-1, -1};
    });
    p.panel = obj->AddComponent<::ui::UIOpenClose_Position>([](::ui::UIOpenClose_Position& s) {
        s.padding = {10, 20, 30, 40};
        s.baseOffsetMin = {5, 5};
        s.baseOffsetMax = {-5, -5};
    });
    return p;
}

// Call this before building the panel and again before the frame that should notice a turn, since
// the panel reads the screen during a frame.
void SetScreen(ScreenOrientation o, int w, int h) {
    Screen& s = Screen::Current();
    s.orientation = o;
    s.width = w;
    s.height = h;
}

} // namespace

TEST(UIOpenClosePosition, GoesToItsClosedPlaceInTheFirstFrameAndOpensIntoItsPaddedPlace) {
    Engine e;
    HeadlessRunner run(e);
    SetScreen(ScreenOrientation::Portrait, 1080, 2400);
    SlidingPanel p = MakeSlidingPanel(e);
    run.Frame();
    EXPECT_EQ(p.panel->rect.Get(), p.rect);
    EXPECT_EQ(p.panel->orientation, ScreenOrientation::Portrait);
    // The width is ten times the screen's: 10 x 1080 = 10800. A closed panel stands at minus that
    // on x.
    EXPECT_FLOAT_EQ(p.panel->width, 10800);
    EXPECT_EQ(p.panel->GetTransform().localPosition, (engine::Vec3{-10800, 4, 5}));
    EXPECT_EQ(p.rect->offsetMin, (engine::Vec2{1, 1})) << "closing leaves the offsets";

    p.panel->Open();
    EXPECT_TRUE(p.panel->show);
    EXPECT_EQ(p.panel->GetTransform().localPosition, (engine::Vec3{0, 4, 5}));
    // The padding is left, right, top, bottom. The lower corner is the base plus left and bottom,
    // 5 + 10 and 5 + 40, and the upper corner the base minus right and top, -5 - 20 and -5 - 30.
    EXPECT_EQ(p.rect->offsetMin, (engine::Vec2{15, 45}));
    EXPECT_EQ(p.rect->offsetMax, (engine::Vec2{-25, -35}));

    p.panel->Toggle();
    EXPECT_FALSE(p.panel->show);
    EXPECT_FLOAT_EQ(p.panel->GetTransform().localPosition.x, -10800);
    p.panel->SetVisible(true);
    EXPECT_FLOAT_EQ(p.panel->GetTransform().localPosition.x, 0);
}

TEST(UIOpenClosePosition, RotatingMovesAClosedPanelToTheNewWidthAndLeavesAnOpenOneInPlace) {
    Engine e;
    HeadlessRunner run(e);
    SetScreen(ScreenOrientation::Portrait, 800, 1280);
    SlidingPanel p = MakeSlidingPanel(e);
    run.Frame();
    EXPECT_FLOAT_EQ(p.panel->GetTransform().localPosition.x, -8000);

    SetScreen(ScreenOrientation::LandscapeLeft, 1280, 720);
    run.Frame();
    // In landscape the height of 720 gives 10 x 720 = 7200. The closed panel moves to the new
    // distance in the same frame.
    EXPECT_FLOAT_EQ(p.panel->width, 7200) << "landscape goes by the screen's height";
    EXPECT_FLOAT_EQ(p.panel->GetTransform().localPosition.x, -7200);

    SetScreen(ScreenOrientation::PortraitUpsideDown, 720, 1280);
    run.Frame();
    EXPECT_FLOAT_EQ(p.panel->width, 7200) << "other orientations keep the width";

    p.panel->Open();
    SetScreen(ScreenOrientation::Portrait, 1000, 1600);
    run.Frame();
    // The width is brought up to date even while the panel is open, so the Close below goes
    // straight to -10000 and not to the old -7200.
    EXPECT_FLOAT_EQ(p.panel->width, 10000);
    EXPECT_FLOAT_EQ(p.panel->GetTransform().localPosition.x, 0) << "an open panel stays";
    p.panel->Close();
    EXPECT_FLOAT_EQ(p.panel->GetTransform().localPosition.x, -10000);
}
