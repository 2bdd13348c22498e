/*
 * Drives the game one frame at a time: Step advances the clock, then goes through input, scene
 * loads, Start, fixed steps, Update, routines, tasks, drawing, end-of-frame waits and destruction
 * in that order. Suspended coroutines come in through SchedulerAccess, sit in the wait lists and
 * the timer heap of Schedulers, and are resumed by the matching phase of Step. Background workers
 * hand results to the main thread through the mailbox, which Step empties in its task phase.
 * Destruction has two stages: DestroyNow runs the hooks and marks things dead, and Compact later
 * frees the memory, so every list of raw component pointers must drop its dead before that.
 */
#include "engine/Engine.h"

#include "engine/Log.h"
#include "engine/SettingsStore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cxxabi.h>
#include <deque>
#include <map>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <thread>

namespace engine {

namespace detail {
// One suspended routine. The shared state outlives a stopped routine but the coroutine frame does
// not, so `handle` may be resumed only while state->running holds. `until` counts only for Seconds
// and `pred` only for Until.
struct WaitingEntry {
    std::shared_ptr<RoutineState> state;
    std::coroutine_handle<> handle;
    WaitKind kind;
    double until;
    std::function<bool()> pred;
    uint64_t frame;     // frame in which the wait began
    uint64_t fixedStep; // fixed step in which the wait began
};

// The routine and task machinery's way into the engine's schedulers.
struct SchedulerAccess {
    // `until` is still a length in seconds here; Engine::ScheduleRoutine turns it into a point on
    // the game clock.
    static void ScheduleRoutine(Engine& e, RoutineState* st, std::coroutine_handle<> h, WaitKind kind, double until,
                                std::function<bool()> pred) {
        e.ScheduleRoutine(st, h, kind, until, std::move(pred));
    }
    static void ScheduleDelay(Engine& e, std::shared_ptr<TaskContext> ctx, std::coroutine_handle<> h, double ms) {
        e.ScheduleDelay(std::move(ctx), h, ms);
    }
    static void ResumeTask(Engine& e, const std::shared_ptr<TaskContext>& ctx, std::coroutine_handle<> h) {
        e.ResumeTask(ctx, h);
    }
    static void StartTopLevelTask(Engine& e, Task<void> task, const Component* owner) {
        e.StartTopLevelTask(std::move(task), owner);
    }
    static void TaskFinished(Engine& e);
};
} // namespace detail

namespace {
// Work other threads hand to the main thread. It lives as long as anyone
// holds it, so a thread that finishes after the engine has gone posts into a
// closed box, never into freed memory.
struct Mailbox {
    std::mutex mutex;
    // Set under the mutex when the engine is destroyed; from then on Post drops what it is given.
    bool closed = false;
    std::deque<std::function<void()>> posted;

