#pragma once
// The templates of the custom phenomenon effects (one per row of
// core::CustomEffects), registered under "CustomPhenomenoms/<reaction ID>".
#include "core/CustomEffects.h"

namespace scenes {

using core::CustomEffect;
using core::CustomEffectPath;
using core::CustomEffects;

// Registers the templates (once per process; later calls do nothing new).
void RegisterCustomPhenomena();

} // namespace scenes
