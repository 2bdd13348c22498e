// The lab scene's layout in a landscape and a portrait window, headless.
#include "support/ChemFixture.h"
#include "support/LabScene.h"
#include "core/Mediator.h"
#include "engine/Camera.h"
#include "engine/HeadlessRunner.h"
#include "engine/ui/Widgets.h"
#include "lab/draw/LabDrawables.h"
#include "scenes/LabBench.h"
#include "scenes/LabScene.h"
#include "ui/UIOpenClose_Alpha.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Looks a widget up by its object name and returns its rectangle with y counted up from the bottom
// of the window. A missing object records a failure, but the test goes on with an empty rectangle;
// an object without a RectTransform gives the same empty rectangle with no failure of its own.
engine::ui::Rect RectOf(engine::Engine& e, const char* name) {
    auto* obj = e.Find(name);
    EXPECT_NE(obj, nullptr) << name;
    auto* rect = obj ? obj->GetComponent<engine::ui::RectTransform>() : nullptr;
    return rect ? rect->ScreenRect() : engine::ui::Rect{};
}

struct Case {
    int width, height;
    bool portrait;
};

} // namespace

TEST(LabScene, TheMenuMovesBelowTheBenchInPortraitAndTheButtonsKeepTheirSize) {
    for (Case c : {Case{1280, 720, false}, Case{720, 1280, true}, Case{1920, 1080, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        chemtest::ChemFixture f;
        f.Install();
        engine::Engine e;
        chemtest::LoadLabScene(e, c.width, c.height);
        engine::HeadlessRunner run(e, 1.0 / 60);
        // The rectangles are read only after a few frames have run on the loaded scene, not
        // straight after loading.
        run.Frames(3);

        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        engine::ui::Rect menu = RectOf(e, "Substance menu");
        if (c.portrait) {
            EXPECT_GT(menu.width, 0.9f * w); // across the screen
            // y grows upward, so y plus height is the menu's top edge: in the 720 x 1280 window it
            // must stay under 768.
            EXPECT_LT(menu.y + menu.height, 0.6f * h); // the lower half
        } else {
            EXPECT_GT(menu.x, 0.5f * w); // the right half, full height
            EXPECT_GT(menu.height, 0.85f * h);
        }
        // 1280 x 720 held either way draws the canvas at its own size.
        const float scale = std::sqrt(w * h / (1280.0f * 720.0f));
        // The scale is the square root of the area ratio, so turning the window leaves it at 1. At
        // 1920 x 1080 it is sqrt(2.25) = 1.5, and the button should measure 267 by 96 pixels.
        engine::ui::Rect burner = RectOf(e, scenes::kBurnerButtonName);
        EXPECT_NEAR(burner.width, 178 * scale, 1) << "the burner button";
        EXPECT_NEAR(burner.height, 64 * scale, 1);
        engine::ui::Rect opener = RectOf(e, scenes::kMenuButtonName);
        EXPECT_NEAR(opener.y + opener.height, h - 22 * scale, 1) << "the menu button at the top";
        // The grid fits whole cards into the menu's width.
        auto* grid = e.FindObjectOfType<engine::ui::GridLayout>();
        // A fatal check, because the next line dereferences the grid; it also ends the loop, so
        // later window sizes are not tried.
        ASSERT_NE(grid, nullptr);
        EXPECT_GE(grid->Columns(), c.portrait ? 4 : 3);
    }
}

TEST(LabScene, EscapeClosesTheOpenMenu) {
    chemtest::ChemFixture f;
    f.Install();
    engine::Engine e;
    core::Mediator::Instance();
    scenes::RegisterLabScene();
    e.LoadScene(scenes::kLabScene);
    engine::HeadlessRunner run(e, 1.0 / 60);
    run.Frames(2);
    auto* fader = e.Find("Substance menu")->GetComponent<ui::UIOpenClose_Alpha>();
    ASSERT_NE(fader, nullptr);
    e.PressKey("escape"); // closed already: nothing happens
    run.Frames(2);
    EXPECT_FALSE(fader->show);
    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kMenuButtonName));
    // Thirty frames at 1/60 make half a second, the time the menu gets to open and, further down,
    // to fade out.
    run.Frames(30);
    EXPECT_TRUE(fader->show);
    e.PressKey("escape");
    run.Frames(30);
    EXPECT_FALSE(fader->show);
    // The show flag only tells which way the menu is going. The group's alpha must also have
    // reached zero, which proves the fade ran to its end within the half second.
    EXPECT_FLOAT_EQ(e.Find("Substance menu")->GetComponent<engine::ui::CanvasGroup>()->Alpha(), 0) << "faded out";
}

// A notch on the left of a landscape phone: the controls move right of it.
TEST(LabScene, ControlsStayInsideTheSafeArea) {
    chemtest::ChemFixture f;
    f.Install();
    engine::Engine e;
    // The screen is shared state reached through Current(), so its size and safe area are set
    // before the scene is loaded.
    auto& screen = engine::ui::Screen::Current();
    screen.width = 1280;
    screen.height = 720;
    // x, y, width, height with y upward: the usable area runs from 80 to 1280 across and from 0 to
    // 700 up, leaving 80 pixels out on the left and 20 at the top.
    screen.safeArea = {80, 0, 1200, 700};
    core::Mediator::Instance();
    scenes::RegisterLabScene();
    e.LoadScene(scenes::kLabScene);
    engine::HeadlessRunner run(e, 1.0 / 60);
    run.Frames(2);
    // A 1280 x 720 window has scale 1, so the margins of 26 and 22 apply as they are: the left
    // edge lands at 106 and the menu button's top at 678.
    EXPECT_NEAR(RectOf(e, scenes::kBurnerButtonName).x, 80 + 26, 1);
    EXPECT_NEAR(RectOf(e, scenes::kMenuButtonName).x, 80 + 26, 1);
    engine::ui::Rect opener = RectOf(e, scenes::kMenuButtonName);
    EXPECT_NEAR(opener.y + opener.height, 700 - 22, 1) << "below the top inset";
    engine::ui::Rect menu = RectOf(e, "Substance menu");
    EXPECT_LE(menu.x + menu.width, 1280 + 1e-3f);
    // The menu's share is taken from the safe width, not the window's: 80 + 0.55 * 1200 = 740,
    // less one pixel of tolerance.
    EXPECT_GE(menu.x, 80 + 0.55f * 1200 - 1);
}