    void Post(std::function<void()> fn) {
        std::lock_guard lock(mutex);
        if (!closed) posted.push_back(std::move(fn));
    }
};

// The running engine's mailbox, for threads that hold no engine.
std::mutex g_mailboxMutex;
// Null while no engine exists. Guarded by g_mailboxMutex, which is separate from the mutex inside
// the box.
std::shared_ptr<Mailbox> g_mailbox;

// Returns a copy of the pointer, so the box stays alive for the caller even if the engine lets go
// of it right after the lock is released.
std::shared_ptr<Mailbox> CurrentMailbox() {
    std::lock_guard lock(g_mailboxMutex);
    return g_mailbox;
}
} // namespace

// The mailbox and the background fields have their own mutexes. The wait lists, timers and task
// records have none and belong to the main thread.
struct Engine::Schedulers {
    // routines
    std::vector<detail::WaitingEntry> frameWaits_, fixedWaits_, endWaits_;
    std::vector<detail::WaitingEntry> current_, kept_; // RunWaits' own, empty between calls
    // tasks
    struct Timer {
        // In seconds on the game clock, so a delay stands still when no frame is stepped.
        double due;
        uint64_t seq;
        std::shared_ptr<detail::TaskContext> ctx;
        std::coroutine_handle<> h;
        // With std::greater this makes the heap give the earliest timer first, and among equal
        // times the one scheduled first: of two timers due at 1.0 with seq 4 and 2, seq 2 comes
        // out first.
        bool operator>(const Timer& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    std::priority_queue<Timer, std::vector<Timer>, std::greater<Timer>> timers_;
    uint64_t timerSeq_ = 0;
    // Raised by StartTopLevelTask and lowered exactly once per task, either at the end of
    // RunDetached or where ResumeTask cancels it.
    int liveTasks_ = 0;
    // Kept so the destructor can find suspended frames. Finished and cancelled entries linger
    // until the next task starts.
    std::vector<std::shared_ptr<detail::TaskContext>> liveContexts_;

    std::shared_ptr<Mailbox> mailbox_ = std::make_shared<Mailbox>();

    // background workers
    std::mutex bgMutex_;
    std::condition_variable bgCv_;
    std::condition_variable bgDoneCv_;
    std::deque<std::function<void()>> bgQueue_;
    std::vector<std::thread> bgThreads_;
    // Raised under bgMutex_ in the same step that takes work off the queue, so an empty queue with
    // a zero count really means that nothing is left.
    std::atomic<int> bgBusy_{0};
    bool bgStop_ = false;
};

// Defined down here because it needs Schedulers to be a complete type.
void detail::SchedulerAccess::TaskFinished(Engine& e) { --e.sched_->liveTasks_; }

int Engine::LiveTasks() const { return sched_->liveTasks_; }

namespace {
std::atomic<Engine*> g_current{nullptr};
std::atomic<uint64_t> g_generation{0};

// A static inside a function is built on first use, so scene code may register itself during
// static initialisation, whatever order the source files are initialised in.
std::map<std::string, Engine::SceneBuilder>& SceneRegistry() {
    static std::map<std::string, Engine::SceneBuilder> registry;
    return registry;
}

// The outermost frame of a top-level task: catches and logs what escapes.
struct Detached {
    struct promise_type {
        std::shared_ptr<detail::TaskContext> context;
        Detached get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        // The body waits for an explicit resume, which gives StartTopLevelTask time to fill in the
        // context and its root handle.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // The frame frees itself when the body ends, so ctx->root dangles from then on. Whoever
        // wants to destroy it must check ctx->finished first.
        std::suspend_never final_suspend() noexcept { return {}; }
        void return_void() {}
        // RunDetached catches what the task throws, so only an exception from its handlers or from
        // the lines after them can arrive here.
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

// Both parameters are taken by value so that they live in the coroutine frame; a reference could
// dangle after the first suspension.
Detached RunDetached(Task<void> task, std::shared_ptr<detail::TaskContext> ctx) {
    try {
        co_await task;
    } catch (const std::exception& e) {
        Log::Exception(ctx->ownerName.empty() ? std::string("Task raised: ") + e.what()
                                              : "Task of '" + ctx->ownerName + "' raised: " + e.what());
    } catch (...) {
        Log::Exception(ctx->ownerName.empty() ? std::string("Task raised an unknown exception")
                                              : "Task of '" + ctx->ownerName + "' raised an unknown exception");
    }
    // Must be set before the body ends, since the frame is freed right after and this flag is what
    // keeps others from resuming or destroying it.
    ctx->finished = true;
    if (Engine::HasCurrent()) detail::SchedulerAccess::TaskFinished(Engine::Current());
}

// Slack for a clock summed from many small steps. Ten steps of 0.1 add up to 0.9999999999999999,
// which without it would miss something due at 1.0 by a whole frame.
constexpr double kTimeEpsilon = 1e-9;

// The children as they are now, for a walk whose hooks may move them; a
// few are kept without an allocation.
class ChildrenSnapshot {
public:
    explicit ChildrenSnapshot(const std::vector<Transform*>& children) : size_(children.size()) {
        if (size_ <= kFew) {
            std::copy(children.begin(), children.end(), few_);
        } else {
            many_ = children;
        }
    }
    // The size decides which store is in use: 16 children sit in few_, 17 go to many_. Slots of
    // few_ beyond size_ are never initialised and must not be read.
    Transform* const* begin() const { return size_ <= kFew ? few_ : many_.data(); }
    Transform* const* end() const { return begin() + size_; }

private:
    static constexpr size_t kFew = 16;
    size_t size_;
    Transform* few_[kFew];
    std::vector<Transform*> many_;
};
} // namespace

// ---------------------------------------------------------------- names

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free below, which also accepts the
    // null of a failed call. On failure the raw name is used.
    char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string full = (status == 0 && raw) ? raw : type.name();
    std::free(raw);
    size_t angle = full.find('<');
    // The search ends at the first '<' so that a namespace inside template arguments is not taken
    // for the type's own: "a::Box<b::Item>" gives "Box<b::Item>". Without a '<' the whole name is
    // searched.
    size_t colon = full.rfind("::", angle);
    return colon == std::string::npos ? full : full.substr(colon + 2);
}

void LogHookException(const Component* c, const char* hook, const char* what) {
    Log::Exception(std::string(hook) + " of " + TypeName(typeid(*c)) + " on '" + c->Name() + "' raised: " + what);
}

// Hands out 0, 1, 2 and so on, from any thread. CatchUp uses the number as an index into each
// kind's table of answers, and numbers past the end of that table fall back to asking the
// component.
size_t detail::NewQueryNumber() {
    static std::atomic<size_t> next{0};
    return next++;
}

bool RoutineHandle::IsRunning() const { return state_ && state_->running; }

// A finished nested routine passes control straight to the one that awaited it, without growing
// the stack. The outermost has no continuation, and the no-op handle returns control to
// ResumeRoutine, which then sees that the root is done.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(Handle h) noexcept {
    auto c = h.promise().continuation;
    return c ? c : std::noop_coroutine();
}

namespace detail {
void ScheduleRoutine(RoutineState* state, std::coroutine_handle<> h, WaitKind kind, double until,
                     std::function<bool()> pred) {
    // The state is what ties a wait to its owner and lets it be stopped, so a routine without one
    // cannot be queued.
    if (!state) throw std::logic_error("a routine must be started with StartRoutine before it waits");
    SchedulerAccess::ScheduleRoutine(Engine::Current(), state, h, kind, until, std::move(pred));
}

void PostResume(std::shared_ptr<TaskContext> ctx, std::coroutine_handle<> h) {
    // Never through the engine itself: it may be going away on the main
    // thread right now.
    std::shared_ptr<Mailbox> box = CurrentMailbox();
    // With no engine there is no frame loop to resume the coroutine, so the request is dropped.
    if (!box) return;
    box->Post([ctx = std::move(ctx), h] {
        // Checked again because this runs later, on the main thread, in the task phase of some
        // frame. ResumeTask then decides whether the task may still go on.
        if (Engine::HasCurrent()) SchedulerAccess::ResumeTask(Engine::Current(), ctx, h);
    });
}

void ScheduleDelay(std::shared_ptr<TaskContext> ctx, std::coroutine_handle<> h, double ms) {
    SchedulerAccess::ScheduleDelay(Engine::Current(), std::move(ctx), h, ms);
}
} // namespace detail

// Throws std::logic_error when no engine is running. Otherwise the task runs at once, up to its
// first suspension.
void StartTask(Task<void> task, const Component* owner) {
    detail::SchedulerAccess::StartTopLevelTask(Engine::Current(), std::move(task), owner);
}

void PostToBackground(std::function<void()> work) { Engine::Current().PostToBackground(std::move(work)); }

// ---------------------------------------------------------------- engine

Engine::Engine() : sched_(std::make_unique<Schedulers>()) {
    Engine* expected = nullptr;
    // The exchange happens only if the slot is empty. When it throws, ~Engine does not run for
    // this half-built object, so the engine that is already running keeps its place.
    if (!g_current.compare_exchange_strong(expected, this)) throw std::logic_error("only one Engine may exist at a time");
    {
        std::lock_guard lock(g_mailboxMutex);
        g_mailbox = sched_->mailbox_;
    }
    // Makes every PerEngine value stale. The first engine gets 1, which differs from the 0 a
    // PerEngine starts with.
    ++g_generation;
    // The thread that constructs the engine counts as the main thread from here on.
    mainThread_ = std::this_thread::get_id();
    // The persistent scene has handle 0 and ordinary scenes count up from 1. Each sits in its own
    // allocation, so persistent_ and active_ stay valid when the vector grows.
    scenes_.push_back(std::make_unique<Scene>(Scene{0, "DontDestroyOnLoad", true}));
    persistent_ = scenes_.back().get();
    scenes_.push_back(std::make_unique<Scene>(Scene{nextSceneHandle_++, "Untitled", false}));
    active_ = scenes_.back().get();
}

Engine::~Engine() {
    // Quit hooks come first, while every component is still there to receive them.
    if (!quitting_) Quit();
    // Tear down as a closing game does: every object gets its disable and
    // destroy hooks, roots in creation order.
    for (size_t i = 0; i < objects_.size(); ++i) {
        // Walked by index with the size read afresh, because a destroy hook may create objects.
        // They land at the end and are reached by this same loop.
        SceneObject* o = objects_[i].get();
        if (o->IsAlive() && !o->transform.Parent()) DestroyNow(o);
    }
    // Tasks still suspended are dropped with their frames.
    for (auto& ctx : sched_->liveContexts_)
        if (!ctx->finished && !ctx->cancelled && ctx->root) {
            // Marked before the frame goes, so that ResumeTask refuses any attempt to resume it
            // while its locals are being destroyed.
            ctx->cancelled = true;
            ctx->root.destroy();
        }
    sched_->liveContexts_.clear();
    {
        // The flag changes under the lock so that no worker can miss it between testing its
        // condition and going to sleep. Work not yet begun is discarded; work in progress runs to
        // its end.
        std::lock_guard lock(sched_->bgMutex_);
        sched_->bgStop_ = true;
        sched_->bgQueue_.clear();
    }
    sched_->bgCv_.notify_all();
    // Workers use this engine and its schedulers, so they must be gone before anything below is
    // torn down. The lock is already released, since they need it to leave.
    for (auto& t : sched_->bgThreads_) t.join();
    {
        std::lock_guard lock(g_mailboxMutex);
        // New callers can no longer find the box. A thread that copied the pointer earlier still
        // can, which is why the box itself is closed next.
        g_mailbox.reset();
    }
    {
        std::lock_guard lock(sched_->mailbox_->mutex);
        sched_->mailbox_->closed = true;
        sched_->mailbox_->posted.clear();
    }
    sched_->timers_ = {};
    sched_->frameWaits_.clear();
    sched_->fixedWaits_.clear();
    sched_->endWaits_.clear();
    // These lists hold raw pointers to components that objects_ owns, so they are emptied first.
    typeLists_.clear();
    updating_.clear();
    fixedUpdating_.clear();
    components_.clear();
    kinds_.clear();
    objects_.clear();
    // Cleared last, so destructors run by the lines above can still reach Engine::Current().
    g_current = nullptr;
}

Engine& Engine::Current() {
    Engine* e = g_current.load();
    if (!e) throw std::logic_error("no Engine is running");
    return *e;
}

bool Engine::HasCurrent() { return g_current.load() != nullptr; }

uint64_t Engine::Generation() { return g_generation.load(); }

SceneObject* Engine::CreateObject(std::string name, Transform* parent) {
    // Each object has its own allocation, so pointers to it survive growth of the vector. The
    // engine owns it, and callers never delete it.
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject* obj = objects_.back().get();
    obj->scene_ = active_;
    if (parent) obj->transform.SetParent(parent);
    return obj;
}

// Gives the first created among active objects of that name, or null. Inactive objects are not
// found, and each call walks the whole list.
SceneObject* Engine::Find(const std::string& name) const {
    for (auto& o : objects_)
        if (o->IsAlive() && o->activeInHierarchy_ && o->name_ == name) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Engine::Objects() const {
    std::vector<SceneObject*> out;
    for (auto& o : objects_)
        if (o->IsAlive()) out.push_back(o.get());
    return out;
}

// Takes the whole subtree along. No hook runs here, so the child list can be walked directly,
// without a snapshot.
void Engine::MoveToScene(SceneObject& obj, Scene* scene) {
    obj.scene_ = scene;
    for (auto* child : obj.transform.children_) MoveToScene(child->owner_, scene);
}

void Engine::DontDestroyOnLoad(SceneObject* obj) {
    if (!obj || !obj->IsAlive()) return;
    // UnloadScenes looks only at the scene of root objects and takes their children with them, so
    // keeping a child means keeping its whole tree.
    SceneObject* root = obj;
    while (root->transform.Parent()) root = &root->transform.Parent()->Owner();
    MoveToScene(*root, persistent_);
}

void Engine::AttachComponent(SceneObject& obj, Component* c, const std::function<void()>& init) {
    // components_ and kinds_ must grow and shrink together, as CatchUp reads them by the same
    // index.
    components_.push_back(c);
    kinds_.push_back(c->kind_);
    if (c->hasUpdate_) updating_.push_back(c);
    if (c->hasFixedUpdate_) fixedUpdating_.push_back(c);
    // Runs before Awake, so Awake sees the values the caller set. If it throws, the error is
    // logged and the component stays attached.
    SafeCall(c, "init", init);
    // On an inactive object Awake waits until UpdateHierarchy first switches the object on.
    if (obj.activeInHierarchy_) Activate(c);
}

void Engine::UpdateHierarchy(SceneObject& obj, bool parentActive) {
    // An object is active only if it and all its ancestors are: below a switched-off parent, a
    // child with activeSelf_ true is still inactive.
    bool active = parentActive && obj.activeSelf_ && obj.IsAlive();
    // An unchanged state ends the walk here, since the objects below depend on nothing else that
    // this call could have altered.
    if (active == obj.activeInHierarchy_) return;
    obj.activeInHierarchy_ = active;
    auto& comps = obj.components_;
    // The size is read on each turn because a hook may add components. Dead ones stay in the list
    // until Compact, so they are skipped.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->IsAlive()) continue;
        if (active)
            Activate(c);
        else
            Deactivate(c);
    }
    if (obj.transform.children_.empty()) return;
    // Reads the field again instead of using `active`, because a hook above may have switched this
    // object meanwhile.
    for (auto* child : ChildrenSnapshot(obj.transform.children_))
        UpdateHierarchy(child->owner_, obj.activeInHierarchy_);
}

void Engine::Activate(Component* c) {
    if (!c->awoken_) {
        // Set before the call, so a hook that switches the object off and on again cannot run
        // Awake twice.
        c->awoken_ = true;
        SafeCall(c, "Awake", [&] { c->Awake(); });
    }
    // Everything is tested again after Awake, which may have destroyed or disabled the component.
    // enabledCalled_ keeps OnEnable and OnDisable in pairs.
    if (c->IsAlive() && c->enabled_ && c->object_->activeInHierarchy_ && !c->enabledCalled_) {
        c->enabledCalled_ = true;
        SafeCall(c, "OnEnable", [&] { c->OnEnable(); });
    }
    // Queued even when disabled, and perhaps more than once over several activations. Step sorts
    // that out by checking started_ and the active state.
    if (!c->started_) pendingStart_.push_back(c);
}

void Engine::Deactivate(Component* c) {
    if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        SafeCall(c, "OnDisable", [&] { c->OnDisable(); });
    }
    // Routines stop even if OnEnable was never called.
    c->StopAllRoutines();
}

// An object already queued is queued again only to go sooner: callers such
// as a search that clears its cards on every keystroke ask many times.
void Engine::Destroy(SceneObject* obj, float delay) {
    if (!obj || !obj->IsAlive()) return;
    const double due = time_ + std::max(0.0f, delay);
    // With a request already due at 15, a new one due at 18 is ignored, while one due at 10 is
    // queued as well. The older entry then finds the object gone when its turn comes.
    if (obj->destroyDue_ <= due) return;
    obj->destroyDue_ = due;
    // An immediate request shows at the parent straight away, though the object stays alive until
    // the destroy phase.
    if (delay <= 0) MarkDestroying(*obj);
    destroyQueue_.push_back({Ref<SceneObject>(obj), {}, due});
}

void Engine::Destroy(Component* c, float delay) {
    if (!c || !c->IsAlive()) return;
    const double due = time_ + std::max(0.0f, delay);
    if (c->destroyDue_ <= due) return;
    c->destroyDue_ = due;
    destroyQueue_.push_back({{}, Ref<Component>(c), due});
}

void Engine::MarkDestroying(SceneObject& obj) {
    if (obj.destroying_) return;
    obj.destroying_ = true;
    if (auto* p = obj.transform.parent_) p->ChildrenChanged();
}

// The order is: own OnDisable, then the children completely, then own OnDestroy. A child's
// OnDestroy can therefore still use the parent's components, which are not yet marked dead.
void Engine::DestroyNow(SceneObject* obj) {
    if (!obj->IsAlive()) return;
    MarkDestroying(*obj);
    if (obj->activeInHierarchy_)
        for (auto& c : obj->components_)
            if (c->IsAlive()) Deactivate(c.get());
    // Each child removes itself from children_ as it dies, so the walk needs a copy.
    for (auto* child : ChildrenSnapshot(obj->transform.children_)) DestroyNow(&child->owner_);
    for (auto& c : obj->components_) {
        if (!c->IsAlive()) continue;
        // Needed again here: an inactive object skipped Deactivate, and hooks run since then may
        // have started new routines.
        c->StopAllRoutines();
        // A component that never had Awake gets no OnDestroy either.
        if (c->awoken_) SafeCall(c.get(), "OnDestroy", [&] { c->OnDestroy(); });
        c->MarkDead();
    }
    obj->activeInHierarchy_ = false;
    obj->MarkDead();
    if (auto* p = obj->transform.parent_) {
        // Unlinked now, so walks from the parent no longer meet it, while the object's memory
        // remains until Compact releases it.
        std::erase(p->children_, &obj->transform);
        p->ChildrenChanged();
    }
    obj->transform.parent_ = nullptr;
    ++deadObjects_;
    needsCompact_ = true;
}

void Engine::DestroyComponentNow(Component* c) {
    if (!c->IsAlive()) return;
    if (c->object_->activeInHierarchy_) Deactivate(c);
    c->StopAllRoutines();
    if (c->awoken_) SafeCall(c, "OnDestroy", [&] { c->OnDestroy(); });
    c->MarkDead();
    // Its object lives on and may be looked through at once: it goes now.
    releaseNow_ = true;
    needsCompact_ = true;
}

void Engine::CatchUp(TypeList& list) const {
    // Only what was added since the last look is examined: with scanned at 40 and 43 components,
    // three are tested.
    for (; list.scanned < components_.size(); ++list.scanned) {
        Component* c = components_[list.scanned];
        if (!c) continue;
        // The concrete type's answer when it has one; else the component is asked.
        const detail::ComponentKind* kind = kinds_[list.scanned];
        // 0 means the answer is not known, 1 that the type matches, and any other value that it
        // does not. A missing kind or a query number beyond the table counts as not known.
        const uint8_t known =
            kind && list.query < detail::kKindAnswers ? kind->answers[list.query].load(std::memory_order_relaxed) : 0;
        if (known == 1 || (known == 0 && list.matches(c))) list.components.push_back(c);
    }
}

void Engine::Compact(bool release) {
    // A forced release goes ahead even when the frame lists are already clean, as long as dead
    // objects from earlier frames are still held.
    if (!needsCompact_ && !(release && deadObjects_ > 0)) return;
    needsCompact_ = false;
    // The lists the frame walks lose the dead at once.
    std::erase_if(updating_, [](Component* c) { return !c->IsAlive(); });
    std::erase_if(fixedUpdating_, [](Component* c) { return !c->IsAlive(); });
    std::erase_if(pendingStart_, [](Component* c) { return !c->IsAlive(); });
    // Destroyed objects are dead to every lookup and out of their parents'
    // children; their memory goes once they are an eighth of all there are,
    // so the cost of a walk over every object is spread over many of them.
    if (!release && !releaseNow_ && (deadObjects_ < kReleaseBatch || deadObjects_ * 8 < objects_.size())) return;
    releaseNow_ = false;
    deadObjects_ = 0;
    // The type lists lose the dead with the main list and stay in step with
    // it: what a list had not looked at yet it finds where the survivors
    // moved to (a list nobody asks for again is not brought up to date).
    std::vector<size_t> keptBefore(components_.size() + 1, 0); // survivors before each place
    {
        size_t kept = 0;
        for (size_t i = 0; i < components_.size(); ++i) {
            // For a live, a dead and a live component the table reads 0, 1, 1, 2. A list that had
            // scanned two goes back to 1, which is where the third component now sits.
            keptBefore[i] = kept;
            if (components_[i]->IsAlive()) {
                components_[kept] = components_[i];
                kinds_[kept] = kinds_[i];
                ++kept;
            }
        }
        // The extra last entry serves lists that had already scanned everything.
        keptBefore[components_.size()] = kept;
        components_.resize(kept);
        kinds_.resize(kept);
    }
    for (auto& [type, list] : typeLists_) {
        std::erase_if(list.components, [](Component* c) { return !c->IsAlive(); });
        list.scanned = keptBefore[std::min(list.scanned, keptBefore.size() - 1)];
    }
    // Memory is freed from here on. It has to follow the clean-up of every raw pointer list,
    // because those tests read IsAlive from the components themselves.
    for (auto& o : objects_)
        std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return !c->IsAlive(); });
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return !o->IsAlive(); });
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(const std::string& name, SceneBuilder build) { SceneRegistry()[name] = std::move(build); }

