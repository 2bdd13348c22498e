/*
 * Drives the lab's liquid, gas, powder and solid visuals through a headless engine and checks the
 * values they write and the moments their callbacks arrive. The Lab helper owns the engine, its
 * runner and a vessel object; a test builds a visual there, starts a fade, boil or dissolve, then
 * advances game time frame by frame. Levels are sampled inside the fixed steps, while most times
 * are noted after whole frames, so many time bounds carry a step or a frame of slack. A probe must
 * exist before the frames it is to record.
 */
#include "lab/PhaseVisuals.h"

#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

using namespace engine;
using lab::PowderController;
using lab::VS_AirController;
using lab::VS_LiquidRendererController;
using lab::VS_RockSolidController;

namespace {

// Slack for times that are noted after a frame: an event inside the frame is seen up to this much
// late.
constexpr double kFrame = 1.0 / 60;

// Stands for the vessel, which runs the liquid's rise and fade-out.
struct Host : Component {};

// Samples a value in every fixed step, before the step's routines run.
struct FixedProbe : Component {
    // May be empty: the component is added before its function is assigned, hence the check in
    // FixedUpdate.
    std::function<void()> onStep;
    void FixedUpdate() override {
        if (onStep) onStep();
    }
};

// Members are initialised in the order they stand, so the engine must stay first: the runner keeps
// a reference to it and the vessel is created in it.
struct Lab {
    Engine e;
    HeadlessRunner run{e};
    Host* host = e.CreateObject("vessel")->AddComponent<Host>();

    // The renderer goes on before the controller, and on the same object, because RendererOf looks
    // it up from the controller and dereferences the result unchecked.
    VS_LiquidRendererController* MakeLiquid() {
        auto* obj = e.CreateObject("liquid");
        obj->AddComponent<LiquidRenderer>();
        return obj->AddComponent<VS_LiquidRendererController>();
    }
    // Records `value()` at every fixed step from now on.
    std::vector<float>& Probe(std::function<float()> value) {
        // The function runs in later frames, after Probe has returned, so whatever it captures by
        // reference must outlive those frames.
        auto* p = e.CreateObject("probe")->AddComponent<FixedProbe>();
        samples.emplace_back();
        auto* out = &samples.back();
        p->onStep = [out, value] { out->push_back(value()); };
        return *out;
    }
    // Runs frames until `done` holds after one, at most `seconds` of game time.
    void RunUntil(const std::function<bool()>& done, double seconds) {
        // The limit counts from the current game time, not from zero. Running into it is silent,
        // so callers assert afterwards that the event they waited for was recorded.
        const double end = e.Time() + seconds;
        while (e.Time() < end) {
            run.Frame();
            if (done()) return;
        }
    }
    std::deque<std::vector<float>> samples{}; // keeps references stable
};

LiquidRenderer& RendererOf(VS_LiquidRendererController* c) { return *c->GetComponent<LiquidRenderer>(); }

// Each sample's distance to `target` is `factor` times the previous one's.
void ExpectGeometric(const std::vector<float>& s, float target, float factor, size_t count) {
    // A fatal assertion in a helper leaves the helper, not the test. Here it keeps the loop from
    // reading past the samples when too few steps ran.
    ASSERT_GE(s.size(), count);
    // Starts at the second sample because each check needs a predecessor; a count of 140 gives 139
    // comparisons.
    for (size_t i = 1; i < count; ++i)
        EXPECT_NEAR(target - s[i], (target - s[i - 1]) * factor, 1e-5f) << "step " << i;
}

} // namespace

// ---------------------------------------------------------------- liquid

