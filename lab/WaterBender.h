#pragma once
// A caster of water streams: a tap on something in the scene bends a stream
// from the caster to the point tapped.
#include "engine/SceneObject.h"
#include "engine/Templates.h"

namespace lab {

class WaterBendingControll;

class WaterBender : public engine::Component {
public:
    bool _update = true; // react to the pointer
    engine::ObjectTemplate _WaterTemplate; // carries a WaterBendingControll

    // The new stream, or null when the template makes none.
    WaterBendingControll* Attack(engine::Vec3 target);

protected:
    void Update() override;
};

} // namespace lab
