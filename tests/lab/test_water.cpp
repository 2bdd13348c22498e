/*
 * Exercises animation curves, splines, the thrown water ball and the water stream by running them
 * frame by frame in a headless engine and comparing each frame with a motion worked out separately
 * in the test. Two fixtures, Throwing and Stream, each own an engine with a runner and build the
 * objects that the tests then drive. The expected path is advanced with the same fixed step as the
 * engine, so a result that is one frame early or late fails. Tests of random shapes seed the
 * generator, run the code, seed it again and repeat the draws in the same order. Objects that
 * remove themselves are watched through Ref, which turns false once they are gone.
 */
#include "lab/WaterBall.h"
#include "lab/WaterBendingControll.h"

#include "engine/AnimationCurve.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Orientation.h"
#include "engine/Random.h"
#include "engine/Spline.h"
#include "engine/Templates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
using lab::WaterBall;
using lab::WaterBendingControll;

namespace {

// Frames of 1/64 s keep times and per-frame steps exact in floats.
constexpr double kFrame = 1.0 / 64;
// The same step as kFrame in float, for the tests' own sums. A power of two adds up without
// rounding, so 64 steps make exactly 1.
constexpr float kDt = 1.0f / 64;

// Compares each axis on its own, so a failure shows which one is off; the label tells the looped
// case and frame.
void ExpectNear(Vec3 a, Vec3 b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Drops the height before normalizing. A purely vertical vector has no horizontal direction left,
// and callers that can meet one compare the result with the zero vector.
Vec3 Horizontal(Vec3 v) { return Orientation::Normalized({v.x, 0, v.z}); }

// A quarter turn about the vertical: +1 takes +z to +x, as Quat::Euler(0, 90, 0).
Vec3 QuarterTurn(Vec3 v, int side) { return side > 0 ? Vec3{v.z, v.y, -v.x} : Vec3{-v.z, v.y, v.x}; }

} // namespace

// ---------------------------------------------------------------- curve and spline

TEST(AnimationCurve, EvaluatesItsKeysWithTheirTangentsAndHoldsOutsideThem) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        float t, value;
    };
    // These keys name no tangent mode and so take the default. With a cubic between keys, the
    // value halfway is the mean of the ends plus an eighth of the difference of the two slopes, so
    // the 0.5 expected at t = 0.5 holds only when the slopes at both keys are equal.
    const AnimationCurve smoothHill({{0, 0}, {1, 1}, {2, 0}});
    const AnimationCurve linearHill({{0, 0, TangentMode::Linear}, {1, 2, TangentMode::Linear}, {3, 0, TangentMode::Linear}});
    // The last two numbers are the incoming and outgoing slopes. The curve leaves the first key
    // with slope 1 and enters the second with slope 1, which makes the cubic a straight line: 0.3
    // at t = 0.3.
    const AnimationCurve free({{0, 0, TangentMode::Free, 0, 1}, {1, 1, TangentMode::Free, 1, 0}});
    // The ease case at a quarter is 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625. Outside the keys the
    // nearest end value holds, a curve without keys gives 0, and one key gives its value at any
    // time.
    const Case cases[] = {
        {"linear inside", AnimationCurve::Linear(0, 0, 1, 1), 0.25f, 0.25f},
        {"linear before", AnimationCurve::Linear(0, 0, 1, 1), -1, 0},
        {"linear after", AnimationCurve::Linear(0, 0, 1, 1), 2, 1},
        {"ease middle", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.5f, 0.5f},
        {"ease quarter", AnimationCurve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
        {"linear keys, first leg", linearHill, 0.5f, 1},
        {"linear keys, second leg", linearHill, 2, 1},
        {"smooth peak", smoothHill, 1, 1},
        {"smooth, flat top", smoothHill, 0.5f, 0.5f},
        {"free tangents", free, 0.3f, 0.3f},
        {"no keys", AnimationCurve{}, 0.5f, 0},
        {"one key", AnimationCurve({{2, 7}}), -3, 7},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.curve.Evaluate(c.t), c.value, 1e-5f) << c.name;
}

