/*
 * Flies the ball from where it is to the target, one step a frame, then leaves a splash and
 * perhaps a spill there and destroys its own object after a short linger.
 */
#include "lab/WaterBall.h"

#include "engine/Engine.h"
#include "engine/Orientation.h"

#include <algorithm>

namespace lab {

using engine::Orientation;
using engine::Vec3;

namespace {

void PlaceEffect(const engine::ObjectTemplate& tmpl, Vec3 at, Vec3 forward) {
    auto* obj = tmpl.Instantiate();
    if (!obj) return;
    obj->transform.SetPosition(at);
    Orientation::SetForward(obj->transform, forward);
}

} // namespace

void WaterBall::Throw(Vec3 target) {
    StopAllRoutines();
    StartRoutine(ThrowRoutine(target));
}

engine::Routine WaterBall::ThrowRoutine(Vec3 target) {
    auto& t = GetTransform();
    const Vec3 start = t.Position();
    for (float k = 0; k < 1;) {
        // Clamped, so a curve that overshoots cannot carry the ball past the target or behind its
        // start.
        t.SetPosition(start + (target - start) * std::clamp(_SpeedCurve.Evaluate(k), 0.0f, 1.0f));
        if ((t.Position() - target).Length() < kArrivalDistance) break;
        k += engine::Time::DeltaTime() * _Speed;
        co_await engine::NextFrame{};
    }

    if (auto* fx = _WaterBallParticleSystem.Get()) fx->StopAndClear();
    // The splash faces the way the ball flew, seen from above.
    const Vec3 flight{target.x - start.x, 0, target.z - start.z};
    PlaceEffect(_SplashTemplate, target, flight);
    // Points back along the flight: a drop from straight above gives 0 degrees and no spill, a
    // level throw 90 and a spill.
    const Vec3 back = start - target;
    if (back.Length() > 0 && Orientation::Angle(back, {0, 1, 0}) > kSpillAngle)
        PlaceEffect(_SpillTemplate, target, flight);
    Owner().GetEngine().Destroy(&Owner(), kLingerSeconds);
}

} // namespace lab
