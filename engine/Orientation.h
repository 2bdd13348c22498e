#pragma once
// Turning and placing objects in the world: look directions, world rotations
// and the way back from world to local space.
#include "engine/Math.h"
#include "engine/SceneObject.h"

namespace engine {

struct Orientation {
    static constexpr float kDegrees = 57.2957795f;

    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Zero when the vector is too short to have a direction.
    static Vec3 Normalized(Vec3 v) {
        const float len = v.Length();
        return len > 0.00001f ? v * (1.0f / len) : Vec3{};
    }
    // Degrees between two directions; 0 when either has no length.
    static float Angle(Vec3 a, Vec3 b);

    static Quat Inverse(Quat q) { return {-q.x, -q.y, -q.z, q.w}; }
    // The rotation that turns +z to `forward` with +y as near `up` as it goes;
    // no rotation for a zero direction.
    static Quat LookRotation(Vec3 forward, Vec3 up = {0, 1, 0});

    static Vec3 Forward(const Transform& t) { return t.Rotation().Rotate({0, 0, 1}); }
    static void SetRotation(Transform& t, Quat world);
    // As LookRotation: a zero direction leaves no rotation.
    static void SetForward(Transform& t, Vec3 forward) { SetRotation(t, LookRotation(forward)); }
    // A world point in the transform's own space (position, rotation, scale undone).
    static Vec3 InverseTransformPoint(const Transform& t, Vec3 world);
};

} // namespace engine
