// The reaction run and the vessel on the real bench, with a small database.
#include "support/ChemFixture.h"
#include "core/Mediator.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "lab/PhaseVisuals.h"
#include "scenes/LabBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

using chemtest::ChemFixture;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// State IDs as the substance and reaction tables take them: 1 for solid, 2 for liquid, 3 for gas.
// ChemFixture::InState gets the same numbers, and the checks compare them with CurrentState->ID.
constexpr int S = 1, L = 2, G = 3;

// Zn + HCl -> ZnCl2 + H2; CaCO3 -> CaO + CO2 with heat; Na + H2O;
// two reactions of P and Q that both make R (first as liquid, then as gas);
// U heated gives R; NaCl dissolves.
void Database(ChemFixture& f) {
    // The first number is the substance ID that Contents() returns, so the expected lists further
    // down are written in these IDs. The braces hold the states a substance can have.
    f.Substance(11, "Na", {S});
    f.Substance(367, "H2O", {L});
    f.Substance(30, "Zn", {S});
    f.Substance(203, "HCl", {L});
    f.Substance(204, "ZnCl2", {S, L}, true);
    f.Substance(1, "H2", {G});
    f.Substance(205, "CaCO3", {S});
    f.Substance(206, "CaO", {S});
    f.Substance(207, "CO2", {G});
    f.Substance(208, "NaOH", {S, L}, true);
    f.Substance(209, "NaCl", {S, L}, true);
    f.Substance(210, "Cu", {S});
    f.Substance(301, "P", {L});
    f.Substance(302, "Q", {L});
    f.Substance(303, "R", {L, G});
    f.Substance(304, "T", {L});
    f.Substance(305, "U", {S});
    // Each entry is substance, state and, where it is not one, the coefficient: Zn + 2 HCl ->
    // ZnCl2 + H2. The first argument is the reaction ID that Done() and the ShowEquation lists
    // report.
    f.Reaction(1, {{30, S}, {203, L, 2}}, {{204, L}, {1, G}});
    f.Reaction(2, {{205, S}}, {{206, S}, {207, G}}, ">=900", true);
    f.Reaction(3, {{11, S, 2}, {367, L, 2}}, {{208, L, 2}, {1, G}});
    // Reactions 4 and 5 have the same two inputs, so one vessel of P and Q matches both. Q is used
    // up by 4 but listed among the products of 5, which sets up the question of whether it stays.
    f.Reaction(4, {{301, L}, {302, L}}, {{303, L}, {304, L}});
    f.Reaction(5, {{301, L}, {302, L}}, {{303, G}, {302, L}});
    // Heat of no particular temperature: it runs in a solution too.
    f.Reaction(6, {{305, S}}, {{303, G}}, "9999", true);
    f.Install();
}

// Fixture for the bench tests: it fills the small database, builds the bench on a headless engine
// and records each ShowEquation message. A frame lasts 0.02 s, so 0.98 s is 49 frames and 1.02 s
// is 51, one on either side of an add's one-second wait. The database member is declared before
// the engine and the bench, so it is destroyed after them.
struct Run : ::testing::Test {
    ChemFixture f;
    engine::Engine e;
    engine::HeadlessRunner run{e, 0.02};
    scenes::LabBench bench;
    std::vector<std::vector<int>> shown; // every ShowEquation delivered

    struct Listener : engine::Component {
        Run* test = nullptr;
        // Stores the reaction IDs of one message. An entry is pushed even when ReactionList gives
        // null or an empty list, so the size of shown counts the deliveries and an empty entry
        // means that no reaction was named.
        void On(const engine::Value& v) {
            std::vector<int> ids;
            if (auto* list = chemistry::CurrentReactionUI::ReactionList(v))
                for (auto& r : *list) ids.push_back(r->ID);
            test->shown.push_back(ids);
        }
    };

