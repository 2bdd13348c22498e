#pragma once
// The engine: owns every scene object, runs the frame, keeps the clock and the
// schedulers of routines and tasks. One engine exists at a time; free
// functions below act on it. The game's global state lives in PerEngine
// values, which start afresh with each new engine.
#include "engine/Event.h"
#include "engine/SceneObject.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class SettingsStore;

namespace detail {
struct WaitingEntry;
struct SchedulerAccess;
} // namespace detail

struct Scene {
    int handle = 0;
    std::string name;
    bool persistent = false;
};

// A scene load waiting for the scene phase of the next frame.
struct SceneLoad {
    std::string name;
    bool isDone = false;
};

// What the frame is doing; tests use it to check where code runs.
enum class FramePhase {
    Idle, Input, SceneLoads, Start, FixedUpdate, Update, Routines, Tasks, Draw, EndOfFrame, Destroy
};

class Engine {
public:
    static constexpr double kFixedStep = 0.02;

    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();
    // Increases with every engine created; process-wide game state keys on it.
    static uint64_t Generation();

    // --- objects
    SceneObject* CreateObject(std::string name, Transform* parent = nullptr);
    void Destroy(SceneObject* obj, float delay = 0);
    void Destroy(Component* c, float delay = 0);
    void DontDestroyOnLoad(SceneObject* obj);
    // Destroy requests waiting for their frame's end or their delay.
    size_t PendingDestroys() const { return destroyQueue_.size(); }

    // In creation order. On the main thread a type's components are kept in
    // a list of their own, brought up to date with what was added since the
    // last look, so a lookup each frame costs what that type has, not a walk
    // over every component.
    template <class T> T* FindObjectOfType() const {
        for (auto* c : CandidatesOf<T>())
            if (c && c->IsAlive() && c->object_->ActiveInHierarchy())
                if (auto t = detail::CastTo<T>(c)) return t;
        return nullptr;
    }
    template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* c : CandidatesOf<T>())
            if (c && c->IsAlive() && (includeInactive || c->object_->ActiveInHierarchy()))
                if (auto t = detail::CastTo<T>(c)) out.push_back(t);
        return out;
    }
    SceneObject* Find(const std::string& name) const;
    std::vector<SceneObject*> Objects() const;

    // --- scenes
    using SceneBuilder = std::function<void(Scene&)>;
    // Registered builders are process-wide, so scene code can register itself.
    static void RegisterScene(const std::string& name, SceneBuilder build);
    static bool IsSceneRegistered(const std::string& name);
    // Replaces every loaded scene but the persistent set, now.
    bool LoadScene(const std::string& name);
    // Applied in the scene phase of the next frame.
    std::shared_ptr<SceneLoad> LoadSceneAsync(const std::string& name);
    Scene* ActiveScene() const { return active_; }
    const Scene& PersistentScene() const { return *persistent_; }

    // --- frame
    void Step(double dt);
    FramePhase Phase() const { return phase_; }
    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

    Event<> OnInput;
    Event<> OnDraw;

    // Keys, by lower-case name ("space", "w", "e", "escape"). A press queued
    // by the front end or a test reads as down during the next frame only.
    void PressKey(std::string key);
    bool GetKeyDown(std::string_view key) const;

    // --- clock
    double Time() const { return time_; }
    double DeltaTime() const { return inFixed_ ? kFixedStep : deltaTime_; }
    uint64_t FrameCount() const { return frameCount_; }
    uint64_t FixedStepCount() const { return fixedSteps_; }

    // --- application
    // Raises OnApplicationPause when the state changes; the window's focus
    // and minimise events both arrive, so a repeat is not news.
    void SetApplicationPaused(bool paused);
    bool IsApplicationPaused() const { return paused_; }
    void Quit();
    bool IsQuitting() const { return quitting_; }

    // Something outside the engine (the bus) may keep the game busy.
    void AddBusyProbe(std::function<bool()> probe) { busyProbes_.push_back(std::move(probe)); }
    // True when nothing is waiting: no routine, task, load, destruction,
    // queued main-thread work or busy probe.
    bool IsIdle() const;

    // Thread-safe: runs `fn` on the main thread in the task phase.
    void Post(std::function<void()> fn);
    void PostToBackground(std::function<void()> work);
    // Blocks until every piece of background work has finished.
    void WaitForBackground();

    SettingsStore& Settings();
    void SetSettings(std::unique_ptr<SettingsStore> store);

    // Runs one hook of one component, logging what it throws.
    template <class F> void SafeCall(Component* c, const char* hook, F&& f);

    // Top-level tasks still running.
    int LiveTasks() const;

