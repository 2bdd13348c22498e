/*
 * Steps small scenes built in code through a headless engine and compares the effect components
 * with closed-form positions and times. Each scene sets a component's fields in the callback given
 * to AddComponent, then attaches it to a vessel whose position it follows, and runs frame by
 * frame. Results are read from transforms, public fields and weak references between frames, so
 * the time checks carry a frame of slack. The circle tests share one fixture, which places mover
 * and vessel at the same point before the first frame.
 */
#include "lab/Effects.h"

#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

using namespace engine;
using lab::CustomPhenomenaController;
using lab::Effect_LiquidPouring;
using lab::RandomCircleMovement;

namespace {

constexpr double kFrame = 1.0 / 60;

float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }

} // namespace

TEST(PouringStream, SetColorColoursEveryStreamItHas) {
    Engine e;
    auto* obj = e.CreateObject("pour");
    auto* main = e.CreateObject("main")->AddComponent<ParticleEffect>();
    auto* splash = e.CreateObject("splash")->AddComponent<ParticleEffect>();
    // The streams sit on objects of their own, not below the pouring object, so the colour can
    // reach them only through these two pointers.
    auto* pour = obj->AddComponent<Effect_LiquidPouring>([&](Effect_LiquidPouring& p) {
        p.mainStream = main;
        p.splash = splash;
    });
    const Color c{0.9f, 0.1f, 0.1f, 1};
    pour->SetColor(c);
    EXPECT_EQ(main->startColor, c);
    EXPECT_EQ(splash->startColor, c);
}

TEST(CustomPhenomenon, LivesItsReactTimeAfterItsFirstFrame) {
    struct Case {
        float reactTime;
        std::optional<double> lifetime; // none: never destroyed by itself
    };
    // A reactTime of 0 gives the default life of 2 s, a positive one is the life itself, and a
    // negative one leaves the object alone for good.
    for (Case c : {Case{0, 2.0}, Case{0.5f, 0.5}, Case{-1, std::nullopt}}) {
        Engine e;
        HeadlessRunner run(e);
        auto* vessel = e.CreateObject("vessel");
        auto* obj = e.CreateObject("phenomenon");
        auto* fx = obj->AddComponent<CustomPhenomenaController>([&](auto& p) { p.reactTime = c.reactTime; });
        fx->SetOriginParent(vessel->transform);
        // The loop below needs a handle that turns false when the object goes; the raw pointer
        // would dangle.
        Ref<SceneObject> alive(obj);
        run.Frame();
        const double activated = e.Time();
        EXPECT_FLOAT_EQ(fx->startTime, static_cast<float>(activated));
        std::optional<double> goneAt;
        // The 10 s cap ends the loop for the case that is never destroyed, and lies far beyond the
        // longest life of 2 s.
        while (!goneAt && e.Time() < 10) {
            run.Frame();
            if (!alive) goneAt = e.Time();
        }
        if (!c.lifetime) {
            EXPECT_FALSE(goneAt) << c.reactTime;
            continue;
        }
        ASSERT_TRUE(goneAt) << c.reactTime;
        // The end must come after the full life but no later than the next frame: for 0.5 s that
        // is between 0.5 and about 0.517 s. The 1e-6 absorbs rounding in the summed time.
        EXPECT_GT(*goneAt - activated, *c.lifetime) << c.reactTime;
        EXPECT_LE(*goneAt - activated, *c.lifetime + kFrame + 1e-6) << c.reactTime;
    }
}

TEST(CustomPhenomenon, FollowsItsOriginParentEveryFrame) {
    Engine e;
    HeadlessRunner run(e);
    auto* vessel = e.CreateObject("vessel");
    vessel->transform.localPosition = {1, 2, 3};
    auto* fx = e.CreateObject("fx")->AddComponent<CustomPhenomenaController>();
    fx->SetOriginParent(vessel->transform);
    // No frame has run yet, so the position must be taken over by SetOriginParent itself.
    EXPECT_EQ(fx->originPosition, (Vec3{1, 2, 3}));
    EXPECT_EQ(fx->originParent.Get(), vessel);
    run.Frame();
    vessel->transform.localPosition = {-4, 0, 2};
    run.Frame();
    EXPECT_EQ(fx->originPosition, (Vec3{-4, 0, 2}));
    fx->SetPosition({7, 7, 7});
    EXPECT_EQ(fx->originPosition, (Vec3{7, 7, 7}));
}

namespace {

// Members are initialised in the order they are declared, so the engine has to stay first: the
// runner and the vessel are made from it.
struct Circle {
    Engine e;
    HeadlessRunner run{e};
    SceneObject* vessel = e.CreateObject("vessel");
    RandomCircleMovement* mover = nullptr;

    // The mover starts at the vessel, which sits at `origin`.
    void Make(Vec3 origin, std::function<void(RandomCircleMovement&)> set) {
        vessel->transform.localPosition = origin;
        auto* obj = e.CreateObject("mover");
        obj->transform.localPosition = origin;
        obj->AddComponent<PhysicsBody>();
        mover = obj->AddComponent<RandomCircleMovement>([&](RandomCircleMovement& m) {
            m.center = vessel;
            // A negative reactTime keeps the mover from being destroyed while a test is still
            // stepping it. The test's own settings come after these two and can replace them.
            m.reactTime = -1;
            set(m);
        });
        mover->SetOriginParent(vessel->transform);
    }
    Vec3 Position() const { return mover->Owner().transform.Position(); }
};

} // namespace