    // The database is filled before the bench is built on it, and the listener is registered
    // before the first frame. That frame is spent here, so the times in the tests count from after
    // it.
    void SetUp() override {
        Database(f);
        ASSERT_NE(core::Datas::Instance(), nullptr);
        bench = scenes::BuildLabBench(e);
        auto* l = e.CreateObject("listener")->AddComponent<Listener>([this](Listener& x) { x.test = this; });
        core::Mediator::Instance()->Register(core::MediatorMessage::ShowEquation, core::MediatorHandler(l, &Listener::On));
        run.Frame();
    }
    // Puts a substance straight into the container, without the menu and its pouring, so the
    // one-second wait starts at the call.
    void Add(int id, int state) { bench.container->AddElements(ChemFixture::InState(id, state)); }
    // IDs in the vessel's own order. Comparing the whole vector therefore checks the order of the
    // substances as well as which ones are there.
    std::vector<int> Contents() const {
        std::vector<int> ids;
        for (auto& el : bench.container->elements) ids.push_back(el->ID);
        return ids;
    }
    // IDs of the reactions the reactor has recorded, in the order it recorded them. A reaction is
    // listed from the start of its run, before its products are in the vessel.
    std::vector<int> Done() const {
        std::vector<int> ids;
        for (auto& r : bench.reactor->doneReactions) ids.push_back(r->ID);
        return ids;
    }
};

} // namespace

TEST_F(Run, AReactionAppliesItsResultTwoSecondsAfterTheAddsOneSecondWait) {
    LogCapture log;
    Add(30, S);
    Add(203, L);
    // The add waits end at 1 s. Stopping one frame short and then going two frames on pins the
    // start between 0.98 s and 1.02 s; a longer frame step would blur this.
    run.RunFor(0.98);
    EXPECT_FALSE(log.Contains(LogLevel::Info, "start react: "));
    run.RunFor(0.04); // 1.02 s: the runs start
    EXPECT_TRUE(log.Contains(LogLevel::Info, "diễn ra phản ứng"));
    EXPECT_EQ(Done(), std::vector<int>{1}) << "recorded when the run starts";
    EXPECT_EQ(Contents(), (std::vector<int>{30, 203}));
    // The same bracket for the end of the show: 1 s of waiting plus 2 s of show is 3 s, so the
    // inputs must still be there at 2.96 s and be gone at 3.06 s.
    run.RunFor(1.94); // 2.96 s
    EXPECT_EQ(Contents(), (std::vector<int>{30, 203}));
    run.RunFor(0.1); // 3.06 s
    EXPECT_EQ(Contents(), (std::vector<int>{204, 1})) << "products in order of production";
    EXPECT_TRUE(log.Contains(LogLevel::Info, "phản ứng kết thúc"));
    EXPECT_EQ(bench.reactor->State(), core::ReactionState::Start);
    // The text follows the vessel's order, one substance to a line with its digits as subscripts,
    // and the last line also ends in a line break.
    EXPECT_EQ(bench.contents->text, "ZnCl<sub>2</sub>\r\nH<sub>2</sub>\r\n");
    // A little more time lets the message be delivered before the check. Just the last delivery is
    // compared, because two adds may have led to more than one.
    run.RunFor(0.2);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), std::vector<int>{1});
}

TEST_F(Run, NoReactionRefreshesAtOnceAndPostsAnEmptyRecord) {
    LogCapture log;
    Add(210, S);
    // Copper alone matches no reaction. At 1.02 s a run with a show would still be in its two
    // seconds, so the Start state and the zero live tasks mean that the run ended in the frame it
    // began.
    run.RunFor(1.02);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "không có phản ứng nào"));
    EXPECT_EQ(bench.reactor->State(), core::ReactionState::Start);
    EXPECT_EQ(e.LiveTasks(), 0) << "nothing is waited for";
    run.RunFor(0.1);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].empty());
}

