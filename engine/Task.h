#pragma once
// Asynchronous tasks. A Task<T> is a lazily started coroutine; awaiting it
// runs it, and an error it raises reaches the awaiting task. Top-level tasks
// are started with StartTask: they catch and log what escapes them. Every
// continuation after a suspension (Delay, a TaskSource completed from another
// thread) runs on the main thread in the task phase of a frame, and never once
// the task's owner has been destroyed.
#include "engine/Coroutine.h"
#include "engine/Object.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// One per top-level task: who owns it, and the outermost frame to destroy
// when the owner goes away.
struct TaskContext {
    LifetimeRef owner;
    bool hasOwner = false;
    std::string ownerName;
    std::coroutine_handle<> root;
    bool finished = false;
    bool cancelled = false;
    bool OwnerGone() const { return hasOwner && !(owner && owner->alive); }
};

// Queues a resumption for the task phase of a frame (thread-safe).
void PostResume(std::shared_ptr<TaskContext> ctx, std::coroutine_handle<> h);
// Resumes after `ms` milliseconds of game time.
void ScheduleDelay(std::shared_ptr<TaskContext> ctx, std::coroutine_handle<> h, double ms);

struct TaskPromiseBase {
    std::shared_ptr<TaskContext> context;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            auto c = h.promise().continuation;
            return c ? c : std::noop_coroutine();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { error = std::current_exception(); }
};
} // namespace detail

template <class T = void> class Task;

namespace detail {
template <class T> struct TaskPromise : TaskPromiseBase {
    std::optional<T> value;
    Task<T> get_return_object();
    template <class U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
};
template <> struct TaskPromise<void> : TaskPromiseBase {
    Task<void> get_return_object();
    void return_void() {}
};
} // namespace detail

template <class T> class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : handle_(h) {}
    Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Task() {
        if (handle_) handle_.destroy();
    }

    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
        handle_.promise().context = parent.promise().context;
        handle_.promise().continuation = parent;
        return handle_;
    }
    T await_resume() {
        auto& p = handle_.promise();
        if (p.error) std::rethrow_exception(p.error);
        if constexpr (!std::is_void_v<T>) return std::move(*p.value);
    }

private:
    Handle handle_;
};

namespace detail {
template <class T> Task<T> TaskPromise<T>::get_return_object() {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}
inline Task<void> TaskPromise<void>::get_return_object() {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}
} // namespace detail

// co_await Delay(2000): resumes after that many milliseconds of game time.
struct Delay {
    double milliseconds;
    bool await_ready() const noexcept { return false; }
    template <class P> void await_suspend(std::coroutine_handle<P> h) {
        detail::ScheduleDelay(h.promise().context, h, milliseconds);
    }
    void await_resume() const noexcept {}
};

// Completed by a service, possibly from another thread; awaited by a task.
template <class T> class TaskSource {
    // Declared first: the public Awaiter below names it.
    struct State {
        std::mutex mutex;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        std::vector<std::pair<std::shared_ptr<detail::TaskContext>, std::coroutine_handle<>>> waiters;
    };

public:
    TaskSource() : state_(std::make_shared<State>()) {}

    void SetResult(T value) { Complete([&](State& s) { s.value.emplace(std::move(value)); }); }
    void SetException(std::exception_ptr e) {
        Complete([&](State& s) { s.error = e; });
    }

    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() {
            std::lock_guard lock(state->mutex);
            return state->done;
        }
        template <class P> bool await_suspend(std::coroutine_handle<P> h) {
            std::lock_guard lock(state->mutex);
            if (state->done) return false;
            state->waiters.push_back({h.promise().context, h});
            return true;
        }
        T await_resume() {
            std::lock_guard lock(state->mutex);
            if (state->error) std::rethrow_exception(state->error);
            return *state->value;
        }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    template <class F> void Complete(F&& set) {
        std::vector<std::pair<std::shared_ptr<detail::TaskContext>, std::coroutine_handle<>>> waiters;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->done) return; // completed once only
            set(*state_);
            state_->done = true;
            waiters.swap(state_->waiters);
        }
        for (auto& [ctx, h] : waiters) detail::PostResume(ctx, h);
    }
    std::shared_ptr<State> state_;
};

class Component;

// Starts a task at the top level. With an owner, the task is dropped (its
// frames destroyed, nothing more runs) once the owner is destroyed.
void StartTask(Task<void> task, const Component* owner = nullptr);

// Runs `work` on a background thread and resumes the awaiting task on the
// main thread with its result.
template <class T> Task<T> RunInBackground(std::function<T()> work);
void PostToBackground(std::function<void()> work);

template <class T> Task<T> RunInBackground(std::function<T()> work) {
    TaskSource<T> source;
    PostToBackground([source, work = std::move(work)]() mutable {
        try {
            source.SetResult(work());
        } catch (...) {
            source.SetException(std::current_exception());
        }
    });
    co_return co_await source;
}

} // namespace engine