// The keys are added out of order and the third shares its time with the first, so two must
// remain: time 0 in front, and at time 1 the later value 3 instead of 5.
TEST(AnimationCurve, KeysStayInTimeOrderAndAKeyAtTheSameTimeReplaces) {
    AnimationCurve curve;
    curve.AddKey({1, 5});
    curve.AddKey({0, 1});
    curve.AddKey({1, 3});
    // Stops the test here on a wrong count, because the next checks index both keys.
    ASSERT_EQ(curve.Length(), 2u);
    EXPECT_EQ(curve.Keys()[0].time, 0);
    EXPECT_EQ(curve.Keys()[1].value, 3);
}

TEST(Spline, LengthFollowsTheBezierSegmentsBetweenItsNodes) {
    constexpr float k = 0.5522847f; // handle length of a quarter circle
    struct Case {
        const char* name;
        std::vector<SplineNode> nodes;
        float length, eps;
    };
    // A node's direction is the point of its outgoing handle, and the incoming handle is its
    // mirror image through the node. The quarter circle shows this: its end node (0, 0, 1) has
    // direction (-k, 0, 1), which gives the incoming handle (k, 0, 1) that the arc needs. The
    // straight cases keep their handles between the nodes, so their lengths are plain differences:
    // 3, then 3 + 2.
    const Case cases[] = {
        {"no nodes", {}, 0, 0},
        {"one node", {{{0, 0, 0}, {0, 0, 1}}}, 0, 0},
        {"straight", {{{0, 0, 0}, {0, 0, 1}}, {{0, 0, 3}, {0, 0, 4}}}, 3, 1e-4f},
        {"two straight legs", {{{0, 0, 0}, {0, 0, 1}}, {{0, 0, 3}, {0, 0, 4}}, {{0, 0, 5}, {0, 0, 6}}}, 5, 1e-4f},
        {"quarter circle", {{{1, 0, 0}, {1, 0, k}}, {{0, 0, 1}, {-k, 0, 1}}}, 1.5707963f, 1e-3f},
    };
    for (const Case& c : cases) {
        // A fresh engine for each case, so no spline keeps nodes from the case before.
        Engine e;
        auto* spline = e.CreateObject("spline")->AddComponent<Spline>();
        for (const auto& n : c.nodes) spline->AddNode(n);
        EXPECT_NEAR(spline->Length(), c.length, c.eps) << c.name;
    }
}

// Each change of the nodes must show in the next Length call. The bender is then checked against
// the final length of 2, so a length remembered from before the changes would fail there too.
TEST(Spline, LengthFollowsNodeChangesAndTheBenderReachesItsFraction) {
    Engine e;
    auto* obj = e.CreateObject("spline");
    auto* spline = obj->AddComponent<Spline>();
    auto* bender = obj->AddComponent<SplineMeshBender>([&](SplineMeshBender& b) { b.spline = spline; });
    spline->AddNode({{0, 0, 0}, {0, 0, 1}});
    spline->AddNode({{0, 0, 3}, {0, 0, 4}});
    spline->AddNode({{0, 0, 5}, {0, 0, 6}});
    EXPECT_NEAR(spline->Length(), 5, 1e-4f);
    spline->RemoveNode(2);
    EXPECT_NEAR(spline->Length(), 3, 1e-4f);
    spline->SetNode(1, {{0, 0, 2}, {0, 0, 3}});
    EXPECT_NEAR(spline->Length(), 2, 1e-4f);

    // A fraction of 0.25 of the length 2 bends 0.5 units. Fractions outside 0 to 1 are clamped to
    // the nearer end.
    bender->BendTo(0.25f);
    EXPECT_NEAR(bender->BentLength(), 0.5f, 1e-4f);
    bender->BendTo(1.5f);
    EXPECT_EQ(bender->Fraction(), 1);
    bender->BendTo(-1);
    EXPECT_EQ(bender->Fraction(), 0);
    // Init must put the fraction back to 0 but leave the mesh scale alone. The zero in x is a
    // valid scale, the one a stream starts from.
    bender->ScaleMesh({0, 2, 3});
    bender->BendTo(0.5f);
    bender->Init();
    EXPECT_EQ(bender->Fraction(), 0);
    EXPECT_EQ(bender->MeshScale(), (Vec3{0, 2, 3}));
    // Counts only the explicit call above: neither adding the component nor BendTo counts as an
    // Init.
    EXPECT_EQ(bender->InitCount(), 1);
}

