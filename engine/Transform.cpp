/*
 * Maintains the tree of transforms and derives world placement from local values. A link is held
 * twice, as parent_ in the child and as an entry in the parent's children_, so SetParent updates
 * both; a changed child list is followed by ChildrenChanged. World position, rotation and scale
 * are not cached: a read walks up to the root, so a moved ancestor shows at once.
 */
#include "engine/Transform.h"

#include "engine/Engine.h"
#include "engine/Log.h"

#include <algorithm>
#include <cstdint>

namespace engine {

size_t Transform::SiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<size_t>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(size_t index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
    // The index is clamped after the removal and is the final place: moving A to 1 in A, B, C
    // gives B, A, C.
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(std::min(index, s.size())), this);
    parent_->ChildrenChanged();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(SIZE_MAX); }

bool Transform::ReorderChildren(const std::vector<Transform*>& order) {
    if (order.size() != children_.size()) return false;
    std::vector<Transform*> sorted = order, own = children_;
    std::sort(sorted.begin(), sorted.end());
    std::sort(own.begin(), own.end());
    if (sorted != own) return false; // not the same children, or one twice
    if (order == children_) return true;
    children_ = order;
    ChildrenChanged();
    return true;
}

void Transform::SetParent(Transform* parent) {
    if (parent == parent_) return;
    // Starts at the new parent itself, so a transform cannot become its own parent either, and
    // runs before any link changes, so a refusal leaves the tree as it was.
    for (auto* p = parent; p; p = p->parent_)
        if (p == this) {
            Log::Error("Cannot make '" + owner_.Name() + "' a child of its own descendant");
            return;
        }
    if (parent_) {
        std::erase(parent_->children_, this);
        parent_->ChildrenChanged();
    }
    parent_ = parent;
    if (parent) {
        if (parent->children_.empty()) parent->children_.reserve(4);
        parent->children_.push_back(this);
        parent->ChildrenChanged();
        owner_.engine_.MoveToScene(owner_, parent->owner_.scene_);
    }
    owner_.engine_.UpdateHierarchy(owner_, parent ? parent->owner_.activeInHierarchy_ : true);
}

Vec3 Transform::Position() const { return parent_ ? parent_->TransformPoint(localPosition) : localPosition; }

void Transform::SetPosition(Vec3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    // Undo the parent's placement: inverse rotation, then inverse scale.
    Quat r = parent_->Rotation();
    Quat inv{-r.x, -r.y, -r.z, r.w};
    Vec3 d = inv.Rotate(world - parent_->Position());
    Vec3 s = parent_->LossyScale();
    // With an unrotated root parent at x = 10 and scale 2, world x = 14 gives 4 / 2 = 2. An axis
    // with zero scale cannot be divided out, so it gets 0.
    localPosition = {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

Quat Transform::Rotation() const { return parent_ ? parent_->Rotation() * localRotation : localRotation; }

Vec3 Transform::LossyScale() const { return parent_ ? parent_->LossyScale().Scale(localScale) : localScale; }

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 p = localRotation.Rotate(local.Scale(localScale)) + localPosition;
    return parent_ ? parent_->TransformPoint(p) : p;
}

} // namespace engine
