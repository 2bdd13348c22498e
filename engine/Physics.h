#pragma once
// Colliders and ray casts, enough for taps on 3D objects. A collider is a
// sphere or a box placed by its object's transform; the physics body it
// belongs to is the nearest one on its object or above it.
#include "engine/Math.h"
#include "engine/SceneObject.h"

#include <limits>
#include <optional>

namespace engine {

class PhysicsBody;

struct Ray {
    Vec3 origin{};
    Vec3 direction{0, 0, 1}; // unit length
};

class Collider : public Component {
public:
    enum class Shape { Sphere, Box };
    Shape shape = Shape::Sphere;
    Vec3 center{};          // local offset from the object
    float radius = 0.5f;    // sphere, local units (scaled by the largest axis)
    Vec3 size{1, 1, 1};     // box edges, local units (turned and scaled with the object)

    // Distance along a unit ray to where it enters the shape; none when it
    // misses or starts inside.
    std::optional<float> Intersect(const Ray& ray) const;
    // The body this collider moves with, or null for a static collider.
    PhysicsBody* AttachedBody() const;
};

struct RaycastHit {
    SceneObject* object = nullptr; // the collider's object
    Collider* collider = nullptr;
    PhysicsBody* body = nullptr;   // null when the collider is static
    Vec3 point{};
    float distance = 0;
};

class Physics {
public:
    Physics() = delete;
    // The nearest collider of the current engine (active and enabled) that
    // the ray enters within maxDistance. Static colliders block it too.
    static std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction,
                                             float maxDistance = std::numeric_limits<float>::infinity());
    static std::optional<RaycastHit> Raycast(const Ray& ray,
                                             float maxDistance = std::numeric_limits<float>::infinity()) {
        return Raycast(ray.origin, ray.direction, maxDistance);
    }
};

} // namespace engine
