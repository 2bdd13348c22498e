/*
 * Checks components that react to touches, pointer taps and direct calls by building small scenes
 * and reading back rotations, positions and spawned objects. Input is queued first and takes
 * effect in a following frame, so these tests run one frame to settle the scene, feed the input,
 * then step again. The tube launcher and the water bender spawn from templates that their fixtures
 * register, and each template records what it creates so a test can count it. Both are run through
 * the same table of taps.
 */
#include "lab/DestroyAnimCallback.h"
#include "lab/SwipeRotate.h"
#include "lab/WaterBender.h"
#include "lab/WaterBendingControll.h"
#include "lab/WaterTubeController.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Orientation.h"
#include "engine/Physics.h"
#include "engine/Pointer.h"
#include "engine/Spline.h"
#include "engine/Templates.h"
#include "engine/Touch.h"
#include "engine/Visuals.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace engine;
using lab::DestroyAnimCallback;
using lab::SwipeRotate;
using lab::WaterBender;
using lab::WaterBendingControll;
using lab::WaterTubeController;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Two rotations agree when they carry the axes to the same places.
void ExpectSameRotation(Quat a, Quat b, const std::string& what) {
    // A quaternion and its negation describe the same rotation, so comparing their four components
    // could fail on equal turns.
    for (Vec3 axis : {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}}) ExpectNear(a.Rotate(axis), b.Rotate(axis), 1e-5f, what);
}

// All fingers share the same leading 0 and screen position, so only their place in the list tells
// the first touch from the second.
Touch Finger(TouchPhase phase, float dx) { return {0, {400, 300}, {dx, 0}, phase}; }

} // namespace

// ---------------------------------------------------------------- swipe

TEST(SwipeRotate, AMovingFirstTouchTurnsAboutTheWorldVerticalBySpeedTimesItsMovement) {
    struct Case {
        const char* name;
        float speed;
        std::vector<Touch> touches;
        float turn; // degrees about the world vertical
        bool parented = false;
    };
    // The turn is minus the movement times the speed: 100 px at 0.5 gives -50 degrees, and -40 px
    // gives 20.
    const Case cases[] = {
        {"100 px right at 0.5", 0.5f, {Finger(TouchPhase::Moved, 100)}, -50},
        {"40 px left at 0.5", 0.5f, {Finger(TouchPhase::Moved, -40)}, 20},
        {"under a turned parent", 0.5f, {Finger(TouchPhase::Moved, 100)}, -50, true},
        {"held still", 2, {Finger(TouchPhase::Stationary, 10)}, 0},
        {"just down", 0.5f, {Finger(TouchPhase::Began, 100)}, 0},
        {"lifted", 0.5f, {Finger(TouchPhase::Ended, 100)}, 0},
        {"only a second finger moves", 0.5f, {Finger(TouchPhase::Stationary, 0), Finger(TouchPhase::Moved, 100)}, 0},
        {"no touch", 0.5f, {}, 0},
    };
    for (const Case& c : cases) {
        Engine e;
        HeadlessRunner run(e);
        auto* obj = e.CreateObject("turntable");
        if (c.parented) {
            auto* parent = e.CreateObject("stand");
            // The tilt sets the parent's vertical apart from the world's, so a turn about the
            // wrong one would show.
            parent->transform.localRotation = Quat::Euler(0, 0, 40);
            obj->transform.SetParent(&parent->transform);
        }
        obj->transform.localRotation = Quat::Euler(20, 30, 0);
        obj->AddComponent<SwipeRotate>([&](SwipeRotate& s) { s.speed = c.speed; });
        run.Frame();
        // Taken after a first frame without touches, so the comparison holds only what the fed
        // touches caused.
        const Quat before = obj->transform.Rotation();
        Touches::Feed(c.touches);
        run.Frame();
        // Multiplying from the left applies the turn after the existing rotation, which makes it a
        // turn about the world axis and not about the object's own tilted one.
        ExpectSameRotation(obj->transform.Rotation(), Quat::Euler(0, c.turn, 0) * before, c.name);
    }
}

