#pragma once
// Timed routines: C++20 coroutines owned by a component. A routine suspends on
// one of the wait objects below and the engine resumes it in the matching
// phase of a later frame. When its owner is deactivated or destroyed the
// routine's frame is destroyed: it never resumes and nothing after its current
// wait runs.
#include "engine/Coroutine.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Component;
struct Lifetime;

namespace detail {
struct RoutineState;
}

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        // Shared by a routine and the routines it awaits; set when started.
        detail::RoutineState* state = nullptr;
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    // Awaiting a routine from another runs it as a nested step.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        handle_.promise().state = parent.promise().state;
        handle_.promise().continuation = parent;
        return handle_;
    }
    void await_resume() {
        if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    }

    Handle Release() { return std::exchange(handle_, {}); }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// A started routine, as StartRoutine hands it out for StopRoutine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const;
    const std::shared_ptr<detail::RoutineState>& State() const { return state_; }

private:
    std::shared_ptr<detail::RoutineState> state_;
};

namespace detail {
enum class WaitKind : uint8_t { NextFrame, Seconds, Until, FixedStep, EndOfFrame };
void ScheduleRoutine(RoutineState* state, std::coroutine_handle<> h, WaitKind kind, double until,
                     std::function<bool()> pred);
} // namespace detail

// co_await WaitSeconds{1.5f}: resumes on the first frame whose game time is at
// least 1.5 s after the moment of the wait.
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleRoutine(h.promise().state, h, detail::WaitKind::Seconds, seconds, {});
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleRoutine(h.promise().state, h, detail::WaitKind::NextFrame, 0, {});
    }
    void await_resume() const noexcept {}
};

struct NextFixedStep {
    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleRoutine(h.promise().state, h, detail::WaitKind::FixedStep, 0, {});
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleRoutine(h.promise().state, h, detail::WaitKind::EndOfFrame, 0, {});
    }
    void await_resume() const noexcept {}
};

// Checked once per frame, after Update; resumes in the first frame it holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    template <class P> void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleRoutine(h.promise().state, h, detail::WaitKind::Until, 0, condition);
    }
    void await_resume() const noexcept {}
};

} // namespace engine
