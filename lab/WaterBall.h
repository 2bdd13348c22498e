#pragma once
// A ball of water thrown at a point: it flies along its speed curve, bursts
// into a splash (and a spill when it comes in from the side) and goes.
#include "engine/AnimationCurve.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Templates.h"
#include "engine/Visuals.h"

namespace lab {

class WaterBall : public engine::Component {
public:
    // Closer than this to the target counts as arrived.
    static constexpr float kArrivalDistance = 0.4f;
    // Coming in steeper than this from above, the water does not spill.
    static constexpr float kSpillAngle = 30;
    static constexpr float kLingerSeconds = 0.5f;

    engine::Ref<engine::ParticleEffect> _WaterBallParticleSystem;
    engine::AnimationCurve _SpeedCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    float _Speed = 1;
    engine::ObjectTemplate _SplashTemplate;
    engine::ObjectTemplate _SpillTemplate;

    // Cancels a throw under way.
    void Throw(engine::Vec3 target);

private:
    engine::Routine ThrowRoutine(engine::Vec3 target);
};

} // namespace lab
