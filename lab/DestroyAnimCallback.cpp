/*
 * Destroys the owning object through the engine when the callback fires.
 */
#include "lab/DestroyAnimCallback.h"

#include "engine/Engine.h"

namespace lab {

void DestroyAnimCallback::AnimationCallback_Destroy() { Owner().GetEngine().Destroy(&Owner()); }

} // namespace lab
