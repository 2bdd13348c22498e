/*
 * Checks that one game manager outlives scene loads, turns taps into clicks and answers which
 * substances have been opened. Each test builds its own Engine with a HeadlessRunner, whose frames
 * carry queued input and start-up work forward. The tap tests share a fixture: pointer events are
 * queued, a frame takes them in, and a release over a clickable target ends in the fixture's click
 * counter.
 */
#include "account/GameManager.h"
#include "core/OpenedSubstances.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Physics.h"
#include "engine/Pointer.h"
#include "engine/Visuals.h"
#include "engine/ui/Widgets.h"
#include "ui/Clickable.h"

#include <gtest/gtest.h>

using account::GameManager;
using engine::Engine;
using engine::HeadlessRunner;
using engine::Pointer;
using engine::Ref;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

TEST(GameManager, TheProgressListsStartEmptyAndSurviveASceneLoad) {
    Engine::RegisterScene("GameManagerNext", [](engine::Scene&) {});
    Engine e;
    HeadlessRunner run(e);
    GameManager* gm = GameManager::Instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_TRUE(gm->opened.empty());
    EXPECT_TRUE(gm->passes.empty());
    // The start-up settles first: with nobody signed in its report empties
    // the lists (a sign-out), which is not what is under test here.
    run.RunFor(0.5);
    gm->opened = {11, 26};
    gm->passes = {1, 1};
    e.LoadScene("GameManagerNext");
    run.RunFor(0.5);
    // The same pointer shows that the manager itself survived the load, not that a new one was
    // filled with equal lists.
    ASSERT_EQ(GameManager::Instance(), gm);
    EXPECT_EQ(gm->opened, (std::vector<int32_t>{11, 26}));
    EXPECT_EQ(gm->passes, (std::vector<int32_t>{1, 1}));
}

TEST(GameManager, OnePlacedInASceneKeepsItselfAcrossLoads) {
    Engine::RegisterScene("GameManagerNext", [](engine::Scene&) {});
    Engine e;
    HeadlessRunner run(e);
    auto* parent = e.CreateObject("managers");
    // The manager sits on a child object, so surviving the load cannot depend on its being at the
    // top level of the scene.
    Ref<GameManager> placed(e.CreateObject("game", &parent->transform)->AddComponent<GameManager>());
    e.LoadScene("GameManagerNext");
    run.Frame();
    ASSERT_TRUE(placed);
    EXPECT_EQ(GameManager::Instance(), placed.Get());
}

namespace {

// A camera at the origin looking along +z, and a game manager to read taps.
class Tap : public ::testing::Test {
protected:
    Tap() : run(e) {
        auto* cam = e.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<engine::Camera>();
        // Called for its side effect: the first call makes the manager, without which no tap would
        // be read.
        GameManager::Instance();
        run.Frame();
    }

    // A sphere ahead of the camera; `body` gives it a physics body.
    SceneObject* Target(float distance, bool body, float radius = 0.5f) {
        auto* obj = e.CreateObject("flask");
        obj->transform.localPosition = {0, 0, distance};
        // The radius decides where the surface lies: a target at distance 10 with radius 0.5 is
        // met at 9.5.
        obj->AddComponent<engine::Collider>([radius](engine::Collider& c) { c.radius = radius; });
        if (body) obj->AddComponent<engine::PhysicsBody>();
        obj->AddComponent<::ui::Clickable>()->OnClick.Subscribe([this] { ++clicks; });
        return obj;
    }

    // Press and release at the middle of the screen, one frame apart.
    void TapCentre() {
        const auto& s = engine::ui::Screen::Current();
        Vec2 centre{static_cast<float>(s.width) / 2, static_cast<float>(s.height) / 2};
        Pointer::QueuePress(centre);
        run.Frame();
        Pointer::QueueRelease(centre);
        run.Frame();
    }

    // Must stay declared before run, because members are built in declaration order and run is
    // constructed from e.
    Engine e;
    HeadlessRunner run;
    int clicks = 0;
};

} // namespace

TEST_F(Tap, OnAClickableBodyRaisesOnClickOnceOnRelease) {
    Target(10, true);
    Pointer::QueuePress({640, 360});
    run.Frame();
    EXPECT_EQ(clicks, 0) << "pressing is not clicking";
    Pointer::QueueRelease({640, 360});
    run.Frame();
    EXPECT_EQ(clicks, 1);
    // Further frames without input show that one release is not counted again.
    run.Frames(3);
    EXPECT_EQ(clicks, 1);
}

// The target still has its collider and its clickable, so the missing body alone makes the
// difference.
TEST_F(Tap, WithoutAPhysicsBodyRaisesNothing) {
    Target(10, false);
    TapCentre();
    EXPECT_EQ(clicks, 0);
}

// Reach is measured to the surface, not the centre. With radius 0.5, a centre at 1000.6 puts the
// surface at 1000.1, beyond the limit, while 1000.4 puts it at 999.9, within it.
TEST_F(Tap, ReachesUpTo1000Units) {
    SceneObject* far = Target(1000.6f, true);
    TapCentre();
    EXPECT_EQ(clicks, 0) << "its surface is 1000.1 units away";
    far->transform.localPosition.z = 1000.4f;
    TapCentre();
    EXPECT_EQ(clicks, 1);
}

// The wall has a collider but no body and no clickable, and still takes the tap because it is
// nearer, at z 5 against 10. Switching it off and tapping again shows that the target was
// reachable all along.
TEST_F(Tap, AStaticColliderInFrontBlocksTheTap) {
    Target(10, true);
    auto* wall = e.CreateObject("wall");
    wall->transform.localPosition = {0, 0, 5};
    wall->AddComponent<engine::Collider>([](engine::Collider& c) { c.shape = engine::Collider::Shape::Box; });
    TapCentre();
    EXPECT_EQ(clicks, 0);
    wall->SetActive(false);
    TapCentre();
    EXPECT_EQ(clicks, 1);
}

TEST(GameManager, IsTheOpenedSubstancesSourceOnceProvided) {
    Engine e;
    HeadlessRunner run(e);
    // The source is set through a free function, not through the engine, so it is cleared first in
    // case something has already provided one.
    core::SetOpenedSubstancesSource(nullptr);
    EXPECT_EQ(core::OpenedSubstances(), nullptr) << "no source, no list";
    EXPECT_EQ(engine::FindObjectOfType<GameManager>(), nullptr);
    GameManager::ProvideOpenedSubstances();
    core::IOpenedSubstances* list = core::OpenedSubstances();
    ASSERT_NE(list, nullptr);
    GameManager* gm = engine::FindObjectOfType<GameManager>();
    EXPECT_EQ(list, gm) << "the manager is made on first use";
    gm->opened = {11, 26};
    for (auto [id, opened] : {std::pair{11, true}, {26, true}, {12, false}, {0, false}})
        EXPECT_EQ(list->IsOpened(id), opened) << id;
}
