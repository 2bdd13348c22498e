#pragma once
// Scene objects and their components (SceneObject.cpp, Component.cpp); their
// placement is the Transform (Transform.h).
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Task.h"
#include "engine/Transform.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class Component;
class Engine;
class SceneObject;
struct Scene;

namespace detail {
// Whether a component is a T depends only on its concrete type, so the
// answer is worked out once per pair of types and kept with the concrete
// type: a lookup then reads a byte where it would walk the type's bases.
// Every type asked about has a number; past kKindAnswers the lookup casts.
inline constexpr size_t kKindAnswers = 512;
struct ComponentKind {
    // 0 not asked yet, 1 yes, 2 no. Any thread may ask first: both write the same answer.
    std::atomic<uint8_t> answers[kKindAnswers];
};
template <class T> ComponentKind& KindOf() {
    static ComponentKind kind;
    return kind;
}
size_t NewQueryNumber();
template <class T> size_t QueryNumber() {
    static const size_t number = NewQueryNumber();
    return number;
}
template <class T> T* CastTo(const Component* c);
} // namespace detail

class SceneObject final : public Object {
public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Transform transform;

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    std::string tag;
    std::string layer;

    Scene* GetScene() const { return scene_; }
    Engine& GetEngine() const { return engine_; }

    // Creates the component; `init` runs before Awake so that scene data can
    // set fields that Awake reads.
    template <class T> T* AddComponent(std::function<void(T&)> init = {}) {
        auto owned = std::make_unique<T>();
        T* c = owned.get();
        c->kind_ = &detail::KindOf<T>();
        // The frame skips the per-frame hooks a type does not define.
        if constexpr (requires { &T::Update; })
            c->hasUpdate_ = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        if constexpr (requires { &T::FixedUpdate; })
            c->hasFixedUpdate_ = !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
        Attach(std::move(owned), [&] {
            if (init) init(*c);
        });
        return c;
    }
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    // Depth first, this object first; inactive children only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Set once Destroy has been asked for; the object lives to the frame's end.
    bool IsDestroying() const { return destroying_; }

private:
    void Attach(std::unique_ptr<Component> c, const std::function<void()>& init);

    Engine& engine_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    friend class Engine;
    friend class Transform;
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    SceneObject& Owner() const { return *object_; }
    SceneObject& gameObject() const { return *object_; }
    Transform& GetTransform() const { return object_->transform; }
    const std::string& Name() const { return object_->Name(); }

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return enabled_ && object_->ActiveInHierarchy() && awoken_; }

    template <class T> T* GetComponent() const { return object_->GetComponent<T>(); }

    // Starts a routine owned by this component. It runs at once up to its
    // first wait.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();
    size_t RunningRoutines() const { return routines_.size(); }

    // Starts a top-level task owned by this component.
    void StartTask(Task<void> task) const;

    // Hooks, as the engine calls them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

private:
    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // OnEnable ran and OnDisable has not yet
    bool hasUpdate_ = true;
    bool hasFixedUpdate_ = true;
    detail::ComponentKind* kind_ = nullptr; // of its concrete type
    std::vector<std::shared_ptr<detail::RoutineState>> routines_;
    friend class Engine;
    friend class SceneObject;
    friend struct detail::RoutineState;
    template <class T> friend T* detail::CastTo(const Component* c);
};

namespace detail {
// dynamic_cast<T*>(c), asked of the component's concrete type once.
template <class T> T* CastTo(const Component* c) {
    using Plain = std::remove_cv_t<T>;
    auto* mutableC = const_cast<Component*>(c);
    const size_t q = QueryNumber<Plain>();
    if (!c->kind_ || q >= kKindAnswers) return dynamic_cast<T*>(mutableC);
    std::atomic<uint8_t>& answer = c->kind_->answers[q];
    switch (answer.load(std::memory_order_relaxed)) {
    case 1:
        // A base class of components (not virtually): the subobject is where
        // the plain conversion puts it. An interface needs the cast.
        if constexpr (requires(Component * p) { static_cast<T*>(p); })
            return static_cast<T*>(mutableC);
        else
            return dynamic_cast<T*>(mutableC);
    case 2: return nullptr;
    default: {
        T* t = dynamic_cast<T*>(mutableC);
        answer.store(t ? 1 : 2, std::memory_order_relaxed);
        return t;
    }
    }
}
} // namespace detail

template <class T> T* SceneObject::GetComponent() const {
    for (auto& c : components_)
        if (c->IsAlive())
            if (auto t = detail::CastTo<T>(c.get())) return t;
    return nullptr;
}
template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (c->IsAlive())
            if (auto t = detail::CastTo<T>(c.get())) out.push_back(t);
    return out;
}
template <class T> T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (includeInactive || activeInHierarchy_)
        if (auto t = GetComponent<T>()) return t;
    for (auto* child : transform.Children())
        if (auto t = child->Owner().template GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

namespace detail {
struct RoutineState : std::enable_shared_from_this<RoutineState> {
    Component* owner = nullptr;
    Routine::Handle root;
    bool running = true;   // false once ended or stopped
    bool executing = false; // inside resume()
};
} // namespace detail

} // namespace engine
