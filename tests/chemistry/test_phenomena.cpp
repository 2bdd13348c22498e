/*
 * Checks how a ReactController shows a change in a vessel's contents: the colour of a mixture, the
 * steps for liquid, solid, wax and glue, the frame-counted colour transitions, and the effects
 * named by a reaction's rows. A step takes the contents before and after, logs a line, sets a
 * target colour and may start a transition, which later frames carry on. The Vietnamese log lines
 * mark the branch taken, so a change to their wording breaks these tests. Custom effects come from
 * the process-wide template registry.
 */
#include "support/ChemFixture.h"
#include "chemistry/ReactController.h"
#include "core/Utils.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Templates.h"
#include "lab/Effects.h"
#include "support/ReactProbe.h"

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>

using namespace chemtest;
using chemistry::ElementList;
using chemistry::ReactController;
using engine::Color;
using engine::LogLevel;

namespace {

// State numbers for solid, liquid, gas, wax and glue, used in the {id, state} pairs and as
// arguments to TargetColor, ColorChanging and ColorChangeCount.
constexpr int S = 1, L = 2, G = 3, W = 4, Gl = 5;
const Color kWhite = Color::White();

struct Phenomena : ::testing::Test {
    ChemFixture f;
    engine::Engine e;
    engine::HeadlessRunner run{e};
    engine::LogCapture log;
    TestVessel v;

    void SetUp() override {
        ColourPalette(f);
        ASSERT_NE(core::Datas::Instance(), nullptr);
        v = TestVessel::Build();
        run.Frame();
        log.Clear();
    }
    static ElementList List(std::vector<std::pair<int, int>> items) {
        ElementList out;
        for (auto [id, state] : items) out.push_back(ChemFixture::InState(id, state));
        return out;
    }
    // Gives a table row a vessel with no colour, transition or play count left by the row before,
    // and an empty log.
    TestVessel Fresh() {
        TestVessel w = TestVessel::Build();
        run.Frame();
        log.Clear();
        return w;
    }
};

// Keeps the process-wide template registry clean between tests.
struct TemplateGuard {
    std::string path;
    // The path must match the one the controller forms from the reaction's ID: 42 gives
    // CustomPhenomenoms/42.
    explicit TemplateGuard(int reactionID, engine::ObjectFactory factory)
        : path(core::Utils::CustomPhenomenaPath + "/" + std::to_string(reactionID)) {
        engine::Templates::Register(path, std::move(factory));
    }
    // Runs also when an ASSERT leaves the test early, so no later test finds the template.
    ~TemplateGuard() { engine::Templates::Unregister(path); }
};

engine::SceneObject* MakeCustomEffect(engine::Engine& eng, engine::Transform* parent) {
    auto* o = eng.CreateObject("Custom", parent);
    // Offset and rotation differ from zero so that the placement test can tell they were reset.
    o->transform.localPosition = {1, 2, 3};
    o->transform.localRotation = engine::Quat::Euler(10, 20, 30);
    o->AddComponent<lab::CustomPhenomenaController>([](lab::CustomPhenomenaController& c) { c.reactTime = -1; });
    return o;
}

// Each number becomes one phenomenon row, in the given order and with repeats kept. With canReact
// false the reaction is held back and its rows must not play.
core::ReactionPtr MakeReaction(int id, std::vector<int> phenomena, bool custom = false, bool canReact = true) {
    auto r = std::make_shared<core::Reaction>();
    r->ID = id;
    r->UseCustomPhenomena = custom;
    r->CanReact = canReact;
    for (int p : phenomena) {
        auto row = std::make_shared<core::ReactionPhenomenon>();
        row->ReactionID = id;
        row->PhenomenonID = p;
        r->Phenomena.push_back(row);
    }
    return r;
}

} // namespace

// ---------------------------------------------------------------- colour of a mixture

