/*
 * Steps the engine through simulated frames and checks what a caller can observe, such as hook
 * order, deferred destruction, typed lookups, sibling order, frame phases, scene loading and
 * events. The tests build a fresh Engine, and where frames must pass, a HeadlessRunner advances it
 * by a chosen frame duration. Probe components write their hooks into a Journal that is compared
 * as an exact list, so the order of calls is itself under test. Destroy only queues a request, so
 * a test runs frames after it and then checks that Ref handles read empty and that lookups no
 * longer find the object.
 */
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// Records every hook it receives into a shared journal.
struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
};

// Every hook goes through Say, which writes the tag, a dot and the hook name, for example
// "p.Awake". A probe without a journal stays silent.
struct Probe : Component {
    Journal* journal = nullptr;
    std::string tagName = "p";
    void Say(const char* hook) {
        if (journal) journal->Add(tagName + "." + hook);
    }
    void Awake() override { Say("Awake"); }
    void OnEnable() override { Say("OnEnable"); }
    void Start() override { Say("Start"); }
    void Update() override { Say("Update"); }
    void FixedUpdate() override { Say("FixedUpdate"); }
    void OnDisable() override { Say("OnDisable"); }
    void OnDestroy() override { Say("OnDestroy"); }
    void OnApplicationQuit() override { Say("OnApplicationQuit"); }
    void OnApplicationPause(bool paused) override { Say(paused ? "OnApplicationPause(true)" : "OnApplicationPause(false)"); }
};

struct Counter : Component {
    int updates = 0, fixed = 0;
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixed; }
};

// The count goes up before the throw, so it records that Update was entered even though the hook
// never finishes.
struct Thrower : Component {
    int updates = 0;
    void Update() override {
        ++updates;
        throw std::runtime_error("boom");
    }
};

// The setup callback runs before Awake, so the journal is in place for the first hook. Setting it
// after AddComponent returned would lose Awake and OnEnable on an active object, because Say drops
// everything while the pointer is null. The probe keeps a bare pointer, so the Journal must
// outlive the Engine, whose teardown still calls hooks; the tests declare it first for that
// reason.
Probe* AddProbe(SceneObject* obj, Journal& j, std::string name = "p") {
    return obj->AddComponent<Probe>([&](Probe& p) {
        p.journal = &j;
        p.tagName = std::move(name);
    });
}

} // namespace

TEST(Engine, LifecycleOrderFromCreationToDestruction) {
    Journal j;
    Engine e;
    HeadlessRunner run(e, 0.02);
    auto* obj = e.CreateObject("thing");
    AddProbe(obj, j);
    // Awake and OnEnable run inside AddComponent, before any frame. Start waits for the first
    // frame, where it comes ahead of the first FixedUpdate.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    run.Frame(); // one fixed step per frame
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.FixedUpdate", "p.Update"}));
    j.lines.clear();
    e.Destroy(obj);
    EXPECT_TRUE(j.lines.empty()) << "destruction waits for the end of the frame";
    run.Frame();
    // The object still gets a full frame of updates after Destroy, and OnDisable precedes
    // OnDestroy.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.FixedUpdate", "p.Update", "p.OnDisable", "p.OnDestroy"}));
}

TEST(Engine, StartRunsOnceAndOnlyWhenActive) {
    Journal j;
    Engine e;
    HeadlessRunner run(e);
    auto* obj = e.CreateObject("sleeper");
    obj->SetActive(false);
    // Adding to an inactive object holds back even Awake; it arrives later, inside the
    // SetActive(true) call.
    auto* p = AddProbe(obj, j);
    run.Frames(3);
    EXPECT_TRUE(j.lines.empty()) << "no hook at all while the object is inactive";
    obj->SetActive(true);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    run.Frame();
    // Switching off and on again must not make the component start a second time. The toggle adds
    // entries of its own, so the test counts the Start lines instead of comparing the whole list.
    obj->SetActive(false);
    obj->SetActive(true);
    run.Frame();
    int starts = 0;
    for (auto& l : j.lines) starts += l == "p.Start";
    EXPECT_EQ(starts, 1);
    p->SetEnabled(false);
    // Cleared after SetEnabled, so that whatever the switch itself logs doesn't count against the
    // empty frame expected below.
    j.lines.clear();
    run.Frame();
    EXPECT_EQ(j.lines, std::vector<std::string>{}) << "a disabled component gets no Update";
}