// ---------------------------------------------------------------- water ball

namespace {

// A world for one throw. The runner refers to the engine and so is declared after it, and the
// lists of spawned effects come last so that they are destroyed before the engine. The template
// names are shared by the whole process, so two of these must not be alive at once.
struct Throwing {
    Engine e;
    HeadlessRunner run{e, kFrame};
    std::vector<Ref<SceneObject>> splashes, spills;

    Throwing() {
        // The templates come turned, so the ball's own placement shows.
        auto maker = [](std::vector<Ref<SceneObject>>& into, const char* name) {
            // Captures the list by reference, which stays valid after maker returns because it
            // refers to the fixture's member and not to the parameter. The registered function
            // must therefore not outlive the fixture.
            return [&into, name](Engine& eng, Transform* parent) {
                auto* o = eng.CreateObject(name, parent);
                o->transform.localRotation = Quat::Euler(10, 20, 30);
                into.push_back(o);
                return o;
            };
        };
        Templates::Register("test/water/splash", maker(splashes, "splash"));
        Templates::Register("test/water/spill", maker(spills, "spill"));
        run.Frame(); // so the throw reads a frame duration
    }
    // Removes the templates before the lists they write to are destroyed.
    ~Throwing() {
        Templates::Unregister("test/water/splash");
        Templates::Unregister("test/water/spill");
    }

    // Builds a ball that is ready to throw. The particle effect is added first because the ball's
    // setup needs a pointer to it.
    WaterBall* Ball(Vec3 at, AnimationCurve curve, float speed) {
        auto* obj = e.CreateObject("ball");
        obj->transform.localPosition = at;
        // Plays from the start, so that finding no particles after the burst shows the ball
        // cleared them.
        auto* fx = obj->AddComponent<ParticleEffect>([](ParticleEffect& p) { p.playOnAwake = true; });
        return obj->AddComponent<WaterBall>([&](WaterBall& b) {
            b._WaterBallParticleSystem = fx;
            // Moves the curve out of the parameter, so this setup can run only once, and only
            // during the call.
            b._SpeedCurve = std::move(curve);
            b._Speed = speed;
            b._SplashTemplate = {"test/water/splash"};
            b._SpillTemplate = {"test/water/spill"};
        });
    }
};

} // namespace