bool Engine::IsSceneRegistered(const std::string& name) { return SceneRegistry().count(name) > 0; }

// Works at once: on return the old scenes' objects are freed and raw pointers to them are invalid.
// An unknown name returns false and leaves the loaded scenes alone.
bool Engine::LoadScene(const std::string& name) {
    auto it = SceneRegistry().find(name);
    if (it == SceneRegistry().end()) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return false;
    }
    ApplySceneLoad(name);
    return true;
}

// Only queues the load; Step sets isDone on the returned record once the scene is built. An
// unknown name gives null.
std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(const std::string& name) {
    auto it = SceneRegistry().find(name);
    if (it == SceneRegistry().end()) {
        Log::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
        return nullptr;
    }
    auto load = std::make_shared<SceneLoad>();
    load->name = name;
    loads_.push_back(load);
    return load;
}

void Engine::UnloadScenes() {
    for (size_t i = 0; i < objects_.size(); ++i) {
        SceneObject* o = objects_[i].get();
        // Roots only, as DestroyNow takes the children along. Objects that hooks create during the
        // loop are appended and visited too.
        if (o->IsAlive() && !o->transform.Parent() && o->scene_ != persistent_) DestroyNow(o);
    }
    std::erase_if(scenes_, [this](const std::unique_ptr<Scene>& s) { return s.get() != persistent_; });
    // There is no active scene between this point and the moment ApplySceneLoad sets the new one.
    active_ = nullptr;
    Compact(true);
}