TEST(Engine, DeactivatingAParentDisablesTheSubtree) {
    Journal j;
    Engine e;
    auto* parent = e.CreateObject("parent");
    auto* child = e.CreateObject("child", &parent->transform);
    AddProbe(child, j, "c");
    // Drops the Awake and OnEnable lines that AddProbe caused, leaving just the effects of the
    // parent's switch.
    j.lines.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    // ActiveSelf is the child's own flag and stays true, while ActiveInHierarchy also depends on
    // the ancestors. That is why switching the parent back on is enough to re-enable the child. No
    // runner is needed, as the hooks run within SetActive.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_EQ(j.lines, std::vector<std::string>{"c.OnDisable"});
    parent->SetActive(true);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"c.OnDisable", "c.OnEnable"}));
}

TEST(Engine, RefsReadEmptyAfterDestructionAndDelayedDestroyWaits) {
    Engine e;
    HeadlessRunner run(e, 0.1);
    auto* a = e.CreateObject("a");
    auto* child = e.CreateObject("child", &a->transform);
    auto* comp = child->AddComponent<Counter>();
    Ref<SceneObject> ra(a), rchild(child);
    Ref<Counter> rcomp(comp);
    // A handle to the base type made from a handle to the derived type; both must empty together
    // when the component dies.
    Ref<Component> rbase = rcomp;
    // Only the parent is queued. The child and its component are never passed to Destroy, yet
    // their handles must empty at the same moment.
    e.Destroy(a, 0.5f);
    run.Frames(4); // 0.4 s
    EXPECT_TRUE(ra);
    EXPECT_TRUE(rcomp);
    run.Frame(); // 0.5 s
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rchild) << "children go with their parent";
    EXPECT_FALSE(rcomp);
    EXPECT_FALSE(rbase);
    EXPECT_EQ(rcomp.Get(), nullptr);
    EXPECT_TRUE(e.Objects().empty());
}

// An interface the component implements, not an Object itself.
struct Speaker {
    virtual ~Speaker() = default;
    virtual int Say() const = 0;
};
struct Talker : Component, Speaker {
    int Say() const override { return 7; }
};

TEST(Engine, ARefToAnInterfaceFollowsTheComponentBehindIt) {
    Engine e;
    HeadlessRunner run(e);
    auto* obj = e.CreateObject("talker");
    Speaker* speaker = obj->AddComponent<Talker>();
    // Speaker has no engine base class, so the handle has to reach the Component behind the
    // pointer to notice that it was destroyed.
    Ref<Speaker> ref(speaker);
    ASSERT_EQ(ref.Get(), speaker);
    EXPECT_EQ(ref->Say(), 7);
    EXPECT_EQ(obj->GetComponent<Speaker>(), speaker);
    e.Destroy(obj);
    run.Frame();
    EXPECT_FALSE(ref) << "empty once the component is destroyed";
    // A handle may be built from a null interface pointer and simply reads null.
    EXPECT_EQ(Ref<Speaker>(nullptr).Get(), nullptr);
}

TEST(Engine, AnObjectQueuedForDestructionIsQueuedAgainOnlyToGoSooner) {
    Engine e;
    HeadlessRunner run(e, 0.1);
    auto* a = e.CreateObject("a");
    auto* c = e.CreateObject("c")->AddComponent<Counter>();
    // Repeating an immediate request adds nothing: 2000 calls leave two entries, one for the
    // object and one for the component.
    for (int i = 0; i < 1000; ++i) {
        e.Destroy(a);
        e.Destroy(c);
    }
    EXPECT_EQ(e.PendingDestroys(), 2u);
    auto* later = e.CreateObject("later");
    Ref<SceneObject> rlater(later);
    e.Destroy(later, 1.0f);
    e.Destroy(later, 2.0f); // later than asked before: nothing new
    e.Destroy(later, 0.2f); // sooner: it goes then
    // The count is of requests, not of objects: two from the loop, plus the 1 s and the 0.2 s
    // requests for the same object. The 2 s request was dropped because an earlier one already
    // covers it.
    EXPECT_EQ(e.PendingDestroys(), 4u);
    run.Frames(2);
    // As a float, 0.2f is slightly more than 0.2. The object is expected to survive two frames of
    // 0.1 s and to go in the third.
    EXPECT_TRUE(rlater);
    run.Frame();
    EXPECT_FALSE(rlater);
    EXPECT_EQ(e.PendingDestroys(), 1u) << "the 1 s request waits, for nothing";
    // Thirteen frames make 1.3 s in all, which passes the 1 s mark. The leftover request then
    // expires although its object has long gone.
    run.Frames(10);
    EXPECT_EQ(e.PendingDestroys(), 0u);
}

