/*
 * Runs coroutines on an engine with simulated time and checks when they resume, what ends them and
 * where their errors go. The tests build an engine, a runner that steps it and a component, start
 * the component's coroutines, run frames and then read what the coroutines left in fields or
 * locals. Routines wait for frames, fixed steps, seconds or conditions, and end with their object.
 * Tasks return values, wait on delays or other threads, and pass an exception to whoever awaits
 * them. An exception that nobody awaits ends up in the log.
 */
#include "engine/Engine.h"
#include "engine/HeadlessRunner.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

struct Host : Component {
    std::vector<std::string> seen;
    double resumedAt = -1;
    bool completed = false;

    Routine WaitThenMark(float seconds) {
        co_await WaitSeconds{seconds};
        resumedAt = Engine::Current().Time();
        completed = true;
    }
    // The loop has no exit, so this ends only when it is stopped or its object is deactivated or
    // destroyed. The counter belongs to the caller and must stay alive for as long as frames run.
    Routine CountFrames(int* counter) {
        for (;;) {
            co_await NextFrame{};
            ++*counter;
        }
    }
    Routine CountFixed(int* counter) {
        for (;;) {
            co_await NextFixedStep{};
            ++*counter;
        }
    }
    // The name is taken by value so that the coroutine keeps its own copy across the wait.
    Routine Inner(std::string name) {
        seen.push_back(name + ":begin");
        co_await NextFrame{};
        seen.push_back(name + ":end");
    }
    Routine Outer() {
        co_await Inner("a");
        co_await Inner("b");
        seen.push_back("outer:end");
    }
    Routine Fails() {
        co_await NextFrame{};
        throw std::runtime_error("broken flask");
    }
    Routine Until(bool* flag) {
        co_await WaitUntil{[flag] { return *flag; }};
        completed = true;
    }
    // The stop comes from inside the running routine, at a point where it isn't suspended.
    // Destroying a coroutine in that state is undefined behaviour, so this covers a different path
    // from a stop made between frames.
    Routine StopsItself() {
        co_await NextFrame{};
        seen.push_back("before stop");
        StopAllRoutines();
        co_await NextFrame{};
        seen.push_back("after stop");
    }
};

Host* MakeHost(Engine& e, const char* name = "host") { return e.CreateObject(name)->AddComponent<Host>(); }

} // namespace

TEST(Routine, WaitSecondsResumesOnTheFirstFrameAtOrAfterTheDeadline) {
    struct Case {
        double frame;
        float wait;
    };
    // With 0.3 s frames, a wait of 1 s passes 0.3, 0.6 and 0.9 and ends at 1.2. With 0.25 s frames
    // the fourth lands on the deadline itself and must already resume the routine, not the one at
    // 1.25. The last case waits for less than one frame.
    for (Case c : {Case{1.0 / 60, 1.0f}, Case{0.3, 1.0f}, Case{0.25, 1.0f}, Case{0.1, 0.05f}}) {
        Engine e;
        HeadlessRunner run(e, c.frame);
        Host* h = MakeHost(e);
        // Running a frame first means the deadline has to count from the moment the routine
        // starts, not from the engine's own start.
        run.Frame();
        double started = e.Time();
        h->StartRoutine(h->WaitThenMark(c.wait));
        run.RunFor(3);
        ASSERT_TRUE(h->completed) << c.frame;
        // The slack of 1e-9 absorbs the rounding of added frame times, on both bounds.
        EXPECT_GE(h->resumedAt + 1e-9, started + c.wait) << c.frame;
        EXPECT_LT(h->resumedAt, started + c.wait + c.frame - 1e-9) << "first frame past the deadline; " << c.frame;
    }
}

TEST(Routine, WaitsForFramesAndFixedStepsCountAsTheClockSays) {
    Engine e;
    HeadlessRunner run(e, 0.05);
    Host* h = MakeHost(e);
    int frames = 0, fixed = 0;
    h->StartRoutine(h->CountFrames(&frames));
    h->StartRoutine(h->CountFixed(&fixed));
    EXPECT_EQ(frames, 0) << "a routine runs up to its first wait at once, no further";
    // One second in frames of 0.05 s is 20 frames. The 50 fixed steps come from a step of 0.02 s,
    // so fixed steps outnumber frames and a frame has to run several.
    run.RunFor(1.0);
    EXPECT_EQ(frames, 20);
    EXPECT_EQ(fixed, 50);
}