TEST(LiquidVisual, ColourAlphaDependsOnTheGivenAlphaAndGetColorReturnsTheSecondary) {
    struct Case {
        float alpha, mainAlpha;
    };
    // The switch lies at 0.7, which itself belongs to the upper side: 0.69 gives a main alpha of
    // 0.25, while 0.7 and 1.0 give 0.375. The expected alphas are exact binary fractions, so they
    // can be compared without a tolerance.
    for (Case c : {Case{0.69f, 0.25f}, Case{0.7f, 0.375f}, Case{1.0f, 0.375f}}) {
        Lab lab;
        auto* liquid = lab.MakeLiquid();
        liquid->SetColor({0.2f, 0.4f, 0.6f, c.alpha});
        auto& r = RendererOf(liquid);
        EXPECT_EQ(r.mainColor, (Color{0.2f, 0.4f, 0.6f, c.mainAlpha})) << c.alpha;
        EXPECT_EQ(r.foamColor, (Color{1, 1, 1, 0.25f}));
        // The alpha of 0.125 is neither the given one nor the main colour's, so a caller can't get
        // back the alpha it passed to SetColor.
        EXPECT_EQ(liquid->GetColor(), (Color{0.2f, 0.4f, 0.6f, 0.125f})) << c.alpha;
        liquid->SetFill(0.42f);
        EXPECT_EQ(r.fill, 0.42f);
    }
}

// With a bound of 0.3 the first step gives 0.009, and each later step closes 3% of the remaining
// gap. After 3 s, about 150 steps, some 0.003 is still missing, which is why the rise has to end
// with a snap.
TEST(LiquidVisual, RiseStaysBelowItsBoundUntilTheTimeThenSnapsAndCallsBackASecondLater) {
    Lab lab;
    auto* liquid = lab.MakeLiquid();
    auto& r = RendererOf(liquid);
    auto& steps = lab.Probe([&] { return r.fill; });
    std::optional<double> calledAt;
    lab.host->StartRoutine(liquid->FadeIn(0.3f, 3, [&] { calledAt = lab.e.Time(); }));
    EXPECT_FLOAT_EQ(r.fill, 0.3f * 0.03f) << "the first step is taken at once";
    EXPECT_TRUE(liquid->fadein);

    std::optional<double> snappedAt;
    // A plain loop instead of RunUntil: ASSERT_LT returns without a value, which a lambda
    // returning bool can't do. The limit of 6 s leaves room beyond the 3 s rise and the 1 s wait.
    while (!calledAt && lab.e.Time() < 6) {
        lab.run.Frame();
        // Frame times are summed in floating point, so the frame at 3 s may read slightly less;
        // the margin keeps it out of the strict check.
        if (lab.e.Time() < 3 - 1e-9) {
            ASSERT_LT(r.fill, 0.3f) << lab.e.Time();
        } else if (!snappedAt && r.fill == 0.3f) {
            snappedAt = lab.e.Time();
        }
    }
    // 140 samples cover about 2.8 s, which keeps the final snap out of the geometric check.
    ExpectGeometric(steps, 0.3f, 0.97f, 140);
    ASSERT_TRUE(snappedAt && calledAt);
    // The snap happens in the first fixed step past the time and is seen after that frame, so it
    // may come one step plus one frame late, at about 3.037 s.
    EXPECT_LE(*snappedAt, 3 + 0.02 + kFrame);
    EXPECT_GE(*calledAt - *snappedAt, 1 - 1e-9);
    EXPECT_LE(*calledAt - *snappedAt, 1 + kFrame + 1e-9);
    EXPECT_EQ(r.fill, 0.3f);
    EXPECT_FALSE(liquid->fadein);
}

