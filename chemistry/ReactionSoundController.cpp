/*
 * Stops all four reaction sounds in one call.
 */
#include "chemistry/ReactionSoundController.h"

#include <stdexcept>

namespace chemistry {

void ReactionSoundController::StopAll() {
    // Tested before the first Stop, so a throw leaves every sound untouched.
    if (!explosion || !glassBreak || !boiling || !fire) throw std::logic_error("StopAll needs all four sound slots");
    explosion->Stop();
    glassBreak->Stop();
    boiling->Stop();
    fire->Stop();
}

} // namespace chemistry
