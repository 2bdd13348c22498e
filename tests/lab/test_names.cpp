// What the lab tells a new player: names on the cards, the search by name,
// the notes when a run finds nothing, the first-run hint and the names on
// request, on the real bench and scene with a small database.
#include "support/ChemFixture.h"
#include "chemistry/ReactEquationText.h"
#include "core/Mediator.h"
#include "core/SubstanceNames.h"
#include "engine/HeadlessRunner.h"
#include "engine/SettingsStore.h"
#include "engine/ui/Widgets.h"
#include "lab/ElementAvatar.h"
#include "scenes/LabBench.h"
#include "scenes/LabGuidance.h"
#include "scenes/LabScene.h"

#include <gtest/gtest.h>

using chemtest::ChemFixture;

namespace {

// The state ids behind the "@" in the card strings: "CuSO4@1" is the solid, "CuSO4@2" the
// solution.
constexpr int S = 1, L = 2, G = 3;

// Copper and its sulfate (named), sodium hydroxide, a nameless X; CuSO4 and
// NaOH react, CaCO3 waits for heat.
void Database(ChemFixture& f) {
    // Each entry gives the English name before the Vietnamese one. The order of these lines is
    // also the order in which the cards are expected, whatever the ids are.
    f.Named(29, "Cu", {S}, "Copper", "Đồng");
    f.Named(135, "CuSO4", {S, L}, "Copper(II) sulfate", "Đồng(II) sunfat", true);
    f.Named(208, "NaOH", {S, L}, "Sodium hydroxide", "Natri hiđroxit", true);
    f.Named(189, "Cu(OH)2", {S}, "Copper(II) hydroxide", "Đồng(II) hiđroxit");
    f.Named(200, "Na2SO4", {S, L}, "Sodium sulfate", "Natri sunfat", true);
    f.Named(205, "CaCO3", {S}, "Calcium carbonate", "Canxi cacbonat");
    f.Named(206, "CaO", {S}, "Calcium oxide", "Canxi oxit");
    f.Named(207, "CO2", {G}, "Carbon dioxide", "Cacbon đioxit");
    f.Substance(300, "X", {L});
    // Each item is id, state and, where it is not 1, the amount: CuSO4 + 2 NaOH gives Cu(OH)2 +
    // Na2SO4, all at hand as solutions and one solid.
    f.Reaction(1, {{135, L}, {208, L, 2}}, {{189, S}, {200, L}});
    f.Reaction(2, {{205, S}}, {{206, S}, {207, G}}, ">=900", true);
    f.Named(202, "AgCl", {S}, "Silver chloride", "Bạc clorua");
    f.Named(47, "Ag", {S}, "Silver", "Bạc");
    f.Named(17, "Cl2", {G}, "Chlorine", "Clo");
    // Silver chloride splits into silver and chlorine only under light. It lets the notes tell a
    // wait for light from a wait for heat.
    f.Reaction(3, {{202, S, 2}}, {{47, S, 2}, {17, G}}, "", true, "as");
    // Comes last, after every substance and reaction has been added.
    f.Install();
}

// The bench alone, without the scene around it. The database has to be in place before the bench
// is built, and the frame afterwards brings up the first cards.
struct Bench : ::testing::Test {
    ChemFixture f;
    engine::Engine e;
    engine::HeadlessRunner run{e, 1.0 / 60};
    scenes::LabBench bench;

