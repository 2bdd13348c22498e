#pragma once
// One quiz question The read/write properties are plain
// public fields here.
#include "core/Reaction.h"

#include <cstdint>
#include <memory>

namespace core {

class Question {
public:
    int32_t Number = 0;      // 1 for the first accepted row of the question table, counting up
    ReactionPtr Reaction;    // null when the table names an unknown reaction
    int32_t SourceElement = 0;      // position (from 0) in Reaction->Inputs, not a substance ID
    int32_t DestinationElement = 0; // position (from 0) in Reaction->Outputs, not a substance ID
    // Taken out of the course: the row stays, so that the numbers saved in
    // players' progress keep naming the same questions, but the quiz skips it.
    bool Retired = false;
};
using QuestionPtr = std::shared_ptr<Question>;

} // namespace core