TEST_F(Phenomena, MixtureColourIsTheDarkestAndColourlessGasesDoNotTint) {
    const Color blue = Hex("#FF0000FF"), red = Hex("#FFFF0000"), yellow = Hex("#FFFFFF00"), ink = Hex("#80000000");
    const Color h2 = Hex("#80FFFFFF"), cl2 = Hex("#FFCCCC33"), no2 = Hex("#FF993300"), sulphur = Hex("#FFFFFF00");
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> eles;
        int state;
        Color expected;
        // The search is logged only when at least two substances are in the asked state, with or
        // without a colour row. A lone one gives its own colour directly, or white if it has no
        // row.
        bool startFind;
        // True when no gas in the mixture has a tint; the result is then the fixed {1, 1, 1, 0.8},
        // not the colour of one of them.
        bool allColourless;
    };
    // Darkest means the smallest sum of red, green and blue: blue with 1 beats yellow with 2, and
    // no2 with 0.6 + 0.2 + 0 = 0.8 beats cl2 with 0.8 + 0.8 + 0.2 = 1.8. Red and blue tie at 1, so
    // the list order decides.
    const std::vector<Case> cases{
        {"darker listed first", {{367, L}, {502, L}}, L, blue, true, false},
        {"darker listed second", {{502, L}, {367, L}}, L, blue, true, false},
        {"equal sums: the first listed", {{501, L}, {367, L}}, L, red, true, false},
        {"equal sums swapped", {{367, L}, {501, L}}, L, blue, true, false},
        {"a translucent liquid still counts", {{502, L}, {503, L}}, L, ink, true, false},
        {"coloured gas over a colourless one", {{1, G}, {3, G}}, G, cl2, true, false},
        {"colourless gas listed last", {{3, G}, {1, G}}, G, cl2, true, false},
        {"darkest coloured gas", {{3, G}, {4, G}, {1, G}}, G, no2, true, false},
        {"two colourless gases", {{1, G}, {2, G}}, G, Color{1, 1, 1, 0.8f}, true, true},
        {"a lone colourless gas as it is", {{1, G}}, G, h2, false, false},
        {"nothing in the state", {{700, S}}, L, kWhite, false, false},
        {"empty", {}, G, kWhite, false, false},
        {"lone substance without a row", {{700, L}}, L, kWhite, false, false},
        {"a substance without a row is left out", {{700, L}, {502, L}}, L, yellow, true, false},
        {"other states are ignored", {{502, L}, {4, G}, {700, S}}, L, yellow, false, false},
        {"solids", {{700, S}, {600, S}}, S, sulphur, true, false},
        {"the first row of the state counts", {{802, L}}, L, Hex("#FF00FF00"), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share v, so the log has to be emptied for each of them.
        log.Clear();
        EXPECT_EQ(chemistry::ReactControllerProbe(v.rc).FindElementsColor(List(c.eles), c.state), c.expected);
        EXPECT_EQ(log.Contains(LogLevel::Info, "start find"), c.startFind);
        EXPECT_EQ(log.Contains(LogLevel::Info, "toàn chất không màu"), c.allColourless);
    }
}

TEST_F(Phenomena, ColourInCurrentStateNeedsARowOfThatState) {
    Color c = kWhite;
    EXPECT_TRUE(chemistry::ReactControllerProbe::ColorInCurrentState(*ChemFixture::InState(3, G), c));
    EXPECT_EQ(c, Hex("#FFCCCC33"));
    c = kWhite;
    // Substance 3 has a colour as a gas; that row does not stand in for its liquid state.
    EXPECT_FALSE(chemistry::ReactControllerProbe::ColorInCurrentState(*ChemFixture::InState(3, L), c));
    auto stateless = ChemFixture::InState(3, G);
    stateless->CurrentState = nullptr;
    EXPECT_FALSE(chemistry::ReactControllerProbe::ColorInCurrentState(*stateless, c));
    EXPECT_EQ(c, kWhite) << "untouched when there is no row";
}

// ---------------------------------------------------------------- liquid step