TEST(Routine, DeactivationEndsRoutinesForGoodWithoutTheirCompletion) {
    Engine e;
    HeadlessRunner run(e);
    Host* h = MakeHost(e);
    auto handle = h->StartRoutine(h->WaitThenMark(0.5f));
    run.Frame();
    EXPECT_TRUE(handle.IsRunning());
    h->Owner().SetActive(false);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(h->RunningRoutines(), 0u);
    h->Owner().SetActive(true);
    // Two seconds go well past the wait of 0.5 s, so a routine that had merely been paused would
    // complete here.
    run.RunFor(2);
    EXPECT_FALSE(h->completed) << "an ended routine never resumes, even once its object is active again";
    EXPECT_TRUE(e.IsIdle());
}

TEST(Routine, DestructionEndsRoutinesAndAnInactiveObjectStartsNone) {
    Engine e;
    HeadlessRunner run(e);
    LogCapture log;
    Host* h = MakeHost(e);
    int frames = 0;
    h->StartRoutine(h->CountFrames(&frames));
    run.Frames(3);
    e.Destroy(&h->Owner());
    run.Frames(3);
    EXPECT_EQ(frames, 4) << "the frame of the Destroy call still runs it; none after";

    Host* sleeper = MakeHost(e, "sleeper");
    sleeper->Owner().SetActive(false);
    // Starting on an inactive object doesn't throw: the caller gets a handle that isn't running,
    // and the log gets a warning.
    EXPECT_FALSE(sleeper->StartRoutine(sleeper->WaitThenMark(0)).IsRunning());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Routine couldn't be started because 'sleeper' is inactive"));
}

TEST(Routine, NestedRoutinesRunInOrderAndStopWithTheirParent) {
    Engine e;
    HeadlessRunner run(e);
    Host* h = MakeHost(e);
    h->StartRoutine(h->Outer());
    run.Frames(3);
    EXPECT_EQ(h->seen, (std::vector<std::string>{"a:begin", "a:end", "b:begin", "b:end", "outer:end"}));

    h->seen.clear();
    auto handle = h->StartRoutine(h->Outer());
    // The handle is the outer routine's, yet the inner one it waits on must end as well, or
    // "a:end" would appear in the next frame. "a:begin" is already there because starting runs
    // straight through into the nested routine up to its first wait.
    h->StopRoutine(handle);
    run.Frames(3);
    EXPECT_EQ(h->seen, std::vector<std::string>{"a:begin"});
}

TEST(Routine, ConditionsAndSelfStopAndErrors) {
    Engine e;
    HeadlessRunner run(e);
    LogCapture log;
    Host* h = MakeHost(e, "Flask");
    bool flag = false;
    h->StartRoutine(h->Until(&flag));
    run.Frames(5);
    EXPECT_FALSE(h->completed);
    flag = true;
    run.Frame();
    EXPECT_TRUE(h->completed);

    h->StartRoutine(h->StopsItself());
    run.Frames(3);
    EXPECT_EQ(h->seen, std::vector<std::string>{"before stop"});

    h->StartRoutine(h->Fails());
    int frames = 0;
    // The counter starts after the failing routine, and its three counts in three frames show that
    // the exception didn't cut a frame short.
    h->StartRoutine(h->CountFrames(&frames));
    run.Frames(3);
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "Routine of Host on 'Flask' raised: broken flask"));
    EXPECT_EQ(frames, 3) << "a failing routine costs only itself";
}

namespace {
// Delays are in milliseconds of the engine's time, not of the wall clock.
struct Worker : Component {
    std::vector<std::string> log;
    Task<int> Measure(int v) {
        co_await Delay{100};
        co_return v * 2;
    }
    // There is no co_return because the exception always comes first. It is kept in the task and
    // thrown again at the co_await in Run.
    Task<int> Broken() {
        co_await Delay{10};
        throw std::runtime_error("no reagent");
    }
    // The first two steps need 100 and 10 ms, so both entries are in the log after half a
    // simulated second. The last delay then keeps the task pending for another second, which the
    // tests use to catch it halfway.
    Task<void> Run() {
        int a = co_await Measure(21);
        log.push_back("measured " + std::to_string(a));
        try {
            co_await Broken();
        } catch (const std::exception& ex) {
            log.push_back(std::string("caught ") + ex.what());
        }
        co_await Delay{1000};
        log.push_back("done");
    }
    Task<void> Unhandled() {
        co_await Delay{0};
        throw std::runtime_error("spilled");
    }
};
} // namespace