void Engine::ApplySceneLoad(const std::string& name) {
    UnloadScenes();
    scenes_.push_back(std::make_unique<Scene>(Scene{nextSceneHandle_++, name, false}));
    // Set before the builder runs, because CreateObject places new objects in the active scene.
    active_ = scenes_.back().get();
    auto it = SceneRegistry().find(name);
    if (it != SceneRegistry().end() && it->second) {
        try {
            it->second(*active_);
        } catch (const std::exception& e) {
            // A builder that fails midway leaves the new scene active with whatever it had
            // created.
            Log::Exception("Building scene '" + name + "' raised: " + e.what());
        }
    }
}

// ---------------------------------------------------------------- routines

void Engine::ScheduleRoutine(detail::RoutineState* st, std::coroutine_handle<> h, detail::WaitKind kind, double arg,
                             std::function<bool()> pred) {
    // The frame and fixed-step numbers are stamped now so that Ready can hold the wait back until
    // a later frame or step.
    detail::WaitingEntry w{st->shared_from_this(), h, kind, 0, std::move(pred), frameCount_, fixedSteps_};
    // A wait of 2 seconds begun at time 10 ends at 12. For the other kinds `until` stays 0 and is
    // not read.
    if (kind == detail::WaitKind::Seconds) w.until = time_ + arg;
    switch (kind) {
    case detail::WaitKind::FixedStep: sched_->fixedWaits_.push_back(std::move(w)); break;
    case detail::WaitKind::EndOfFrame: sched_->endWaits_.push_back(std::move(w)); break;
    // NextFrame, Seconds and Until share the list that is polled once a frame, after Update.
    default: sched_->frameWaits_.push_back(std::move(w)); break;
    }
}