TEST(Engine, DestroyingOneComponentKeepsTheObject) {
    Engine e;
    HeadlessRunner run(e);
    auto* obj = e.CreateObject("obj");
    auto* c = obj->AddComponent<Counter>();
    Ref<Counter> rc(c);
    run.Frame();
    e.Destroy(c);
    run.Frame();
    EXPECT_FALSE(rc);
    EXPECT_EQ(obj->GetComponent<Counter>(), nullptr);
    EXPECT_TRUE(Ref<SceneObject>(obj));
}

TEST(Engine, FindsFirstLiveComponentAndAllWithInactiveOnRequest) {
    Engine e;
    HeadlessRunner run(e);
    auto* first = e.CreateObject("first")->AddComponent<Counter>();
    auto* hidden = e.CreateObject("hidden");
    auto* second = hidden->AddComponent<Counter>();
    hidden->SetActive(false);
    EXPECT_EQ(e.FindObjectOfType<Counter>(), first);
    EXPECT_EQ(e.FindObjectsOfType<Counter>().size(), 1u);
    // Passing true includes components on inactive objects, and the result keeps creation order.
    EXPECT_EQ(e.FindObjectsOfType<Counter>(true), (std::vector<Counter*>{first, second}));
    // Destroys the whole object through its component's Owner, unlike passing the component, which
    // would leave the object in place.
    e.Destroy(&first->Owner());
    run.Frame();
    EXPECT_EQ(e.FindObjectOfType<Counter>(), nullptr) << "the other one is inactive";
    hidden->SetActive(true);
    EXPECT_EQ(e.FindObjectOfType<Counter>(), second);
    EXPECT_EQ(e.Find("hidden"), hidden);
}

// The lists kept by type answer as a walk over every component would, in
// creation order, through components added and removed between lookups, on
// objects and on their own, and for a type asked about only late.
TEST(Engine, LookupsByTypeFollowWhatComesAndGoes) {
    Engine e;
    HeadlessRunner run(e);
    // The expected answer, kept by hand in creation order. Each change to the engine below must be
    // mirrored here before expectAll runs.
    std::vector<Counter*> live;
    auto expectAll = [&](const char* when) {
        EXPECT_EQ(e.FindObjectsOfType<Counter>(true), live) << when;
        EXPECT_EQ(e.FindObjectOfType<Counter>(), live.empty() ? nullptr : live.front()) << when;
    };
    for (int i = 0; i < 6; ++i) live.push_back(e.CreateObject("c" + std::to_string(i))->AddComponent<Counter>());
    expectAll("first look");
    e.Destroy(&live[0]->Owner());
    e.Destroy(live[3]); // the component alone
    // Created while the two removals are still pending, so one frame has to handle both an arrival
    // and departures.
    live.push_back(e.CreateObject("late")->AddComponent<Counter>());
    run.Frame();
    // The higher index goes first. Erasing the front first would shift the rest down, and index 3
    // would then name c4 instead of c3. What remains is c1, c2, c4, c5 and the late one.
    live.erase(live.begin() + 3);
    live.erase(live.begin());
    expectAll("after some went and one came");
    auto* other = e.CreateObject("other");
    auto* extra = other->AddComponent<Counter>();
    live.push_back(extra);
    expectAll("one added since the last look");
    // The object c3 isn't among these: it lives on without its Counter, and the lookup must still
    // come back empty.
    for (auto* c : live) e.Destroy(&c->Owner());
    live.clear();
    run.Frame();
    expectAll("all gone");
}

namespace {
struct Shape : Component {};
struct Circle : Shape {};
struct ISpin {
    virtual ~ISpin() = default;
    virtual int Spin() const = 0;
};
// The interface comes second, so its subobject sits away from the component's.
struct Wheel : Circle, ISpin {
    int Spin() const override { return 1; }
};
// Shares only ISpin and Component with Wheel, so a lookup by ISpin has to gather component types
// that are otherwise unrelated.
struct Gear : Component, ISpin {
    int Spin() const override { return 2; }
};
} // namespace