TEST(SwipeRotate, ATouchCountsForTheFrameItWasFedFor) {
    Engine e;
    HeadlessRunner run(e);
    auto* obj = e.CreateObject("turntable");
    obj->AddComponent<SwipeRotate>([](SwipeRotate& s) { s.speed = 1; });
    run.Frame();
    Touches::Feed({Finger(TouchPhase::Moved, 30)});
    EXPECT_EQ(Touches::Count(), 0); // not before its frame
    // Three frames but a single turn: 30 px at speed 1 gives -30 degrees, while a touch that
    // lingered through all three would give -90.
    run.Frames(3);
    ExpectSameRotation(obj->transform.Rotation(), Quat::Euler(0, -30, 0), "turned once");
    EXPECT_EQ(Touches::Count(), 0);
}

// ---------------------------------------------------------------- animation callback

TEST(DestroyAnimCallback, DestroysItsObjectAndChildrenAtTheEndOfTheFrame) {
    Engine e;
    HeadlessRunner run(e);
    auto* obj = e.CreateObject("splash");
    auto* child = e.CreateObject("drops", &obj->transform);
    auto* cb = obj->AddComponent<DestroyAnimCallback>();
    Ref<SceneObject> self(obj), drops(child);
    run.Frame();
    // The call only marks the object. It stays valid for the rest of the frame, so code still
    // running on it does not lose it midway, and the child goes together with it.
    cb->AnimationCallback_Destroy();
    EXPECT_TRUE(self);
    EXPECT_TRUE(obj->IsDestroying());
    run.Frame();
    EXPECT_FALSE(self);
    EXPECT_FALSE(drops);
}

// ---------------------------------------------------------------- tube launcher

namespace {

// Holds an engine with a tube template whose products are recorded in tubes. Templates are
// registered globally by name, so two of these must not be alive at once.
struct Launcher {
    Engine e;
    HeadlessRunner run{e};
    std::vector<Ref<SceneObject>> tubes;
    WaterTubeController* launcher = nullptr;

    Launcher() {
        Templates::Register("test/gadgets/tube", [this](Engine& eng, Transform* parent) {
            auto* o = eng.CreateObject("tube", parent);
            // The template starts out tilted, so the upright check passes only if the launcher
            // sets the whole rotation itself.
            o->transform.localRotation = Quat::Euler(10, 20, 30);
            tubes.push_back(o);
            return o;
        });
    }
    // The registered lambda captures this fixture, so its entry has to go before the fixture does.
    ~Launcher() { Templates::Unregister("test/gadgets/tube"); }

    void Make(Vec3 at, std::optional<Vec3> creationPoint) {
        auto* obj = e.CreateObject("launcher");
        obj->transform.localPosition = at;
        // Stays null when no point is given, which makes the launcher use its own position.
        SceneObject* point = nullptr;
        if (creationPoint) {
            point = e.CreateObject("muzzle");
            point->transform.localPosition = *creationPoint;
        }
        launcher = obj->AddComponent<WaterTubeController>([&](WaterTubeController& w) {
            w._CreationPoint = point;
            w._WaterTubeTemplate = {"test/gadgets/tube"};
        });
    }
};

} // namespace