    void SetUp() override {
        Database(f);
        core::Mediator::Instance();
        bench = scenes::BuildLabBench(e);
        run.Frame();
    }
    std::vector<lab::ElementAvatar*> Shown() const {
        std::vector<lab::ElementAvatar*> out;
        for (auto* c : bench.cards->transform.Children())
            if (!c->Owner().IsDestroying() && c->Owner().ActiveSelf())
                out.push_back(c->Owner().GetComponent<lab::ElementAvatar>());
        return out;
    }
    std::vector<std::string> Cards() const {
        std::vector<std::string> out;
        for (auto* a : Shown()) out.push_back(a->element->Symbol + "@" + std::to_string(a->element->CurrentState->ID));
        return out;
    }
    // Clears the field first, so each call starts a new query.
    void Type(const std::string& text) {
        bench.search->SetText("");
        engine::ui::UiDriver(e).Type(scenes::kSearchFieldName, text);
        run.Frame();
    }
    // A missing note and a hidden one both read as empty, so "" means that the player sees no
    // note.
    std::string Note() const {
        auto* obj = e.Find(scenes::kSearchNoteName);
        if (!obj || !obj->ActiveSelf()) return "";
        return obj->GetComponent<engine::ui::Text>()->text;
    }
};

} // namespace

TEST_F(Bench, CardsShowTheNameAndTheStateUnderTheFormula) {
    auto shown = Shown();
    ASSERT_FALSE(shown.empty());
    // CuSO4 has two cards, and the loop checks both: the same name on each, but "solid" on one and
    // "solution" on the other.
    for (auto* a : shown) {
        if (a->element->Symbol != "CuSO4") continue;
        const int state = a->element->CurrentState->ID;
        a->MakeContents(); // as when it first shows
        EXPECT_EQ(a->substanceName->text, "Copper(II)\r\nsulfate") << "two lines of about equal length";
        EXPECT_EQ(a->stateName->text, state == S ? "solid" : "solution");
    }
    // A single word has no space to break at and stays on one line.
    EXPECT_EQ(lab::ElementAvatar::CardNameText("Copper"), "Copper");
    // With several spaces the break goes where the halves are most alike: 17 and 19 characters
    // here, against 8 and 28 or 31 and 5 at the other two.
    EXPECT_EQ(lab::ElementAvatar::CardNameText("Hydrogen chloride (hydrochloric acid)"),
              "Hydrogen chloride\r\n(hydrochloric acid)");
}

TEST_F(Bench, NamesInEitherLanguageAnswerWhenNoFormulaMatches) {
    // These letters begin three formulas, so the names are not consulted and no note appears.
    Type("cu");
    EXPECT_EQ(Cards(), (std::vector<std::string>{"Cu@1", "CuSO4@1", "CuSO4@2", "Cu(OH)2@1"})) << "formulas first";
    EXPECT_EQ(Note(), "");
    // No formula contains this word, so the names answer. The cards are the same four as before,
    // and only the note tells how they were found.
    Type("copper");
    EXPECT_EQ(Cards(), (std::vector<std::string>{"Cu@1", "CuSO4@1", "CuSO4@2", "Cu(OH)2@1"}));
    EXPECT_EQ(Note(), "By name");
    // Plain copper is called "Đồng" without the "(II)", so its card drops out.
    Type("đồng(ii)"); // the typing aid makes it "ĐỒNG(II)"; accents and case ignored
    EXPECT_EQ(Cards(), (std::vector<std::string>{"CuSO4@1", "CuSO4@2", "Cu(OH)2@1"}));
    EXPECT_EQ(Note(), "By name");
    Type("natri hidroxit"); // the typing aid drops the space: spaces do not count
    EXPECT_EQ(bench.search->GetText(), "NATRIHIDROXIT");
    EXPECT_EQ(Cards(), (std::vector<std::string>{"NaOH@1", "NaOH@2"})) << "đ read as d";
    Type("zzz");
    EXPECT_TRUE(Cards().empty());
    EXPECT_EQ(Note(), "No substance matches");
    Type("");
    // With no query left the ordinary list is back, and the note must not outlast the search it
    // spoke of.
    bench.search->SetText("");
    run.Frame();
    EXPECT_EQ(Note(), "") << "cleared with the field";
    EXPECT_FALSE(Cards().empty());
}

