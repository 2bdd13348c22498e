#pragma once
// The primary pointer: the left mouse button or the first touch. The front
// end and tests queue what happened; the game reads the state of the frame.
//
// A press, release or move queued between frames or during a frame's input
// phase reads in that frame; one queued later in a frame reads in the next,
// as keys do. Nothing is subscribed: the frame's state is worked out from the
// queue on the first read in the frame, from the events due by then. Events
// of a frame in which nobody read still move the pointer and its button, but
// their edges are not reported late. Main thread only.
#include "engine/Math.h"

namespace engine {

class Pointer {
public:
    Pointer() = delete;

    static void QueuePress(Vec2 screenPoint);
    static void QueueRelease(Vec2 screenPoint);
    static void QueueMove(Vec2 screenPoint);

    // Pixels on the screen, origin at the bottom left.
    static Vec2 Position();
    static bool IsDown();
    static bool PressedThisFrame();
    static bool ReleasedThisFrame();
};

} // namespace engine
