/*
 * Triggers the timed effects of a ReactController (gas, fire, explosion, fireworks, boiling) on a
 * test vessel and checks when particles and sounds start and stop. A test calls a step through
 * ReactControllerProbe, advances the HeadlessRunner, then reads the vessel's emitters, sounds and
 * captured log. A check made before a frame runs sees what the call did at once, and durations are
 * read from the engine clock. Table-driven tests build a new vessel for each row, because effects
 * and colours stay on a vessel after a step.
 */
#include "support/ChemFixture.h"
#include "chemistry/ReactController.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "support/ReactProbe.h"

#include <gtest/gtest.h>

#include <optional>

using namespace chemtest;
using chemistry::ElementList;
using engine::Color;
using engine::LogLevel;

namespace {

// State numbers for the {id, state} pairs below: 2 is a liquid, 3 a gas.
constexpr int L = 2, G = 3;
constexpr double kFrame = 1.0 / 60;

// run is constructed from e, so e must stay declared before it.
struct Effects : ::testing::Test {
    ChemFixture f;
    engine::Engine e;
    engine::HeadlessRunner run{e, kFrame};
    engine::LogCapture log;
    TestVessel v;

    void SetUp() override {
        ColourPalette(f);
        ASSERT_NE(core::Datas::Instance(), nullptr);
        v = TestVessel::Build();
        run.Frame(); // the game clock is past 0, where a bubble timer would read as off
        log.Clear();
    }
    static ElementList List(std::vector<std::pair<int, int>> items) {
        ElementList out;
        for (auto [id, state] : items) out.push_back(ChemFixture::InState(id, state));
        return out;
    }
    // Adds another vessel to the same engine and leaves v in place. The log is cleared last, so
    // line checks and error counts start from nothing.
    TestVessel Fresh(bool withSound = true) {
        TestVessel w = TestVessel::Build(withSound);
        run.Frame();
        log.Clear();
        return w;
    }
    // Frames until `going` turns false (at most `limit` seconds); the time it took.
    template <class F> double Until(F going, double limit) {
        // The condition is asked before each frame, so the result is 0 when it is false at once.
        // If it never turns false the result is at least limit, so callers pass a limit above
        // their upper bound, such as 10 against 5.5 for a fire.
        const double start = e.Time();
        while (going() && e.Time() - start < limit) run.Frame();
        return e.Time() - start;
    }
};

} // namespace

// ---------------------------------------------------------------- gas

TEST_F(Effects, GasRisesAsBubblesInLiquidAndAsACloudOtherwise) {
    // Hex colours put alpha first: #80FFFFFF is white at about half opacity. pale is expected for
    // several colourless gases together. untouched is a colour that no row's gases give, so
    // finding it afterwards shows that the step wrote none.
    const Color h2 = Hex("#80FFFFFF"), cl2 = Hex("#FFCCCC33"), pale{1, 1, 1, 0.8f}, untouched{0.1f, 0.2f, 0.3f, 0.4f};
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> src, dst;
        std::vector<std::string> lines; // in this order
        std::vector<std::string> absent;
        bool bubbles, cloud;
        Color cloudColour; // the gas visual's start colour afterwards
        // Starts both bubbles and cloud beforehand, so a false in those fields shows that the step
        // stopped them, not that they never ran.
        bool playingBefore = false;
    };
    // The after list picks the path. Colourless gases bubble if it holds a liquid; one coloured
    // gas is enough to make a cloud instead; without a liquid a cloud forms if a gas has a colour
    // row. Mercury makes the vessel wet only when it is in the after list.
    const std::vector<Case> cases{
        {"colourless gas in water",
         {{367, L}},
         {{367, L}, {1, G}},
         {"process air", "Khí bay lên", "has liquid: ", "has air", "bubble"},
         {"has color air", "generate gas"},
         true, false, h2},
        {"coloured gas in water stops the bubbles",
         {{367, L}},
         {{367, L}, {3, G}},
         {"process air", "Khí bay lên", "has liquid: ", "has air", "has color air", "generate gas"},
         {"bubble"},
         false, true, cl2, true},
        {"one coloured gas is enough for a cloud",
         {{367, L}},
         {{367, L}, {1, G}, {3, G}},
         {"has color air", "generate gas"},
         {"bubble"},
         false, true, cl2},
        {"lone colourless gas in a dry vessel", {}, {{1, G}}, {"Khí bay lên", "generate gas"}, {"has liquid: "}, false,
         true, h2},
        {"colourless gases in a dry vessel", {}, {{1, G}, {2, G}}, {"generate gas"}, {}, false, true, pale},
        {"no gas row, no cloud", {}, {{600, G}}, {"Khí bay lên"}, {"generate gas", "has liquid: "}, false, false,
         Color::White()},
        {"mercury only before is dry", {{80, L}}, {{1, G}}, {"generate gas"}, {"has liquid: ", "bubble"}, false, true, h2},
        {"mercury after is liquid", {}, {{80, L}, {1, G}}, {"has liquid: ", "bubble"}, {"generate gas"}, true, false, h2},
        {"gas goes", {{1, G}}, {}, {"process air", "Khí biến mất"}, {"has liquid: "}, false, false, untouched, true},
        {"a new gas recolours", {{367, L}, {1, G}}, {{367, L}, {1, G}, {2, G}}, {"Đổi màu khí", "has liquid: ", "bubble"},
         {}, true, false, pale},
        {"the same gases keep their colour", {{367, L}, {1, G}}, {{367, L}, {1, G}}, {"Đổi màu khí", "bubble"}, {}, true,
         false, untouched},
        {"no gas at all", {{367, L}}, {{367, L}}, {"process air"}, {"has liquid: ", "Khí bay lên"}, false, false,
         untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestVessel w = Fresh();
        w.gas->startColor = untouched;
        if (c.playingBefore) {
            chemistry::ReactControllerProbe(w.rc).StartBubble();
            w.gas->Play();
        }
        chemistry::ReactControllerProbe(w.rc).ProcessAir(List(c.src), List(c.dst));
        EXPECT_TRUE(InfoInOrder(log, c.lines));
        for (const auto& line : c.absent) EXPECT_FALSE(log.Contains(LogLevel::Info, line)) << line;
        EXPECT_EQ(w.bubbles->IsEmitting(), c.bubbles);
        EXPECT_EQ(w.gas->IsEmitting(), c.cloud);
        EXPECT_EQ(w.gas->startColor, c.cloudColour);
        if (c.bubbles) {
            EXPECT_GT(w.rc->BubleStartTime(), 0.0f);
        }
        if (c.cloud) {
            EXPECT_EQ(w.rc->BubleStartTime(), 0.0f) << "a cloud ends the bubble timer";
        }
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }
}