TEST(WaterBall, FliesAlongItsClampedCurveUntilWithinReachThenBurstsAndGoesHalfASecondLater) {
    struct Case {
        const char* name;
        AnimationCurve curve;
        float speed;
    };
    const Case cases[] = {
        {"straight", AnimationCurve::Linear(0, 0, 1, 1), 1},
        {"faster", AnimationCurve::Linear(0, 0, 1, 1), 2},
        {"clamped both ways", AnimationCurve::Linear(0, -1, 1, 2), 1},
        {"falls short", AnimationCurve::Linear(0, 0, 1, 0.5f), 1},
    };
    const Vec3 s{0, 2, 0}, target{10, 2, 0};
    for (const Case& c : cases) {
        Throwing t;
        WaterBall* ball = t.Ball(s, c.curve, c.speed);
        // Watches the object without keeping it alive. The transform reference below is usable
        // only while this is true.
        Ref<SceneObject> alive(&ball->Owner());
        auto& tr = ball->Owner().transform;
        ball->Throw(target);

        // Frame 0 is the throw itself; the routine ends when k reaches 1 even short of the target.
        Vec3 expected = s;
        float k = 0;
        int frame = 0;
        for (;; ++frame) {
            if (frame > 0) t.run.Frame();
            // Tested before the new position is worked out, so that expected keeps the last step's
            // place. In the case that falls short, this ends the flight at frame 64 with the ball
            // still at x = 4.92, where k = 63/64 put it.
            if (k >= 1) break;
            expected = s + (target - s) * std::clamp(c.curve.Evaluate(k), 0.0f, 1.0f);
            // The ball has already moved when it finds itself within reach, so the check after the
            // loop expects this position and not the one of the frame before.
            if ((expected - target).Length() < 0.4f) break;
            ExpectNear(tr.Position(), expected, 1e-4f, std::string(c.name) + " frame " + std::to_string(frame));
            EXPECT_TRUE(t.splashes.empty()) << c.name << " frame " << frame;
            k += kDt * c.speed;
        }
        ExpectNear(tr.Position(), expected, 1e-4f, std::string(c.name) + " at the end");
        ASSERT_EQ(t.splashes.size(), 1u) << c.name;
        // The splash appears at the target itself, even when the ball stopped some 5 units away
        // from it.
        ExpectNear(t.splashes[0]->transform.Position(), target, 1e-6f, c.name);
        EXPECT_FALSE(ball->_WaterBallParticleSystem->HasParticles()) << c.name;

        // Half a second is 32 frames: the ball is still there after 31 and gone after one more.
        t.run.Frames(31);
        EXPECT_TRUE(alive) << c.name;
        t.run.Frame();
        EXPECT_FALSE(alive) << c.name;
    }
}

// The spill depends on the angle between the flight and the vertical: none at 0 and 20 degrees,
// one at 45 and at 90. The cases bound the limit between 20 and 45 degrees without fixing it.
TEST(WaterBall, SplashesFacingItsFlightAndSpillsOnlyWhenComingInFromTheSide) {
    struct Case {
        const char* name;
        Vec3 from; // the thrower, relative to the target
        bool spill;
    };
    const float deg = 3.14159265f / 180;
    const Case cases[] = {
        {"straight down", {0, 5, 0}, false},
        {"20 degrees off the vertical", {5 * std::sin(20 * deg), 5 * std::cos(20 * deg), 0}, false},
        {"45 degrees", {2.1213203f, 3, 2.1213203f}, true},
        {"level", {4, 0, 3}, true},
    };
    const Vec3 target{1, 0, 2};
    for (const Case& c : cases) {
        Throwing t;
        // At speed 64 one frame adds 64/64 = 1 to k, so the flight is over on the first frame
        // after the throw, whatever the distance.
        WaterBall* ball = t.Ball(target + c.from, AnimationCurve::Linear(0, 0, 1, 1), 64);
        ball->Throw(target);
        t.run.Frames(2);
        ASSERT_EQ(t.splashes.size(), 1u) << c.name;
        EXPECT_EQ(t.spills.size(), c.spill ? 1u : 0u) << c.name;

        const Vec3 flight = Horizontal(target - (target + c.from));
        // A ball falling straight down has no heading, so the effect must face +z. For the level
        // case the thrower is at (4, 0, 3) from the target, which gives a heading of (-0.8, 0,
        // -0.6).
        const Vec3 facing = flight == Vec3{} ? Vec3{0, 0, 1} : flight;
        for (auto& fx : {t.splashes, t.spills})
            for (const auto& o : fx) {
                ExpectNear(o->transform.Position(), target, 1e-6f, c.name);
                ExpectNear(Orientation::Forward(o->transform), facing, 1e-5f, c.name);
                // Up must remain up: the effect turns about the vertical only, and nothing of the
                // template's own tilt is left.
                ExpectNear(o->transform.Rotation().Rotate({0, 1, 0}), {0, 1, 0}, 1e-5f, c.name);
            }
    }
}