TEST(Task, ContinuationsResumeOnTheMainThreadInsideAFrameAndErrorsReachTheAwaiter) {
    Engine e;
    HeadlessRunner run(e);
    auto* w = e.CreateObject("worker")->AddComponent<Worker>();
    FramePhase phase = FramePhase::Idle;
    bool mainThread = false;
    double resumedAt = -1;
    // The lambda is kept in a local because its coroutine reaches the captures through the lambda
    // object. Calling a temporary lambda would leave them dangling after the first wait.
    auto probe = [&]() -> Task<void> {
        co_await Delay{2000};
        phase = e.Phase();
        mainThread = e.IsMainThread();
        resumedAt = e.Time();
    };
    StartTask(probe());
    w->StartTask(w->Run());
    EXPECT_TRUE(w->log.empty());
    run.RunFor(0.5);
    EXPECT_EQ(w->log, (std::vector<std::string>{"measured 42", "caught no reagent"}));
    EXPECT_TRUE(run.RunUntilIdle(10));
    EXPECT_EQ(w->log.back(), "done");
    EXPECT_EQ(phase, FramePhase::Tasks);
    EXPECT_TRUE(mainThread);
    EXPECT_GE(resumedAt, 2.0 - 1e-9);
    EXPECT_LT(resumedAt, 2.0 + 1.0 / 60);
}

TEST(Task, BackgroundWorkAndSourcesCompletedFromOtherThreadsResumeOnTheMainThread) {
    Engine e;
    HeadlessRunner run(e);
    std::thread::id workerThread, resumedThread;
    int result = 0;
    auto job = [&]() -> Task<void> {
        result = co_await RunInBackground<int>([&] {
            workerThread = std::this_thread::get_id();
            return 7;
        });
        resumedThread = std::this_thread::get_id();
    };
    StartTask(job());
    TaskSource<std::string> source;
    std::string got;
    auto waiter = [&]() -> Task<void> { got = co_await source; };
    StartTask(waiter());
    // The thread gets a copy of the source, and the waiter on the original still receives the
    // result, so copies share one state. Joining before the next check means the result has
    // arrived by then, though no frame has run.
    std::thread([source]() mutable { source.SetResult("signed in"); }).join();
    EXPECT_TRUE(got.empty()) << "nothing resumes outside a frame";
    EXPECT_TRUE(run.RunUntilIdle(5));
    EXPECT_EQ(result, 7);
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_EQ(resumedThread, std::this_thread::get_id());
    EXPECT_EQ(got, "signed in");
}

// A thread that finishes its work while the game quits hands the result to
// a mailbox that outlives the engine: nothing is resumed, nothing freed is
// touched (AddressSanitizer watches this one in CI).
TEST(Task, AResultArrivingWhileTheEngineGoesAwayIsDropped) {
    // The rounds repeat a race whose timing differs from run to run.
    for (int round = 0; round < 20; ++round) {
        auto e = std::make_unique<Engine>();
        std::vector<TaskSource<int>> sources(200);
        int resumed = 0;
        // The source is a by-value parameter, so each coroutine holds its own handle to the shared
        // state.
        auto waiter = [&](TaskSource<int> source) -> Task<void> {
            co_await source;
            ++resumed;
        };
        for (auto& s : sources) StartTask(waiter(s));
        std::atomic<bool> go{false};
        std::thread late([&] {
            while (!go.load()) std::this_thread::yield();
            for (auto& s : sources) s.SetResult(1);
        });
        go = true;
        e.reset(); // the results arrive before, during and after
        // The join has to come before the round ends, because the thread uses sources and go by
        // reference.
        late.join();
        EXPECT_EQ(resumed, 0);
    }
}

TEST(Task, ADestroyedOwnerIsNeverResumedAndUnhandledErrorsAreLogged) {
    Engine e;
    HeadlessRunner run(e);
    LogCapture log;
    auto* w = e.CreateObject("Vessel")->AddComponent<Worker>();
    w->StartTask(w->Run());
    // Half a second leaves the task inside its last delay, so its owner is destroyed while it
    // waits.
    run.RunFor(0.5);
    ASSERT_EQ(w->log.size(), 2u);
    e.Destroy(&w->Owner());
    run.Frame();
    EXPECT_TRUE(run.RunUntilIdle(5)) << "the dropped task no longer counts as pending";
    EXPECT_EQ(e.LiveTasks(), 0);

    auto* w2 = e.CreateObject("Burner")->AddComponent<Worker>();
    w2->StartTask(w2->Unhandled());
    run.Frames(2);
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "Task of 'Burner' raised: spilled"));
}