// Brackets the ten-second limit from both sides: still bubbling at 9.9 s, stopped at 10.1 s with
// one OnAirEnd.
TEST_F(Effects, BubblesNobodyStopsEndTenSecondsLaterAndRaiseAirEnd) {
    int ended = 0;
    v.rc->OnAirEnd.Subscribe([&] { ++ended; });
    chemistry::ReactControllerProbe(v.rc).ProcessAir(List({{367, L}}), List({{367, L}, {1, G}}));
    ASSERT_TRUE(v.bubbles->IsEmitting());
    run.RunFor(9.9);
    EXPECT_TRUE(v.bubbles->IsEmitting());
    EXPECT_EQ(ended, 0);
    run.RunFor(0.2);
    EXPECT_FALSE(v.bubbles->IsEmitting());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(v.rc->BubleStartTime(), 0.0f);
    // Longer than a full bubble period, so a timer left running would raise the event again here.
    run.RunFor(11);
    EXPECT_EQ(ended, 1) << "once";
}

TEST_F(Effects, StartGasNotesTheTimeOnlyWhenThereIsGas) {
    run.RunFor(1);
    chemistry::ReactControllerProbe(v.rc).StartGas(List({{367, L}}), List({{367, L}}));
    EXPECT_TRUE(log.Contains(LogLevel::Info, "has liquid: "));
    EXPECT_FALSE(log.Contains(LogLevel::Info, "has air"));
    EXPECT_EQ(v.rc->AirStartTime(), 0.0f);
    chemistry::ReactControllerProbe(v.rc).StartGas({}, List({{600, G}}));
    // No frame has run since the call, so the noted time can be compared exactly once the clock is
    // narrowed to float.
    EXPECT_EQ(v.rc->AirStartTime(), static_cast<float>(e.Time())) << "noted even when no cloud forms";
}