// The first flight covers 8 units in 64 frames and is at x = 2 after 16. The second must start
// there and run straight along z, 8/64 = 0.125 units in its first frame.
TEST(WaterBall, ANewThrowCancelsTheFlightAndStartsFromWhereTheBallIs) {
    Throwing t;
    WaterBall* ball = t.Ball({0, 0, 0}, AnimationCurve::Linear(0, 0, 1, 1), 1);
    ball->Throw({8, 0, 0});
    t.run.Frames(16);
    const Vec3 from = ball->Owner().transform.Position();
    ExpectNear(from, {2, 0, 0}, 1e-5f, "a quarter of the way");
    const Vec3 target{2, 0, 8};
    ball->Throw(target);
    EXPECT_EQ(ball->RunningRoutines(), 1u);
    t.run.Frame();
    ExpectNear(ball->Owner().transform.Position(), from + (target - from) * kDt, 1e-5f, "second flight");
    // Long enough for the second flight to burst and for the first to have done so as well had it
    // gone on, so a single splash shows that the first was really cancelled.
    t.run.Frames(64);
    ASSERT_EQ(t.splashes.size(), 1u);
    ExpectNear(t.splashes[0]->transform.Position(), target, 1e-6f, "only the second target");
}

// ---------------------------------------------------------------- water stream

namespace {

// A world with one stream and its parts. The raw pointers are good only until the stream removes
// its root, so a test that runs past that point must hold a Ref instead.
struct Stream {
    Engine e;
    HeadlessRunner run{e, kFrame};
    SceneObject* root = nullptr;
    WaterBendingControll* stream = nullptr;
    Spline* spline = nullptr;
    SplineMeshBender* bender = nullptr;
    ParticleEffect* puddle = nullptr;
    ParticleEffect* splash = nullptr;

    // The spline, puddle and splash on children at the stream's origin.
    explicit Stream(Vec3 at, float sourceLength = 0.5f, std::function<void(WaterBendingControll&)> set = {}) {
        // One frame before anything exists, so that the stream's first pass already reads a frame
        // duration.
        run.Frame();
        root = e.CreateObject("stream");
        root->transform.localPosition = at;
        auto* splineObj = e.CreateObject("spline", &root->transform);
        spline = splineObj->AddComponent<Spline>();
        bender = splineObj->AddComponent<SplineMeshBender>([&](SplineMeshBender& b) {
            b.spline = spline;
            b.sourceLength = sourceLength;
        });
        puddle = e.CreateObject("puddle", &root->transform)->AddComponent<ParticleEffect>();
        // A scale other than 1, so that a puddle growing to its own size can be told from one
        // growing to 1.
        puddle->GetTransform().localScale = {2, 2, 2};
        splash = e.CreateObject("splash", &root->transform)->AddComponent<ParticleEffect>();
        stream = root->AddComponent<WaterBendingControll>([&](WaterBendingControll& w) {
            w._Spline = spline;
            w._ContortAlong = bender;
            w._PuddleParticle = puddle;
            w._SplashParticle = splash;
            // Runs after the parts are wired, so a test may override them. An empty function would
            // throw when called, hence the test for it.
            if (set) set(w);
        });
    }

    // Nodes are local to the spline object, which sits on the root without an offset or turn, so
    // the root's transform alone takes them to the world.
    Vec3 NodeWorld(size_t i) const { return root->transform.TransformPoint(spline->Node(i).position); }
    // The direction is a point like the position, so it is transformed as a point, with the
    // translation.
    Vec3 HandleWorld(size_t i) const { return root->transform.TransformPoint(spline->Node(i).direction); }
};

} // namespace