TEST_F(Phenomena, LiquidStepActsOnLiquidsOtherThanMercury) {
    const std::vector<std::string> kLines{"Đổi màu dung dịch", "Sinh ra nước", "Thủy ngân biến mất"};
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> src, dst;
        const char* line; // null: none of the three
        bool recolour;
        Color target;
        const char* colourLine;
        // Read before a frame runs. A first liquid makes itself visible, while a recolour leaves
        // the liquid hidden, as it is in a new vessel.
        bool shownAtOnce;
    };
    // Mercury does not count when the step asks whether there was or is a liquid, so mercury alone
    // afterwards brings no recolour. It does count for the colour: beside 367 it gives 0x33 / 255
    // = 0.2 per channel, a sum of 0.6 against 1 for blue. Its own line appears when it was there
    // before and is gone after, even if water goes too.
    const std::vector<Case> cases{
        {"liquid before and after", {{367, L}}, {{367, L}, {502, L}}, "Đổi màu dung dịch", true, Hex("#FF0000FF"),
         "RGBA(0.000, 0.000, 1.000, 1.000)", false},
        {"first liquid", {{700, S}}, {{367, L}}, "Sinh ra nước", true, Hex("#FF0000FF"),
         "RGBA(0.000, 0.000, 1.000, 1.000)", true},
        {"liquid only before", {{367, L}}, {{700, S}}, nullptr, false, kWhite, nullptr, false},
        {"mercury consumed", {{80, L}}, {{700, S}}, "Thủy ngân biến mất", false, kWhite, nullptr, false},
        {"mercury and water consumed", {{367, L}, {80, L}}, {}, "Thủy ngân biến mất", false, kWhite, nullptr, false},
        {"mercury stays", {{80, L}}, {{80, L}, {700, S}}, nullptr, false, kWhite, nullptr, false},
        {"mercury appears alone", {}, {{80, L}}, nullptr, false, kWhite, nullptr, false},
        {"mercury tints the mixture", {{367, L}}, {{367, L}, {80, L}}, "Đổi màu dung dịch", true, Hex("#FF333333"),
         "RGBA(0.200, 0.200, 0.200, 1.000)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestVessel w = Fresh();
        chemistry::ReactControllerProbe(w.rc).ProcessLiquid(List(c.src), List(c.dst));
        // All three lines are checked, so an extra one fails the row. The null test comes first
        // because a std::string must not be compared with a null pointer.
        for (const auto& line : kLines)
            EXPECT_EQ(log.Contains(LogLevel::Info, line), c.line && line == c.line) << line;
        EXPECT_EQ(w.rc->ColorChanging(L), c.recolour);
        EXPECT_EQ(w.rc->TargetColor(L), c.target);
        if (c.colourLine) {
            EXPECT_TRUE(log.Contains(LogLevel::Info, c.colourLine));
        }
        EXPECT_EQ(w.vessel->HasLiquid(), c.shownAtOnce);
    }
}

TEST_F(Phenomena, FirstLiquidRisesFromEmptyToThreeTenthsOverThreeSeconds) {
    chemistry::ReactControllerProbe(v.rc).ProcessLiquid(List({{700, S}}), List({{367, L}}));
    ASSERT_TRUE(v.vessel->HasLiquid());
    EXPECT_LT(v.liquid->fill, 0.05f) << "starts from an empty vessel";
    run.RunFor(2.9);
    EXPECT_LT(v.liquid->fill, 0.3f);
    // At 3.1 s the fill must equal 0.3f, so the rise has to end on its goal and not merely near
    // it.
    run.RunFor(0.2);
    EXPECT_EQ(v.liquid->fill, 0.3f);
    // The recolour advances by counted frames, not by the 3 s of the rise, so it needs more time
    // to end.
    run.RunFor(3);
    EXPECT_FALSE(v.rc->ColorChanging(L));
    // Alpha is set to 1 for the comparison, so only red, green and blue have to match.
    const Color c = v.vessel->GetLiquidColor();
    EXPECT_EQ((Color{c.r, c.g, c.b, 1}), Hex("#FF0000FF")) << "the new liquid takes the mixture's colour";
}