void Engine::ResumeRoutine(detail::RoutineState* st, std::coroutine_handle<> h) {
    if (!st->running) return;
    // The step may stop the routine and drop the last other reference to its state, which is still
    // read below.
    auto keep = st->shared_from_this();
    // A running coroutine's frame must not be destroyed. This flag tells EndRoutine to leave that
    // to the code after the resume.
    st->executing = true;
    h.resume();
    st->executing = false;
    if (!st->running) {
        // Stopped from inside its own step: its frame goes now.
        if (st->root) {
            // The handle is cleared before the frame is destroyed, so code run by the frame's
            // locals finds no root to destroy a second time.
            auto root = std::exchange(st->root, {});
            root.destroy();
        }
        return;
    }
    // The root is asked, not `h`, which may be a routine nested inside it: the whole routine ends
    // only with its outermost part.
    if (st->root.done()) {
        if (auto error = st->root.promise().error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                LogHookException(st->owner, "Routine", e.what());
            } catch (...) {
                LogHookException(st->owner, "Routine", "unknown exception");
            }
        }
        EndRoutine(keep);
    }
}

void Engine::EndRoutine(const std::shared_ptr<detail::RoutineState>& st) {
    // `st` may refer to the very entry erased from the owner's list below, so a copy holds the
    // state until the end.
    auto keep = st;
    if (st->running) {
        st->running = false;
        if (!st->executing && st->root) {
            auto root = std::exchange(st->root, {});
            root.destroy();
        }
    }
    if (st->owner) std::erase(st->owner->routines_, keep);
}