// Rebuilds the coil from the same random draws. Heading for the target from (2, 1.5, -1) gives
// forward (0.6, 0, 0.8); on side +1 the first node lies toward (0.8, 0, -0.6) at radius 2, at
// (3.6, 0, -2.2), and the next at (0.8, 0.5, -2.6). Heights count from 0 and not from the stream's
// own 1.5.
TEST(WaterStream, CoilsAQuarterTurnPerNodeRisingFromTheGroundThenReachesForTheTarget) {
    struct Case {
        uint32_t seed;
        float pointCount;
    };
    // A point count of 2.5 is rounded up to three coil nodes. A count of 1 is below the two nodes
    // that are kept, so the spline still ends with three.
    const Case cases[] = {{1, 4}, {2, 4}, {3, 2.5f}, {4, 3}, {5, 4}, {6, 1}};
    const Vec3 c{2, 1.5f, -1}, target{8, 0.5f, 7};
    const float radius = 2, rise = 0.5f;
    const SplineNode old{{9, 9, 9}, {9, 9, 10}};
    bool sides[2] = {false, false};
    for (const Case& cs : cases) {
        const std::string name = "seed " + std::to_string(cs.seed);
        Stream s(c, 0.5f, [&](WaterBendingControll& w) {
            w._PointCount = cs.pointCount;
            w._Radius = radius;
            w._HeightDelta = rise;
            w._target = target;
        });
        // Six stale nodes, so that the test sees both the surplus removed and the kept ones
        // overwritten.
        for (int i = 0; i < 6; ++i) s.spline->AddNode(old);
        Random::InitState(cs.seed);
        s.stream->ConfigureSpline();

        // The same draws in the same order.
        Random::InitState(cs.seed);
        const int side = Random::Range(0, 2) == 0 ? 1 : -1;
        sides[side > 0] = true;
        const Vec3 forward = Horizontal(target - c); // (0.6, 0, 0.8)
        ExpectNear(Orientation::Forward(s.root->transform), forward, 1e-5f, name);

        const auto coil = static_cast<size_t>(std::ceil(cs.pointCount));
        // Fewer coil nodes than the two kept leave the second as it was.
        ASSERT_EQ(s.spline->NodeCount(), std::max<size_t>(coil, 2) + 1) << name;
        // The coil begins a quarter turn to the side of the target's direction, and each later
        // node turns once more the same way.
        Vec3 q = QuarterTurn(forward, side);
        for (size_t i = 0; i < coil; ++i) {
            const std::string node = name + " node " + std::to_string(i);
            const Vec3 n{c.x + q.x * radius, rise * static_cast<float>(i), c.z + q.z * radius};
            ExpectNear(s.NodeWorld(i), n, 1e-4f, node);
            // The first handle points straight up by the full radius and uses no random numbers; a
            // draw here would shift all that follow.
            Vec3 handle = n + Vec3{0, radius, 0};
            if (i > 0) {
                // Drawn in separate statements because the order in which function arguments are
                // evaluated is not fixed, and another order would give other angles. The side
                // multiplies only y, so that the handle leans the way the coil turns.
                const auto x = static_cast<float>(Random::Range(-30, 30));
                const auto y = static_cast<float>(side * Random::Range(60, 120));
                const auto z = static_cast<float>(Random::Range(-30, 30));
                handle = n + Quat::Euler(x, y, z).Rotate(q) * (radius * 0.5f);
            }
            ExpectNear(s.HandleWorld(i), handle, 1e-4f, node);
            q = QuarterTurn(q, side);
        }
        if (coil < 2) {
            EXPECT_EQ(s.spline->Node(1), old) << name;
        }
        // These draws come after all those of the coil. The handle lies beyond the target by 0.2
        // to 1 times the distance from the stream, here about 10.05, hence the looser tolerance.
        const auto rx = static_cast<float>(Random::Range(0, 90));
        const auto ry = static_cast<float>(Random::Range(-40, 40));
        const float reach = Random::Range(0.2f, 1.0f);
        const size_t last = s.spline->NodeCount() - 1;
        ExpectNear(s.NodeWorld(last), target, 1e-4f, name + " last");
        ExpectNear(s.HandleWorld(last), target + Quat::Euler(rx, ry, 0).Rotate(forward * ((target - c).Length() * reach)), 1e-3f,
                   name + " last handle");
    }
    // Without this check a change of the seeds could leave one winding direction untested
    // unnoticed.
    EXPECT_TRUE(sides[0] && sides[1]) << "the seeds should cover both sides";
}