TEST_F(Phenomena, MercuryDrainsOverThreeSecondsThenIsHidden) {
    // The lists only describe the mercury; the visible liquid is separate and has to be set up by
    // hand.
    v.vessel->ShowLiquid();
    v.vessel->SetLiquidFill(0.3f);
    chemistry::ReactControllerProbe(v.rc).ProcessLiquid(List({{80, L}}), {});
    run.RunFor(2.9);
    EXPECT_TRUE(v.vessel->HasLiquid());
    EXPECT_GT(v.liquid->fill, 0.0f);
    // At 3.3 s the fill is exactly 0. Hiding the liquid is a separate step and is given until 4.5
    // s.
    run.RunFor(0.4);
    EXPECT_EQ(v.liquid->fill, 0.0f);
    run.RunFor(1.2);
    EXPECT_FALSE(v.vessel->HasLiquid());
    EXPECT_FALSE(v.rc->ColorChanging(L)) << "no recolour";
}

TEST_F(Phenomena, HideLiquidCallsBackBeforeTheVesselHidesIt) {
    v.vessel->ShowLiquid();
    v.vessel->SetLiquidFill(0.3f);
    int calls = 0;
    bool shownAtCallback = false;
    // The callback comes while the vessel still reports a liquid, so work done in it cannot rely
    // on the liquid being hidden.
    chemistry::ReactControllerProbe(v.rc).HideLiquid([&] {
        ++calls;
        shownAtCallback = v.vessel->HasLiquid();
    });
    run.RunFor(4.5);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(shownAtCallback);
    EXPECT_FALSE(v.vessel->HasLiquid());
}

// ---------------------------------------------------------------- the other phase steps

TEST_F(Phenomena, SolidWaxAndGlueStepsFollowTheirPhase) {
    using Step = chemistry::ReactControllerProbe::Lists;
    struct Case {
        const char* name;
        // Takes the controller as its first argument, so one table can hold the steps of three
        // phases.
        Step step;
        std::vector<std::pair<int, int>> src, dst;
        const char* line; // null: no line of the phase
        int target; // the state whose target colour is checked
        Color expected;
        int flag; // 0: the phase has no transition
        bool transition;
    };
    const Step solid = &chemistry::ReactControllerProbe::ProcessSolid;
    // The after list gives the target colour, and both lists together pick the log line. When the
    // phase is absent afterwards the target stays white and no transition starts. A solid that
    // goes logs nothing, while wax and glue each have a line for it.
    const std::vector<Case> cases{
        {"solid before and after", solid, {{600, S}}, {{600, S}, {700, S}}, "Màu chất rắn thay đổi",
         S, Hex("#FFFFFF00"), 0, false},
        {"precipitate", solid, {{367, L}}, {{600, S}}, "Xuất hiện kết tủa", S,
         Hex("#FFFFFF00"), 0, false},
        {"solid only before", solid, {{700, S}}, {{367, L}}, nullptr, S, kWhite,
         0, false},
        {"wax before and after", &chemistry::ReactControllerProbe::ProcessWax, {{800, W}}, {{800, W}}, "Đổi màu sáp",
         W, Hex("#FF00FF00"), W, true},
        {"wax appears", &chemistry::ReactControllerProbe::ProcessWax, {}, {{800, W}}, "Sinh ra sáp", W,
         Hex("#FF00FF00"), W, true},
        {"wax goes", &chemistry::ReactControllerProbe::ProcessWax, {{800, W}}, {}, "Sáp biến mất", W,
         kWhite, W, false},
        {"no wax", &chemistry::ReactControllerProbe::ProcessWax, {{367, L}}, {{367, L}}, nullptr, W,
         kWhite, W, false},
        {"glue before and after", &chemistry::ReactControllerProbe::ProcessGlue, {{801, Gl}}, {{801, Gl}}, "Keo dung dịch",
         Gl, Hex("#FFFF00FF"), Gl, true},
        {"glue appears", &chemistry::ReactControllerProbe::ProcessGlue, {}, {{801, Gl}}, "Sinh ra keo", Gl,
         Hex("#FFFF00FF"), Gl, true},
        {"glue goes", &chemistry::ReactControllerProbe::ProcessGlue, {{801, Gl}}, {}, "Keo biến mất", Gl,
         kWhite, Gl, false},
    };
    // Holds the lines of all three phases, so a step that logs in another phase's name fails too.
    const std::vector<std::string> kLines{"Màu chất rắn thay đổi", "Xuất hiện kết tủa", "Đổi màu sáp", "Sinh ra sáp",
                                          "Sáp biến mất", "Keo dung dịch", "Sinh ra keo", "Keo biến mất"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestVessel w = Fresh();
        c.step(*w.rc, List(c.src), List(c.dst));
        for (const auto& line : kLines)
            EXPECT_EQ(log.Contains(LogLevel::Info, line), c.line && line == c.line) << line;
        EXPECT_EQ(w.rc->TargetColor(c.target), c.expected);
        if (c.flag) {
            EXPECT_EQ(w.rc->ColorChanging(c.flag), c.transition);
        }
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }
}

