/*
 * Projects world points to pixels from a copy of the camera's pose. WorldToScreen measures a
 * point's offset along the camera's axes and scales the sideways parts by focal length over depth;
 * PixelsPerUnit uses the same factor for sizes.
 */
#include "engine/View.h"

#include "engine/Camera.h"

#include <cmath>

namespace engine {

namespace {

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float FocalPixels(const View& view) {
    // Halves the angle and converts it to radians in one step: 60 degrees gives tan 30°, about
    // 0.577, so a height of 720 has a focal length near 624 pixels.
    float tanHalf = std::tan(view.fieldOfView * kPi / 360.0f);
    return tanHalf > 0 ? (view.height * 0.5f) / tanHalf : view.height;
}

} // namespace

View ViewOf(const Camera& camera, float width, float height) {
    View v;
    v.position = camera.Position();
    v.right = camera.Right();
    v.up = camera.Up();
    v.forward = camera.Forward();
    v.fieldOfView = camera.fieldOfView;
    v.width = width;
    v.height = height;
    return v;
}

Projected WorldToScreen(const View& view, Vec3 world) {
    Vec3 d = world - view.position;
    Projected p;
    p.depth = Dot(d, view.forward);
    p.inFront = p.depth > 1e-4f;
    // Behind the camera the point is pushed far off screen instead of mirrored.
    float z = p.inFront ? p.depth : 1e-4f;
    float f = FocalPixels(view) / z;
    p.x = view.width * 0.5f + Dot(d, view.right) * f;
    // Subtracted because screen y grows downward.
    p.y = view.height * 0.5f - Dot(d, view.up) * f;
    return p;
}

float PixelsPerUnit(const View& view, float depth) { return depth > 1e-4f ? FocalPixels(view) / depth : 0.0f; }

} // namespace engine
