/*
 * Builds rotations from look directions and carries rotations and points from world space into a
 * transform's local space. Quaternions are taken to be of unit length, since the header's Inverse
 * only negates x, y and z. SetForward passes LookRotation's result to SetRotation, which removes
 * the parent's rotation before storing it.
 */
#include "engine/Orientation.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Orientation::Angle(Vec3 a, Vec3 b) {
    const float len = a.Length() * b.Length();
    if (len < 1e-15f) return 0;
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    return std::acos(std::clamp(Dot(a, b) / len, -1.0f, 1.0f)) * kDegrees;
}

Quat Orientation::LookRotation(Vec3 forward, Vec3 up) {
    const Vec3 f = Normalized(forward);
    if (f == Vec3{}) return {};
    Vec3 r = Normalized(Cross(up, f));
    if (r == Vec3{}) // looking along `up`: any right angle will do
        r = Normalized(Cross(std::fabs(f.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 0, 1}, f));
    const Vec3 u = Cross(f, r);
    // Columns r, u, f of the rotation matrix, to a quaternion.
    const float m00 = r.x, m01 = u.x, m02 = f.x;
    const float m10 = r.y, m11 = u.y, m12 = f.y;
    const float m20 = r.z, m21 = u.z, m22 = f.z;
    const float trace = m00 + m11 + m22;
    Quat q;
    // Each branch first solves a component that is well away from zero, because s, four times that
    // component, divides the others. No rotation has trace 3, so s = 4 and w = 1; a half turn
    // about y has trace -1 and m11 = 1, so s = 4 and y = 1.
    if (trace > 0) {
        const float s = std::sqrt(trace + 1) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1 + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        const float s = std::sqrt(1 + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        const float s = std::sqrt(1 + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q;
}

void Orientation::SetRotation(Transform& t, Quat world) {
    t.localRotation = t.Parent() ? Inverse(t.Parent()->Rotation()) * world : world;
}

Vec3 Orientation::InverseTransformPoint(const Transform& t, Vec3 world) {
    // The recursion undoes the outermost ancestor first, so p is already in the parent's space
    // here.
    const Vec3 p = t.Parent() ? InverseTransformPoint(*t.Parent(), world) : world;
    const Vec3 d = Inverse(t.localRotation).Rotate(p - t.localPosition);
    const Vec3 s = t.localScale;
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

} // namespace engine
