// The lab played with the keyboard alone, headless: Tab, Enter, the arrows
// through the card grid, typing that opens the menu, Escape.
#include "support/ChemFixture.h"
#include "support/LabScene.h"
#include "core/Mediator.h"
#include "engine/Drawing.h"
#include "engine/HeadlessRunner.h"
#include "engine/RecordingCanvas.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/WidgetPainter.h"
#include "engine/ui/Widgets.h"
#include "lab/ContainerController.h"
#include "lab/ElementAvatar.h"
#include "scenes/LabBench.h"
#include "scenes/LabGuidance.h"
#include "scenes/LabScene.h"
#include "ui/Controls.h"
#include "ui/UIOpenClose_Alpha.h"

#include <gtest/gtest.h>

namespace {

constexpr int S = 1, L = 2;

struct Keyboard : ::testing::Test {
    chemtest::ChemFixture f;
    engine::Engine e;
    engine::HeadlessRunner run{e, 1.0 / 60};
    engine::ui::KeyboardFocus* keys = nullptr;

    void SetUp() override {
        f.Substance(367, "H2O", {L});
        f.Substance(11, "Na", {S});
        f.Substance(12, "NaOH", {S, L}, true);
        f.Substance(1, "H2", {3});
        for (int i = 0; i < 12; ++i) f.Substance(200 + i, "Nb" + std::to_string(i), {S});
        f.Reaction(1, {{11, S, 2}, {367, L, 2}}, {{12, L, 2}, {1, 3, 1}});
        f.Install();
        chemtest::LoadLabScene(e, 1280, 720);
        run.Frames(3);
        keys = e.FindObjectOfType<engine::ui::KeyboardFocus>();
        ASSERT_NE(keys, nullptr);
    }
    void Key(const char* name, int frames = 2) {
        e.PressKey(name);
        run.Frames(frames);
    }
    std::string Focused() const {
        auto* focused = keys->Focused();
        if (!focused) return "";
        if (auto* a = focused->GetComponent<lab::ElementAvatar>()) return "card " + a->element->Symbol;
        return focused->Name();
    }
    std::vector<std::string> Contents() {
        std::vector<std::string> out;
        for (auto& el : e.FindObjectOfType<lab::ContainerController>()->elements) out.push_back(el->Symbol);
        return out;
    }
    bool MenuOpen() { return e.FindObjectOfType<ui::UIOpenClose_Alpha>()->show; }
};

} // namespace

// With the menu closed Tab goes round the controls as the eye reads them:
// add, help, the way back to the front end, the language, the contents (the
// equations once there are any), the burner, the lamp, Empty, the sound, and
// round again; Shift+Tab goes back; the focused control is drawn with a ring.
TEST_F(Keyboard, TabGoesRoundTheControlsInOrderWithAVisibleRing) {
    EXPECT_EQ(Focused(), "");
    std::vector<std::string> seen;
    // The equation panel takes the focus once it shows an equation.
    for (int i = 0; i < 10; ++i) {
        Key("tab");
        seen.push_back(Focused());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{scenes::kMenuButtonName, scenes::kHelpButtonName,
                                              scenes::kBackToMenuName, ui::kLanguageButtonName,
                                              "Contents", scenes::kBurnerButtonName,
                                              scenes::kLampButtonName, scenes::kEmptyButtonName, ui::kSoundButtonName,
                                              scenes::kMenuButtonName}));
    Key("shift+tab");
    EXPECT_EQ(Focused(), ui::kSoundButtonName);
    Key("shift+tab");
    EXPECT_EQ(Focused(), scenes::kEmptyButtonName);

    engine::RecordingCanvas canvas(1280, 720);
    engine::DrawFrame(e, canvas);
    auto* empty = e.Find(scenes::kEmptyButtonName)->GetComponent<engine::ui::RectTransform>();
    engine::Rect r = engine::FlipRect(empty->ScreenRect(), 720);
    bool ring = false;
    for (auto& c : canvas.commands)
        if (c.kind == engine::RecordingCanvas::Kind::Quad && c.colors[0] == engine::ui::kAccent) {
            engine::Rect b = c.Bounds();
            if (b.x < r.x && b.x + b.width > r.x - 12 && b.y >= r.y - 12 && b.y <= r.y + r.height + 12) ring = true;
        }
    EXPECT_TRUE(ring) << "an accent ring just outside the Empty button";
}

