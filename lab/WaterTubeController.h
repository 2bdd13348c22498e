#pragma once
// Launches a tube of water from a fixed point towards where the player taps.
#include "engine/SceneObject.h"
#include "engine/Templates.h"

namespace lab {

class WaterTubeController : public engine::Component {
public:
    bool _update = true; // react to the pointer
    engine::Ref<engine::SceneObject> _CreationPoint; // this object when unset
    engine::ObjectTemplate _WaterTubeTemplate;

    // The new tube, facing the hit point across the ground; null when the
    // template makes none.
    engine::SceneObject* InstantiateWaterTube(engine::Vec3 hitPoint);

protected:
    void Update() override;
};

} // namespace lab
