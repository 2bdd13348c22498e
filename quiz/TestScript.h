#pragma once
// A development aid for the balance of the question table: Space counts the
// questions a player could answer with free substances, freeing two random
// substances a step; W throws a water effect into the scene.
#include "core/Question.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Templates.h"

#include <vector>

namespace quiz {

class TestScript : public engine::Component {
public:
    engine::ObjectTemplate water;

    static std::vector<core::QuestionPtr> findAllFreeQuestions();
    engine::Routine testQuestion();

protected:
    void Update() override;
};

} // namespace quiz