TEST_F(Run, HeatWaitsForTheBurnerAndABurnerLitDuringAWaitStartsNoRun) {
    LogCapture log;
    Add(205, S);
    run.RunFor(1.1);
    EXPECT_TRUE(Done().empty()) << "gated by heat: not recorded";
    EXPECT_EQ(e.LiveTasks(), 0) << "no show time without an active reaction";
    EXPECT_EQ(Contents(), std::vector<int>{205});
    // No frame passes between lighting the burner and the next two checks: the run begins inside
    // ToggleFire, without the second that an add waits. Its show still takes two seconds, hence
    // the 2.1 s below.
    bench.container->ToggleFire(true);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "use temperature on Beaker"));
    EXPECT_EQ(Done(), std::vector<int>{2}) << "lit while idle: the vessel runs again";
    run.RunFor(2.1);
    EXPECT_EQ(Contents(), (std::vector<int>{206, 207}));

    // Lit again during a wait: only the flag.
    bench.container->ToggleFire(false);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "not use temperature on Beaker"));
    Add(30, S);
    Add(203, L);
    // One second for the adds and half a second into the show of Zn + HCl. The assertion on
    // Reacting makes sure that the burner is really lit during a wait; otherwise the count below
    // would mean nothing.
    run.RunFor(1.5);
    ASSERT_EQ(bench.reactor->State(), core::ReactionState::Reacting);
    // A run writes info lines of its own. Taking the count just before the toggle and allowing one
    // more line after it shows that no run was started by the call.
    size_t runs = log.Texts(LogLevel::Info).size();
    bench.container->ToggleFire(true);
    EXPECT_TRUE(bench.reactor->UsesTemperature());
    EXPECT_EQ(log.Texts(LogLevel::Info).size(), runs + 1) << "just the burner line";
}

TEST_F(Run, TwoReactionsMakingOneSubstanceKeepTheFirstStateAndConsumedProductsStay) {
    Add(301, L);
    Add(302, L);
    // One second of waiting, two of show and 0.2 s to spare.
    run.RunFor(3.2);
    EXPECT_EQ(Done(), (std::vector<int>{4, 5}));
    // R from reaction 4 (liquid) first, T, then Q produced by 5 though consumed by 4.
    EXPECT_EQ(Contents(), (std::vector<int>{303, 304, 302}));
    // The first element is R, which reaction 4 made as a liquid (2). Reaction 5 also makes it, as
    // a gas (3), but a product that is already in the result is not added again or changed.
    EXPECT_EQ(bench.container->elements[0]->CurrentState->ID, L);
}

// Emptying as the lab's Empty control does it.
TEST_F(Run, EmptyDropsEveryAddDissolveWaitAndRunStartedBeforeIt) {
    // One way of emptying the vessel too early for something still pending; emptyAt is the time in
    // seconds from the adds to the emptying.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> adds; // substance, state
        bool heap;                             // the last add drops a powder heap
        double emptyAt;
    };
    // The times pick the stage: 0.5 s falls inside the add's wait, 1.5 s is half a second into the
    // show, 1.02 s is the first moment after the waits end, and 1.2 s finds the heap still
    // dissolving.
    const std::vector<Case> cases{
        {"an add less than a second old", {{210, S}}, false, 0.5},
        {"a run in its show", {{30, S}, {203, L}}, false, 1.5},
        {"a run and an add behind it", {{30, S}, {203, L}}, false, 1.02},
        {"a heap dissolving into water", {{367, L}, {209, S}}, true, 1.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one bench. Emptying it and letting 3 s pass, as long as a wait and a
        // show together, keeps the previous case from reaching into this one.
        scenes::EmptyVessel(bench.reactor, bench.container, bench.equations);
        run.RunFor(3);
        shown.clear();
        for (auto [id, state] : c.adds) Add(id, state);
        if (c.heap) {
            // A heap is made as a child of the container and told its substance before AddSolid
            // hands it over. The substance is that of the last add, here NaCl (209).
            auto* heap = bench.menu->powderPourEffect.Instantiate(&bench.container->GetTransform());
            ASSERT_NE(heap, nullptr);
            heap->GetComponent<lab::PowderController>()->elementID = c.adds.back().first;
            bench.container->AddSolid(heap);
        }
        run.RunFor(c.emptyAt);
        if (c.heap) {
            // Guards the case itself: if the heap had already dissolved by 1.2 s, emptying would
            // have no dissolve to drop and the checks below would pass for the wrong reason.
            ASSERT_TRUE(bench.reactor->WaitingForDissolve());
        }
        scenes::EmptyVessel(bench.reactor, bench.container, bench.equations);
        EXPECT_EQ(bench.reactor->State(), core::ReactionState::Start);
        // Five seconds is more than the one-second wait and the two-second show together, so an
        // add or a run that had survived the emptying would have put its substances back by now.
        run.RunFor(5);
        EXPECT_TRUE(Contents().empty()) << "nothing added before comes back";
        EXPECT_TRUE(Done().empty());
        EXPECT_FALSE(bench.reactor->Busy());
        EXPECT_EQ(bench.equations->GetTransform().Children().size(), 0u) << "the equations panel is cleared";
        EXPECT_EQ(bench.contents->text, "");
    }
    // The emptied vessel works as a fresh one.
    Add(30, S);
    Add(203, L);
    run.RunFor(3.2);
    EXPECT_EQ(Contents(), (std::vector<int>{204, 1}));
    EXPECT_EQ(Done(), std::vector<int>{1});
}

