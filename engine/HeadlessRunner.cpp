/*
 * Steps whole frames until a span of game time passes or the engine goes idle.
 */
#include "engine/HeadlessRunner.h"

namespace engine {

void HeadlessRunner::RunFor(double seconds) {
    // The slack keeps rounding in summed frame times from costing an extra frame.
    const double end = engine_.Time() + seconds - 1e-9;
    while (engine_.Time() < end) Frame();
}

bool HeadlessRunner::RunUntilIdle(double maxSeconds) {
    const double end = engine_.Time() + maxSeconds;
    do {
        Frame();
        if (engine_.IsIdle()) return true;
    } while (engine_.Time() < end && !engine_.IsQuitting());
    return engine_.IsIdle();
}

} // namespace engine
