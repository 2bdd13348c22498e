#pragma once
// Placement of a scene object: local position, rotation and scale relative to
// its parent, the parent and the children in sibling order.
#include "engine/Math.h"

#include <cstddef>
#include <cstdint>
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
    // Changes whenever a child joins or leaves, moves in the sibling order,
    // is shown or hidden by its own flag, or is marked for destruction; the
    // same number means the same children in the same state.
    uint64_t ChildrenVersion() const { return childrenVersion_; }
    Transform* GetChild(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Sibling order: the position among the parent's children.
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    // Puts the children in the order of `order`, which holds each of them
    // once; anything else changes nothing and gives false. One pass for many
    // moves, where each SetSiblingIndex walks the list.
    bool ReorderChildren(const std::vector<Transform*>& order);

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
    uint64_t childrenVersion_ = 0;
    void ChildrenChanged() { ++childrenVersion_; }
    friend class Engine;
    friend class SceneObject;
};

} // namespace engine