TEST(RandomCircle, FirstLegTakesDistanceOverSpeedOrTheDuration) {
    struct Case {
        bool constantSpeed;
        float speed, duration, radius;
        double travel;
    };
    // At constant speed the leg takes radius over speed, 0.5 / 2 = 0.25 s, and the duration of 9
    // is ignored. Otherwise the duration counts and the radius does not: 0.5 and 3 both take 2 s.
    for (Case c : {Case{true, 1, 9, 0.5f, 0.5}, Case{true, 2, 9, 0.5f, 0.25}, Case{false, 1, 2, 0.5f, 2},
                   Case{false, 1, 2, 3, 2}}) {
        Circle t;
        const Vec3 origin{1, 0, -2};
        t.Make(origin, [&](RandomCircleMovement& m) {
            m.useConstantSpeed = c.constantSpeed;
            m.speed = c.speed;
            m.duration = c.duration;
            m.radius = c.radius;
        });
        EXPECT_NE(t.mover->rb.Get(), nullptr);
        std::optional<double> arrivedAt;
        while (!arrivedAt && t.e.Time() < c.travel + 1) {
            t.run.Frame();
            const float d = Distance(t.Position(), origin);
            // Straight out from the centre at an even pace.
            const double expected = c.radius * std::min(1.0, t.e.Time() / c.travel);
            // The tolerance grows with the radius, 6e-4 for a radius of 3, because rounding in the
            // position grows with the distance covered.
            ASSERT_NEAR(d, expected, 2e-4 * c.radius) << c.travel << " at " << t.e.Time();
            if (d >= c.radius - 1e-4f) arrivedAt = t.e.Time();
        }
        ASSERT_TRUE(arrivedAt) << c.travel;
        EXPECT_GT(*arrivedAt, c.travel - kFrame) << c.travel;
        EXPECT_LE(*arrivedAt, c.travel + kFrame + 1e-6) << c.travel;
    }
}

TEST(RandomCircle, TargetLiesOnTheCircleAcrossTheAxis) {
    const Vec3 o{1, 2, 3};
    struct Case {
        Vec3 axis;
        int along; // the coordinate kept: 0 x, 1 y, 2 z; -1 the target is the world origin
    };
    for (Case c : {Case{{0, 1, 0}, 1}, Case{{0, 0, 1}, 2}, Case{{1, 0, 0}, 0}, Case{{1, 1, 0}, -1}}) {
        Circle t;
        t.Make(o, [&](RandomCircleMovement& m) {
            m.axis = c.axis;
            m.useConstantSpeed = false;
            m.duration = 0.5f;
            m.radius = 2;
        });
        // Sample at the arrival: the next leg starts a frame later.
        const float oo[] = {o.x, o.y, o.z};
        while (t.e.Time() < 0.5 - 1e-9) t.run.Frame();
        // With steps of 1/60 the loop stops after 30 frames; its 1e-9 keeps a sum a hair below 0.5
        // from costing one more, which would already belong to the next leg.
        const Vec3 arrival = t.Position();
        if (c.along < 0) {
            EXPECT_LT(arrival.Length(), 1e-5f) << "any other axis aims at the world origin";
            continue;
        }
        const float po[] = {arrival.x, arrival.y, arrival.z};
        // Sums the squares of the two coordinates off the axis: for the y axis those are x and z,
        // and the root must be the radius of 2.
        float across = 0;
        for (int i = 0; i < 3; ++i)
            if (i != c.along) across += (po[i] - oo[i]) * (po[i] - oo[i]);
        EXPECT_NEAR(std::sqrt(across), 2.0f, 1e-4f) << c.along;
        // Along the axis the body stays where it started: no climb per leg.
        EXPECT_NEAR(po[c.along], oo[c.along], 1e-5f) << c.along;
    }
}

TEST(RandomCircle, KeepsCirclingAndRetargetsAroundAMovedOrigin) {
    Circle t;
    t.Make({0, 0, 0}, [](RandomCircleMovement& m) {
        m.useConstantSpeed = false;
        m.duration = 0.25f;
        m.radius = 1;
    });
    // After each arrival a new leg starts from the circle to the circle.
    int arrivals = 0;
    // 120 frames are 2 s, room for at most 8 legs of 0.25 s. Asking for 6 leaves room for the
    // frame that passes between legs.
    for (int i = 0; i < 120; ++i) {
        t.run.Frame();
        if (std::abs(Distance(t.Position(), {0, 0, 0}) - 1) < 1e-4f) ++arrivals;
    }
    EXPECT_GE(arrivals, 6);

    t.run.RunFor(0.1);
    const Vec3 moved{10, 0, 0};
    t.vessel->transform.localPosition = moved;
    std::optional<double> onNewCircleAt;
    const double movedAt = t.e.Time();
    while (!onNewCircleAt && t.e.Time() < movedAt + 1) {
        t.run.Frame();
        if (std::abs(Distance(t.Position(), moved) - 1) < 1e-4f) onNewCircleAt = t.e.Time();
    }
    ASSERT_TRUE(onNewCircleAt);
    // One leg of 0.25 s plus four frames, about 0.32 s, is all the mover gets to reach the circle
    // around the new place.
    EXPECT_LE(*onNewCircleAt - movedAt, 0.25 + 4 * kFrame);
    EXPECT_EQ(t.mover->originPosition, moved);
    // From there on every leg is a chord of the new circle.
    for (int i = 0; i < 60; ++i) {
        t.run.Frame();
        // A chord never leaves its circle, so the distance may fall below the radius of 1 on the
        // way but not rise above it.
        ASSERT_LE(Distance(t.Position(), moved), 1 + 1e-4f);
    }
}