bool Engine::Ready(detail::WaitingEntry& w) {
    switch (w.kind) {
    // A wait begun in frame 7 is ready in frame 8 at the earliest, even one of zero seconds.
    case detail::WaitKind::NextFrame: return w.frame < frameCount_;
    case detail::WaitKind::Seconds: return w.frame < frameCount_ && time_ + kTimeEpsilon >= w.until;
    case detail::WaitKind::Until: {
        if (w.frame >= frameCount_) return false;
        try {
            return w.pred();
        } catch (const std::exception& e) {
            LogHookException(w.state->owner, "WaitUntil", e.what());
        } catch (...) {
            LogHookException(w.state->owner, "WaitUntil", "unknown exception");
        }
        // A condition that throws ends its routine. As running is now false, RunWaits drops the
        // entry instead of keeping it.
        EndRoutine(w.state);
        return false;
    }
    case detail::WaitKind::FixedStep: return w.fixedStep < fixedSteps_;
    // Needs no stamp: RunWaits sets the list aside first, so a wait begun during the run is looked
    // at only at the end of the next frame.
    case detail::WaitKind::EndOfFrame: return true;
    }
    return false;
}

void Engine::RunWaits(std::vector<detail::WaitingEntry>& list) {
    // The lists trade their buffers with two kept for the purpose, so a
    // frame's waits reuse the memory of the last frame's.
    std::vector<detail::WaitingEntry>& current = sched_->current_;
    std::vector<detail::WaitingEntry>& kept = sched_->kept_;
    current.clear();
    kept.clear();
    // Resumed routines add their next waits to `list`, which is now a different buffer, so the
    // loop below is not disturbed.
    current.swap(list);
    for (auto& w : current) {
        if (!w.state->running) continue;
        if (Ready(w))
            ResumeRoutine(w.state.get(), w.handle);
        else if (w.state->running)
            kept.push_back(std::move(w));
    }
    if (!kept.empty()) {
        // Waits that are still pending keep their place before the new ones.
        for (auto& w : list) kept.push_back(std::move(w));
        // If A is still pending while B resumes and waits again, the result is A, then the new B.
        // With nothing pending, `list` already holds just the new waits.
        list.swap(kept);
    }
    // Releases the states and conditions but keeps the capacity for the next run.
    current.clear();
    kept.clear();
}

// ---------------------------------------------------------------- tasks

