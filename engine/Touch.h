#pragma once
// Fingers on the screen. The front end (or a test) hands over the touches of
// a frame before it runs; they read as on the screen for that frame only,
// so a held finger is fed again every frame, as the platform reports it.
#include "engine/Math.h"

#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{};      // pixels
    Vec2 deltaPosition{}; // pixels moved since the last frame
    TouchPhase phase = TouchPhase::Began;
};

class Touches {
public:
    static int Count();
    // A default touch when there is no touch `index`.
    static Touch Get(int index);
    static std::vector<Touch> All();

    // The touches of the next frame; during the input phase, of this frame.
    static void Feed(std::vector<Touch> touches);
};

} // namespace engine