TEST_F(Bench, ARunThatFindsNothingSaysWhetherHeatIsWanted) {
    std::vector<bool> raised;
    auto* listener = e.CreateObject("listener");
    // The subscription is tied to a component on an object of its own. Each raise appends its
    // flag, so the vector shows how often the event came, in what order and with which answer.
    bench.reactor->OnNoReaction.Subscribe(listener->AddComponent<engine::ui::RectSize>(),
                                          [&](bool heat) { raised.push_back(heat); });
    bench.container->AddElements(ChemFixture::InState(205, S)); // CaCO3, burner off
    run.RunFor(1.2);
    EXPECT_EQ(raised, std::vector<bool>{true}) << "found, waiting for heat";
    // Copper reacts with nothing here, but the chalk is still in the vessel, so the new run again
    // finds a reaction that waits for heat.
    bench.container->AddElements(ChemFixture::InState(29, S)); // Cu: still only the heated reaction
    run.RunFor(1.2);
    EXPECT_EQ(raised, (std::vector<bool>{true, true}));
    bench.container->ToggleFire(true); // lit: CaCO3 decomposes, nothing raised
    run.RunFor(3);
    // The count stays at 2: a run that does find something to react raises no event.
    EXPECT_EQ(raised.size(), 2u);
    // Both are reset, so that neither the chalk nor its products can take part in the next run.
    bench.reactor->Refresh();
    bench.container->Refresh();
    run.RunFor(1.5);
    bench.container->AddElements(ChemFixture::InState(300, L)); // X matches nothing
    run.RunFor(1.2);
    // The last flag is false: for X there is no reaction at all, and lighting the burner would not
    // help.
    EXPECT_EQ(raised, (std::vector<bool>{true, true, false}));
}

TEST_F(Bench, EquationsSayWhatTheirSubstancesAreCalled) {
    bench.container->AddElements(ChemFixture::InState(135, L));
    // One portion of each is enough although the equation takes two of NaOH: the amounts in the
    // equation do not hold the reaction back.
    bench.container->AddElements(ChemFixture::InState(208, L));
    run.RunFor(4);
    std::vector<chemistry::ReactEquationText*> labels;
    for (auto* child : bench.equations->GetTransform().Children())
        if (auto* eq = child->Owner().GetComponent<chemistry::ReactEquationText>()) labels.push_back(eq);
    ASSERT_EQ(labels.size(), 1u);
    auto* names = labels[0]->namesText.Get();
    ASSERT_NE(names, nullptr);
    // One line per substance, those used up first and then the products, with no line break after
    // the last. The contents list further down does end each line with one.
    EXPECT_EQ(names->text, "CuSO<sub>4</sub>  Copper(II) sulfate\r\nNaOH  Sodium hydroxide\r\n"
                           "Cu(OH)<sub>2</sub>  Copper(II) hydroxide\r\nNa<sub>2</sub>SO<sub>4</sub>  Sodium sulfate");
    // The names are already written while hidden, so showing them only switches the object on.
    EXPECT_FALSE(names->Owner().ActiveSelf()) << "shown on request";
    bench.equations->SetShowNames(true);
    EXPECT_TRUE(names->Owner().ActiveSelf());
    // Vietnamese once chosen.
    core::SetCurrentLanguage(core::kVietnameseCode);
    // A label keeps the text it was given, so the reaction is processed again to write the names
    // in the new language.
    labels[0]->ProcessReaction(*bench.reactor->doneReactions[0]);
    EXPECT_NE(names->text.find("Đồng(II) sunfat"), std::string::npos);
    // The contents list, on request.
    core::SetCurrentLanguage(core::kEnglishCode);
    // Setting the flag does not rewrite the text by itself, so UpdateText follows. Only the two
    // products are listed, as the reaction has used up what was put in.
    bench.container->showNames = true;
    bench.container->UpdateText();
    EXPECT_EQ(bench.contents->text, "Cu(OH)<sub>2</sub>  Copper(II) hydroxide\r\n"
                                    "Na<sub>2</sub>SO<sub>4</sub>  Sodium sulfate\r\n");
}