// ---------------------------------------------------------------- colour transitions

TEST_F(Phenomena, LiquidTransitionEndsExactlyOnTargetTheFrameBeforeItStops) {
    const Color target{0.3f, 0.6f, 0.1f, 1};
    // 2000 / (300 x 0.02) steps, one per frame, whatever the frame rate.
    for (double frame : {1.0 / 60, 1.0 / 30, 1.0 / 144}) {
        SCOPED_TRACE(frame);
        run.SetFrameDuration(frame);
        // v is reused for all three frame rates, so its colour and target are set again on each
        // pass.
        v.vessel->ShowLiquid();
        v.vessel->SetLiquidColor(kWhite);
        v.rc->SetTargetColor(L, target);
        int calls = 0;
        chemistry::ReactControllerProbe(v.rc).StartChangeLiquidColor([&] { ++calls; });
        ASSERT_TRUE(v.rc->ColorChanging(L));
        run.Frames(50);
        const Color midway = v.vessel->GetLiquidColor();
        EXPECT_NE((Color{midway.r, midway.g, midway.b, 1}), target);
        // The Start call already takes one step, so 1 + 50 + 282 gives 333 steps of 6, which is
        // 1998.
        run.Frames(282);
        // Compared with a tolerance, since steps of 300 x 0.02 add up with rounding.
        EXPECT_FLOAT_EQ(v.rc->ColorChangeCount(L), 1998.0f);
        // Another step of 6 would reach 2004 but is held at 2000, so the colour lands on the
        // target itself. The flag stays true and the callback waits for one more frame, which ends
        // the routine.
        run.Frame();
        const Color done = v.vessel->GetLiquidColor();
        EXPECT_EQ((Color{done.r, done.g, done.b, 1}), target) << "exactly, not nearly";
        EXPECT_EQ(v.rc->ColorChangeCount(L), 2000.0f);
        EXPECT_TRUE(v.rc->ColorChanging(L));
        EXPECT_EQ(calls, 0);
        run.Frame();
        EXPECT_FALSE(v.rc->ColorChanging(L));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(v.rc->RunningRoutines(), 0u);
    }
}

