#pragma once
// Placement of a scene object: local position, rotation and scale relative to
// its parent, the parent and the children in sibling order.
#include "engine/Math.h"

#include <cstddef>
#include <vector>

namespace engine {

class SceneObject;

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

} // namespace engine
