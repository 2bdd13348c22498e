/*
 * Sends a stream of water along a coiled spline to a target. WaterBend stores the target and
 * restarts the routine, which lays the spline, grows the puddle, stretches the mesh out of it and
 * then bends the mesh along the spline. One distance, travelled, drives both the stretching and
 * the bending, and also decides when the splash starts and when the object is destroyed.
 */
#include "lab/WaterBendingControll.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Orientation.h"
#include "engine/Random.h"

#include <algorithm>

namespace lab {

using engine::Orientation;
using engine::Quat;
using engine::Random;
using engine::Vec3;

namespace {

void SetShown(engine::Component* c, bool shown) {
    if (c) c->Owner().SetActive(shown);
}

} // namespace

void WaterBendingControll::WaterBend(Vec3 target) {
    _target = target;
    StopAllRoutines();
    StartRoutine(BendRoutine());
}

void WaterBendingControll::ConfigureSpline() {
    engine::Spline* spline = _Spline.Get();
    if (!spline) return;
    auto& t = GetTransform();
    const Vec3 c = t.Position();

    // The first two nodes are kept for reuse; the rest are laid anew.
    while (spline->NodeCount() > 2) spline->RemoveNode(spline->NodeCount() - 1);

    // Flattened to the horizontal, so a target above or below does not tilt the stream's object.
    // The turn must come before any node is laid, since local() converts through this transform.
    const Vec3 forward = Orientation::Normalized({_target.x - c.x, 0, _target.z - c.z});
    Orientation::SetForward(t, forward);
    const Vec3 facing = Orientation::Forward(t);

    const int side = Random::Range(0, 2) == 0 ? 1 : -1;
    const float step = side > 0 ? 90.0f : -90.0f;
    // Each node is a quarter turn further round and one _HeightDelta higher: with step 90 the
    // angles run 90, 180, 270 and the heights 0, 1, 2 times the delta.
    float angle = step;
    float height = 0;
    auto local = [&](Vec3 world) { return Orientation::InverseTransformPoint(t, world); };

    for (int i = 0; static_cast<float>(i) < _PointCount; ++i) {
        const auto index = static_cast<size_t>(i);
        if (spline->NodeCount() <= index) spline->AddNode({{0, 0, 0}, {0, 0, 1}});
        const Vec3 q = Quat::Euler(0, angle, 0).Rotate(facing);
        // Heights count from the world's zero: the coil rises from the ground.
        const Vec3 n{c.x + q.x * _Radius, height, c.z + q.z * _Radius};
        Vec3 dir;
        if (i == 0) {
            // A node's second value is a point, not an offset. Here it lies one radius straight
            // above the node, so the stream leaves the ground upright.
            dir = n + Vec3{0, 1, 0} * _Radius;
        } else {
            // Drawn one by one: the order of the draws is part of the shape.
            const auto ex = static_cast<float>(Random::Range(-30, 30));
            const auto ey = static_cast<float>(side * Random::Range(60, 120));
            const auto ez = static_cast<float>(Random::Range(-30, 30));
            const Vec3 w = Quat::Euler(ex, ey, ez).Rotate(q);
            dir = n + w * (_Radius * 0.5f);
        }
        spline->SetNode(index, {local(n), local(dir)});
        angle += step;
        height += _HeightDelta;
    }

    // The last node reaches for the target from a random angle above it.
    const auto rx = static_cast<float>(Random::Range(0, 90));
    const auto ry = static_cast<float>(Random::Range(-40, 40));
    // A share of the distance to the target: at 5 units away the handle is 1 to 5 units long.
    const float reach = Random::Range(0.2f, 1.0f);
    const Vec3 handle = Quat::Euler(rx, ry, 0).Rotate(forward * ((_target - c).Length() * reach));
    spline->AddNode({local(_target), local(_target + handle)});
}

engine::Routine WaterBendingControll::BendRoutine() {
    engine::Spline* spline = _Spline.Get();
    engine::SplineMeshBender* bender = _ContortAlong.Get();
    engine::ParticleEffect* puddle = _PuddleParticle.Get();
    engine::ParticleEffect* splash = _SplashParticle.Get();
    if (!spline || !bender || !puddle || !splash) {
        engine::Log::Warning("Water stream '" + Name() + "' needs its spline, bender, puddle and splash");
        co_return;
    }
    auto& eng = Owner().GetEngine();

    SetShown(spline, false);
    SetShown(splash, false);
    SetShown(puddle, false);
    ConfigureSpline();
    bender->Init();

    // A zero length becomes 1 because the stretching below divides by it.
    const float meshLength = bender->SourceMeshLength() != 0 ? bender->SourceMeshLength() : 1.0f;
    const float splineLength = spline->Length();
    // The way has two parts. With a mesh of 2 and a spline of 8 the total is 10: up to 2 the mesh
    // stretches, and at 6 it is bent to (6 - 2) / 8 = 0.5 of the spline.
    const float total = meshLength + splineLength;
    const Vec3 scaleStart{0, _Scale.y, _Scale.z};
    const Vec3 scaleTarget = _Scale;
    float speedFactor = 0;
    float travelled = 0;

    // The puddle grows first; the stream rises out of it once it is full.
    SetShown(puddle, true);
    auto& puddleT = puddle->GetTransform();
    puddleT.localPosition = spline->Node(0).position;
    // Read before the loop, which overwrites localScale from its first pass.
    const Vec3 puddleScale = puddleT.localScale;
    for (float k = 0;;) {
        puddleT.localScale = puddleScale * std::min(1.0f, k);
        // Tested after the scale is set, so the puddle ends at exactly its full size even when k
        // oversteps 1.
        if (k >= 1) break;
        k += engine::Time::DeltaTime() * _PuddleScaleSpeed;
        co_await engine::NextFrame{};
    }
    SetShown(spline, true);
    puddle->Play();

    for (;;) {
        // Tested before bending, so the share given to BendTo stays below 1.
        if (travelled >= total) {
            SetShown(spline, false);
            splash->Stop();
            eng.Destroy(&Owner(), kStreamLingerSeconds);
            co_return;
        }
        if (travelled < meshLength) {
            // Rising out of the puddle: the mesh stretches to its full length.
            bender->ScaleMesh(scaleStart + (scaleTarget - scaleStart) * std::min(1.0f, travelled / meshLength));
        } else {
            if (puddle->IsEmitting()) puddle->Stop();
            bender->BendTo((travelled - meshLength) / splineLength);
            // With no offset the splash starts one mesh length before the end: past 8 of 10 in the
            // example above.
            if (travelled + meshLength > total + _SplashActivationOffset && !splash->IsEmitting()) {
                SetShown(splash, true);
                splash->GetTransform().SetPosition(_target);
                splash->Play();
            }
        }
        const float dt = engine::Time::DeltaTime();
        // Moves at the old speed, then gains speed. From rest, with steps of 0.1 and both settings
        // 1, travelled runs 0, 0.01, 0.03; with _SpeedDelta zero the stream would never move.
        travelled += dt * _AnimSpeed * speedFactor;
        speedFactor += _SpeedDelta * dt;
        co_await engine::NextFrame{};
    }
}

} // namespace lab