// A lookup answers as dynamic_cast does, the first time a type is asked about
// and every time after, through bases and interfaces, on the main thread and
// off it, for components made before and after the question.
TEST(Engine, LookupsByBaseOrInterfaceAnswerAsTheCastDoes) {
    Engine e;
    auto* a = e.CreateObject("a");
    auto* wheel = a->AddComponent<Wheel>();
    auto* gear = a->AddComponent<Gear>();
    auto* plain = e.CreateObject("b")->AddComponent<Counter>();
    // The first round asks about these types for the first time, and the second repeats the same
    // questions, so a remembered answer must equal a fresh one.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(a->GetComponent<Shape>(), static_cast<Shape*>(wheel));
        EXPECT_EQ(a->GetComponent<Circle>(), static_cast<Circle*>(wheel));
        // An ASSERT, because the next line calls through the returned pointer. Wheel was added
        // before Gear, so it is the one found.
        ASSERT_EQ(a->GetComponent<ISpin>(), static_cast<ISpin*>(wheel));
        EXPECT_EQ(a->GetComponent<ISpin>()->Spin(), 1);
        EXPECT_EQ(a->GetComponents<ISpin>(), (std::vector<ISpin*>{wheel, gear}));
        EXPECT_EQ(a->GetComponent<Gear>(), gear);
        EXPECT_EQ(a->GetComponent<Counter>(), nullptr);
        EXPECT_EQ(plain->Owner().GetComponent<ISpin>(), nullptr);
        // Asking for a const type finds the same component as the plain type.
        EXPECT_EQ(plain->Owner().GetComponent<const Counter>(), plain);
    }
    // Made after the engine has its list of spinners: it joins it in order.
    auto* late = e.CreateObject("c")->AddComponent<Gear>();
    EXPECT_EQ(e.FindObjectsOfType<ISpin>(), (std::vector<ISpin*>{wheel, gear, late}));
    EXPECT_EQ(e.FindObjectsOfType<Shape>(), (std::vector<Shape*>{wheel}));
    EXPECT_EQ(e.FindObjectOfType<ISpin>()->Spin(), 1);
    std::vector<ISpin*> offMain;
    // The join ends the thread before offMain is read, and the main thread does nothing else
    // meanwhile. This checks the answer from another thread, not simultaneous access.
    std::thread([&] { offMain = e.FindObjectsOfType<ISpin>(); }).join();
    EXPECT_EQ(offMain, (std::vector<ISpin*>{wheel, gear, late}));
}

namespace {
// Counts in the destructor instead of in a hook, so it shows when memory is released and not
// merely when the object leaves the engine. The counter is optional; when set, the int must
// outlive the component.
struct Counted : Component {
    int* gone = nullptr;
    ~Counted() override {
        if (gone) ++*gone;
    }
};
} // namespace

// Destroyed objects are gone from every lookup at the frame's end; their
// memory goes in batches, and at the latest with their scene. A component
// that goes from an object that stays is freed at once.
TEST(Engine, DestroyedObjectsLeaveEveryLookupAndTheirMemoryFollows) {
    // The scene's builder creates nothing, so loading it serves only to replace the scene that
    // holds the dead objects.
    Engine::RegisterScene("TestRelease", [](Scene&) {});
    Engine e;
    HeadlessRunner run(e);
    int gone = 0;
    auto* root = e.CreateObject("root");
    std::vector<SceneObject*> kids;
    for (int i = 0; i < 100; ++i) {
        kids.push_back(e.CreateObject("kid" + std::to_string(i), &root->transform));
        kids.back()->AddComponent<Counted>([&](Counted& c) { c.gone = &gone; });
    }
    auto* keeper = e.CreateObject("keeper");
    auto* lone = keeper->AddComponent<Counted>([&](Counted& c) { c.gone = &gone; });
    keeper->AddComponent<Counter>();
    run.Frame();

    Ref<SceneObject> first(kids[0]);
    e.Destroy(kids[0]);
    e.Destroy(lone);
    run.Frame();
    EXPECT_FALSE(first);
    EXPECT_EQ(e.Find("kid0"), nullptr);
    EXPECT_EQ(root->transform.ChildCount(), 99u);
    EXPECT_EQ(e.FindObjectsOfType<Counted>().size(), 99u);
    // The root, the 99 remaining kids and the keeper make 101.
    EXPECT_EQ(e.Objects().size(), 101u);
    EXPECT_EQ(keeper->GetComponent<Counted>(), nullptr);
    EXPECT_EQ(keeper->Components().size(), 1u) << "the lone component is out of its object's list";
    // At least one, not exactly one: the lone component is freed at once, while kid0 may still be
    // waiting for its batch.
    EXPECT_GE(gone, 1) << "and freed";

    e.Destroy(root); // and its children with it: a batch
    run.Frame();
    // All 100 kids' components, kid0's included, plus the lone one.
    EXPECT_EQ(gone, 101);
    EXPECT_EQ(e.FindObjectsOfType<Counted>(true).size(), 0u);
    EXPECT_EQ(e.Objects(), (std::vector<SceneObject*>{keeper}));

    auto* last = e.CreateObject("last");
    last->AddComponent<Counted>([&](Counted& c) { c.gone = &gone; });
    e.Destroy(last);
    run.Frame();
    EXPECT_EQ(e.Objects(), (std::vector<SceneObject*>{keeper}));
    // A single dead object need not fill a batch, so the load is what guarantees its release and
    // brings the count to 102.
    ASSERT_TRUE(e.LoadScene("TestRelease"));
    EXPECT_EQ(gone, 102);
}

