#pragma once
// Turns its object about the world's vertical as a finger swipes across the
// screen.
#include "engine/SceneObject.h"

namespace lab {

class SwipeRotate : public engine::Component {
public:
    float speed = 0.5f; // degrees per pixel of finger movement

protected:
    void Update() override;
};

} // namespace lab