// Follows one bend through its phases: the puddle grows, the mesh stretches to its full length, it
// is bent along the spline, the splash runs near the end, and the whole object goes. The second
// case repeats it with a mesh that gives no length of its own.
TEST(WaterStream, GrowsThePuddleThenStretchesBendsSplashesAndGoesTwoSecondsAfterTheEnd) {
    struct Case {
        float sourceLength, meshLength; // a source of no length counts as 1
    };
    for (Case c : {Case{0.5f, 0.5f}, Case{0, 1}}) {
        const std::string name = "source " + std::to_string(c.sourceLength);
        const Vec3 target{0, 0, 4};
        Stream s({0, 0, 0}, c.sourceLength, [](WaterBendingControll& w) {
            w._PointCount = 2;
            w._Radius = 1;
            w._HeightDelta = 0.5f;
            w._Scale = {2, 3, 4};
            w._PuddleScaleSpeed = 4; // full in 16 frames
            w._AnimSpeed = 2;
            w._SpeedDelta = 1;
            w._SplashActivationOffset = -0.5f;
        });
        Ref<SceneObject> alive(s.root);
        s.stream->WaterBend(target);

        // The state right after the call, before a frame has run: only the puddle shows, and it
        // sits on the first node.
        EXPECT_EQ(s.stream->_target, target) << name;
        EXPECT_FALSE(s.spline->Owner().ActiveSelf()) << name;
        EXPECT_FALSE(s.splash->Owner().ActiveSelf()) << name;
        EXPECT_TRUE(s.puddle->Owner().ActiveSelf()) << name;
        EXPECT_EQ(s.bender->InitCount(), 1) << name;
        EXPECT_EQ(s.puddle->GetTransform().localPosition, s.spline->Node(0).position) << name;
        // The journey has two parts, a mesh length for the stretching and the spline's length for
        // the bending.
        const float m = c.meshLength, len = s.spline->Length(), total = m + len;
        // The length depends on random handles. More than 1 keeps the division below sound and the
        // splash point, half a unit before the end, well away from the start.
        ASSERT_GT(len, 1) << name;

        // The scale grows by 4/64 = 1/16 a frame. It is 0 already in the call itself, and the
        // stream appears in the very frame in which the puddle is full, not one later.
        for (int n = 0; n <= 16; ++n) {
            if (n > 0) s.run.Frame();
            const float k = std::min(1.0f, static_cast<float>(n) / 16);
            ExpectNear(s.puddle->GetTransform().localScale, Vec3{2, 2, 2} * k, 1e-6f,
                       name + " puddle frame " + std::to_string(n));
            EXPECT_EQ(s.spline->Owner().ActiveSelf(), n == 16) << name << " frame " << n;
        }
        EXPECT_EQ(s.puddle->PlayCount(), 1) << name;

        // From the frame the puddle is full, pass j has travelled
        // l = A * D * dt^2 * j (j - 1) / 2: the stream accelerates steadily.
        bool splashed = false;
        int j = 0;
        for (;; ++j) {
            if (j > 0) s.run.Frame();
            // Keeps a wrong length from looping without end.
            ASSERT_LT(j, 2000) << name;
            const std::string at = name + " pass " + std::to_string(j);
            // The first two passes are still at 0. With these settings pass 33 gives 33 * 32 /
            // 4096 = 0.258; bending starts at pass 46 for a mesh of 0.5 and at pass 65 for a mesh
            // of 1.
            const float l = 2 * kDt * kDt * static_cast<float>(j * (j - 1)) / 2;
            if (l >= total) break;
            if (l < m) {
                // Only x grows with the distance, while y and z are at full scale from the first
                // pass. At pass 33 with a mesh of 0.5, x is 2 * 0.516 = 1.03.
                ExpectNear(s.bender->MeshScale(), {2 * std::min(1.0f, l / m), 3, 4}, 1e-5f, at);
                EXPECT_EQ(s.bender->Fraction(), 0) << at;
                EXPECT_TRUE(s.puddle->IsEmitting()) << at;
            } else {
                EXPECT_NEAR(s.bender->Fraction(), (l - m) / len, 1e-5f) << at;
                EXPECT_FALSE(s.puddle->IsEmitting()) << at;
                // Once on, the splash stays on until the end. As total is the mesh plus the
                // spline, the condition means l > len - 0.5, and it counts only after the bending
                // has begun.
                splashed = splashed || l + m > total - 0.5f;
            }
            EXPECT_EQ(s.splash->IsEmitting(), splashed) << at;
            EXPECT_EQ(s.splash->Owner().ActiveSelf(), splashed) << at;
        }
        EXPECT_TRUE(splashed) << name;
        EXPECT_EQ(s.splash->PlayCount(), 1) << name;
        ExpectNear(s.splash->GetTransform().Position(), target, 1e-6f, name);
        EXPECT_FALSE(s.spline->Owner().ActiveSelf()) << name;
        EXPECT_FALSE(s.splash->IsEmitting()) << name;

        // Two seconds are 128 frames: still there after 127, gone with the next.
        s.run.Frames(127);
        EXPECT_TRUE(alive) << name;
        s.run.Frame();
        EXPECT_FALSE(alive) << name;
    }
}

