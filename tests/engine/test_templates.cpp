/*
 * Checks the registry that maps a path to a factory, both directly and through ObjectTemplate,
 * which holds a path and builds through the same registry. A factory is handed the current engine
 * and the parent given to Instantiate, so the tests that build something construct an Engine
 * first. A failed Instantiate returns null and logs a warning, which a LogCapture opened before
 * the call picks up.
 */
#include "engine/Templates.h"

#include "engine/Engine.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::Engine;
using engine::LogCapture;
using engine::LogLevel;
using engine::ObjectTemplate;
using engine::SceneObject;
using engine::Templates;
using engine::Transform;

// The registry outlives each test; every test takes its paths back.
class Registration {
public:
    Registration(std::string path, engine::ObjectFactory factory) : path_(std::move(path)) {
        // The parameter was moved from in the initialiser list, so only path_ still holds the path
        // here.
        Templates::Register(path_, std::move(factory));
    }
    ~Registration() { Templates::Unregister(path_); }

private:
    std::string path_;
};

engine::ObjectFactory Named(const char* name) {
    // The lambda keeps the bare pointer, so the name must outlive the registration; the callers
    // pass string literals.
    return [name](Engine& e, Transform* parent) { return e.CreateObject(name, parent); };
}

TEST(Templates, InstantiateBuildsOnTheCurrentEngineUnderTheParent) {
    Engine engine;
    Engine* seenEngine = nullptr;
    Transform* seenParent = nullptr;
    // The factory writes to locals by reference. They are declared before the registration, so it
    // is taken back before they go out of scope.
    Registration flask("test/Flask", [&](Engine& e, Transform* parent) {
        seenEngine = &e;
        seenParent = parent;
        return e.CreateObject("Flask", parent);
    });
    SceneObject* bench = engine.CreateObject("Bench");

    SceneObject* made = Templates::Instantiate("test/Flask", &bench->transform);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name(), "Flask");
    EXPECT_EQ(seenEngine, &engine);
    EXPECT_EQ(seenParent, &bench->transform);
    EXPECT_EQ(made->transform.Parent(), &bench->transform);

    // seenParent still holds the bench from the first call, so a null afterwards proves that the
    // factory ran again without a parent.
    SceneObject* root = Templates::Instantiate("test/Flask");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, made);
    EXPECT_EQ(seenParent, nullptr);
    EXPECT_EQ(root->transform.Parent(), nullptr);
}

TEST(Templates, UnknownPathGivesNullAndNamesIt) {
    Engine engine;
    LogCapture log;
    EXPECT_EQ(Templates::Instantiate("test/NoSuchThing"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Warning, "test/NoSuchThing"));
    // The failed call must not leave a half-built object under that name.
    EXPECT_EQ(engine.Find("test/NoSuchThing"), nullptr);
}

TEST(Templates, RegisterReplacesAndUnregisterRemoves) {
    Engine engine;
    EXPECT_FALSE(Templates::Has("test/Beaker"));
    Templates::Register("test/Beaker", Named("Small"));
    // The second registration under one path wins, so the object below is "Large".
    Templates::Register("test/Beaker", Named("Large"));
    EXPECT_TRUE(Templates::Has("test/Beaker"));
    SceneObject* made = Templates::Instantiate("test/Beaker");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name(), "Large");

    Templates::Unregister("test/Beaker");
    Templates::Unregister("test/Beaker"); // twice is harmless
    EXPECT_FALSE(Templates::Has("test/Beaker"));
    LogCapture log;
    EXPECT_EQ(Templates::Instantiate("test/Beaker"), nullptr);
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Warning, "test/Beaker"));
}

TEST(Templates, EmptyFactoryIsNotRegistered) {
    LogCapture log;
    Templates::Register("test/Empty", nullptr);
    EXPECT_FALSE(Templates::Has("test/Empty"));
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Warning, "test/Empty"));
}

TEST(Templates, WithoutAnEngineNothingIsBuilt) {
    bool called = false;
    Registration burner("test/Burner", [&](Engine& e, Transform* parent) {
        called = true;
        return e.CreateObject("Burner", parent);
    });
    // With an engine left current the factory would run and the rest of the test would mean
    // nothing.
    ASSERT_FALSE(Engine::HasCurrent());
    LogCapture log;
    EXPECT_EQ(Templates::Instantiate("test/Burner"), nullptr);
    EXPECT_FALSE(called);
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Warning, "test/Burner"));
}

TEST(ObjectTemplate, InstantiatesThroughTheRegistry) {
    Engine engine;
    Registration pipette("test/Pipette", Named("Pipette"));
    SceneObject* rack = engine.CreateObject("Rack");

    ObjectTemplate set{"test/Pipette"};
    EXPECT_TRUE(set.IsSet());
    SceneObject* made = set.Instantiate(&rack->transform);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name(), "Pipette");
    EXPECT_EQ(made->transform.Parent(), &rack->transform);

    struct Case {
        ObjectTemplate field;
        const char* logged;
    } failing[] = {
        {ObjectTemplate{}, "not set"},
        {ObjectTemplate{"test/Missing"}, "test/Missing"},
    };
    for (const auto& c : failing) {
        // A fresh capture for each case keeps the count at one warning per call.
        LogCapture log;
        EXPECT_EQ(c.field.Instantiate(), nullptr) << c.logged;
        EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << c.logged;
        EXPECT_TRUE(log.ContainsSubstring(LogLevel::Warning, c.logged)) << c.logged;
    }
    EXPECT_FALSE(ObjectTemplate{}.IsSet());
}

} // namespace