TEST(LiquidVisual, FadeOutSinksGeometricallyThenEmptiesAndCallsBackASecondLater) {
    Lab lab;
    auto* liquid = lab.MakeLiquid();
    auto& r = RendererOf(liquid);
    liquid->SetFill(0.3f);
    // The probe is made before the fade starts, yet its first sample comes in the first fixed step
    // after the start, when the fade is already running.
    auto& steps = lab.Probe([&] { return r.fill; });
    std::optional<double> calledAt;
    lab.host->StartRoutine(liquid->FadeOut(1, [&] { calledAt = lab.e.Time(); }));
    EXPECT_TRUE(liquid->fadeout);

    std::optional<double> emptiedAt;
    float lastLevel = r.fill;
    lab.RunUntil(
        [&] {
            // The order matters: the emptying is noted first, so the zero of the snap doesn't
            // overwrite the last level of the gradual part.
            if (!emptiedAt && r.fill == 0) emptiedAt = lab.e.Time();
            if (!emptiedAt) lastLevel = r.fill;
            return calledAt.has_value();
        },
        4);
    // k = 0.3 x 0.02 / 1: each step keeps 99.4% of the level.
    for (size_t i = 1; i < 45; ++i) EXPECT_NEAR(steps[i], steps[i - 1] * 0.994f, 1e-6f) << i;
    // 50 steps at 0.994 leave about 74%, or 0.222, which lies within 0.01 of the expected 0.225.
    // The fade thus covers only part of the way, and the snap removes the rest.
    EXPECT_NEAR(lastLevel, 0.3f * 0.75f, 0.01f) << "about a quarter gone when the time is up";
    ASSERT_TRUE(emptiedAt && calledAt);
    EXPECT_GT(*emptiedAt, 1.0);
    EXPECT_LE(*emptiedAt, 1 + 0.02 + kFrame);
    EXPECT_NEAR(*calledAt - *emptiedAt, 1.0, kFrame + 1e-9);
    EXPECT_FALSE(liquid->fadeout);
}

TEST(LiquidVisual, ATimeOfZeroOrLessSnapsAtTheFirstStep) {
    struct Case {
        bool rise;
        float time;
    };
    for (Case c : {Case{true, 0}, Case{true, -1}, Case{false, 0}, Case{false, -1}}) {
        Lab lab;
        auto* liquid = lab.MakeLiquid();
        // Starts at the opposite end from the expected result, so a fade that did nothing would
        // fail the check.
        liquid->SetFill(c.rise ? 0.0f : 0.3f);
        bool called = false;
        if (c.rise)
            lab.host->StartRoutine(liquid->FadeIn(0.3f, c.time, [&] { called = true; }));
        else
            lab.host->StartRoutine(liquid->FadeOut(c.time, [&] { called = true; }));
        // Waits for a fixed step, not just a frame: a frame shorter than the step may pass without
        // one.
        lab.RunUntil([&] { return lab.e.FixedStepCount() >= 1; }, 1);
        EXPECT_EQ(RendererOf(liquid).fill, c.rise ? 0.3f : 0.0f) << c.rise << " " << c.time;
        // Covers the one-second wait before the callback, which still applies when the fade itself
        // takes no time.
        lab.run.RunFor(1.1);
        EXPECT_TRUE(called) << c.rise << " " << c.time;
    }
}

TEST(LiquidVisual, FadeOutDuringARiseWaitsForTheRiseAndItsSecondThenFadesFromItsBound) {
    Lab lab;
    auto* liquid = lab.MakeLiquid();
    auto& r = RendererOf(liquid);
    // Frame numbers are compared here instead of times, since the hand-over from rise to fade is
    // expected within one frame.
    std::optional<uint64_t> riseDoneFrame, fadeDoneFrame;
    lab.host->StartRoutine(liquid->FadeIn(0.3f, 3, [&] { riseDoneFrame = lab.e.FrameCount(); }));
    lab.run.RunFor(0.5);
    // Called with the rise about half a second in and the level far below 0.3. The fade has to
    // take its rate from the level at its real start, not from the level at this call.
    lab.host->StartRoutine(liquid->FadeOut(1, [&] { fadeDoneFrame = lab.e.FrameCount(); }));
    EXPECT_FALSE(liquid->fadeout) << "waits while the rise runs";

    std::optional<uint64_t> fadeBegan;
    float firstFaded = 0, before = r.fill;
    lab.RunUntil(
        [&] {
            if (!fadeBegan && liquid->fadeout) {
                // Read after the frame, while the rise's number is taken inside its callback. The
                // two agree only if the waiting fade resumes later in that same frame.
                fadeBegan = lab.e.FrameCount();
                firstFaded = r.fill;
            }
            if (!fadeBegan) {
                EXPECT_GE(r.fill, before) << "nothing fades before the rise is over";
                before = r.fill;
            }
            return fadeDoneFrame.has_value();
        },
        8);
    // Guards the dereferences below. The 8 s limit exceeds the roughly 6 s needed: a 3 s rise, a 1
    // s fade and a one-second wait after each.
    ASSERT_TRUE(riseDoneFrame && fadeBegan && fadeDoneFrame);
    EXPECT_EQ(*fadeBegan, *riseDoneFrame) << "begins at the end of the frame the rise called back in";
    // One step is already taken when the fade is first seen: 0.3 x 0.994 = 0.2982.
    EXPECT_FLOAT_EQ(firstFaded, 0.3f * (1 - 0.3f * 0.02f));
    EXPECT_EQ(r.fill, 0.0f);
}