// Starts a second bend while the first is already pouring. The second must run alone, hide the
// stream again and rebuild the spline.
TEST(WaterStream, ANewBendCancelsTheRunningOneAndStartsOver) {
    Stream s({0, 0, 0}, 0.5f, [](WaterBendingControll& w) {
        w._PointCount = 3;
        w._PuddleScaleSpeed = 4;
    });
    Ref<SceneObject> alive(s.root);
    s.stream->WaterBend({0, 0, 5});
    // The puddle needs 16 frames, so after 20 the stream itself is visible and there is something
    // to hide.
    s.run.Frames(20);
    ASSERT_TRUE(s.spline->Owner().ActiveSelf());
    s.stream->WaterBend({5, 0, 0});
    EXPECT_EQ(s.stream->RunningRoutines(), 1u);
    EXPECT_EQ(s.bender->InitCount(), 2);
    EXPECT_FALSE(s.spline->Owner().ActiveSelf());
    // Three coil nodes and the target; nodes left over from the first bend would make it more.
    EXPECT_EQ(s.spline->NodeCount(), 4u);
    ExpectNear(Orientation::Forward(s.root->transform), {1, 0, 0}, 1e-5f, "faces the new target");
    ExpectNear(s.root->transform.TransformPoint(s.spline->Node(3).position), {5, 0, 0}, 1e-4f, "reaches it");
    // The splash goes with the root, so it is read through a Ref, and the last count seen is kept
    // for the check after the loop.
    Ref<ParticleEffect> splash(s.splash);
    int plays = 0;
    // Limited to 30 seconds of frames, so that a stream that never leaves fails the test instead
    // of hanging it.
    for (int n = 0; alive && n < 30 * 64; ++n) {
        s.run.Frame();
        if (splash) plays = splash->PlayCount();
    }
    EXPECT_FALSE(alive);
    EXPECT_EQ(plays, 1);
}