namespace {

// The vessel, and its stand with the burner under it, on the screen
// (top-left origin, as the canvas draws), from the drawn geometry.
struct Apparatus {
    engine::ui::Rect vessel, stand;
};
Apparatus ApparatusOf(engine::Engine& e, int width, int height) {
    auto* vessel = e.FindObjectOfType<lab::draw::VesselDrawable>();
    EXPECT_NE(vessel, nullptr);
    // EXPECT_NE does not stop the function, so this return keeps the null pointer from being used;
    // the caller then gets two empty rectangles.
    if (!vessel) return {};
    engine::View view = engine::ViewOf(*engine::Camera::Main(), static_cast<float>(width), static_cast<float>(height));
    lab::draw::VesselFrame frame = vessel->Frame();
    // Projects two opposite corners from the vessel's own coordinates, where y points up, to the
    // screen, where it points down. The minimum and the absolute difference give a positive size
    // whichever corner comes first.
    auto box = [&](engine::Vec2 p, engine::Vec2 q) {
        engine::Vec2 a = frame.Project(view, p), b = frame.Project(view, q);
        return engine::ui::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    };
    // Half the width of the vessel's box, with the lip counted in, so that a control touching only
    // the lip is still caught.
    const float rim = frame.shape.radius + frame.shape.lip;
    // The tripod's feet stand wider than the rim; the burner sits between them.
    return {box({-rim, frame.shape.height}, {rim, 0}), box({-0.7f, 0}, {0.7f, -lab::draw::kBenchBelow - 0.05f})};
}

// A widget's rectangle with the canvas's top-left origin.
engine::ui::Rect TopDown(engine::ui::Rect r, float height) { return {r.x, height - r.y - r.height, r.width, r.height}; }

// The comparisons are strict, so rectangles that merely share an edge do not overlap.
bool Overlap(const engine::ui::Rect& a, const engine::ui::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

// No control stands over the vessel or its burner, held either way and at
// every size; the open menu leaves the vessel in sight in landscape; the
// shelf's bottles stand apart.
TEST(LabScene, NoControlCoversTheApparatusAndTheBottlesStandApart) {
    for (Case c : {Case{1280, 720, false}, Case{720, 1280, true}, Case{1920, 1080, false}, Case{2560, 1440, false}}) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        SCOPED_TRACE(size);
        chemtest::ChemFixture f;
        f.Install();
        engine::Engine e;
        chemtest::LoadLabScene(e, c.width, c.height);
        engine::HeadlessRunner run(e, 1.0 / 60);
        run.Frames(3);
        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        const Apparatus closed = ApparatusOf(e, c.width, c.height);
        EXPECT_GT(closed.vessel.width, 0.2f * std::min(w, h)) << "the vessel is big enough to see";
        for (const auto& part : {closed.vessel, closed.stand}) {
            EXPECT_GE(part.x, 0);
            EXPECT_LE(part.x + part.width, w);
            EXPECT_GE(part.y, 0);
            EXPECT_LE(part.y + part.height, h);
        }
        // Flips the widget's rectangle to the top-left origin first, since the apparatus is
        // measured that way; comparing them unflipped would test the wrong end of the window.
        auto clear = [&](const Apparatus& a, const char* name, const char* when) {
            engine::ui::Rect r = TopDown(RectOf(e, name), h);
            EXPECT_FALSE(Overlap(r, a.vessel)) << name << " over the vessel " << when;
            EXPECT_FALSE(Overlap(r, a.stand)) << name << " over the stand and burner " << when;
        };
        for (const char* name : {scenes::kBurnerButtonName, scenes::kEmptyButtonName, scenes::kMenuButtonName})
            clear(closed, name, "");
        ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kMenuButtonName));
        run.Frames(60);
        if (!c.portrait) {
            // Measured again rather than reusing the closed layout, because the vessel may stand
            // elsewhere on the screen once the menu is open.
            const Apparatus open = ApparatusOf(e, c.width, c.height);
            for (const char* name : {"Substance menu", scenes::kBurnerButtonName, scenes::kEmptyButtonName})
                clear(open, name, "with the menu open");
            EXPECT_GT(open.vessel.x, 0) << "in sight, not pushed off the screen";
        }
        const auto bottles = lab::draw::ShelfBottles(w, h, 0.76f * h);
        // Fatal, since back() below needs a bottle to exist.
        ASSERT_EQ(bottles.size(), 5u);
        // Compares each bottle with its right neighbour, four pairs for five bottles, which also
        // requires the list to run from left to right.
        for (size_t i = 0; i + 1 < bottles.size(); ++i)
            EXPECT_LT(bottles[i].x + bottles[i].width, bottles[i + 1].x) << "bottles " << i << " and " << i + 1;
        EXPECT_LE(bottles.back().x + bottles.back().width, w);
    }
}