// A type asked for before a batch of dead objects is freed still finds,
// afterwards, what came after its last look and lived, in creation order;
// so does a type asked for only afterwards.
TEST(Engine, LookupsFindWhatCameSinceTheirLastLookAfterABatchIsFreed) {
    Engine e;
    HeadlessRunner run(e);
    std::vector<SceneObject*> dead, counted;
    for (int i = 0; i < 100; ++i) dead.push_back(e.CreateObject("dead" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) {
        counted.push_back(e.CreateObject("early" + std::to_string(i)));
        counted.back()->AddComponent<Counted>();
    }
    // Counted is looked up here, before the batch, while Counter is first asked for after it. The
    // two checks at the end cover one case each.
    ASSERT_EQ(e.FindObjectsOfType<Counted>().size(), 3u); // the list's last look
    // Dead objects now lie both before and after the early ones in creation order, so freeing them
    // leaves gaps around the survivors.
    for (int i = 0; i < 100; ++i) dead.push_back(e.CreateObject("dead late" + std::to_string(i)));
    for (int i = 0; i < 3; ++i) {
        counted.push_back(e.CreateObject("late" + std::to_string(i)));
        counted.back()->AddComponent<Counted>();
        counted.back()->AddComponent<Counter>();
    }
    // Index 1 is early1 and index 4 is late1, so one object goes from each side of the last look.
    // Four of the six remain.
    e.Destroy(counted[1]);
    e.Destroy(counted[4]);
    for (auto* d : dead) e.Destroy(d); // enough to be freed as a batch
    run.Frame();
    ASSERT_EQ(e.Objects().size(), 4u) << "the batch was freed";
    std::vector<std::string> names;
    for (auto* c : e.FindObjectsOfType<Counted>()) names.push_back(c->Owner().Name());
    EXPECT_EQ(names, (std::vector<std::string>{"early0", "early2", "late0", "late2"}));
    names.clear();
    for (auto* c : e.FindObjectsOfType<Counter>()) names.push_back(c->Owner().Name());
    // The early objects never had a Counter, so only the late survivors appear.
    EXPECT_EQ(names, (std::vector<std::string>{"late0", "late2"}));
}

// The children's version moves with every change a layout reads from the
// children, and only then.
TEST(Engine, ChildrenVersionMovesWhenTheChildrenChange) {
    Engine e;
    HeadlessRunner run(e);
    auto* parent = e.CreateObject("parent");
    auto* a = e.CreateObject("a", &parent->transform);
    auto* b = e.CreateObject("b", &parent->transform);
    // A grandchild and an object outside the family show that only direct children count.
    auto* grandchild = e.CreateObject("grandchild", &a->transform);
    auto* elsewhere = e.CreateObject("elsewhere");
    struct Case {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    // The cases run in order on the same objects and build on each other. "hidden again" is no
    // change only because the case before it hid the child, and "reordered" is a change only
    // because b was just moved to the front.
    const std::vector<Case> cases = {
        {"a child hidden", [&] { a->SetActive(false); }, true},
        {"hidden again", [&] { a->SetActive(false); }, false},
        {"shown", [&] { a->SetActive(true); }, true},
        {"moved in the sibling order", [&] { b->transform.SetSiblingIndex(0); }, true},
        {"reordered", [&] { EXPECT_TRUE(parent->transform.ReorderChildren({&a->transform, &b->transform})); }, true},
        {"reordered as they are", [&] { EXPECT_TRUE(parent->transform.ReorderChildren({&a->transform, &b->transform})); },
         false},
        {"moved in place", [&] { a->transform.localPosition = {1, 2, 3}; }, false},
        {"a grandchild hidden", [&] { grandchild->SetActive(false); }, false},
        {"a child joins", [&] { elsewhere->transform.SetParent(&parent->transform); }, true},
        {"a child leaves", [&] { elsewhere->transform.SetParent(nullptr); }, true},
        {"a child queued to go later", [&] { e.Destroy(b, 5); }, false},
        {"a child queued to go now", [&] { e.Destroy(b); }, true},
        {"the queued child goes", [&] { run.Frame(); }, true},
        {"a frame with no change", [&] { run.Frame(); }, false},
    };
    for (const auto& c : cases) {
        // Read afresh for each case and compared only for inequality, so the size of a version
        // step doesn't matter. An immediate Destroy moves it twice: once when the child is queued
        // and again when the frame removes it.
        const uint64_t before = parent->transform.ChildrenVersion();
        c.act();
        EXPECT_EQ(parent->transform.ChildrenVersion() != before, c.changes) << c.what;
    }
}

// A new order must hold every child once and nothing else; anything else
// leaves the order as it was.
TEST(Engine, ReorderingChildrenTakesEachChildOnce) {
    Engine e;
    auto* parent = e.CreateObject("parent");
    std::vector<Transform*> kids;
    // Filled in creation order, which is also the initial sibling order, so kids serves as the
    // expected list after each refusal.
    for (const char* name : {"a", "b", "c"}) kids.push_back(&e.CreateObject(name, &parent->transform)->transform);
    Transform* stranger = &e.CreateObject("stranger")->transform;
    const std::vector<std::vector<Transform*>> refused = {
        {kids[2], kids[1]},                    // one missing
        {kids[2], kids[1], kids[1]},           // one twice
        {kids[2], kids[1], stranger},          // not a child
        {kids[2], kids[1], kids[0], stranger}, // one too many
    };
    for (const auto& order : refused) {
        EXPECT_FALSE(parent->transform.ReorderChildren(order));
        EXPECT_EQ(parent->transform.Children(), kids);
    }
    // The new order is c, a, b, which puts a at index 1.
    ASSERT_TRUE(parent->transform.ReorderChildren({kids[2], kids[0], kids[1]}));
    EXPECT_EQ(parent->transform.Children(), (std::vector<Transform*>{kids[2], kids[0], kids[1]}));
    EXPECT_EQ(kids[0]->SiblingIndex(), 1u);
}

TEST(Engine, FixedStepsPerSimulatedSecondAreFiftyWhateverTheFrameDuration) {
    // The durations lie below, at and above the 0.02 s fixed step, so a frame may hold no step,
    // one or many; a 1 s frame holds 50.
    for (double dt : {1.0 / 60, 1.0 / 30, 1.0 / 144, 0.007, 0.02, 0.03, 0.1, 0.25, 1.0}) {
        Engine e;
        auto* c = e.CreateObject("c")->AddComponent<Counter>();
        HeadlessRunner run(e, dt);
        // Ten seconds hold 500 steps, but whole frames can overrun the end. At 0.03 s, 334 frames
        // make 10.02 s and so 501 steps, which is the upper bound below: 500 plus one frame's
        // worth. The small 1e-7 in the exact check keeps a quotient that rounding left just under
        // a whole number from being floored one too low.
        run.RunFor(10.0);
        // Every fixed step that the elapsed game time holds has run, no more.
        EXPECT_EQ(e.FixedStepCount(), static_cast<uint64_t>(std::floor(e.Time() / 0.02 + 1e-7))) << dt;
        EXPECT_GE(e.FixedStepCount(), 500u) << dt;
        EXPECT_LE(e.FixedStepCount(), 500u + static_cast<uint64_t>(dt / 0.02)) << dt;
        // The engine's own step count must match the hook calls, so no step is skipped or
        // delivered twice.
        EXPECT_EQ(static_cast<uint64_t>(c->fixed), e.FixedStepCount()) << dt;
    }
}

TEST(Engine, FrameOrderOfThePhases) {
    Journal j;
    Engine e;
    HeadlessRunner run(e, 0.02);
    // Start launches three endless routines and a task. Each writes its line right after its
    // await, so the line's place in the journal shows in which phase of the frame it was resumed.
    struct Phases : Component {
        Journal* j = nullptr;
        void Start() override {
            j->Add("Start");
            StartRoutine(Frame());
            StartRoutine(Fixed());
            StartRoutine(End());
            StartTask(Later());
        }
        void FixedUpdate() override { j->Add("FixedUpdate"); }
        void Update() override { j->Add("Update"); }
        Routine Frame() {
            for (;;) {
                co_await NextFrame{};
                j->Add("routine:frame");
            }
        }
        Routine Fixed() {
            for (;;) {
                co_await NextFixedStep{};
                j->Add("routine:fixed");
            }
        }
        Routine End() {
            for (;;) {
                co_await EndOfFrame{};
                j->Add("routine:end");
            }
        }
        Task<void> Later() {
            for (;;) {
                // Even a zero delay yields until a later frame, so this loop logs once per frame
                // instead of spinning.
                co_await Delay{0};
                j->Add("task");
            }
        }
    };
    auto* p = e.CreateObject("p")->AddComponent<Phases>([&](Phases& x) { x.j = &j; });
    e.OnInput.Subscribe([&] { j.Add("input"); });
    e.OnDraw.Subscribe([&] { j.Add("draw"); });
    // A warm-up frame runs Start and brings the coroutines to their awaits. Its lines are
    // discarded so that the next frame shows the steady order.
    run.Frame();
    j.lines.clear();
    auto* victim = e.CreateObject("victim");
    e.Destroy(victim);
    Ref<SceneObject> rv(victim);
    // Subscribed after the plain draw listener, so its line follows "draw". It reads the handle
    // during the draw to show that a queued object is still alive then.
    e.OnDraw.Subscribe(p, [&] { j.Add(rv ? "victim alive at draw" : "victim gone at draw"); });
    run.Frame();
    EXPECT_EQ(j.lines, (std::vector<std::string>{"input", "FixedUpdate", "routine:fixed", "Update", "routine:frame",
                                                 "task", "draw", "victim alive at draw", "routine:end"}));
    EXPECT_FALSE(rv);
}

TEST(Engine, ExceptionInAHookIsLoggedWithTheObjectNameAndTheFrameGoesOn) {
    Engine e;
    HeadlessRunner run(e);
    LogCapture log;
    // The throwing component is created ahead of the counting one, and both must reach two
    // updates. An exception neither stops the frame nor disables the component that raised it, so
    // the log holds one entry per frame.
    auto* bad = e.CreateObject("Burner")->AddComponent<Thrower>();
    auto* good = e.CreateObject("other")->AddComponent<Counter>();
    run.Frames(2);
    EXPECT_EQ(bad->updates, 2);
    EXPECT_EQ(good->updates, 2);
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "Update of Thrower on 'Burner' raised: boom"));
    EXPECT_EQ(log.Count(LogLevel::Exception), 2u);
}