// A whole experiment without the pointer: open the menu, search, walk the
// grid with the arrows, press a card with Enter; then typing a letter opens
// the menu by itself; Escape closes it and the focus returns to its button.
TEST_F(Keyboard, AWholeExperimentWithKeysAlone) {
    Key("tab"); // the menu button
    Key("return", 20);
    ASSERT_TRUE(MenuOpen());
    ASSERT_EQ(Focused(), scenes::kSearchFieldName) << "opening the menu puts the focus in its search";
    engine::ui::UiDriver(e).Type(scenes::kSearchFieldName, "N");
    run.Frames(3);
    Key("return"); // on to the first card
    ASSERT_EQ(Focused().rfind("card ", 0), 0u) << Focused();
    // Right along the row, down a row and back up.
    std::string first = Focused();
    Key("right");
    std::string second = Focused();
    EXPECT_NE(second, first);
    Key("down");
    EXPECT_NE(Focused(), second);
    Key("up");
    EXPECT_EQ(Focused(), second);
    Key("left");
    EXPECT_EQ(Focused(), first);
    // Find sodium's card by walking right, and press it.
    for (int i = 0; i < 20 && Focused() != "card Na"; ++i) Key("right");
    ASSERT_EQ(Focused(), "card Na");
    Key("space", 30);
    EXPECT_FALSE(MenuOpen()) << "picking a card closes the menu";
    EXPECT_EQ(Contents(), (std::vector<std::string>{"Na"}));

    // Typing with the menu closed opens it, the letter in the search field.
    Key("h", 20);
    ASSERT_TRUE(MenuOpen());
    EXPECT_EQ(Focused(), scenes::kSearchFieldName);
    engine::ui::UiDriver(e).Type(scenes::kSearchFieldName, "2O");
    run.Frames(3);
    Key("return");
    ASSERT_EQ(Focused(), "card H2O");
    Key("return", 30);
    run.RunFor(4);
    EXPECT_EQ(Contents(), (std::vector<std::string>{"NaOH", "H2"}));

    Key("o", 20);
    ASSERT_TRUE(MenuOpen());
    Key("escape", 20);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(Focused(), scenes::kMenuButtonName);
}

// The search starts fresh: the menu opened again holds the last search
// selected, so typing replaces it ("H2O", then m and g, finds MG, not
// H2OMG); the × empties the field and shows the first cards again; Ctrl+A
// and Backspace do the same from the keys.
TEST_F(Keyboard, TheSearchOpenedAgainIsSelectedAndTheClearControlEmptiesIt) {
    auto* field = e.Find(scenes::kSearchFieldName)->GetComponent<engine::ui::TextField>();
    auto* clearButton = field->Owner().GetComponentInChildren<engine::ui::Button>(true);
    ASSERT_NE(clearButton, nullptr);
    engine::SceneObject* clear = &clearButton->Owner();
    EXPECT_EQ(clear->Name(), scenes::kClearSearchName);
    EXPECT_FALSE(clear->ActiveSelf()) << "nothing to clear yet";
    Key("tab");
    Key("return", 20);
    ASSERT_TRUE(MenuOpen());
    engine::ui::UiDriver(e).Type(scenes::kSearchFieldName, "h2o");
    run.Frames(3);
    EXPECT_EQ(field->GetText(), "H<sub>2</sub>O");
    EXPECT_TRUE(clear->ActiveSelf());
    Key("escape", 20);
    ASSERT_FALSE(MenuOpen());
    Key("return", 20); // the focus is back on the menu button
    ASSERT_TRUE(MenuOpen());
    EXPECT_TRUE(field->AllSelected()) << "the last search, selected";
    engine::ui::UiDriver(e).Type(scenes::kSearchFieldName, "mg");
    run.Frames(3);
    EXPECT_EQ(field->GetText(), "MG");

    ASSERT_TRUE(engine::ui::UiDriver(e).Click(scenes::kClearSearchName));
    run.Frames(3);
    EXPECT_EQ(field->GetText(), "");
    EXPECT_FALSE(clear->ActiveSelf());
    EXPECT_EQ(Focused(), scenes::kSearchFieldName) << "the keys stay in the field";
    EXPECT_NE(scenes::FindCardButton(e, "Na", S), nullptr) << "the first cards again";

    engine::ui::UiDriver(e).Type(scenes::kSearchFieldName, "na");
    EXPECT_TRUE(field->EditKey("ctrl+a"));
    EXPECT_TRUE(field->EditKey("backspace"));
    EXPECT_EQ(field->GetText(), "");
}