TEST_F(Run, TheBurnerLitWhileAnAddOrADissolveIsPendingStartsNoSecondRun) {
    // burnAt is the time in seconds from the adds to lighting the burner, and contents is the
    // vessel expected at the end, products before what was left over.
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> adds;
        bool heap; // NaCl (209) comes as a dissolving heap
        double burnAt;
        std::vector<int> contents;
    };
    // The pending run matches with the burner on: the heated reaction runs
    // once. The solvent is T, not water, and the lime is left out where salt
    // dissolves: water or a solution would hold the vessel at 100 °C.
    const std::vector<Case> cases{
        {"while an add waits for its second", {{304, L}, {205, S}}, false, 0.3, {206, 207, 304}},
        {"while a heap dissolves", {{304, L}, {305, S}, {209, S}}, true, 1.3, {303, 304, 209}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves the burner lit. It is put out first, so that the toggle under
        // test is again a change from off to on, and the log starts after this settling so that it
        // holds this case's lines alone.
        bench.container->ToggleFire(false);
        scenes::EmptyVessel(bench.reactor, bench.container, bench.equations);
        run.RunFor(3);
        LogCapture log;
        for (auto [id, state] : c.adds) Add(id, state);
        if (c.heap) {
            auto* heap = bench.menu->powderPourEffect.Instantiate(&bench.container->GetTransform());
            heap->GetComponent<lab::PowderController>()->elementID = 209;
            bench.container->AddSolid(heap);
        }
        run.RunFor(c.burnAt);
        // The toggle may add the burner's own line and nothing else. The run that is already
        // pending picks the flame up later, when it matches its reactions.
        const size_t before = log.Texts(LogLevel::Info).size();
        bench.container->ToggleFire(true);
        EXPECT_EQ(log.Texts(LogLevel::Info).size(), before + 1) << "just the burner line: no run of its own";
        // Long enough for the heap to finish dissolving, for the pending run to start and for its
        // show to end, so that a second heated run would also have been logged by then.
        run.RunFor(12);
        EXPECT_EQ(Contents(), c.contents);
        auto texts = log.Texts(LogLevel::Info);
        // The comparison is with the whole text "True", which the heated reaction logs, so longer
        // lines that contain the word are not counted.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "True"), 1) << "the heated reaction runs once";
        EXPECT_FALSE(bench.reactor->Busy());
    }
}

TEST_F(Run, SolubleSolidsDissolveAndTheSolutionIsProcessedOnce) {
    LogCapture log;
    Add(367, L);
    run.RunFor(1.1);
    // Water has had its own run by now. Clearing the log leaves just the salt's lines, so one
    // "process react" means that dissolving did not make the solution go through a second time.
    log.Clear();
    Add(209, S); // no heap in the vessel: processed at once
    run.RunFor(1.1);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "có chất rắn tan"));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "solid dissolve: 209"));
    auto texts = log.Texts(LogLevel::Info);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "process react"), 1);
    // Element 0 is the water and element 1 the salt. It was added as a solid (1) and must now be a
    // liquid (2), under the same ID.
    EXPECT_EQ(bench.container->elements[1]->CurrentState->ID, L) << "the salt is now in solution";
}

TEST_F(Run, TheVesselKeepsEachSubstanceOnceAndReactsOneSecondAfterEachAdd) {
    LogCapture log;
    Add(367, L);
    run.RunFor(0.5);
    Add(367, L); // again: ignored
    Add(210, S);
    // 0.5 s and 0.52 s make 1.02 s since the water, but just 0.52 s since the copper, so one run
    // has started. The next 0.5 s reaches 1.52 s and the copper's run.
    run.RunFor(0.52);
    // Reads the log afresh at each call. Had the repeated water begun a wait of its own, the
    // second count would be three instead of two.
    auto starts = [&] {
        auto t = log.Texts(LogLevel::Info);
        return std::count(t.begin(), t.end(), "start react: ");
    };
    EXPECT_EQ(starts(), 1) << "at 1 s: the first add's run, with [H2O]";
    run.RunFor(0.5);
    EXPECT_EQ(starts(), 2) << "at 1.5 s: the second, with [H2O, Cu]";
    EXPECT_EQ(Contents(), (std::vector<int>{367, 210}));
}

