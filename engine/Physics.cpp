/*
 * Casts rays against colliders and reports the nearest entry point. Raycast normalizes the
 * direction, asks each enabled collider of the current engine to Intersect, and keeps the smallest
 * distance. Intersect places the shape with its object's transform and hands it to the sphere or
 * box test. Both tests rely on a unit direction, which makes their t a world distance, and both
 * give nothing for a ray that starts inside or on the surface.
 */
#include "engine/Physics.h"

#include "engine/Engine.h"
#include "engine/Visuals.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Quat Inverse(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }

std::optional<float> HitSphere(const Ray& ray, Vec3 center, float radius) {
    Vec3 oc = ray.origin - center;
    float b = Dot(oc, ray.direction);
    float c = Dot(oc, oc) - radius * radius;
    if (c <= 0) return std::nullopt; // starts inside
    float disc = b * b - c;
    if (disc < 0) return std::nullopt;
    // The smaller root of t*t + 2*b*t + c = 0 is the entry point. From z = -5 along +z at a unit
    // sphere in the origin, b = -5, c = 24 and disc = 1, so t = 4.
    float t = -b - std::sqrt(disc);
    if (t < 0) return std::nullopt; // behind the origin
    return t;
}

// Slabs in the box's own frame; turning keeps lengths, so t stays a world distance.
std::optional<float> HitBox(const Ray& ray, Vec3 center, Quat rotation, Vec3 half) {
    Quat inv = Inverse(rotation);
    Vec3 o = inv.Rotate(ray.origin - center);
    Vec3 d = inv.Rotate(ray.direction);
    const float os[3] = {o.x, o.y, o.z};
    const float ds[3] = {d.x, d.y, d.z};
    const float hs[3] = {half.x, half.y, half.z};
    float tNear = -std::numeric_limits<float>::infinity();
    float tFar = std::numeric_limits<float>::infinity();
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(os[i]) > hs[i]) inside = false;
        // A ray parallel to this pair of faces never crosses them, and dividing by zero could give
        // NaN for an origin lying on a face.
        if (ds[i] == 0) {
            if (std::abs(os[i]) > hs[i]) return std::nullopt; // parallel and outside the slab
            continue;
        }
        float t1 = (-hs[i] - os[i]) / ds[i];
        float t2 = (hs[i] - os[i]) / ds[i];
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        // The ray is in the box only while it is within all three slabs, so an empty overlap is a
        // miss.
        if (tNear > tFar) return std::nullopt;
    }
    // With the origin outside, a negative tNear means the whole box lies behind it.
    if (inside || tNear < 0) return std::nullopt;
    return tNear;
}

} // namespace

std::optional<float> Collider::Intersect(const Ray& ray) const {
    const Transform& t = GetTransform();
    Vec3 worldCenter = t.TransformPoint(center);
    Vec3 scale = t.LossyScale();
    // A mirrored object has a negative scale; without the absolute value its half extents would be
    // negative and the slab test would fail.
    Vec3 absScale{std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)};
    if (shape == Shape::Sphere)
        return HitSphere(ray, worldCenter, radius * std::max({absScale.x, absScale.y, absScale.z}));
    return HitBox(ray, worldCenter, t.Rotation(), size.Scale(absScale) * 0.5f);
}

PhysicsBody* Collider::AttachedBody() const {
    // The walk starts at the collider's own object, so a body there wins over one on an ancestor.
    for (const Transform* t = &GetTransform(); t; t = t->Parent())
        if (auto* body = t->Owner().GetComponent<PhysicsBody>()) return body;
    return nullptr;
}

std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance) {
    float length = direction.Length();
    // Written as a negation so that a NaN length is rejected along with zero.
    if (!(length > 0)) return std::nullopt;
    Ray ray{origin, direction * (1 / length)};
    std::optional<RaycastHit> best;
    for (auto* collider : Engine::Current().FindObjectsOfType<Collider>()) {
        if (!collider->Enabled()) continue;
        auto t = collider->Intersect(ray);
        if (!t || *t > maxDistance) continue;
        if (best && *t >= best->distance) continue; // ties go to the first created
        best = RaycastHit{&collider->Owner(), collider, collider->AttachedBody(), ray.origin + ray.direction * *t, *t};
    }
    return best;
}

} // namespace engine