TEST(Engine, SceneLoadReplacesLoadedScenesAndKeepsThePersistentSet) {
    // Scenes are registered on the class, before an Engine exists. The builder runs at load time
    // and creates its objects through a free function, without being handed an engine.
    Engine::RegisterScene("TestA", [](Scene&) { CreateObject("in A")->AddComponent<Counter>(); });
    Engine::RegisterScene("TestB", [](Scene&) { CreateObject("in B"); });
    Engine e;
    HeadlessRunner run(e);
    LogCapture log;
    auto* keeper = e.CreateObject("keeper");
    auto* keptChild = e.CreateObject("kept child", &keeper->transform);
    // Called on the child, yet the keeper must survive too, since persistence applies to the whole
    // tree under the root.
    e.DontDestroyOnLoad(keptChild); // moves its root
    auto* loose = e.CreateObject("loose");
    Ref<SceneObject> rLoose(loose), rKeeper(keeper), rKeptChild(keptChild);

    // The direct load is complete on return: the loose object is gone and the new one can be found
    // without running a frame.
    ASSERT_TRUE(e.LoadScene("TestA"));
    EXPECT_FALSE(rLoose);
    EXPECT_TRUE(rKeeper);
    EXPECT_TRUE(rKeptChild);
    ASSERT_NE(e.Find("in A"), nullptr);
    EXPECT_EQ(e.ActiveScene()->name, "TestA");

    auto load = e.LoadSceneAsync("TestB");
    ASSERT_TRUE(load);
    // The asynchronous load only returns a handle here; the switch happens during the frames that
    // follow.
    EXPECT_FALSE(load->isDone);
    EXPECT_TRUE(run.RunUntilIdle(5));
    EXPECT_TRUE(load->isDone);
    EXPECT_EQ(e.Find("in A"), nullptr);
    EXPECT_NE(e.Find("in B"), nullptr);
    EXPECT_TRUE(rKeeper);

    // An unregistered name gives a null handle and an error in the log instead of an exception.
    EXPECT_EQ(e.LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Scene 'Nowhere' couldn't be loaded because it has not been registered"));
}

TEST(Engine, QuitCallsTheQuitHookAndTeardownDestroysEverything) {
    Journal j;
    {
        Engine e;
        AddProbe(e.CreateObject("p"), j);
        e.Quit();
        EXPECT_TRUE(e.IsQuitting());
    }
    // Read after the inner block has ended, so the engine's destructor has added its lines. Start
    // is absent because no frame ever ran, and the quit hook comes before the teardown hooks.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.OnApplicationQuit", "p.OnDisable",
                                                 "p.OnDestroy"}));
}