TEST(LiquidVisual, DestroyingTheVisualEndsTheVesselsRiseWithoutItsCallback) {
    Lab lab;
    auto* liquid = lab.MakeLiquid();
    bool called = false;
    // The vessel runs the routine and stays alive, so what ends it is the loss of the liquid that
    // the routine works on. The handle shows that it has really ended and isn't merely waiting.
    auto handle = lab.host->StartRoutine(liquid->FadeIn(0.3f, 1, [&] { called = true; }));
    lab.run.RunFor(0.5);
    lab.e.Destroy(&liquid->Owner());
    // Longer than what was left of the rise plus its one-second wait, so a surviving routine would
    // have called back by now.
    lab.run.RunFor(3);
    EXPECT_FALSE(called);
    EXPECT_FALSE(handle.IsRunning());
}

// The parameters climb for 1 s, the smoke starts at 5 s, and the callback comes at the given time
// but no earlier than 5 s. Calming then lowers the parameters within 1 s, while the smoke stays on
// until 5 s after the callback. For a time of 10 the smoke ends near 15 s, for a time of 1 near 10
// s.
TEST(LiquidVisual, BoilRampsUpSmokesCalmsAndCallsBackAtItsTime) {
    struct Case {
        float time;
        double completeAt; // the ramp to boilTime always runs in full
    };
    for (Case c : {Case{10, 10}, Case{1, 5}}) {
        Lab lab;
        auto* liquid = lab.MakeLiquid();
        auto& r = RendererOf(liquid);
        std::optional<double> fullAt, smokeOnAt, completeAt, smokeOffAt;
        bool calmingAtComplete = false;
        int halfways = 0;
        liquid->Boil(c.time, [&] {
            completeAt = lab.e.Time();
            // Sampled inside the callback, because the frame's end would show a later state. The
            // wave frequency is already below 2, so the first calming move precedes the callback;
            // the smoke is still on.
            calmingAtComplete = r.reactsToMovement && r.smoke && r.waveFrequency < 2 && r.waveFrequency > 1;
        });
        EXPECT_FALSE(r.reactsToMovement);
        lab.RunUntil(
            [&] {
                // The comparisons are exact, so the ramp has to land on its end values. Since the
                // frequency must stay below 2 until this holds, the four parameters have to arrive
                // in the same frame.
                if (!fullAt && r.waveFrequency == 2 && r.turbulence == 0.1f && r.sparkleIntensity == 2.5f &&
                    r.speed == 2)
                    fullAt = lab.e.Time();
                if (!fullAt) {
                    EXPECT_LT(r.waveFrequency, 2) << lab.e.Time();
                }
                // Both ramps move every parameter with the one t = wave frequency - 1.
                const float t = r.waveFrequency - 1;
                EXPECT_NEAR(r.sparkleIntensity, 2.5f * t, 1e-5f) << lab.e.Time();
                EXPECT_NEAR(r.speed, r.waveFrequency, 1e-6f) << lab.e.Time();
                // The exception among the parameters: turbulence climbs with the others but keeps
                // 0.1 through the calming and afterwards.
                EXPECT_NEAR(r.turbulence, completeAt ? 0.1f : 0.1f * t, 1e-6f) << lab.e.Time();
                // Both ramps start from their own zero: the climb at the start of the test, the
                // calming at the callback.
                const double sinceRamp = lab.e.Time() - (completeAt ? *completeAt : 0.0);
                // Half a second is a whole number of frames, so one frame in each ramp hits it.
                // The count is checked at the end, as otherwise a missed hit would skip the check
                // unnoticed.
                if (std::abs(sinceRamp - 0.5) < 1e-6) {
                    EXPECT_NEAR(t, 0.5f, 2 * kFrame) << "halfway through a ramp at " << lab.e.Time();
                    ++halfways;
                }
                if (!smokeOnAt && r.smoke) smokeOnAt = lab.e.Time();
                // Smoke is also off before the boil reaches it, so the end counts only once the
                // start was seen.
                if (smokeOnAt && !smokeOffAt && !r.smoke) smokeOffAt = lab.e.Time();
                return smokeOffAt.has_value();
            },
            20);
        ASSERT_TRUE(fullAt && smokeOnAt && completeAt && smokeOffAt) << c.time;
        EXPECT_NEAR(*fullAt, 1.0, 2 * kFrame) << c.time;
        EXPECT_NEAR(*smokeOnAt, 5.0, 2 * kFrame) << c.time;
        EXPECT_NEAR(*completeAt, c.completeAt, 3 * kFrame) << c.time;
        EXPECT_TRUE(calmingAtComplete) << "called back as the calming begins; " << c.time;
        EXPECT_EQ(halfways, 2) << c.time;
        EXPECT_NEAR(*smokeOffAt - *completeAt, 5.0, 2 * kFrame) << c.time;
        EXPECT_EQ(r.waveFrequency, 1);
        EXPECT_EQ(r.turbulence, 0.1f);
        EXPECT_EQ(r.sparkleIntensity, 0);
        EXPECT_EQ(r.speed, 1);
        EXPECT_TRUE(r.reactsToMovement);
    }
}