private:
    friend class SceneObject;
    friend class Component;
    friend class Transform;
    // The routine and task machinery reaches the schedulers through this.
    friend struct detail::SchedulerAccess;

    // The schedulers of routines and tasks, and the background workers;
    // defined with the engine, so nothing else depends on their shape.
    struct Schedulers;
    std::unique_ptr<Schedulers> sched_;

    void ScheduleRoutine(detail::RoutineState* st, std::coroutine_handle<> h, detail::WaitKind kind, double arg,
                         std::function<bool()> pred);
    void ScheduleDelay(std::shared_ptr<detail::TaskContext> ctx, std::coroutine_handle<> h, double ms);
    void ResumeRoutine(detail::RoutineState* st, std::coroutine_handle<> h);
    void ResumeTask(const std::shared_ptr<detail::TaskContext>& ctx, std::coroutine_handle<> h);
    void EndRoutine(const std::shared_ptr<detail::RoutineState>& st);
    void StartTopLevelTask(Task<void> task, const Component* owner);

    void AttachComponent(SceneObject& obj, Component* c, const std::function<void()>& init);
    void UpdateHierarchy(SceneObject& obj, bool parentActive);
    void Activate(Component* c);
    void Deactivate(Component* c);
    void DestroyNow(SceneObject* obj);
    void DestroyComponentNow(Component* c);
    void ApplySceneLoad(const std::string& name);
    void UnloadScenes();
    void RunWaits(std::vector<detail::WaitingEntry>& list);
    bool Ready(detail::WaitingEntry& w);
    void MoveToScene(SceneObject& obj, Scene* scene);
    // Drops the dead from the frame's lists; their memory, in batches (or now).
    void Compact(bool release = false);
    void MarkDestroying(SceneObject& obj);
    void BackgroundWorker();

    // The components of one type, in creation order: every component up to
    // `scanned` in components_ has been looked at.
    struct TypeList {
        bool (*matches)(const Component*) = nullptr;
        size_t query = 0; // the type's number (detail::QueryNumber)
        std::vector<Component*> components;
        size_t scanned = 0;
    };
    mutable std::unordered_map<std::type_index, TypeList> typeLists_;
    template <class T> const std::vector<Component*>& CandidatesOf() const {
        // Other threads (a background scene load) walk everything, as the
        // lists belong to the main thread.
        if (!IsMainThread()) return components_;
        TypeList& list = typeLists_[std::type_index(typeid(T))];
        if (!list.matches) {
            list.matches = [](const Component* c) { return detail::CastTo<T>(c) != nullptr; };
            list.query = detail::QueryNumber<std::remove_cv_t<T>>();
        }
        CatchUp(list);
        return list.components;
    }
    void CatchUp(TypeList& list) const;

    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Component*> components_;
    // The concrete type of each, side by side, so a type list catches up
    // without reading the components themselves.
    std::vector<const detail::ComponentKind*> kinds_;
    // Those whose type has an Update, or a FixedUpdate: the frame walks only them.
    std::vector<Component*> updating_, fixedUpdating_;
    std::vector<Component*> pendingStart_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* persistent_ = nullptr;
    Scene* active_ = nullptr;
    int nextSceneHandle_ = 1;
    std::vector<std::shared_ptr<SceneLoad>> loads_;

    struct PendingDestroy {
        Ref<SceneObject> obj;
        Ref<Component> comp;
        double due;
    };
    std::vector<PendingDestroy> destroyQueue_;
    bool needsCompact_ = false;
    static constexpr size_t kReleaseBatch = 64;
    size_t deadObjects_ = 0;  // destroyed since their memory last went
    bool releaseNow_ = false; // a component went from an object that stays

    FramePhase phase_ = FramePhase::Idle;
    double time_ = 0, deltaTime_ = 0;
    uint64_t frameCount_ = 0, fixedSteps_ = 0;
    bool inFixed_ = false;
    bool quitting_ = false;
    bool paused_ = false;
    std::thread::id mainThread_;

    std::vector<std::function<bool()>> busyProbes_;
    std::vector<std::string> queuedKeys_, keysDown_;
    std::unique_ptr<SettingsStore> settings_;
};

void LogHookException(const Component* c, const char* hook, const char* what);

template <class F> void Engine::SafeCall(Component* c, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogHookException(c, hook, e.what());
    } catch (...) {
        LogHookException(c, hook, "unknown exception");
    }
}

// Free functions on the current engine.
inline SceneObject* CreateObject(std::string name, Transform* parent = nullptr) {
    return Engine::Current().CreateObject(std::move(name), parent);
}
inline void Destroy(SceneObject* obj, float delay = 0) { Engine::Current().Destroy(obj, delay); }
inline void Destroy(Component* c, float delay = 0) { Engine::Current().Destroy(c, delay); }
inline void DontDestroyOnLoad(SceneObject* obj) { Engine::Current().DontDestroyOnLoad(obj); }
template <class T> T* FindObjectOfType() { return Engine::Current().FindObjectOfType<T>(); }
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::Current().FindObjectsOfType<T>(includeInactive);
}

// The game clock, read from the current engine.
struct Time {
    static double Now() { return Engine::Current().Time(); }
    static float DeltaTime() { return static_cast<float>(Engine::Current().DeltaTime()); }
    static float FixedDeltaTime() { return static_cast<float>(Engine::kFixedStep); }
    static uint64_t FrameCount() { return Engine::Current().FrameCount(); }
};

// A global of the game that lasts as long as one engine: the first read after
// a new engine starts gives a fresh T, so each engine (each test builds its
// own) begins as a new run of the game would, with nothing left by the last.
// Read and written on the main thread only; it holds no lock.
template <class T> class PerEngine {
public:
    T& Get() {
        uint64_t g = Engine::Generation();
        if (g != generation_) {
            value_ = T{};
            generation_ = g;
        }
        return value_;
    }

private:
    T value_{};
    uint64_t generation_ = 0;
};

} // namespace engine
