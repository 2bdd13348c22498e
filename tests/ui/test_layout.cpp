/*
 * Sets the shared Screen by hand, runs single frames and checks how UI components answer: SafeArea
 * moves its anchors, CanvasScalerController picks the scaler's reference size and match value, and
 * ToggleVisible hides and shows its object. Screen::Current is one object that the engine does not
 * own per test, so the screen tests write the values they need before adding components. A change
 * to the screen takes effect in the next frame.
 */
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Widgets.h"
#include "ui/CanvasScalerController.h"
#include "ui/SafeArea.h"
#include "ui/ToggleVisible.h"

#include <gtest/gtest.h>

using engine::Engine;
using engine::HeadlessRunner;
using engine::Vec2;
using engine::ui::CanvasScaler;
using engine::ui::RectTransform;
using engine::ui::Screen;
using engine::ui::ScreenOrientation;

TEST(SafeArea, FitsTheAnchorsAtCreationAndAgainWhenTheScreenTurns) {
    Engine e;
    HeadlessRunner run(e);
    Screen& screen = Screen::Current();
    // The safe area is x, y, width, height in pixels. Its bottom edge is at 80 / 2400 and its top
    // edge at (80 + 2200) / 2400 = 0.95 of the screen.
    screen = {1080, 2400, ScreenOrientation::Portrait, {0, 80, 1080, 2200}, "Android"};
    auto* obj = e.CreateObject("safe");
    auto* rect = obj->AddComponent<RectTransform>();
    auto* safe = obj->AddComponent<::ui::SafeArea>();
    // No frame has run yet, so the rect must have been found and fitted while the component was
    // being added.
    EXPECT_EQ(safe->rect.Get(), rect);
    EXPECT_FLOAT_EQ(rect->anchorMin.x, 0);
    EXPECT_FLOAT_EQ(rect->anchorMin.y, 80.0f / 2400);
    EXPECT_FLOAT_EQ(rect->anchorMax.x, 1);
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 0.95f);
    EXPECT_EQ(safe->minAnchor, rect->anchorMin);
    EXPECT_EQ(safe->maxAnchor, rect->anchorMax);

    run.Frame();
    // The area now fills the screen, but the orientation is the same, so the old anchors have to
    // stay.
    screen.safeArea = {0, 0, 1080, 2400};
    run.Frame();
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 0.95f) << "refitted on turning only";

    // Turned on its side, the inset lies along x: 80 / 2400 on the left and 2280 / 2400 = 0.95 on
    // the right.
    screen = {2400, 1080, ScreenOrientation::LandscapeLeft, {80, 0, 2200, 1080}, "Android"};
    run.Frame();
    EXPECT_EQ(safe->orientation, ScreenOrientation::LandscapeLeft);
    EXPECT_FLOAT_EQ(rect->anchorMin.x, 80.0f / 2400);
    EXPECT_FLOAT_EQ(rect->anchorMin.y, 0);
    EXPECT_FLOAT_EQ(rect->anchorMax.x, 0.95f);
    EXPECT_FLOAT_EQ(rect->anchorMax.y, 1);
}

TEST(CanvasScalerController, SwitchesTheLayoutWhenTheScreenTurns) {
    Engine e;
    HeadlessRunner run(e);
    Screen& screen = Screen::Current();
    screen.orientation = ScreenOrientation::Portrait;
    auto* obj = e.CreateObject("canvas");
    auto* scaler = obj->AddComponent<CanvasScaler>();
    obj->AddComponent<::ui::CanvasScalerController>();
    run.Frame();
    // Portrait pairs the wide 1280 x 720 reference with match 0, and landscape the tall 720 x 1280
    // with match 1. The two values must switch together.
    EXPECT_EQ(scaler->referenceResolution, (Vec2{1280, 720}));
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 0);

    screen.orientation = ScreenOrientation::LandscapeRight;
    run.Frame();
    EXPECT_EQ(scaler->referenceResolution, (Vec2{720, 1280}));
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 1);

    // Off Windows the window's shape alone changes nothing.
    screen.width = 600;
    screen.height = 900;
    run.Frame();
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 1);
}

TEST(CanvasScalerController, OnWindowsTheWindowShapeDecidesEveryFrame) {
    Engine e;
    HeadlessRunner run(e);
    Screen& screen = Screen::Current();
    screen = {1280, 720, ScreenOrientation::LandscapeLeft, {0, 0, 1280, 720}, "Windows"};
    auto* obj = e.CreateObject("canvas");
    auto* scaler = obj->AddComponent<CanvasScaler>();
    obj->AddComponent<::ui::CanvasScalerController>();
    run.Frame();
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 1);

    // 700 x 1000 counts as portrait although the orientation still says landscape.
    screen.width = 700;
    screen.height = 1000; // taller than wide, orientation unchanged
    run.Frame();
    EXPECT_EQ(scaler->referenceResolution, (Vec2{1280, 720}));
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 0);

    scaler->matchWidthOrHeight = 0.5f; // put back every frame, not only on a change
    run.Frame();
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 0);

    // The height is still 1000, so 1600 makes the window wider than tall again.
    screen.width = 1600;
    run.Frame();
    EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight, 1);
}

TEST(ToggleVisible, HidesAVisibleObjectAndShowsItOnTheSecondCall) {
    Engine e;
    HeadlessRunner run(e);
    auto* obj = e.CreateObject("hint");
    auto* toggle = obj->AddComponent<::ui::ToggleVisible>();
    run.Frame();
    EXPECT_TRUE(toggle->isVisible);
    toggle->Toggle();
    EXPECT_FALSE(toggle->isVisible);
    EXPECT_FALSE(obj->ActiveSelf());
    // The object is inactive by now, so Toggle has to work when called directly on a component
    // that gets no frames.
    toggle->Toggle();
    EXPECT_TRUE(toggle->isVisible);
    EXPECT_TRUE(obj->ActiveSelf());
}