void Engine::StartTopLevelTask(Task<void> task, const Component* owner) {
    auto ctx = std::make_shared<detail::TaskContext>();
    if (owner) {
        ctx->hasOwner = true;
        // The task can later ask whether its owner is gone without touching the component, and the
        // copied name serves log messages after that.
        ctx->owner = owner->LifetimeHandle();
        ctx->ownerName = owner->Name();
        // A dead owner means the task never starts; it is dropped before being counted.
        if (!owner->IsAlive()) return;
    }
    auto d = RunDetached(std::move(task), ctx);
    // All bookkeeping comes before the resume, because a task that never suspends finishes inside
    // it and frees the frame. The handle must not be used after that call.
    d.handle.promise().context = ctx;
    ctx->root = d.handle;
    ++sched_->liveTasks_;
    std::erase_if(sched_->liveContexts_, [](const auto& c) { return c->finished || c->cancelled; });
    sched_->liveContexts_.push_back(ctx);
    d.handle.resume();
}

void Engine::ScheduleDelay(std::shared_ptr<detail::TaskContext> ctx, std::coroutine_handle<> h, double ms) {
    // A negative delay counts as zero. 250 ms asked for at time 3 falls due at 3.25.
    sched_->timers_.push(Schedulers::Timer{time_ + std::max(0.0, ms) / 1000.0, sched_->timerSeq_++, std::move(ctx), h});
}

void Engine::ResumeTask(const std::shared_ptr<detail::TaskContext>& ctx, std::coroutine_handle<> h) {
    if (ctx) {
        if (ctx->finished || ctx->cancelled) return;
        // Ownership is checked only at a resume, so a task whose owner died stays suspended, and
        // counted, until something tries to continue it.
        if (ctx->OwnerGone()) {
            ctx->cancelled = true;
            if (ctx->root) ctx->root.destroy();
            // The end of RunDetached is never reached for a destroyed frame, so the count is
            // lowered here.
            --sched_->liveTasks_;
            return;
        }
    }
    h.resume();
}

void Engine::Post(std::function<void()> fn) { sched_->mailbox_->Post(std::move(fn)); }

void Engine::PostToBackground(std::function<void()> work) {
    std::lock_guard lock(sched_->bgMutex_);
    // The two workers start with the first request. As they run side by side, pieces of work may
    // finish in a different order than they were posted.
    if (sched_->bgThreads_.empty())
        for (int i = 0; i < 2; ++i) sched_->bgThreads_.emplace_back([this] { BackgroundWorker(); });
    sched_->bgQueue_.push_back(std::move(work));
    sched_->bgCv_.notify_one();
}

void Engine::BackgroundWorker() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(sched_->bgMutex_);
            sched_->bgCv_.wait(lock, [this] { return sched_->bgStop_ || !sched_->bgQueue_.empty(); });
            // Stopping takes precedence over work that is still queued.
            if (sched_->bgStop_) return;
            work = std::move(sched_->bgQueue_.front());
            sched_->bgQueue_.pop_front();
            ++sched_->bgBusy_;
        }
        try {
            work();
        } catch (const std::exception& e) {
            // The text is copied because the exception is gone by the time the main thread logs
            // it.
            std::string what = e.what();
            Post([what] { Log::Exception("Background work raised: " + what); });
        } catch (...) {
            Post([] { Log::Exception("Background work raised an unknown exception"); });
        }
        {
            // Lowered under the lock, so WaitForBackground cannot miss the change between its test
            // and its sleep.
            std::lock_guard lock(sched_->bgMutex_);
            --sched_->bgBusy_;
        }
        sched_->bgDoneCv_.notify_all();
    }
}

void Engine::WaitForBackground() {
    std::unique_lock lock(sched_->bgMutex_);
    // Work counts as busy while it runs, so background work must not call this: it would wait for
    // itself. Functions the work posted still wait for the next Step.
    sched_->bgDoneCv_.wait(lock, [this] { return sched_->bgStop_ || (sched_->bgQueue_.empty() && sched_->bgBusy_ == 0); });
}

// ---------------------------------------------------------------- frame