TEST(Engine, PauseHooksComeOnlyWhenThePauseStateChanges) {
    Journal j;
    Engine e;
    AddProbe(e.CreateObject("p"), j);
    j.lines.clear();
    EXPECT_FALSE(e.IsApplicationPaused());
    e.SetApplicationPaused(false);
    EXPECT_TRUE(j.lines.empty()) << "not paused: resuming is no news";
    // Losing the focus and then being minimised: one pause; then one resume.
    e.SetApplicationPaused(true);
    e.SetApplicationPaused(true);
    EXPECT_TRUE(e.IsApplicationPaused());
    e.SetApplicationPaused(false);
    e.SetApplicationPaused(false);
    // Four calls give two lines, since the repeated ones find the state already as asked.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.OnApplicationPause(true)", "p.OnApplicationPause(false)"}));
}

TEST(Engine, PlacementFollowsTheParent) {
    Engine e;
    auto* parent = e.CreateObject("parent");
    auto* child = e.CreateObject("child", &parent->transform);
    parent->transform.localPosition = {1, 2, 3};
    parent->transform.localScale = {2, 2, 2};
    child->transform.localPosition = {1, 0, 0};
    // The local position is scaled by the parent and then shifted: x is 1 + 2 * 1 = 3, while y and
    // z are just the parent's 2 and 3.
    EXPECT_EQ(child->transform.Position(), (Vec3{3, 2, 3}));
    child->transform.SetPosition({0, 0, 0});
    // Setting a world position works backwards through the parent: (0 - 1) / 2 = -0.5, (0 - 2) / 2
    // = -1 and (0 - 3) / 2 = -1.5.
    EXPECT_EQ(child->transform.localPosition, (Vec3{-0.5f, -1, -1.5f}));
    auto* second = e.CreateObject("second", &parent->transform);
    second->transform.SetSiblingIndex(0);
    EXPECT_EQ(parent->transform.GetChild(0), &second->transform);
    // The child already hangs under this parent, so the call must change nothing and the parent
    // stays a root.
    parent->transform.SetParent(&child->transform); // a cycle: refused
    EXPECT_EQ(parent->transform.Parent(), nullptr);
}

TEST(Event, OwnerBoundListenersAreDroppedWithTheirOwner) {
    Engine e;
    HeadlessRunner run(e);
    Event<int> ev;
    int plain = 0, bound = 0;
    auto* owner = e.CreateObject("owner");
    int id = ev.Subscribe([&](int v) { plain += v; });
    ev.Subscribe(owner, [&](int v) { bound += v; });
    EXPECT_TRUE(ev.HasSubscribers());
    ev.Raise(2);
    e.Destroy(owner);
    run.Frame();
    ev.Raise(3);
    // The plain listener hears both raises, 2 + 3 = 5; the bound one hears only the first, before
    // its owner went.
    EXPECT_EQ(plain, 5);
    EXPECT_EQ(bound, 2);
    ev.Unsubscribe(id);
    // Only the plain listener is unsubscribed by id, so an empty event also proves that the bound
    // one was really removed and not just skipped.
    EXPECT_FALSE(ev.HasSubscribers());
}
