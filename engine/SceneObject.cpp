/*
 * Switches a scene object on and off and takes in its components, leaving it to the Engine to
 * carry both through.
 */
#include "engine/SceneObject.h"

#include "engine/Engine.h"

namespace engine {

SceneObject::SceneObject(Engine& engine, std::string name) : transform(*this), engine_(engine), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || !IsAlive()) return;
    activeSelf_ = active;
    auto* parent = transform.Parent();
    if (parent) parent->ChildrenChanged();
    // An object without a parent counts as under an active one.
    engine_.UpdateHierarchy(*this, parent ? parent->Owner().activeInHierarchy_ : true);
}

void SceneObject::Attach(std::unique_ptr<Component> c, const std::function<void()>& init) {
    Component* raw = c.get();
    // Set before AttachComponent, since a component reaches its object through this pointer.
    raw->object_ = this;
    // Most objects have a few; room for them at once spares the regrowing.
    if (components_.empty()) components_.reserve(4);
    components_.push_back(std::move(c));
    engine_.AttachComponent(*this, raw, init);
}

} // namespace engine
