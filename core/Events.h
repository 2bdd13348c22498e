#pragma once
// Callback lists with one typed argument, for listeners set in scene data.
#include "core/Element.h"
#include "core/Question.h"
#include "engine/Event.h"
#include "engine/Material.h"
#include "engine/SceneObject.h"

#include <cstdint>
#include <vector>

namespace core {

using IntEvent = engine::Event<int32_t>;
using QuestionEvent = engine::Event<const Question&>;
using ElementEvent = engine::Event<const Element&>;
using MaterialEvent = engine::Event<engine::Material&>;
using ListElementEvent = engine::Event<const std::vector<ElementPtr>&>;
using SceneObjectEvent = engine::Event<engine::SceneObject*>;

} // namespace core
