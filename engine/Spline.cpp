/*
 * Edits a chain of nodes and measures the cubic Bézier curve through them. An edit only marks the
 * cached length stale; the next Length call re-measures it through SegmentPoint, and the bender
 * multiplies that length by its own fraction.
 */
#include "engine/Spline.h"

#include <algorithm>

namespace engine {

void Spline::SetNode(size_t i, SplineNode node) {
    nodes_.at(i) = node;
    dirty_ = true;
}

void Spline::AddNode(SplineNode node) {
    nodes_.push_back(node);
    dirty_ = true;
}

void Spline::RemoveNode(size_t i) {
    if (i >= nodes_.size()) return;
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
    dirty_ = true;
}

Vec3 Spline::SegmentPoint(size_t segment, float t) const {
    const SplineNode& a = nodes_.at(segment);
    const SplineNode& b = nodes_.at(segment + 1);
    const Vec3 p0 = a.position, p1 = a.direction;
    // The incoming control point is b's direction mirrored through its position: position (4,0,0)
    // with direction (5,0,0) gives (3,0,0).
    const Vec3 p2 = b.position * 2 - b.direction, p3 = b.position;
    const float u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

float Spline::Length() const {
    if (!dirty_) return length_;
    length_ = 0;
    // Written as s + 1 < size because size() - 1 would wrap around on an empty spline.
    for (size_t s = 0; s + 1 < nodes_.size(); ++s) {
        Vec3 prev = nodes_[s].position;
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            const Vec3 p = SegmentPoint(s, static_cast<float>(k) / kSamplesPerSegment);
            length_ += (p - prev).Length();
            prev = p;
        }
    }
    dirty_ = false;
    return length_;
}

void SplineMeshBender::Init() {
    fraction_ = 0;
    ++initCount_;
}

void SplineMeshBender::BendTo(float fraction) { fraction_ = std::clamp(fraction, 0.0f, 1.0f); }

float SplineMeshBender::BentLength() const {
    const Spline* s = spline.Get();
    return s ? s->Length() * fraction_ : 0;
}

} // namespace engine
