#pragma once
// A stream of water bent out of the ground: a puddle grows at the caster's
// feet, the stream coils around the caster on a spline, rising, then reaches
// out and splashes on the target. The spline, puddle and splash sit on child
// objects at the stream's origin, so the stream's local space is theirs.
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Spline.h"
#include "engine/Visuals.h"

namespace lab {

class WaterBendingControll : public engine::Component {
public:
    static constexpr float kStreamLingerSeconds = 2;

    float _PointCount = 4; // coil nodes, a quarter turn each
    float _Radius = 1;
    float _HeightDelta = 0.25f;
    engine::Vec3 _Scale{1, 1, 1};
    engine::Ref<engine::Spline> _Spline;
    engine::Ref<engine::SplineMeshBender> _ContortAlong;
    float _SpeedDelta = 1;
    float _AnimSpeed = 1;
    engine::Ref<engine::ParticleEffect> _PuddleParticle;
    engine::Ref<engine::ParticleEffect> _SplashParticle;
    float _SplashActivationOffset = 0;
    float _PuddleScaleSpeed = 1;
    engine::Vec3 _target{};

    // Cancels a bend under way and starts over towards `target`.
    void WaterBend(engine::Vec3 target);
    // Lays the spline's nodes from the stream's position to `_target`.
    void ConfigureSpline();

private:
    engine::Routine BendRoutine();
};

} // namespace lab
