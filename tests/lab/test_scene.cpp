// The lab scene's layout in a landscape and a portrait window, headless.
#include "support/ChemFixture.h"
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "engine/ui/Widgets.h"
#include "scenes/LabBench.h"
#include "scenes/LabScene.h"
#include "ui/UIOpenClose_Alpha.h"

#include <gtest/gtest.h>

namespace {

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
        auto& screen = engine::ui::Screen::Current();
        screen.width = c.width;
        screen.height = c.height;
        screen.safeArea = {0, 0, static_cast<float>(c.width), static_cast<float>(c.height)};
        core::Mediator::Instance();
        scenes::RegisterLabScene();
        e.LoadScene(scenes::kLabScene);
        engine::HeadlessRunner run(e, 1.0 / 60);
        run.Frames(3);

        const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
        engine::ui::Rect menu = RectOf(e, "Substance menu");
        if (c.portrait) {
            EXPECT_GT(menu.width, 0.9f * w); // across the screen
            EXPECT_LT(menu.y + menu.height, 0.6f * h); // the lower half
        } else {
            EXPECT_GT(menu.x, 0.5f * w); // the right half, full height
            EXPECT_GT(menu.height, 0.85f * h);
        }
        // 1280 x 720 held either way draws the canvas at its own size.
        const float scale = std::sqrt(w * h / (1280.0f * 720.0f));
        engine::ui::Rect burner = RectOf(e, scenes::kBurnerButtonName);
        EXPECT_NEAR(burner.width, 178 * scale, 1) << "the burner button";
        EXPECT_NEAR(burner.height, 64 * scale, 1);
        engine::ui::Rect opener = RectOf(e, scenes::kMenuButtonName);
        EXPECT_NEAR(opener.y + opener.height, h - 22 * scale, 1) << "the menu button at the top";
        // The grid fits whole cards into the menu's width.
        auto* grid = e.FindObjectOfType<engine::ui::GridLayout>();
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
    run.Frames(30);
    EXPECT_TRUE(fader->show);
    e.PressKey("escape");
    run.Frames(30);
    EXPECT_FALSE(fader->show);
    EXPECT_FLOAT_EQ(e.Find("Substance menu")->GetComponent<engine::ui::CanvasGroup>()->Alpha(), 0) << "faded out";
}

// A notch on the left of a landscape phone: the controls move right of it.
TEST(LabScene, ControlsStayInsideTheSafeArea) {
    chemtest::ChemFixture f;
    f.Install();
    engine::Engine e;
    auto& screen = engine::ui::Screen::Current();
    screen.width = 1280;
    screen.height = 720;
    screen.safeArea = {80, 0, 1200, 700};
    core::Mediator::Instance();
    scenes::RegisterLabScene();
    e.LoadScene(scenes::kLabScene);
    engine::HeadlessRunner run(e, 1.0 / 60);
    run.Frames(2);
    EXPECT_NEAR(RectOf(e, scenes::kBurnerButtonName).x, 80 + 26, 1);
    EXPECT_NEAR(RectOf(e, scenes::kMenuButtonName).x, 80 + 26, 1);
    engine::ui::Rect opener = RectOf(e, scenes::kMenuButtonName);
    EXPECT_NEAR(opener.y + opener.height, 700 - 22, 1) << "below the top inset";
    engine::ui::Rect menu = RectOf(e, "Substance menu");
    EXPECT_LE(menu.x + menu.width, 1280 + 1e-3f);
    EXPECT_GE(menu.x, 80 + 0.55f * 1200 - 1);
}