// With a null container, setting the colour, starting bubbles and stopping gas log no error, while
// making a cloud logs one. The count is checked in between, so that error can only come from
// GenerateGas.
TEST_F(Effects, GasWithoutAVesselLogsAndDoesNotCrash) {
    auto* obj = engine::CreateObject("Bare");
    auto* bubbles = obj->AddComponent<engine::ParticleEffect>();
    auto* bare = obj->AddComponent<chemistry::ReactController>(
        [&](chemistry::ReactController& r) { r.bubbleEffect = bubbles; });
    bare->SetContainer(nullptr);
    chemistry::ReactControllerProbe(bare).SetGasColor();
    chemistry::ReactControllerProbe(bare).StartBubble();
    chemistry::ReactControllerProbe(bare).StopGas();
    EXPECT_FALSE(bubbles->IsEmitting()) << "bubbles stop even without a vessel";
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    chemistry::ReactControllerProbe(bare).GenerateGas();
    EXPECT_TRUE(log.Contains(LogLevel::Info, "generate gas"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// ---------------------------------------------------------------- fire

TEST_F(Effects, FireBurnsFiveToFiveAndAHalfSecondsWithItsSound) {
    chemistry::ReactControllerProbe(v.rc).StartFire();
    ASSERT_TRUE(v.fire->IsEmitting());
    bool soundAllAlong = true;
    const double burnt = Until(
        [&] {
            const bool burning = v.fire->IsEmitting();
            // Sampled only while the flames burn, because on the last call they are out and the
            // sound has stopped with them.
            if (burning) soundAllAlong = soundAllAlong && v.fireSound->IsPlaying();
            return burning;
        },
        10);
    EXPECT_GE(burnt, 5.0);
    EXPECT_LE(burnt, 5.5);
    EXPECT_TRUE(soundAllAlong);
    EXPECT_FALSE(v.fireSound->IsPlaying()) << "stopped with the flames";
    EXPECT_EQ(v.rc->RunningRoutines(), 0u);
}

TEST_F(Effects, FireBurnsSilentlyWithoutSound) {
    TestVessel w = Fresh(false);
    chemistry::ReactControllerProbe(w.rc).StartFire();
    const double burnt = Until([&] { return w.fire->IsEmitting(); }, 10);
    EXPECT_GE(burnt, 5.0);
    EXPECT_LE(burnt, 5.5);
    // Unlike the explosion below, a fire without sound logs no error.
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// Both fires drive one emitter. The first ends 5 to 5.5 s after its start and the second starts at
// 2 s, so the flame goes out 3 to 3.5 s after the second start.
TEST_F(Effects, TheFirstOfTwoFiresToEndPutsOutTheSharedFlame) {
    chemistry::ReactControllerProbe(v.rc).StartFire();
    run.RunFor(2);
    chemistry::ReactControllerProbe(v.rc).StartFire();
    const double burnt = Until([&] { return v.fire->IsEmitting(); }, 10);
    EXPECT_LE(burnt, 3.5);
    EXPECT_FALSE(v.fireSound->IsPlaying());
    EXPECT_EQ(v.rc->RunningRoutines(), 1u) << "the second fire still runs";
    // Covers the longest gap: if the first fire ends at 5 s and the second at 7.5 s, 2.5 s remain.
    run.RunFor(2.6);
    EXPECT_EQ(v.rc->RunningRoutines(), 0u);
}

// ---------------------------------------------------------------- explosion and fireworks

TEST_F(Effects, ExplosionSoundIsCutAfterFifteenHundredths) {
    chemistry::ReactControllerProbe(v.rc).StartExplosive();
    EXPECT_EQ(v.explosion->PlayCount(), 1);
    ASSERT_TRUE(v.explosionSound->IsPlaying());
    const double heard = Until([&] { return v.explosionSound->IsPlaying(); }, 1);
    EXPECT_GE(heard, 0.15);
    // The cut happens on a frame, so it may come one frame late: 0.15 + 0.0167 s. The 1e-9 takes
    // up rounding in the clock.
    EXPECT_LE(heard, 0.15 + kFrame + 1e-9);
    EXPECT_TRUE(v.explosion->IsEmitting()) << "the effect plays out by itself";
}

TEST_F(Effects, ExplosionWithoutSoundStillPlaysAndReportsTheMissingSound) {
    TestVessel w = Fresh(false);
    chemistry::ReactControllerProbe(w.rc).StartExplosive();
    EXPECT_EQ(w.explosion->PlayCount(), 1);
    run.RunFor(0.3);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(w.rc->RunningRoutines(), 0u);
}

TEST_F(Effects, FireworksSparkFiveToFiveAndAHalfSecondsWithoutSound) {
    int done = 0;
    // Started by hand to pass a completion callback, which the Start method used further down is
    // not given.
    v.rc->StartRoutine(chemistry::ReactControllerProbe(v.rc).ExplosiveWithFireworks([&] { ++done; }));
    ASSERT_TRUE(v.fireworks->IsEmitting());
    const double lit = Until([&] { return v.fireworks->IsEmitting(); }, 10);
    EXPECT_GE(lit, 5.0);
    EXPECT_LE(lit, 5.5);
    EXPECT_EQ(done, 1);
    chemistry::ReactControllerProbe(v.rc).StartExplosiveWithFireworks();
    EXPECT_EQ(v.fireworks->PlayCount(), 2);
    EXPECT_EQ(v.SoundPlays(), 0);
}

// ---------------------------------------------------------------- boiling

TEST_F(Effects, BoilingSoundStopsWhenTheVesselsBoilEnds) {
    // A boil needs visible liquid; asked for while it is hidden, it ends at once, as a case below
    // shows.
    v.vessel->ShowLiquid();
    chemistry::ReactControllerProbe(v.rc).StartBoiling();
    ASSERT_TRUE(v.boilingSound->IsPlaying());
    const double heard = Until([&] { return v.boilingSound->IsPlaying(); }, 20);
    EXPECT_GE(heard, 10.0);
    EXPECT_LE(heard, 10.6);
}

TEST_F(Effects, ABoilAlwaysEndsCalmedWithItsSoundStopped) {
    struct Case {
        const char* name;
        bool liquidShown;   // when the boil is asked for
        // 3 s falls within the ten-second boil and 12 s in the calming after it.
        double emptyAfter;  // the vessel is emptied then (below 0: never)
    };
    const std::vector<Case> cases{
        {"emptied during the boil", true, 3},
        {"emptied during the calm", true, 12},
        {"asked for while the liquid is hidden", false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestVessel w = Fresh();
        if (c.liquidShown) w.vessel->ShowLiquid();
        chemistry::ReactControllerProbe(w.rc).StartBoiling();
        if (c.emptyAfter >= 0) {
            run.RunFor(c.emptyAfter);
            w.rc->Refresh();
            w.vessel->Refresh();
        }
        // Too short for a boil to end by itself: emptied at 3 s it would have about 7 s left, so
        // the calm must come from the emptying.
        run.RunFor(0.1);
        EXPECT_FALSE(w.boilingSound->IsPlaying()) << "the boiling sound stops";
        EXPECT_TRUE(w.liquid->reactsToMovement);
        EXPECT_FALSE(w.liquid->smoke);
        EXPECT_EQ(w.liquid->sparkleIntensity, 0.0f) << "calm";
        // The next water poured in is still water.
        run.RunFor(3);
        w.vessel->SetLiquidFill(0);
        w.vessel->ShowLiquid();
        w.vessel->LiquidRising(0.3f, 3, nullptr);
        run.RunFor(4);
        EXPECT_FALSE(w.liquid->smoke) << "no steam";
        EXPECT_EQ(w.liquid->turbulence, 0.1f);
        EXPECT_EQ(w.liquid->speed, 1.0f);
    }
}

TEST_F(Effects, ALiquidPouredJustAfterEmptyingIsShown) {
    v.vessel->SetLiquidColor(Hex("#FF0000FF"));
    v.vessel->LiquidRising(0.3f, 1, nullptr);
    run.RunFor(2.5);
    ASSERT_TRUE(v.vessel->HasLiquid());
    v.rc->Refresh();
    v.vessel->Refresh();
    EXPECT_FALSE(v.vessel->HasLiquid()) << "the liquid on its way out does not count";
    run.RunFor(0.3);
    // The menu's pour, 0.8 s after the press.
    ASSERT_FALSE(v.vessel->HasLiquid());
    v.vessel->SetLiquidFill(0);
    v.vessel->ShowLiquid();
    v.vessel->LiquidRising(0.3f, 3, nullptr);
    // Runs past the 3 s rise, so a late hide left over from the emptying would show up here.
    run.RunFor(5);
    EXPECT_TRUE(v.vessel->HasLiquid()) << "the emptying does not hide the new liquid";
    EXPECT_NEAR(v.liquid->fill, 0.3f, 0.01f);
    // The inner parentheses keep the commas of the braces from splitting the macro's arguments.
    EXPECT_EQ(v.vessel->GetLiquidColor(), (Color{1, 1, 1, 0.125f})) << "the old colour is gone";
}

TEST_F(Effects, BoilingWithoutTheSoundControllerStillBoilsSilently) {
    struct Case {
        const char* name;
        bool soundAtStart;
        bool soundAtEnd;
    };
    const std::vector<Case> cases{
        {"no sound at all", false, false},
        {"sound gone before the boil ends", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestVessel w = Fresh(c.soundAtStart);
        w.vessel->ShowLiquid();
        chemistry::ReactControllerProbe(w.rc).StartBoiling();
        EXPECT_FALSE(w.liquid->reactsToMovement) << "the liquid boils";
        // Both rows leave soundAtEnd false, so from here on the boil has to end without a sound
        // controller.
        w.rc->SetSound(c.soundAtEnd ? w.sound : nullptr);
        run.RunFor(5);
        EXPECT_TRUE(w.liquid->smoke);
        run.RunFor(11);
        EXPECT_TRUE(w.liquid->reactsToMovement) << "and calms after its ten seconds";
        EXPECT_FALSE(w.liquid->smoke);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    }
}
