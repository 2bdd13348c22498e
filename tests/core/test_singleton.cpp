/*
 * Checks how singleton components are found, created and shut down, and that the spawner builds
 * its template once per run. Instance() uses an active component already in a scene, or else
 * creates a holder in the persistent scene. Once that instance is destroyed or the engine quits,
 * it returns null until a new Engine starts. This state is kept per type and outside the engine,
 * so each test builds its own Engine to begin without an instance.
 */
#include "core/PersistentObjectSpawner.h"
#include "core/Singleton.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"
#include "engine/Templates.h"

#include <gtest/gtest.h>

using namespace engine;

namespace core_test {
// Passing the class itself as the template argument gives each type a separate instance. The value
// lets a test tell that the same object came back after a scene load.
class Registry : public core::Singleton<Registry> {
public:
    int value = 0;
};
class Store : public core::Singleton<Store> {};
} // namespace core_test

using core_test::Registry;
using core_test::Store;

TEST(Singleton, FirstCallCreatesAPersistentHolderAndLaterCallsReturnIt) {
    Engine::RegisterScene("SingletonNext", [](Scene&) {});
    Engine e;
    HeadlessRunner run(e);
    Registry* r = Registry::Instance();
    ASSERT_NE(r, nullptr);
    // The holder is named after the class alone, without its namespace.
    EXPECT_EQ(r->Owner().Name(), "Registry (Singleton)");
    EXPECT_EQ(r->Owner().GetScene(), &e.PersistentScene());
    r->value = 5;
    EXPECT_EQ(Registry::Instance(), r);
    e.LoadScene("SingletonNext");
    run.Frame();
    ASSERT_EQ(Registry::Instance(), r) << "the holder survives scene loads";
    EXPECT_EQ(Registry::Instance()->value, 5);
}

TEST(Singleton, AComponentInTheSceneIsUsedAsItIsAndDuplicatesRemoveThemselves) {
    Engine e;
    HeadlessRunner run(e);
    Store* placed = e.CreateObject("placed")->AddComponent<Store>();
    EXPECT_EQ(Store::Instance(), placed);
    EXPECT_NE(placed->Owner().GetScene(), &e.PersistentScene()) << "found in a scene: not made persistent";
    // Ref turns false once its object is destroyed, so it can be tested afterwards, where a raw
    // pointer would dangle.
    Ref<SceneObject> dup(e.CreateObject("duplicate"));
    dup->AddComponent<Store>();
    run.Frame();
    EXPECT_FALSE(dup) << "a second instance destroys its own object";
    EXPECT_EQ(Store::Instance(), placed) << "destroying a duplicate does not shut the type down";
}

TEST(Singleton, AnInactiveComponentInTheSceneNeitherIsTheInstanceNorShutsItDown) {
    Engine e;
    HeadlessRunner run(e);
    LogCapture log;
    SceneObject* sleeping = e.CreateObject("sleeping");
    // Switched off before the component is added, so the component is not active when Instance()
    // searches and a separate holder has to be created.
    sleeping->SetActive(false);
    Ref<Store> inactive(sleeping->AddComponent<Store>());
    Store* s = Store::Instance();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s, inactive.Get());
    run.Frame();
    run.Frame();
    EXPECT_EQ(Store::Instance(), s) << "the created instance stays";
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    sleeping->SetActive(true); // now it is a duplicate of the live instance
    run.Frame();
    EXPECT_FALSE(inactive);
    EXPECT_EQ(Store::Instance(), s);
}

TEST(Singleton, AfterTheInstanceIsDestroyedOrTheGameQuitsNothingIsHandedOut) {
    {
        Engine e;
        HeadlessRunner run(e);
        LogCapture log;
        Registry* r = Registry::Instance();
        e.Destroy(&r->Owner());
        run.Frame();
        EXPECT_EQ(Registry::Instance(), nullptr);
        EXPECT_EQ(Registry::Instance(), nullptr) << "no new holder either";
        EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Singleton] Instance 'Registry' already destroyed. Returning null."));
    }
    {
        Engine e; // a new run starts with no instance again
        LogCapture log;
        // Registry's instance was destroyed in the previous run, so this succeeds only if starting
        // an engine resets the type.
        ASSERT_NE(Registry::Instance(), nullptr);
        e.Quit();
        EXPECT_EQ(Registry::Instance(), nullptr);
        EXPECT_EQ(Store::Instance(), nullptr) << "a type first asked for while quitting gets nothing";
        // One warning for each of the two refused calls, Registry and Store; the successful call
        // before Quit adds none.
        EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
    }
}

TEST(PersistentObjectSpawner, SpawnsItsTemplateOncePerRun) {
    int built = 0;
    // The builder holds a reference to the local counter, and the registration outlasts each
    // Engine, which is why the second run can use it again.
    Templates::Register("test/Managers", [&built](Engine& eng, Transform* parent) {
        ++built;
        return eng.CreateObject("Managers", parent);
    });
    Engine::RegisterScene("SpawnerScene", [](Scene&) {
        CreateObject("spawner")->AddComponent<core::PersistentObjectSpawner>(
            [](core::PersistentObjectSpawner& s) { s.persistentObjectTemplate.path = "test/Managers"; });
    });
    {
        Engine e;
        HeadlessRunner run(e);
        e.LoadScene("SpawnerScene");
        // No frame has run yet, so the spawner does its work within LoadScene, and the path must
        // be set while the component is being added.
        EXPECT_EQ(built, 1);
        EXPECT_TRUE(core::PersistentObjectSpawner::HasSpawned());
        e.LoadScene("SpawnerScene");
        run.Frame();
        EXPECT_EQ(built, 1) << "a spawner in a later scene creates nothing";
        SceneObject* managers = e.Find("Managers");
        ASSERT_NE(managers, nullptr);
        EXPECT_EQ(managers->GetScene(), &e.PersistentScene());
    }
    {
        Engine e; // the next run spawns again
        e.LoadScene("SpawnerScene");
        EXPECT_EQ(built, 2);
    }
    // Has to happen before the test returns, or the registered builder would keep a reference to a
    // counter that no longer exists.
    Templates::Unregister("test/Managers");
}
