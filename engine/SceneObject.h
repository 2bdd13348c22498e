#pragma once
// Scene objects, their placement and their components.
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Task.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Component;
class Engine;
class SceneObject;
struct Scene;

// Placement: local position, rotation and scale relative to the parent.
class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    SceneObject& Owner() const { return owner_; }
    Transform* Parent() const { return parent_; }
    const std::vector<Transform*>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Sibling order: the position among the parent's children.
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();

    // Reparents; a null parent makes the object a root of its scene.
    void SetParent(Transform* parent);

    Vec3 localPosition{};
    Quat localRotation{};
    Vec3 localScale{1, 1, 1};

    Vec3 Position() const;
    void SetPosition(Vec3 world);
    Quat Rotation() const;
    Vec3 LossyScale() const;
    Vec3 TransformPoint(Vec3 local) const;

private:
    SceneObject& owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    friend class Engine;
};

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
    std::vector<std::shared_ptr<detail::RoutineState>> routines_;
    friend class Engine;
    friend class SceneObject;
    friend struct detail::RoutineState;
};

template <class T> T* SceneObject::GetComponent() const {
    for (auto& c : components_)
        if (c->IsAlive())
            if (auto t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}
template <class T> std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (c->IsAlive())
            if (auto t = dynamic_cast<T*>(c.get())) out.push_back(t);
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