namespace {

// Engine and runner are held by pointer so that a test can load the scene more than once, as after
// a restart of the game. The runner refers to the engine, so it is declared after it and goes
// first.
struct Scene : ::testing::Test {
    ChemFixture f;
    std::unique_ptr<engine::Engine> e;
    std::unique_ptr<engine::HeadlessRunner> run;

    void SetUp() override { Database(f); }
    // The lab scene in a fresh engine that keeps the settings of the last.
    void Load(std::unique_ptr<engine::SettingsStore> settings = engine::SettingsStore::InMemory()) {
        // The runner goes before the engine it refers to. The old engine is dropped explicitly,
        // because the assignment alone would build the new one while the old still lived.
        run.reset();
        e.reset();
        e = std::make_unique<engine::Engine>();
        auto& screen = engine::ui::Screen::Current();
        screen.width = 1280;
        screen.height = 720;
        screen.safeArea = {0, 0, 1280, 720};
        // The settings must be in place before the scene loads, since whether the hint shows
        // depends on what they remember.
        e->SetSettings(std::move(settings));
        core::Mediator::Instance();
        scenes::RegisterLabScene();
        e->LoadScene(scenes::kLabScene);
        run = std::make_unique<engine::HeadlessRunner>(*e, 1.0 / 60);
        run->Frames(3);
    }
    // Asks for the whole chain of parents, so an object that is active itself but sits under a
    // hidden one does not count as shown.
    bool Shown(const char* name) const {
        auto* obj = e->Find(name);
        return obj && obj->ActiveInHierarchy();
    }
    std::string NoteText() const {
        auto* obj = e->Find(scenes::kReactionNoteName);
        return obj && obj->ActiveSelf() ? obj->GetComponent<engine::ui::Text>()->text : "";
    }
    // Looked up at each call, because a new Load replaces the vessel along with its engine.
    lab::ContainerController* Vessel() const { return e->FindObjectOfType<lab::ContainerController>(); }
};

} // namespace

TEST_F(Scene, TheHintStaysUntilAFirstReactionAndTheHelpButtonBringsItBack) {
    // Holds the settings file on disk for as long as the test needs it, across both loads.
    auto file = std::make_unique<support::TempFolder>("molarion-hint");
    const auto path = file->Path() / "settings.sqlite";
    Load(engine::SettingsStore::OpenFile(path));
    EXPECT_TRUE(Shown(scenes::kHintName)) << "a first run";
    engine::ui::UiDriver driver(*e);
    ASSERT_TRUE(driver.Click(scenes::kHelpButtonName));
    run->Frame();
    EXPECT_FALSE(Shown(scenes::kHintName)) << "the help button toggles it";
    ASSERT_TRUE(driver.Click(scenes::kHelpButtonName));
    run->Frame();
    EXPECT_TRUE(Shown(scenes::kHintName));

    // The two solutions react at once, with no burner, which is the quickest first reaction in
    // this database.
    Vessel()->AddElements(ChemFixture::InState(135, L));
    Vessel()->AddElements(ChemFixture::InState(208, L));
    run->RunFor(1.5);
    EXPECT_FALSE(Shown(scenes::kHintName)) << "gone with the first reaction";
    // The hint must not just be hidden: this entry is what the second load finds in the file.
    EXPECT_EQ(e->Settings().GetInt(scenes::kHintDoneKey), 1);

    Load(engine::SettingsStore::OpenFile(path));
    EXPECT_FALSE(Shown(scenes::kHintName)) << "remembered";
    // A new driver, since the one above still refers to the engine that Load has replaced.
    ASSERT_TRUE(engine::ui::UiDriver(*e).Click(scenes::kHelpButtonName));
    run->Frame();
    EXPECT_TRUE(Shown(scenes::kHintName)) << "on request";
    // The folder is local to the test and would be removed before the fixture's members. The
    // engine, which holds the settings file, is therefore ended here first.
    run.reset();
    e.reset();
}