TEST_F(Run, UpdateReactResultReplacesOnlyWhenSomethingIsNew) {
    int events = 0;
    bench.container->OnUpdateResult.Subscribe([&] { ++events; });
    // The list is set directly, not through AddElements, so no add is waiting and each change
    // below comes from UpdateReactResult.
    bench.container->elements = {ChemFixture::InState(367, L), ChemFixture::InState(209, S)};
    // A result of water alone brings nothing that the vessel lacks, so the salt stays although the
    // result leaves it out. An empty result is treated in the same way, and neither raises the
    // event.
    bench.container->UpdateReactResult({ChemFixture::InState(367, L)});
    EXPECT_EQ(Contents(), (std::vector<int>{367, 209}));
    bench.container->UpdateReactResult({});
    EXPECT_EQ(events, 0);
    EXPECT_EQ(bench.contents->text, "H<sub>2</sub>O\r\nNaCl\r\n");
    // Copper is new, so the result replaces the whole list: its order is taken over, the salt is
    // gone and the event is raised once.
    bench.container->UpdateReactResult({ChemFixture::InState(210, S), ChemFixture::InState(367, L)});
    EXPECT_EQ(Contents(), (std::vector<int>{210, 367}));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(bench.container->GetWaxColor(), engine::Color::Clear());
    EXPECT_EQ(bench.container->GetGlueColor(), engine::Color::Clear());
}

TEST_F(Run, ARunThatFailsLeavesTheVesselUsable) {
    LogCapture log;
    // A precipitate that cannot be made: the heated lime's phase step throws.
    engine::Templates::Register(scenes::kPrecipitateTemplate, [](engine::Engine&, engine::Transform*) -> engine::SceneObject* {
        // Takes the place of the template's maker. The solid product CaO needs a precipitate, so
        // the exception comes up in the middle of the heated run.
        throw std::runtime_error("no precipitate today");
    });
    Add(205, S);
    run.RunFor(1.1);
    // The exception must not reach the caller of ToggleFire. The reactor counts it in FailedRuns,
    // logs it and goes back to Start.
    ASSERT_NO_THROW(bench.container->ToggleFire(true));
    run.RunFor(2.2);
    // Puts the working maker back. Templates are registered without naming an engine, so the
    // throwing one would still be in use for the retry below.
    scenes::RegisterLabTemplates();
    EXPECT_EQ(bench.reactor->FailedRuns(), 1);
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Exception, "no precipitate today"));
    EXPECT_EQ(bench.reactor->State(), core::ReactionState::Start);
    EXPECT_FALSE(bench.reactor->Busy());
    // Still usable: the burner runs it again, adds react.
    bench.container->ToggleFire(false);
    // A run starts when the burner is lit while the reactor is idle. It was still on from the
    // failed attempt, so it has to go off before it can be lit again.
    bench.container->ToggleFire(true);
    run.RunFor(2.2);
    EXPECT_EQ(Contents(), (std::vector<int>{206, 207}));
    Add(30, S);
    Add(203, L);
    run.RunFor(3.2);
    // The new products come first, and the lime and gas that took no part follow in their old
    // order.
    EXPECT_EQ(Contents(), (std::vector<int>{204, 1, 206, 207}));
}

