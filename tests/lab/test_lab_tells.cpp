// What the lab shows must be what happens: a note goes once it is answered,
// a gas that only joins the vessel neither bubbles nor goes unlisted, and an
// emptied vessel shows no liquid a pour was bringing; the language chosen
// holds across starts.
#include "chemistry/ReactController.h"
#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/SettingsStore.h"
#include "engine/Visuals.h"
#include "lab/ContainerController.h"
#include "lab/ElementListController.h"
#include "scenes/HeadlessLab.h"
#include "scenes/LabBench.h"
#include "scenes/LabGuidance.h"
#include "scenes/LabScene.h"
#include "support/Files.h"
#include "ui/LanguageController.h"
#include "ui/UIOpenClose_Alpha.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Plays the lab on the shipped data as a player would and compares what is shown with what the
// vessel holds. Lab builds bench and room, Press picks a card through the menu, and the small
// readers report the note, the bubbles and the liquid. Time moves only when a test runs frames, so
// each check belongs to a known moment after a press. Each case builds its own Lab, so no vessel
// is carried over. The language test uses bare engines that share one settings file.
constexpr int kSolid = 1, kLiquid = 2, kGas = 3;

struct Lab {
    // The members are built before this body, so the engine exists by now. The data folder is set
    // before the singletons are asked for, and the room comes after the bench it is built around.
    Lab() {
        engine::Resources::SetDataFolder(std::filesystem::path(MOLARION_SOURCE_DIR) / "data");
        engine::Log::SetConsoleEnabled(false);
        core::Mediator::Instance();
        ui::LanguageController::Instance();
        bench = scenes::BuildLabBench(e);
        room = scenes::BuildLabRoom(e, bench);
        run.Frames(2);
    }
    ~Lab() { engine::Log::SetConsoleEnabled(true); }
    engine::Engine e;
    // Stays below e: members are built in the order they are declared, and the runner takes the
    // engine.
    engine::HeadlessRunner run{e, 1.0 / 60};
    scenes::LabBench bench;
    scenes::LabRoom room;

    bool Loaded() const { return core::Datas::Instance() && !core::Datas::Instance()->allReactions.empty(); }
    // As a player presses the menu's card.
    void Press(const char* formula, int state) {
        // Opened before every press, since picking a card closes the menu.
        bench.menuPanel->GetComponent<ui::UIOpenClose_Alpha>()->Open();
        run.Frame();
        ASSERT_TRUE(scenes::PressCard(e, bench, formula, state)) << formula;
        run.Frame();
    }
    // A missing note and a hidden one both read as "", so a test can compare with "" to say that
    // nothing is shown.
    std::string Note() {
        auto* note = e.Find(scenes::kReactionNoteName);
        if (!note || !note->ActiveInHierarchy()) return "";
        return note->GetComponent<engine::ui::Text>()->text;
    }
    bool Bubbling() { return bench.reactor->bubbleEffect && bench.reactor->bubbleEffect->IsEmitting(); }
    bool LiquidShown() {
        auto* liquid = bench.container->liquidCtrl.Get();
        return liquid && liquid->Owner().ActiveInHierarchy();
    }
};

} // namespace

TEST(LabTells, TheNeedsHeatingNoteGoesOnceTheBurnerIsLit) {
    Lab lab;
    ASSERT_TRUE(lab.Loaded());
    lab.Press("CaCO3", kSolid);
    // The note has to be up before the burner is lit, or its absence afterwards would prove
    // nothing.
    lab.run.RunFor(1.3);
    ASSERT_EQ(lab.Note(), "Needs heating");
    lab.room.burner->Press();
    lab.run.Frame();
    EXPECT_EQ(lab.Note(), "") << "the burner answered it";
}