// No boil precedes the call, and calming still takes its full 5 s before the callback.
TEST(LiquidVisual, StopBoilCallsBackWhenCalm) {
    Lab lab;
    auto* liquid = lab.MakeLiquid();
    std::optional<double> calmAt;
    liquid->StopBoil([&] { calmAt = lab.e.Time(); });
    lab.run.RunFor(6);
    ASSERT_TRUE(calmAt);
    EXPECT_NEAR(*calmAt, 5.0, 2 * kFrame);
    EXPECT_FALSE(RendererOf(liquid).smoke);
}

// ---------------------------------------------------------------- gas

TEST(GasVisual, ColourSetsMaterialStartColourAndFadingGradient) {
    struct Case {
        float alpha;
        Color emission;
        float mainAlpha;
        const char* line;
    };
    // The full alpha keeps the colour as emission, while the half alpha gives black. In both rows
    // the main alpha is a quarter of the given one: 1.0 gives 0.25 and 0.5 gives 0.125.
    for (Case c : {Case{1.0f, {0.2f, 0.4f, 0.6f, 1.0f}, 0.25f, "set gas color: RGBA(0.200, 0.400, 0.600, 1.000)"},
                   Case{0.5f, Color::Black(), 0.125f, "set gas color: RGBA(0.200, 0.400, 0.600, 0.500)"}}) {
        Lab lab;
        LogCapture log;
        auto* fxObj = lab.e.CreateObject("gas fx");
        auto* fx = fxObj->AddComponent<ParticleEffect>();
        // The renderer sits on the effect's object, not on the controller's, so the controller has
        // to reach the material through its effect.
        auto* renderer = fxObj->AddComponent<Renderer>();
        auto* gas = lab.e.CreateObject("gas")->AddComponent<VS_AirController>([&](auto& g) { g.effect = fx; });
        const Color color{0.2f, 0.4f, 0.6f, c.alpha};
        gas->SetColor(color);
        EXPECT_TRUE(log.Contains(LogLevel::Info, c.line)) << c.alpha;
        EXPECT_EQ(renderer->material.GetColor("_EmissionColor"), c.emission) << c.alpha;
        EXPECT_EQ(renderer->material.color, (Color{0.2f, 0.4f, 0.6f, c.mainAlpha})) << c.alpha;
        EXPECT_EQ(fx->startColor, color);
        const auto& g = fx->colorOverLifetime;
        ASSERT_EQ(g.colorKeys.size(), 2u);
        EXPECT_EQ(g.colorKeys[0].color, color);
        EXPECT_EQ(g.colorKeys[1].color, color);
        EXPECT_EQ(g.colorKeys[1].time, 1.0f);
        ASSERT_EQ(g.alphaKeys.size(), 4u);
        // Particles fade in over the first tenth of their life and out over the last. The
        // gradient's colour keys are equal, so only the alpha changes over a lifetime.
        const float alphas[] = {0, 1, 1, 0}, times[] = {0, 0.1f, 0.9f, 1};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(g.alphaKeys[i].alpha, alphas[i]);
            EXPECT_EQ(g.alphaKeys[i].time, times[i]);
        }

        gas->Play();
        EXPECT_TRUE(fx->IsEmitting());
        gas->Stop();
        EXPECT_FALSE(fx->IsEmitting());
    }
}