TEST(RunLarge, AVesselOfThirtyFiveSubstancesIsAddedToHeatedAndEmptied) {
    ChemFixture f;
    // IDs 1000 to 1034, even ones solid and odd ones liquid. So 1000 is a solid and 1001 a liquid,
    // as reaction 2 needs them.
    for (int i = 0; i < 35; ++i) f.Substance(1000 + i, "X" + std::to_string(i), {i % 2 ? L : S});
    f.Substance(205, "CaCO3", {S});
    f.Substance(206, "CaO", {S});
    f.Substance(207, "CO2", {G});
    f.Reaction(1, {{205, S}}, {{206, S}, {207, G}}, ">=900", true);
    f.Reaction(2, {{1000, S}, {1001, L}}, {{1002, S}});
    f.Install();
    engine::Engine e;
    engine::HeadlessRunner run{e, 0.02};
    ASSERT_NE(core::Datas::Instance(), nullptr);
    core::Mediator::Instance();
    auto bench = scenes::BuildLabBench(e);
    run.Frame();
    LogCapture log;
    // Starts at 3 to leave out the inputs and the product of reaction 2. That gives 32 substances,
    // and the CaCO3 makes 33.
    for (int i = 3; i < 35; ++i) bench.container->AddElements(ChemFixture::InState(1000 + i, i % 2 ? L : S));
    bench.container->AddElements(ChemFixture::InState(205, S));
    run.RunFor(1.5);
    EXPECT_EQ(bench.container->elements.size(), 33u);
    ASSERT_NO_THROW(bench.container->ToggleFire(true)) << "the burner with 33 substances";
    run.RunFor(3);
    EXPECT_EQ(bench.reactor->FailedRuns(), 0);
    EXPECT_EQ(bench.container->elements.front()->ID, 206) << "the lime is made";
    bench.container->AddElements(ChemFixture::InState(1000, S));
    bench.container->AddElements(ChemFixture::InState(1001, L));
    run.RunFor(3.5);
    // The heating turned 33 into 34, one input giving two products. Adding 1000 and 1001 makes 36;
    // both are used up and 1002 comes in, which leaves 35.
    EXPECT_EQ(bench.container->elements.size(), 35u) << "34 substances and their reaction: one product";
    EXPECT_EQ(bench.reactor->doneReactions.size(), 2u);
    scenes::EmptyVessel(bench.reactor, bench.container, bench.equations);
    run.RunFor(3);
    EXPECT_TRUE(bench.container->elements.empty());
    EXPECT_EQ(log.Count(LogLevel::Exception), 0u);
}

// A precipitate is one of the vessel's heaps: the reaction that takes it
// dissolves it (limewater turned milky and cleared again), and one that
// leaves it alone does not.
TEST(RunPrecipitate, DissolvesWhenAReactionTakesItAndOnlyThen) {
    ChemFixture f;
    f.Substance(401, "A", {L});
    f.Substance(402, "B", {L});
    f.Substance(403, "S", {S});
    f.Substance(404, "C", {L});
    f.Substance(405, "D", {L});
    f.Substance(406, "E", {L});
    // Reaction 1 makes the solid 403, and reaction 2 takes it together with 404. Substance 406
    // appears in neither, so adding it gives a run that leaves the heap alone.
    f.Reaction(1, {{401, L}, {402, L}}, {{403, S}});
    f.Reaction(2, {{403, S}, {404, L}}, {{405, L}});
    f.Install();
    engine::Engine e;
    engine::HeadlessRunner run{e, 0.02};
    core::Mediator::Instance();
    auto bench = scenes::BuildLabBench(e);
    run.Frame();
    // Counts the heaps of the precipitate, leaving out one whose object is already being destroyed
    // but can still be found.
    auto heaps = [&] {
        size_t n = 0;
        for (auto* p : e.FindObjectsOfType<lab::PowderController>(false))
            if (p->elementID == 403 && !p->Owner().IsDestroying()) ++n;
        return n;
    };
    bench.container->AddElements(ChemFixture::InState(401, L));
    bench.container->AddElements(ChemFixture::InState(402, L));
    run.RunFor(3.5);
    ASSERT_EQ(heaps(), 1u) << "the precipitate forms";
    bench.container->AddElements(ChemFixture::InState(406, L)); // no reaction with it
    // The same 10 s as for the dissolving below, so the heap is not found here merely because less
    // time was allowed.
    run.RunFor(10);
    EXPECT_EQ(heaps(), 1u) << "untouched, it stays";
    bench.container->AddElements(ChemFixture::InState(404, L));
    run.RunFor(10);
    EXPECT_EQ(heaps(), 0u) << "taken by the second reaction, it dissolves";
    // The heap must also leave the container's own list of solids, not just the scene.
    EXPECT_TRUE(bench.container->solids.empty());
}