TEST_F(Scene, TheNoteByTheVesselSaysWhatTheRunFound) {
    Load();
    Vessel()->AddElements(ChemFixture::InState(300, L));
    run->RunFor(1.2);
    EXPECT_EQ(NoteText(), "") << "one substance alone is no experiment yet";
    // Copper and X have no reaction together, but with two substances it counts as an experiment
    // and gets an answer.
    Vessel()->AddElements(ChemFixture::InState(29, S));
    run->RunFor(1.2);
    EXPECT_EQ(NoteText(), "No reaction");
    // Long enough for the note to go away by itself, so the next one cannot be mistaken for it.
    run->RunFor(3.5);
    EXPECT_EQ(NoteText(), "") << "a short note";
    Vessel()->AddElements(ChemFixture::InState(205, S));
    run->RunFor(1.2);
    EXPECT_EQ(NoteText(), "Needs heating");
    // Silver chloride beside the chalk: both wait, the burner is named first.
    run->RunFor(3.5);
    // The heated and the lit reaction are now both possible, and the note names just one of them.
    Vessel()->AddElements(ChemFixture::InState(202, S));
    run->RunFor(1.2);
    EXPECT_EQ(NoteText(), "Needs heating");
    run->RunFor(3.5);
    engine::ui::UiDriver driver(*e);
    ASSERT_TRUE(driver.Click(scenes::kEmptyButtonName));
    run->RunFor(3.5);
    // This time one substance is enough for a note, unlike X at the start, because a reaction was
    // found for it that only lacks its condition.
    Vessel()->AddElements(ChemFixture::InState(202, S));
    run->RunFor(1.2);
    EXPECT_EQ(NoteText(), "Needs light") << "silver chloride alone in the dark";
}

TEST_F(Scene, TapsShowNamesAndEmptyClearsTheEquationsAndTheGas) {
    Load();
    engine::ui::UiDriver driver(*e);
    auto* list = e->FindObjectOfType<chemistry::CurrentReactionUI>();
    ASSERT_NE(list, nullptr);
    Vessel()->AddElements(ChemFixture::InState(135, L));
    Vessel()->AddElements(ChemFixture::InState(208, L));
    run->RunFor(4);
    ASSERT_EQ(list->GetTransform().Children().size(), 1u);
    ASSERT_TRUE(driver.Click(scenes::kEquationPanelName));
    EXPECT_TRUE(list->ShowNames());
    ASSERT_TRUE(driver.Click("Contents"));
    // Sodium sulfate is a product, so its name can appear only once the reaction has run and the
    // names are switched on.
    EXPECT_NE(Vessel()->elementsText->text.find("Sodium sulfate"), std::string::npos);
    ASSERT_TRUE(driver.Click("Contents"));
    EXPECT_EQ(Vessel()->elementsText->text.find("Sodium sulfate"), std::string::npos);
    auto* gas = Vessel()->gasCtrl.Get();
    ASSERT_NE(gas, nullptr);
    // Started by hand, because the reaction above gives off no gas.
    gas->Play();
    ASSERT_TRUE(gas->effect->IsEmitting());
    ASSERT_TRUE(driver.Click(scenes::kEmptyButtonName));
    // Checked before the next frame, so emptying the vessel must stop the cloud directly and not
    // in a later update.
    EXPECT_FALSE(gas->effect->IsEmitting()) << "the cloud fades at once";
    run->Frame();
    size_t live = 0;
    // Equations on their way out may still be listed as children, so only those not being
    // destroyed are counted.
    for (auto* c : list->GetTransform().Children()) live += !c->Owner().IsDestroying();
    EXPECT_EQ(live, 0u) << "an empty vessel shows no equations";
}
