// The engine pieces behind a tap: pointer state per frame, the camera's ray
// and the ray cast.
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Physics.h"
#include "engine/Pointer.h"
#include "engine/Visuals.h"
#include "engine/ui/Widgets.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Camera;
using engine::Collider;
using engine::Engine;
using engine::HeadlessRunner;
using engine::Physics;
using engine::Pointer;
using engine::Quat;
using engine::Vec2;
using engine::Vec3;

namespace {

// Reads the pointer in every frame's update.
struct PointerProbe : engine::Component {
    // These count frames in which the edge was visible, so an edge that lasted two frames would
    // show as 2.
    int presses = 0, releases = 0;
    void Update() override {
        presses += Pointer::PressedThisFrame() ? 1 : 0;
        releases += Pointer::ReleasedThisFrame() ? 1 : 0;
    }
};

// Queues a release from its update, as game code might.
struct LateReleaser : engine::Component {
    bool done = false;
    // Updates run after the frame's input has been taken in, so a release queued here waits for
    // the next frame. The flag keeps it to a single release.
    void Update() override {
        if (done) return;
        done = true;
        Pointer::QueueRelease({7, 8});
    }
};

// Compares with a small tolerance, since rotations and square roots do not come out exact in
// floats.
void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

} // namespace

TEST(Pointer, AnEdgeReadsInOneFrameOnlyAndWhatIsQueuedDuringAFrameReadsInTheNext) {
    Engine e;
    HeadlessRunner run(e);
    auto* probe = e.CreateObject("probe")->AddComponent<PointerProbe>();
    Pointer::QueuePress({3, 4});
    EXPECT_FALSE(Pointer::IsDown()) << "not before its frame";
    run.Frame();
    EXPECT_EQ(probe->presses, 1);
    EXPECT_TRUE(Pointer::IsDown());
    EXPECT_EQ(Pointer::Position(), (Vec2{3, 4}));
    run.Frame();
    EXPECT_EQ(probe->presses, 1);
    EXPECT_EQ(probe->releases, 0);

    auto* late = e.CreateObject("late")->AddComponent<LateReleaser>();
    run.Frame();
    EXPECT_TRUE(late->done);
    EXPECT_EQ(probe->releases, 0) << "queued after the input phase";
    // This frame takes in the waiting release, which moves the position to {7, 8} as well as
    // lifting the pointer.
    run.Frame();
    EXPECT_EQ(probe->releases, 1);
    EXPECT_FALSE(Pointer::IsDown());
    EXPECT_EQ(Pointer::Position(), (Vec2{7, 8}));
}

TEST(Camera, ScreenPointsMapThroughTheFieldOfViewAndMainPrefersTheTaggedCamera) {
    Engine e;
    // The size is fixed first because the rays depend on it: 1000 by 500 puts the middle at {500,
    // 250} and makes the view twice as wide as it is high.
    engine::ui::Screen::Current().width = 1000;
    engine::ui::Screen::Current().height = 500;
    auto* other = e.CreateObject("other")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), other) << "any camera when none is tagged";
    auto* obj = e.CreateObject("Main Camera");
    obj->tag = "MainCamera";
    obj->transform.localPosition = {1, 2, 3};
    obj->transform.localRotation = Quat::Euler(0, 90, 0); // looking along +x
    auto* cam = obj->AddComponent<Camera>([](Camera& c) { c.fieldOfView = 90; });
    EXPECT_EQ(Camera::Main(), cam);

    auto centre = cam->ScreenPointToRay({500, 250});
    ExpectNear(centre.origin, {1, 2, 3});
    ExpectNear(centre.direction, {1, 0, 0});
    // The top edge is 45° up; the right edge reaches twice as far sideways.
    ExpectNear(cam->ScreenPointToRay({500, 500}).direction, Vec3{1, 1, 0} * (1 / std::sqrt(2.0f)));
    // At 90° the view reaches 1 up for each 1 forward, and the 2:1 screen makes that 2 sideways.
    // Facing +x, the camera's right is -z, hence {1, 0, -2}, divided by its length √5.
    ExpectNear(cam->ScreenPointToRay({1000, 250}).direction, Vec3{1, 0, -2} * (1 / std::sqrt(5.0f)));
}

TEST(Physics, TheNearestColliderWithinReachIsHit) {
    Engine e;
    auto* sphere = e.CreateObject("sphere");
    sphere->transform.localPosition = {0, 0, 10};
    sphere->AddComponent<Collider>();
    auto* body = sphere->AddComponent<engine::PhysicsBody>();
    auto* box = e.CreateObject("box");
    box->transform.localPosition = {0, 0, 20};
    box->transform.localRotation = Quat::Euler(0, 45, 0);
    box->AddComponent<Collider>([](Collider& c) {
        c.shape = Collider::Shape::Box;
        c.size = {2, 2, 2};
    });

    // The direction has length 2 on purpose. The distance must still come out in world units, 10 -
    // 0.5 = 9.5, and not as the 4.75 multiples of that vector.
    auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, sphere);
    EXPECT_EQ(hit->body, body);
    EXPECT_FLOAT_EQ(hit->distance, 9.5f);
    ExpectNear(hit->point, {0, 0, 9.5f});
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 9.4f)) << "out of reach";
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 1, 0})) << "a miss";

    // An inactive object drops out of the cast, so the ray goes on to the box behind it.
    sphere->SetActive(false);
    hit = Physics::Raycast({0, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->object, box);
    EXPECT_EQ(hit->body, nullptr);
    // Turned by 45°, the box points a vertical edge at the ray. Its half sides are 1, so that edge
    // stands √2 in front of the centre, at about 18.586, where a flat face would be hit at 19.
    EXPECT_NEAR(hit->distance, 20 - std::sqrt(2.0f), 1e-4f) << "the turned box shows its edge";
}