TEST(LabTells, AGasThatOnlyJoinsTheVesselIsListedMakesNoBubblesAndIsNoReaction) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, int>> before;
        // Null makes the case add solid sodium instead.
        const char* gas;
        const char* note;
        bool bubbles;
        const char* listed;
    };
    for (const Case& c : {
             Case{"oxygen over copper in water (copper and oxygen need more than boiling water)",
                  {{"Cu", kSolid}, {"H2O", kLiquid}}, "O2", "No reaction", false, "O<sub>2</sub>"},
             Case{"oxygen into water", {{"H2O", kLiquid}}, "O2", "No reaction", false, "O<sub>2</sub>"},
             Case{"oxygen alone", {}, "O2", "", false, "O<sub>2</sub>"},
             Case{"sodium into water: hydrogen bubbles up", {{"H2O", kLiquid}}, nullptr, "", true, "H<sub>2</sub>"},
         }) {
        SCOPED_TRACE(c.what);
        Lab lab;
        ASSERT_TRUE(lab.Loaded());
        for (auto [formula, state] : c.before) lab.Press(formula, state);
        // Gives the earlier adds time to finish, so the note and bubbles below come from the last
        // press.
        lab.run.RunFor(4);
        if (c.gas) lab.Press(c.gas, kGas);
        else lab.Press("Na", kSolid);
        // Sodium is left out because its listed text is hydrogen, which only the reaction makes.
        if (c.gas) {
            EXPECT_NE(lab.bench.contents->text.find(c.listed), std::string::npos)
                << "listed as it goes in, before its run: " << lab.bench.contents->text;
        }
        lab.run.RunFor(1.3);
        EXPECT_EQ(lab.Note(), c.note);
        // The bubbles are read 3.8 s after the last press, 1.3 and 2.5 together.
        lab.run.RunFor(2.5);
        EXPECT_EQ(lab.Bubbling(), c.bubbles);
        EXPECT_NE(lab.bench.contents->text.find(c.listed), std::string::npos) << lab.bench.contents->text;
    }
}

TEST(LabTells, EmptyDuringAPourLeavesNoLiquid) {
    // Pressed at 0 s: the liquid shows at 0.8 s and the stream stops at 2 s.
    for (double at : {0.3, 1.0, 1.7}) {
        // 0.3 s is before the liquid shows; 1.0 s and 1.7 s are after it, with the stream still
        // running.
        SCOPED_TRACE(at);
        Lab lab;
        ASSERT_TRUE(lab.Loaded());
        lab.Press("H2O", kLiquid);
        lab.run.RunFor(at);
        lab.room.empty->Press();
        // Runs well past the 0.8 s mark, so liquid still on its way would be seen.
        lab.run.RunFor(4);
        EXPECT_FALSE(lab.LiquidShown());
        EXPECT_TRUE(lab.bench.container->elements.empty());
        auto* stream = lab.bench.menu->liquidPouring.Get();
        EXPECT_FALSE(stream && stream->IsEmitting()) << "the stream stopped with it";
        // The vessel is usable: a new pour fills it as an empty one.
        lab.Press("H2O", kLiquid);
        lab.run.RunFor(4);
        EXPECT_TRUE(lab.LiquidShown());
    }
}

TEST(LabTells, TheLanguageChosenIsTheNextStartsLanguage) {
    support::TempFolder dir("molarion-language");
    const auto file = dir.Path() / "settings.sqlite";
    struct Step {
        const char* choose; // null: only start
        const char* atStart;
    };
    // Each start expects the last choice made before it: en-US on a new file, vi-VN after the
    // first start, vi-VN again because the second chose nothing, then en-US.
    const std::vector<Step> starts = {{"vi-VN", "en-US"}, {nullptr, "vi-VN"}, {"en-US", "vi-VN"}, {nullptr, "en-US"}};
    for (const auto& step : starts) {
        engine::Engine e;
        // Attached before this engine's controller is first asked for, so that it can start from
        // the stored choice.
        e.SetSettings(engine::SettingsStore::OpenFile(file));
        auto* language = ui::LanguageController::Instance();
        ASSERT_NE(language, nullptr);
        EXPECT_EQ(language->currentLang, step.atStart);
        if (step.choose) language->ChangeLanguage(step.choose);
        // Written out before the next round opens the same file.
        e.Settings().Flush();
    }
}