// ---------------------------------------------------------------- powder

TEST(PowderVisual, TakesItsOwnEffectAtItsFirstFrameAndUsesTheTemplatesBefore) {
    Lab lab;
    auto* templateFx = lab.e.CreateObject("template fx")->AddComponent<ParticleEffect>();
    auto* heapObj = lab.e.CreateObject("heap");
    auto* ownFx = heapObj->AddComponent<ParticleEffect>();
    // The initialiser presets the effect as a template would. The heap has an effect of its own
    // too, so the test can tell which one is used.
    auto* heap = heapObj->AddComponent<PowderController>([&](auto& p) { p.effect = templateFx; });
    heap->Precipitate();
    EXPECT_TRUE(templateFx->IsEmitting()) << "created and used in the same frame";
    EXPECT_FALSE(ownFx->IsEmitting());
    lab.run.Frame();
    EXPECT_EQ(heap->effect.Get(), ownFx);
    // The template effect was already emitting, so it is the own effect that shows where this
    // second call went.
    heap->Precipitate();
    EXPECT_TRUE(ownFx->IsEmitting());
}

TEST(PowderVisual, SetColorWritesEmissionOnlyWhereThereIsARenderer) {
    Lab lab;
    auto* plain = lab.e.CreateObject("plain")->AddComponent<PowderController>();
    plain->SetColor(Color::White());
    // The call neither fails without a renderer nor adds one.
    EXPECT_EQ(plain->GetComponent<Renderer>(), nullptr);

    auto* obj = lab.e.CreateObject("drawn");
    auto* renderer = obj->AddComponent<Renderer>();
    auto* heap = obj->AddComponent<PowderController>();
    heap->SetColor({0.1f, 0.2f, 0.3f, 1});
    EXPECT_EQ(renderer->material.GetColor("_EmissionColor"), (Color{0.1f, 0.2f, 0.3f, 1}));
}

TEST(PowderVisual, DissolveStopsEmittingAndCallsBackExactlyTwoSecondsLater) {
    struct Case {
        bool withEffect;
        bool runByVessel;
    };
    // Covers a heap with and without an effect, and the routine run by the vessel instead of by
    // the heap itself; the delay must not depend on either.
    for (Case c : {Case{true, false}, Case{false, false}, Case{true, true}}) {
        Lab lab;
        auto* obj = lab.e.CreateObject("heap");
        ParticleEffect* fx = c.withEffect ? obj->AddComponent<ParticleEffect>() : nullptr;
        auto* heap = obj->AddComponent<PowderController>();
        // Lets the heap take its own effect before it is used, and moves the clock off zero so
        // that the delay is measured from the call.
        lab.run.Frames(3);
        heap->Precipitate();
        const double calledFrom = lab.e.Time();
        std::optional<double> calledAt;
        auto done = [&] { calledAt = lab.e.Time(); };
        if (c.runByVessel)
            lab.host->StartRoutine(heap->DissolveRoutine(done));
        else
            heap->Dissolve(done);
        if (fx) {
            EXPECT_FALSE(fx->IsEmitting());
        }
        lab.run.RunFor(3);
        ASSERT_TRUE(calledAt) << c.withEffect << c.runByVessel;
        // No frame of slack is needed: 2 s is a whole number of frames, 120 of them at kFrame.
        EXPECT_NEAR(*calledAt - calledFrom, 2.0, 1e-6) << c.withEffect << c.runByVessel;
    }
}