TEST_F(Phenomena, WaxAndGlueTransitionsRunTheSameCountAndEnd) {
    struct Case {
        const char* name;
        std::function<void(ReactController&, chemistry::Action)> start;
        std::function<bool(const ReactController&)> flag;
        std::function<float(const ReactController&)> counter;
    };
    const std::vector<Case> cases{
        {"wax", [](ReactController& r, chemistry::Action a) { chemistry::ReactControllerProbe(r).StartChangeWaxColor(std::move(a)); },
         [](const ReactController& r) { return r.ColorChanging(W); },
         [](const ReactController& r) { return r.ColorChangeCount(W); }},
        {"glue", [](ReactController& r, chemistry::Action a) { chemistry::ReactControllerProbe(r).StartChangeGlueColor(std::move(a)); },
         [](const ReactController& r) { return r.ColorChanging(Gl); },
         [](const ReactController& r) { return r.ColorChangeCount(Gl); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        c.start(*v.rc, [&calls] { ++calls; });
        EXPECT_TRUE(c.flag(*v.rc));
        // One step in the Start call plus 333 frames make 334: 333 x 6 = 1998, and the last is
        // held at 2000.
        run.Frames(333);
        EXPECT_EQ(c.counter(*v.rc), 2000.0f);
        EXPECT_TRUE(c.flag(*v.rc));
        run.Frame();
        EXPECT_FALSE(c.flag(*v.rc));
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(Phenomena, TransitionsDoNotStartWithoutAVessel) {
    auto* bare = engine::CreateObject("Bare")->AddComponent<ReactController>();
    bare->SetContainer(nullptr);
    chemistry::ReactControllerProbe(bare).StartChangeLiquidColor(nullptr);
    chemistry::ReactControllerProbe(bare).StartChangeWaxColor(nullptr);
    chemistry::ReactControllerProbe(bare).StartChangeGlueColor(nullptr);
    // No flag may be set here, since without a routine nothing would count it down to its end.
    EXPECT_FALSE(bare->ColorChanging(L) || bare->ColorChanging(W) || bare->ColorChanging(Gl));
    EXPECT_EQ(bare->RunningRoutines(), 0u);
    // The liquid step still decides and logs; only the transition stays off.
    chemistry::ReactControllerProbe(bare).ProcessLiquid(List({{367, L}}), List({{367, L}}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Đổi màu dung dịch"));
    EXPECT_FALSE(bare->ColorChanging(L));
}

// ---------------------------------------------------------------- dispatch

TEST_F(Phenomena, DispatchPlaysFireExplosionFireworksAndBoiling) {
    TemplateGuard custom(42, MakeCustomEffect);
    const std::vector<std::string> kPlayed{"Cháy", "Nổ", "Phát sáng, bắn tia như pháo bông", "Sôi"};
    struct Case {
        const char* name;
        std::vector<int> rows;
        bool custom;
        bool canReact;
        std::vector<std::string> lines;
        int fires, explosions, fireworks;
        bool boils;
    };
    // The row numbers select the effect: 6 fire, 7 explosion, 8 fireworks, 11 boiling, while 9 and
    // 10 play nothing here. Rows play in their order, and a repeated row plays again. A custom
    // effect takes the place of 6, 7 and 8 but not of 11.
    const std::vector<Case> cases{
        {"fire", {6}, false, true, {"Cháy"}, 1, 0, 0, false},
        {"explosion", {7}, false, true, {"Nổ"}, 0, 1, 0, false},
        {"fireworks", {8}, false, true, {"Phát sáng, bắn tia như pháo bông"}, 0, 0, 1, false},
        {"boiling", {11}, false, true, {"Sôi"}, 0, 0, 0, true},
        {"two fire rows, two fires", {6, 6}, false, true, {"Cháy", "Cháy"}, 2, 0, 0, false},
        {"all four in row order", {11, 8, 7, 6}, false, true, {"Sôi", "Phát sáng, bắn tia như pháo bông", "Nổ", "Cháy"},
         1, 1, 1, true},
        {"colour and gas rows play nothing", {9, 10}, false, true, {}, 0, 0, 0, false},
        {"gated off by heat", {6, 7, 8, 11}, false, false, {}, 0, 0, 0, false},
        {"custom effect: fire gives way, boiling plays", {6, 11}, true, true, {"Sôi"}, 0, 0, 0, true},
        {"custom effect: explosion and fireworks give way", {7, 8}, true, true, {}, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestVessel w = Fresh();
        // Boiling needs a visible liquid; with a hidden one the boil ends at once and its sound
        // would not be playing below.
        w.vessel->ShowLiquid();
        chemistry::ReactControllerProbe(w.rc).ReactPhenomenom({MakeReaction(42, c.rows, c.custom, c.canReact)});
        EXPECT_TRUE(log.Contains(LogLevel::Info, "tìm hiện tượng"));
        EXPECT_EQ(log.Contains(LogLevel::Info, "custom phenomena"), c.custom && c.canReact);
        std::vector<std::string> played;
        // Keeps just the four effect lines, in log order and with repeats, so played shows both
        // the sequence and the number of starts.
        for (const auto& line : log.Texts(LogLevel::Info))
            if (std::find(kPlayed.begin(), kPlayed.end(), line) != kPlayed.end()) played.push_back(line);
        EXPECT_EQ(played, c.lines);
        EXPECT_EQ(w.fire->PlayCount(), c.fires);
        EXPECT_EQ(w.fireSound->PlayCount(), c.fires);
        EXPECT_EQ(w.explosion->PlayCount(), c.explosions);
        EXPECT_EQ(w.rc->IsExplosive(), c.explosions > 0);
        EXPECT_EQ(w.fireworks->PlayCount(), c.fireworks);
        EXPECT_EQ(w.boilingSound->IsPlaying(), c.boils);
        // When no row plays, nothing may be left running either; a custom effect starts no routine
        // on the controller.
        if (c.lines.empty()) {
            EXPECT_EQ(w.SoundPlays(), 0);
            EXPECT_EQ(w.rc->RunningRoutines(), 0u);
        }
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }
}

TEST_F(Phenomena, TwoReactionsWithFireStartOneFireEach) {
    // The first two reactions start a fire each and the third cannot react, which makes 2 and not
    // 3.
    chemistry::ReactControllerProbe(v.rc).ReactPhenomenom({MakeReaction(1, {6}), MakeReaction(2, {6}), MakeReaction(3, {6}, false, false)});
    EXPECT_EQ(v.fire->PlayCount(), 2);
    EXPECT_EQ(v.rc->RunningRoutines(), 2u);
}

TEST_F(Phenomena, CustomEffectIsPlacedAtTheVesselAndFollowsIt) {
    TemplateGuard custom(42, MakeCustomEffect);
    chemistry::ReactControllerProbe(v.rc).ReactPhenomenom({MakeReaction(42, {}, true)});
    ASSERT_EQ(v.root->transform.ChildCount(), 8u);
    // The vessel has seven children of its own, as the next test shows, so the effect is the
    // eighth, at index 7.
    engine::Transform* fx = v.root->transform.GetChild(7);
    EXPECT_EQ(fx->Owner().Name(), "Custom");
    // The template's own {1, 2, 3} and its rotation are replaced, which puts the effect at the
    // origin of the vessel's root.
    EXPECT_EQ(fx->localPosition, (engine::Vec3{0, 0, 0}));
    EXPECT_EQ(fx->localRotation, engine::Quat::Identity());
    auto* ctrl = fx->Owner().GetComponent<lab::CustomPhenomenaController>();
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->originParent.Get(), v.root);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST_F(Phenomena, MissingCustomTemplateIsReportedAndTheRowsGoOn) {
    v.vessel->ShowLiquid();
    chemistry::ReactControllerProbe(v.rc).ReactPhenomenom({MakeReaction(43, {6, 11}, true)});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "custom phenomenon template missing: CustomPhenomenoms/43"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.Contains(LogLevel::Info, "Sôi"));
    EXPECT_TRUE(v.boilingSound->IsPlaying());
    // The reaction is still marked custom, so fire gives way even though no effect could take its
    // place; boiling plays as usual.
    EXPECT_EQ(v.fire->PlayCount(), 0);
    EXPECT_EQ(v.root->transform.ChildCount(), 7u) << "nothing was created";
}
