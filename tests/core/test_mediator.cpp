/*
 * Exercises a message bus that queues handler calls on Notify and makes them later, one per frame.
 * The fixture pairs an engine with a headless runner, and its listeners write what they receive
 * into one shared journal. A test subscribes, notifies, steps frames and then compares the
 * journal, since nothing is delivered until a frame runs. The cases cover queue order, destroyed
 * subscribers, unregistering with calls still queued, throwing handlers and sending by message
 * name.
 */
#include "core/Mediator.h"
#include "core/MediatorSender.h"
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;
using core::Mediator;
using core::MediatorHandler;
using core::MediatorMessage;

namespace {

// Kept outside the listeners so that entries survive when a test destroys the component that wrote
// them. SetUp empties it, because it also outlives each fixture.
std::vector<std::string> g_journal;

struct Listener : Component {
    std::string label;
    void OnMessage(const Value& v) { g_journal.push_back(label + ":" + v.ToText()); }
    // Differs from OnMessage only in the text it writes, so an entry shows which method ran: "a:1"
    // against "a other:40".
    void OnOther(const Value& v) { g_journal.push_back(label + " other:" + v.ToText()); }
    void Explode(const Value&) { throw std::runtime_error("bad handler"); }
};

struct BusTest : ::testing::Test {
    Engine e;
    // Built from e, so e must stay declared above it: members are constructed in declaration
    // order.
    HeadlessRunner run{e};
    Mediator* bus = nullptr;
    void SetUp() override {
        g_journal.clear();
        bus = Mediator::Instance();
        run.Frame(); // the bus starts
    }
    Listener* Make(const std::string& label) {
        // The object and its listener get the same name. The throwing-handler test needs this, as
        // it looks for the object by name in the log.
        return e.CreateObject(label)->AddComponent<Listener>([&](Listener& l) { l.label = label; });
    }
    void Subscribe(Listener* l, MediatorMessage m = MediatorMessage::ShowEquation) {
        bus->Register(m, MediatorHandler(l, &Listener::OnMessage));
    }
};

} // namespace

TEST_F(BusTest, DeliversOneQueuedHandlerCallPerFrameInQueueOrder) {
    auto *a = Make("a"), *b = Make("b"), *c = Make("c");
    Subscribe(a);
    Subscribe(b);
    Subscribe(c);
    bus->Register(MediatorMessage::PassQuestion, MediatorHandler(a, &Listener::OnOther));
    bus->Notify(MediatorMessage::ShowEquation, Value(1));
    bus->Notify(MediatorMessage::PassQuestion, Value(40));
    EXPECT_TRUE(g_journal.empty()) << "Notify never calls a handler itself";
    std::vector<std::vector<std::string>> perFrame;
    // Three ShowEquation calls and one PassQuestion call make four deliveries, so the fifth frame
    // must leave the journal empty. Clearing before each frame ties every entry to the frame that
    // produced it.
    for (int i = 0; i < 5; ++i) {
        g_journal.clear();
        run.Frame();
        perFrame.push_back(g_journal);
    }
    EXPECT_EQ(perFrame, (std::vector<std::vector<std::string>>{{"a:1"}, {"b:1"}, {"c:1"}, {"a other:40"}, {}}));
}

TEST_F(BusTest, TheListIsReadAtNotifyTime) {
    auto *a = Make("a"), *late = Make("late");
    Subscribe(a);
    bus->Notify(MediatorMessage::ShowEquation, Value("x"));
    Subscribe(late);
    // The handler is built afresh here, so it is matched by object and method, not by identity.
    // Removing one handler this way leaves its queued call alone, unlike Unregister with the
    // message only.
    bus->Unregister(MediatorMessage::ShowEquation, MediatorHandler(a, &Listener::OnMessage));
    run.Frames(3);
    EXPECT_EQ(g_journal, std::vector<std::string>{"a:x"})
        << "a live subscriber that unregistered still gets what was queued; a later one does not";
}

TEST_F(BusTest, ADestroyedSubscriberGetsNothingAndTheRestGoOutOnePerFrame) {
    auto *a = Make("a"), *b = Make("b"), *c = Make("c");
    Subscribe(a);
    Subscribe(b);
    Subscribe(c);
    // Queues a, b and c in that order. The first frame delivers to a before both objects go; the
    // second passes over b and reaches c without spending a frame on the dead entry.
    bus->Notify(MediatorMessage::ShowEquation, Value(7));
    e.Destroy(&a->Owner());
    e.Destroy(&b->Owner());
    run.Frame(); // destroyed at the end of this frame, after a's delivery
    EXPECT_EQ(g_journal, std::vector<std::string>{"a:7"});
    g_journal.clear();
    run.Frame();
    EXPECT_EQ(g_journal, std::vector<std::string>{"c:7"}) << "b's delivery is dropped, c's goes out in its place";
    EXPECT_EQ(Mediator::Pending(), 0u);
}

TEST_F(BusTest, RegisterFormsAndUnregisterOfAWholeMessage) {
    auto *a = Make("a"), *b = Make("b");
    bus->Register(MediatorMessage::ShowHint, MediatorHandler(a, &Listener::OnMessage));
    bus->Register(MediatorMessage::ShowHint, MediatorHandler(a, &Listener::OnMessage));
    // The form that also takes the object compares methods only, so registering b with the same
    // method leaves the count at 1.
    bus->Register(MediatorMessage::HideHint, a, MediatorHandler(a, &Listener::OnMessage));
    bus->Register(MediatorMessage::HideHint, b, MediatorHandler(b, &Listener::OnMessage));
    EXPECT_EQ(bus->SubscriberCount(MediatorMessage::ShowHint), 2u) << "the plain form keeps duplicates";
    EXPECT_EQ(bus->SubscriberCount(MediatorMessage::HideHint), 1u) << "same method, whichever object";

    Subscribe(a);
    Subscribe(b);
    bus->Unregister(MediatorMessage::ShowEquation); // by one subscriber: silences all of them
    bus->Notify(MediatorMessage::ShowEquation, Value(1));
    bus->Notify(MediatorMessage::AddHints);         // never registered
    bus->Unregister(MediatorMessage::PassedList);   // no list: nothing happens
    EXPECT_EQ(Mediator::Pending(), 0u);
    // ShowHint holds a twice, so one Notify queues two calls. They take two frames, and the third
    // would expose any extra delivery.
    bus->Notify(MediatorMessage::ShowHint, Value(2));
    run.Frames(3);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"a:2", "a:2"}));
}