// ---------------------------------------------------------------- solids

namespace {

// The empty overrides leave just the base's own behaviour, the origin and the kinematic switches,
// to be tested.
struct PlainSolid : lab::VS_SolidController {
    void Play() override {}
    void SetColor(Color) override {}
    void FadeOut(float, lab::Action) override {}
    void FadeIn(float, lab::Action) override {}
};

VS_RockSolidController* MakeRock(Lab& lab, float fill) {
    auto* obj = lab.e.CreateObject("rock");
    // The starting level is set before the controller exists, so a fade begins from the level the
    // test chose.
    obj->AddComponent<Renderer>()->material.SetFloat("_Fill", fill);
    return obj->AddComponent<VS_RockSolidController>();
}

float FillOf(VS_RockSolidController* rock) { return rock->GetComponent<Renderer>()->material.GetFloat("_Fill"); }

} // namespace

TEST(SolidVisual, ReturnsAboveItsFirstPlaceWithItsFirstWorldRotation) {
    Lab lab;
    auto* table = lab.e.CreateObject("table");
    table->transform.localRotation = Quat::Euler(0, 90, 0);
    auto* obj = lab.e.CreateObject("lump", &table->transform);
    obj->transform.localPosition = {1, 2, 3};
    obj->transform.localRotation = Quat::Euler(0, 30, 0);
    auto* solid = obj->AddComponent<PlainSolid>();
    // The origin is taken in the first frame, so the lump must be placed before it and moved after
    // it.
    lab.run.Frame();
    const Quat firstWorld = obj->transform.Rotation();
    EXPECT_EQ(solid->originPosition, (Vec3{1, 2, 3}));

    obj->transform.localPosition = {5, 5, 5};
    obj->transform.localRotation = Quat::Euler(45, 0, 0);
    table->transform.localRotation = Quat::Euler(0, 10, 0);
    // Position returns relative to the parent, rotation in world space. The lump first faced 90 +
    // 30 = 120 degrees about y; with the table now at 10, its local rotation has to become 110.
    solid->ReturnOrigin();
    EXPECT_EQ(obj->transform.localPosition, (Vec3{1, 2.18f, 3}));
    const Quat now = obj->transform.Rotation();
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(now.x * firstWorld.x + now.y * firstWorld.y + now.z * firstWorld.z + now.w * firstWorld.w),
                1.0f, 1e-5f);

    // A rock solid keeps no origin.
    auto* rockObj = lab.e.CreateObject("rock");
    rockObj->transform.localPosition = {4, 4, 4};
    auto* rock = rockObj->AddComponent<VS_RockSolidController>();
    lab.run.Frame();
    EXPECT_EQ(rock->originPosition, (Vec3{}));
}

TEST(SolidVisual, KinematicSwitchesNeedABody) {
    Lab lab;
    auto* bare = lab.e.CreateObject("bare")->AddComponent<PlainSolid>();
    bare->EnableKinematic();
    EXPECT_EQ(bare->GetComponent<PhysicsBody>(), nullptr);

    auto* obj = lab.e.CreateObject("lump");
    auto* body = obj->AddComponent<PhysicsBody>();
    auto* solid = obj->AddComponent<PlainSolid>();
    solid->EnableKinematic();
    EXPECT_TRUE(body->isKinematic);
    solid->DisableKinematic();
    EXPECT_FALSE(body->isKinematic);
}

