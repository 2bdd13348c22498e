#pragma once
// Lets an object's animation end its object: the animation's last event
// calls AnimationCallback_Destroy.
#include "engine/SceneObject.h"

namespace lab {

class DestroyAnimCallback : public engine::Component {
public:
    void AnimationCallback_Destroy();
};

} // namespace lab
