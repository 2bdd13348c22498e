/*
 * Vector, quaternion and colour arithmetic that returns new values and leaves its operands
 * unchanged. Equality compares components exactly, with no tolerance for rounding. Euler builds a
 * rotation as a product of three axis quaternions, and Rotate applies a quaternion to a vector.
 */
#pragma once
// Small value types for placement and colour. Plain aggregates: cheap to copy.
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
    Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    Vec2 operator*(float s) const { return {x * s, y * s}; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
    Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 Scale(Vec3 o) const { return {x * o.x, y * o.y, z * o.z}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    // t is not clamped: from 0 to 10, t = 1.5 gives 15.
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Vec4&, const Vec4&) = default;
};

// Unit quaternion for rotations.
struct Quat {
    // The default w of 1 makes an empty initialiser the identity rotation.
    float x = 0, y = 0, z = 0, w = 1;
    friend bool operator==(const Quat&, const Quat&) = default;

    static Quat Identity() { return {}; }
    // Euler angles in degrees, applied Z, then X, then Y.
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    // Order matters: a * b rotates by b first, then by a.
    Quat operator*(const Quat& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vec3 Rotate(Vec3 v) const {
        // v' = q v q*
        Vec3 u{x, y, z};
        float s = w;
        auto dot = [](Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        auto cross = [](Vec3 a, Vec3 b) {
            return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        };
        // The product multiplied out, which holds for unit length only; {0, 0, 0, 2} would scale v
        // by 4. For 90 degrees about Z, z and w are about 0.707, so (1, 0, 0) loses its first two
        // terms and the cross term gives (0, 1, 0).
        return u * (2.0f * dot(u, v)) + v * (s * s - dot(u, u)) + cross(u, v) * (2.0f * s);
    }
};

inline Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
    // Pi / 360 converts degrees straight to half angles in radians, as quaternions need: 90
    // becomes about 0.785.
    constexpr float k = 3.14159265358979f / 360.0f;
    auto axis = [](float ax, float ay, float az, float half) {
        float s = std::sin(half);
        return Quat{ax * s, ay * s, az * s, std::cos(half)};
    };
    // The rightmost factor acts first, so Z stands last.
    return axis(0, 1, 0, yDeg * k) * axis(1, 0, 0, xDeg * k) * axis(0, 0, 1, zDeg * k);
}

// Four float channels, normally 0 to 1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color&, const Color&) = default;

    // Alpha blends like the other channels, and t may leave 0 to 1, taking the channels out of
    // range.
    static Color Lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

} // namespace engine