TEST(RockVisual, PlayAndColourSetMaterialParameters) {
    Lab lab;
    auto* rock = MakeRock(lab, 0);
    rock->Play();
    EXPECT_EQ(FillOf(rock), 1.0f);
    rock->SetColor({0.5f, 0.5f, 0, 1});
    EXPECT_EQ(rock->GetComponent<Renderer>()->material.GetColor("_TextureColor"), (Color{0.5f, 0.5f, 0, 1}));
}

// The level heads for an intermediate value and then jumps to the end. In goes from 0 towards 0.8,
// 0.032 after one step and about 0.70 after 1 s, then snaps to 1. Out goes from 1 towards 0.3,
// 0.986 after one step and about 0.55 after 1 s, then snaps to 0.
TEST(RockVisual, FadesTakeOneSecondWhateverTheTimeAskedThenCallBackASecondLater) {
    struct Case {
        bool fadeIn;
        float startFill, target, factor;
    };
    // In: 0.8 is approached by 2 x 0.02 per step. Out: 0.3 by F0 x 0.02.
    for (Case c : {Case{true, 0, 0.8f, 0.96f}, Case{false, 1, 0.3f, 0.98f}}) {
        Lab lab;
        auto* rock = MakeRock(lab, c.startFill);
        auto& steps = lab.Probe([&] { return FillOf(rock); });
        std::optional<double> calledAt, snappedAt;
        auto done = [&] { calledAt = lab.e.Time(); };
        if (c.fadeIn)
            rock->FadeIn(7, done);
        else
            rock->FadeOut(7, done);
        EXPECT_TRUE(c.fadeIn ? rock->fadein : rock->fadeout);
        const float end = c.fadeIn ? 1.0f : 0.0f;
        // The limit of 4 s is below the 7 s asked for, so a fade that honoured its argument would
        // fail here.
        lab.RunUntil(
            [&] {
                if (!snappedAt && FillOf(rock) == end) snappedAt = lab.e.Time();
                return calledAt.has_value();
            },
            4);
        ExpectGeometric(steps, c.target, c.factor, 45);
        ASSERT_TRUE(snappedAt && calledAt) << c.fadeIn;
        EXPECT_GT(*snappedAt, 1.0) << c.fadeIn;
        EXPECT_LE(*snappedAt, 1 + 0.02 + kFrame) << c.fadeIn;
        EXPECT_NEAR(*calledAt - *snappedAt, 1.0, kFrame + 1e-9) << c.fadeIn;
        EXPECT_FALSE(rock->fadein || rock->fadeout);
    }
}

// A level of 0.3 is what the fade-out approaches, so from there nothing is left to do gradually
// and the level drops to 0 within the call, before a frame has run. The second rock shows that a
// fade-out called during a fade-in waits until that one has called back.
TEST(RockVisual, FadeOutFromTheFloorEmptiesAtOnceAndWaitsForAFadeIn) {
    Lab lab;
    auto* low = MakeRock(lab, 0.3f);
    // An empty callback is passed, so the fade has to cope with having nobody to notify.
    low->FadeOut(1, {});
    EXPECT_EQ(FillOf(low), 0.0f);

    auto* rock = MakeRock(lab, 0);
    std::optional<uint64_t> inDone;
    bool outDone = false;
    rock->FadeIn(1, [&] { inDone = lab.e.FrameCount(); });
    rock->FadeOut(1, [&] { outDone = true; });
    EXPECT_FALSE(rock->fadeout);
    std::optional<uint64_t> outBegan;
    lab.RunUntil(
        [&] {
            if (!outBegan && rock->fadeout) outBegan = lab.e.FrameCount();
            return outDone;
        },
        6);
    ASSERT_TRUE(inDone && outBegan);
    EXPECT_EQ(*outBegan, *inDone);
    EXPECT_EQ(FillOf(rock), 0.0f);
}