void Engine::Step(double dt) {
    // Written this way round so that NaN becomes 0 as well as negative values.
    if (!(dt >= 0)) dt = 0;
    ++frameCount_;
    time_ += dt;
    deltaTime_ = dt;

    phase_ = FramePhase::Input;
    keysDown_.clear();
    OnInput.Raise();
    // Keys queued since the last frame, including those from OnInput handlers, become down now.
    // While OnInput runs, no key reads as down.
    keysDown_.swap(queuedKeys_);

    phase_ = FramePhase::SceneLoads;
    {
        std::vector<std::shared_ptr<SceneLoad>> loads;
        // Taken out first, so a load requested while a scene is being built waits for the next
        // frame.
        loads.swap(loads_);
        for (auto& load : loads) {
            ApplySceneLoad(load->name);
            load->isDone = true;
        }
    }

    phase_ = FramePhase::Start;
    {
        std::vector<Component*> starting;
        // A component created by a Start hook is queued for the next frame. Duplicates in this
        // list are caught by started_.
        starting.swap(pendingStart_);
        for (auto* c : starting) {
            if (!c->IsAlive() || c->started_) continue;
            if (!c->IsActiveAndEnabled()) continue; // comes back when activated
            c->started_ = true;
            SafeCall(c, "Start", [&] { c->Start(); });
        }
    }

    phase_ = FramePhase::FixedUpdate;
    // The number of steps due since the clock began: 2 at time 0.05, and 5 after a single frame of
    // 0.1. The small addition keeps a quotient just under a whole number from losing a step.
    auto target = static_cast<uint64_t>(std::floor(time_ / kFixedStep + 1e-7));
    while (fixedSteps_ < target) {
        ++fixedSteps_;
        // DeltaTime() returns the fixed step while this is set, for the hooks and for the routines
        // resumed below alike.
        inFixed_ = true;
        // The count is taken beforehand, so components added by a hook are not visited until a
        // later pass.
        for (size_t i = 0, n = fixedUpdating_.size(); i < n; ++i) {
            Component* c = fixedUpdating_[i];
            if (c->hasFixedUpdate_ && c->started_ && c->enabled_ && c->object_->activeInHierarchy_ && c->IsAlive())
                SafeCall(c, "FixedUpdate", [c] { c->FixedUpdate(); });
        }
        RunWaits(sched_->fixedWaits_);
        inFixed_ = false;
    }

    phase_ = FramePhase::Update;
    for (size_t i = 0, n = updating_.size(); i < n; ++i) {
        Component* c = updating_[i];
        if (c->hasUpdate_ && c->started_ && c->enabled_ && c->object_->activeInHierarchy_ && c->IsAlive())
            SafeCall(c, "Update", [c] { c->Update(); });
    }

    phase_ = FramePhase::Routines;
    RunWaits(sched_->frameWaits_);

    phase_ = FramePhase::Tasks;
    // Delays that start during this phase wait for the next frame at least.
    const uint64_t seqLimit = sched_->timerSeq_;
    while (!sched_->timers_.empty() && sched_->timers_.top().due <= time_ + kTimeEpsilon && sched_->timers_.top().seq < seqLimit) {
        // Copied and removed before the resume, because the task may push new timers and reorder
        // the heap.
        Schedulers::Timer t = sched_->timers_.top();
        sched_->timers_.pop();
        ResumeTask(t.ctx, t.h);
    }
    // Most frames nothing was posted: a look under the lock, and no new
    // queue (a deque allocates as it is made).
    bool posted = false;
    {
        std::lock_guard lock(sched_->mailbox_->mutex);
        posted = !sched_->mailbox_->posted.empty();
    }
    if (posted) {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard lock(sched_->mailbox_->mutex);
            // The functions run without the lock, so they may post again; what they post is run in
            // the next frame.
            work.swap(sched_->mailbox_->posted);
        }
        for (auto& fn : work) {
            try {
                fn();
            } catch (const std::exception& e) {
                Log::Exception(std::string("Main-thread work raised: ") + e.what());
            }
        }
    }

    phase_ = FramePhase::Draw;
    OnDraw.Raise();

    phase_ = FramePhase::EndOfFrame;
    RunWaits(sched_->endWaits_);

    phase_ = FramePhase::Destroy;
    if (!destroyQueue_.empty()) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& d : destroyQueue_) (d.due <= time_ + kTimeEpsilon ? due : later).push_back(std::move(d));
        // Only entries not yet due stay queued. This happens before any hook runs, so a Destroy
        // called from OnDestroy is added for the next frame's pass.
        destroyQueue_.swap(later);
        for (auto& d : due) {
            if (auto* o = d.obj.Get()) DestroyNow(o);
            if (auto* c = d.comp.Get()) DestroyComponentNow(c);
        }
    }
    // Comes after all destruction, so what died this frame leaves the frame lists before the next
    // one walks them.
    Compact();
    phase_ = FramePhase::Idle;
}

void Engine::PressKey(std::string key) { queuedKeys_.push_back(std::move(key)); }

bool Engine::GetKeyDown(std::string_view key) const {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

// ---------------------------------------------------------------- application

void Engine::SetApplicationPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        // Components that have not had Awake are not told.
        if (c->IsAlive() && c->awoken_) SafeCall(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
    }
}

void Engine::Quit() {
    if (quitting_) return;
    // Set before the hooks, so a hook that calls Quit again returns at once. Frames are not
    // stopped here; the owner of the loop has to look at IsQuitting().
    quitting_ = true;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i];
        if (c->IsAlive() && c->awoken_) SafeCall(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
    }
}

bool Engine::IsIdle() const {
    auto anyRunning = [](const std::vector<detail::WaitingEntry>& l) {
        // A stopped routine stays in its list until the next run, so the entries are tested
        // instead of the list's size.
        return std::any_of(l.begin(), l.end(), [](const detail::WaitingEntry& w) { return w.state->running; });
    };
    if (anyRunning(sched_->frameWaits_) || anyRunning(sched_->fixedWaits_) || anyRunning(sched_->endWaits_)) return false;
    if (!sched_->timers_.empty() || sched_->liveTasks_ > 0 || !loads_.empty() || !destroyQueue_.empty()) return false;
    {
        std::lock_guard lock(sched_->mailbox_->mutex);
        if (!sched_->mailbox_->posted.empty()) return false;
    }
    {
        std::lock_guard lock(sched_->bgMutex_);
        if (!sched_->bgQueue_.empty() || sched_->bgBusy_ > 0) return false;
    }
    // Probes are called last, with no lock held, so they may post or queue work themselves.
    for (auto& probe : busyProbes_)
        if (probe()) return false;
    return true;
}

SettingsStore& Engine::Settings() {
    // Without a store set beforehand, settings go to one in memory. The same happens after
    // SetSettings was given null.
    if (!settings_) settings_ = SettingsStore::InMemory();
    return *settings_;
}

// The previous store is destroyed, so references obtained from Settings() before this call are no
// longer valid.
void Engine::SetSettings(std::unique_ptr<SettingsStore> store) { settings_ = std::move(store); }

} // namespace engine