TEST_F(BusTest, AHandlerThatThrowsLosesOnlyItsOwnDelivery) {
    LogCapture log;
    auto *bad = Make("Broken panel"), *good = Make("good");
    // The throwing handler is registered first, so "good:3" in the next frame proves the queue
    // carries on after an exception.
    bus->Register(MediatorMessage::ShowQuestion, MediatorHandler(bad, &Listener::Explode));
    Subscribe(good, MediatorMessage::ShowQuestion);
    bus->Notify(MediatorMessage::ShowQuestion, Value(3));
    run.Frames(2);
    EXPECT_EQ(g_journal, std::vector<std::string>{"good:3"});
    EXPECT_TRUE(log.ContainsSubstring(LogLevel::Exception, "'Broken panel' raised: bad handler"));
}

TEST_F(BusTest, SenderParsesNamesIgnoringCase) {
    auto* a = Make("flow");
    bus->Register(MediatorMessage::BackToMenu, MediatorHandler(a, &Listener::OnMessage));
    bus->Register(MediatorMessage::QualityLevel, MediatorHandler(a, &Listener::OnOther));
    bus->Register(MediatorMessage::LogOut, MediatorHandler(a, &Listener::OnMessage));
    auto* sender = e.CreateObject("button")->AddComponent<core::MediatorSender>();
    sender->Notify("backtomenu");
    // An unknown name queues nothing and does not disturb the sends after it: four sends give
    // three journal entries.
    sender->Notify("NoSuchMessage");
    sender->Notify("LOGOUT", "now");
    sender->NotifyQualityChange(2);
    run.Frames(4);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"flow:", "flow:now", "flow other:2"}));
    EXPECT_EQ(core::ParseMediatorMessage("qualitylevel"), MediatorMessage::QualityLevel);
    EXPECT_EQ(static_cast<int>(MediatorMessage::QualityLevel), 14);
    // Only names are parsed. The text "14" is rejected even though 14 is the numeric value of
    // QualityLevel.
    EXPECT_EQ(core::ParseMediatorMessage("14"), std::nullopt);
}

namespace {
// Subscribes with a plain callable into itself and unregisters as it goes, as
// the game's subscribers do.
struct PlainListener : Component {
    std::string label;
    // Shared so that the test can hold its own copy and still read the count after the component
    // is destroyed.
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    void Start() override {
        PlainListener* self = this;
        // The lambda holds a raw pointer that the bus cannot see inside the callable, so the
        // registration must be gone before the component is. OnDestroy takes care of that.
        Mediator::Instance()->Register(MediatorMessage::ShowHint, MediatorHandler([self](const Value& v) {
                                           ++*self->calls;
                                           g_journal.push_back(self->label + ":" + v.ToText());
                                       }));
    }
    void OnDestroy() override {
        // Instance can return null, hence the check. Unregistering by message removes every
        // ShowHint subscriber, not just this one, and drops the calls still queued for it.
        if (auto* bus = Mediator::Instance()) bus->Unregister(MediatorMessage::ShowHint);
    }
};
} // namespace

TEST_F(BusTest, APlainCallableGetsNothingOnceUnregisteredAndItsOwnerGone) {
    auto* p = e.CreateObject("plain")->AddComponent<PlainListener>([](PlainListener& l) { l.label = "plain"; });
    run.Frame(); // Start registers
    auto calls = p->calls;
    bus->Notify(MediatorMessage::ShowHint, Value(1));
    run.Frame();
    EXPECT_EQ(*calls, 1) << "delivered while registered";
    bus->Notify(MediatorMessage::ShowHint, Value(2));
    bus->Notify(MediatorMessage::ShowHint, Value(3));
    // With 2 and 3 queued, the next frame delivers 2, then OnDestroy unregisters the message and 3
    // is dropped. The remaining frames would show a late call.
    e.Destroy(&p->Owner()); // gone at the end of the frame, after the delivery of 2
    run.Frames(4);
    EXPECT_EQ(g_journal, (std::vector<std::string>{"plain:1", "plain:2"}));
    EXPECT_EQ(Mediator::Pending(), 0u);
}

TEST_F(BusTest, UnregisteringAMessageDropsItsQueuedDeliveries) {
    auto *a = Make("a"), *b = Make("b");
    Subscribe(a);
    Subscribe(b);
    bus->Register(MediatorMessage::PassQuestion, MediatorHandler(a, &Listener::OnOther));
    bus->Notify(MediatorMessage::ShowEquation, Value(1));
    bus->Notify(MediatorMessage::PassQuestion, Value(5));
    // Three calls are queued at this point: a and b for ShowEquation, then a for PassQuestion.
    // Dropping the first two leaves the single pending call checked below.
    bus->Unregister(MediatorMessage::ShowEquation);
    EXPECT_EQ(Mediator::Pending(), 1u);
    run.Frames(3);
    EXPECT_EQ(g_journal, std::vector<std::string>{"a other:5"}) << "the other message still goes out";
}