TEST(WaterTube, LeavesTheCreationPointUprightFacingTheHitAcrossTheGround) {
    struct Case {
        const char* name;
        std::optional<Vec3> creationPoint; // none: the launcher itself, at (5, 0, 5)
        Vec3 hit;
        Vec3 forward;
    };
    // The direction is the hit minus the starting point with the height dropped, then normalised:
    // (4, 5, 5) from (1, 0, 1) leaves (3, 0, 4), hence (0.6, 0, 0.8). Straight overhead nothing is
    // left to normalise, and the tube keeps facing +z.
    const Case cases[] = {
        {"ahead and up", Vec3{1, 0, 1}, {4, 5, 5}, {0.6f, 0, 0.8f}},
        {"left and down", Vec3{1, 0, 1}, {-2, -3, 1}, {-1, 0, 0}},
        {"straight back", Vec3{1, 0, 1}, {1, 0, -6}, {0, 0, -1}},
        {"straight overhead: no turn", Vec3{1, 0, 1}, {1, 7, 1}, {0, 0, 1}},
        {"from the launcher", std::nullopt, {8, 2, 9}, {0.6f, 0, 0.8f}},
        {"from the launcher, sideways", std::nullopt, {2, 2, 5}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        Launcher l;
        l.Make({5, 0, 5}, c.creationPoint);
        // Called directly with no frame run, so position and rotation must be right as soon as the
        // call returns.
        SceneObject* tube = l.launcher->InstantiateWaterTube(c.hit);
        ASSERT_EQ(l.tubes.size(), 1u) << c.name;
        ASSERT_EQ(tube, l.tubes[0].Get()) << c.name;
        ExpectNear(tube->transform.Position(), c.creationPoint.value_or(Vec3{5, 0, 5}), 1e-6f, c.name);
        ExpectNear(Orientation::Forward(tube->transform), c.forward, 1e-5f, c.name);
        ExpectNear(tube->transform.Rotation().Rotate({0, 1, 0}), {0, 1, 0}, 1e-5f, c.name);
    }
}

// ---------------------------------------------------------------- taps

namespace {

// A camera at (0, 1, -10) looking along +z, a ball of radius 0.5 at (0, 1, 0):
// a tap in the middle of the screen hits it at (0, 1, -0.5).
constexpr Vec3 kHit{0, 1, -0.5f};
constexpr Vec2 kMiddle{640, 360};
constexpr Vec2 kCorner{10, 10};

// Without the camera the ball still stands in its place, so that case fails only for want of a
// view to cast the tap from.
void Scenery(Engine& e, bool camera) {
    if (camera) {
        auto* cam = e.CreateObject("camera");
        cam->tag = "MainCamera";
        cam->transform.localPosition = {0, 1, -10};
        cam->AddComponent<Camera>();
    }
    auto* ball = e.CreateObject("ball");
    ball->transform.localPosition = {0, 1, 0};
    ball->AddComponent<Collider>();
}

// One row of the table that both tap tests walk through; update is copied to the component's
// _update flag.
struct Tap {
    const char* name;
    bool update;
    std::optional<Vec2> press; // none: the pointer only moves to the middle
    bool camera;
    bool hits;
};

// The first row is the one that hits. Each later row changes a single condition of it, so a wrong
// result points at that condition.
const Tap kTaps[] = {
    {"tap on the ball", true, kMiddle, true, true},
    {"not listening", false, kMiddle, true, false},
    {"moved, not pressed", true, std::nullopt, true, false},
    {"tap beside the ball", true, kCorner, true, false},
    {"no camera", true, kMiddle, false, false},
};

// The plain move also ends over the ball, so only the missing press can keep it from counting.
void Press(const Tap& t) {
    if (t.press)
        Pointer::QueuePress(*t.press);
    else
        Pointer::QueueMove(kMiddle);
}

} // namespace

TEST(WaterTube, ATapOnAColliderLaunchesOneTubeTowardsTheHit) {
    for (const Tap& t : kTaps) {
        Launcher l;
        Scenery(l.e, t.camera);
        l.Make({0, 0, 0}, Vec3{3, 0, -4});
        l.launcher->_update = t.update;
        l.run.Frame();
        Press(t);
        // One press followed by three frames must still give one tube, so a press that counted
        // again in a later frame would show here.
        l.run.Frames(3);
        ASSERT_EQ(l.tubes.size(), t.hits ? 1u : 0u) << t.name;
        if (!t.hits) continue;
        ExpectNear(l.tubes[0]->transform.Position(), {3, 0, -4}, 1e-6f, t.name);
        // From (3, 0, -4) to the hit the ground direction is (-3, 0, 3.5); the hit's height of 1
        // is left out.
        ExpectNear(Orientation::Forward(l.tubes[0]->transform),
                   Orientation::Normalized({kHit.x - 3, 0, kHit.z + 4}), 1e-4f, t.name);
    }
}

// ---------------------------------------------------------------- water bender

namespace {

// Mirrors the tube fixture for the water bender: the constructor registers the stream template,
// then sets up the caster that uses it.
struct Caster {
    Engine e;
    HeadlessRunner run{e};
    std::vector<Ref<SceneObject>> streams;
    WaterBender* bender = nullptr;

    Caster() {
        // A stream with its spline, puddle and splash, as the water template has them.
        Templates::Register("test/gadgets/water", [this](Engine& eng, Transform* parent) {
            auto* root = eng.CreateObject("water", parent);
            // Turned away on purpose, so a stream facing its target must have been turned by the
            // attack.
            root->transform.localRotation = Quat::Euler(0, 70, 0);
            auto* splineObj = eng.CreateObject("spline", &root->transform);
            auto* spline = splineObj->AddComponent<Spline>();
            auto* mesh = splineObj->AddComponent<SplineMeshBender>([&](SplineMeshBender& b) { b.spline = spline; });
            auto* puddle = eng.CreateObject("puddle", &root->transform)->AddComponent<ParticleEffect>();
            auto* splash = eng.CreateObject("splash", &root->transform)->AddComponent<ParticleEffect>();
            // The control finds its parts through these pointers, so the spline, mesh, puddle and
            // splash have to exist before it is added.
            root->AddComponent<WaterBendingControll>([&](WaterBendingControll& w) {
                w._Spline = spline;
                w._ContortAlong = mesh;
                w._PuddleParticle = puddle;
                w._SplashParticle = splash;
            });
            streams.push_back(root);
            return root;
        });
        // The caster stands on a platform, so its world position counts.
        auto* platform = e.CreateObject("platform");
        platform->transform.localPosition = {1, 0, -3};
        auto* obj = e.CreateObject("caster", &platform->transform);
        // Together with the platform this puts the caster at (2, 0, -3) in the world; taking the
        // local position by mistake would give (1, 0, 0).
        obj->transform.localPosition = {1, 0, 0};
        bender = obj->AddComponent<WaterBender>([](WaterBender& b) { b._WaterTemplate = {"test/gadgets/water"}; });
    }
    ~Caster() { Templates::Unregister("test/gadgets/water"); }
};

} // namespace

TEST(WaterBender, AttackBendsANewStreamFromTheCasterToTheTarget) {
    Caster c;
    c.run.Frame();
    const Vec3 target{10, 0, 3};
    WaterBendingControll* stream = c.bender->Attack(target);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(c.streams.size(), 1u);
    EXPECT_EQ(&stream->Owner(), c.streams[0].Get());
    ExpectNear(stream->GetTransform().Position(), {2, 0, -3}, 1e-6f, "at the caster");
    EXPECT_EQ(stream->_target, target);
    // The attack must already have started its one routine when it returns, as no frame has run
    // since.
    EXPECT_EQ(stream->RunningRoutines(), 1u);
    // From (2, 0, -3) to (10, 0, 3) is (8, 0, 6), of length 10, hence (0.8, 0, 0.6).
    ExpectNear(Orientation::Forward(stream->GetTransform()), {0.8f, 0, 0.6f}, 1e-5f, "facing the target");
}

TEST(WaterBender, ATapOnAColliderAttacksTheHit) {
    for (const Tap& t : kTaps) {
        Caster c;
        Scenery(c.e, t.camera);
        c.bender->_update = t.update;
        c.run.Frame();
        Press(t);
        c.run.Frames(3);
        ASSERT_EQ(c.streams.size(), t.hits ? 1u : 0u) << t.name;
        if (!t.hits) continue;
        auto* stream = c.streams[0]->GetComponent<WaterBendingControll>();
        // The stream keeps the full hit point including its height, unlike the tube, which uses
        // only the ground direction.
        ExpectNear(stream->_target, kHit, 1e-4f, t.name);
    }
}
