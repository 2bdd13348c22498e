// The same steps through the headless lab and through the game's lab scene,
// on the shipped database, must end with the same contents.
#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/ui/Widgets.h"
#include "scenes/HeadlessLab.h"
#include "scenes/LabBench.h"
#include "scenes/LabScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

struct Shipped {
    Shipped() {
        engine::Resources::SetDataFolder(std::filesystem::path(MOLARION_SOURCE_DIR) / "data");
        engine::Log::SetConsoleEnabled(false);
    }
    ~Shipped() { engine::Log::SetConsoleEnabled(true); }
};

std::vector<std::string> Contents(const lab::ContainerController& c) {
    std::vector<std::string> out;
    for (auto& e : c.elements) out.push_back(e->Symbol);
    return out;
}

// CuSO4 and NaOH solutions, `before` seconds, the burner, 30 s.
std::vector<std::string> ThroughTheLab(double before) {
    Shipped data;
    engine::Engine e;
    if (!core::Datas::Instance() || core::Datas::Instance()->allReactions.empty()) return {"no shipped tables"};
    core::Mediator::Instance();
    auto bench = scenes::BuildLabBench(e);
    e.Step(1.0 / 60);
    std::string error;
    auto options = scenes::ParseLabArguments(
        {"CuSO4@liquid", "NaOH@liquid", "--wait", std::to_string(before), "--burner", "on", "--wait", "30"}, error);
    auto report = scenes::RunLab(e, bench, options->steps, error);
    EXPECT_TRUE(report) << error;
    return report ? report->contents : std::vector<std::string>{};
}

std::vector<std::string> ThroughTheGame(double before) {
    Shipped data;
    engine::Engine e;
    if (!core::Datas::Instance() || core::Datas::Instance()->allReactions.empty()) return {"no shipped tables"};
    core::Mediator::Instance();
    scenes::RegisterLabScene();
    e.LoadScene(scenes::kLabScene);
    engine::HeadlessRunner run(e, 1.0 / 60);
    run.Frames(3);
    engine::ui::UiDriver ui(e);
    // As a player: open the menu, type the formula, press the card; then the burner.
    for (auto [formula, state] : {std::pair{"CuSO4", 2}, std::pair{"NaOH", 2}}) {
        EXPECT_TRUE(ui.Click(scenes::kMenuButtonName));
        run.Frame();
        e.FindObjectOfType<lab::ElementListController>()->searchText->SetText("");
        ui.Type(scenes::kSearchFieldName, formula);
        run.Frame();
        auto* card = scenes::FindCardButton(e, formula, state);
        EXPECT_TRUE(card && card->Press()) << formula;
        run.Frame();
    }
    run.RunFor(before);
    EXPECT_TRUE(ui.Click(scenes::kBurnerButtonName));
    run.RunFor(30);
    return Contents(*e.FindObjectOfType<lab::ContainerController>());
}

} // namespace

TEST(LabAndGame, TheSameStepsGiveTheSameContents) {
    struct Case {
        const char* name;
        double before;  // seconds between the last add and the burner
        bool copperOxide;
    };
    // Lit while the hydroxide add still waits, the burner heats that add's
    // run and, staying lit, the blue precipitate it makes; lit once the
    // precipitate is there, it heats it at once: black CuO either way.
    const std::vector<Case> cases{
        {"the burner straight after the adds", 0, true},
        {"the burner once the precipitate is there", 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lab = ThroughTheLab(c.before);
        const auto game = ThroughTheGame(c.before);
        EXPECT_EQ(lab, game);
        EXPECT_EQ(std::find(lab.begin(), lab.end(), "CuO") != lab.end(), c.copperOxide);
        EXPECT_EQ(std::find(lab.begin(), lab.end(), "Cu(OH)2") != lab.end(), !c.copperOxide);
    }
}
