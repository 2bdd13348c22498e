/*
 * Turns two keys into development actions on the running scene. Space starts a routine that
 * alternates between freeing random substances and calling findAllFreeQuestions, logging the count
 * after each round. The routine sets IsFree in the shared substance table and does not set it
 * back, so the freed substances stay free after it ends.
 */
#include "quiz/TestScript.h"

#include "core/Datas.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Random.h"

#include <algorithm>

namespace quiz {

void TestScript::Update() {
    engine::Engine& e = engine::Engine::Current();
    if (e.GetKeyDown("w")) {
        if (auto* obj = water.Instantiate()) {
            obj->transform.SetPosition({3, 1, 0});
            // Forward (+z) turned to point along -x.
            obj->transform.localRotation = engine::Quat::Euler(0, -90, 0);
        }
    }
    if (e.GetKeyDown("space")) StartRoutine(testQuestion());
}

std::vector<core::QuestionPtr> TestScript::findAllFreeQuestions() {
    std::vector<core::QuestionPtr> out;
    auto* datas = core::Datas::Instance();
    if (!datas) return out;
    for (const auto& q : datas->allQuestions) {
        if (!q || !q->Reaction) continue;
        const auto& inputs = q->Reaction->Inputs;
        // all_of holds for an empty list, so a reaction without inputs counts as free; a null
        // input or element rules the question out.
        if (std::all_of(inputs.begin(), inputs.end(),
                        [](const core::ReactionInputPtr& i) { return i && i->Element && i->Element->IsFree; }))
            out.push_back(q);
    }
    return out;
}

engine::Routine TestScript::testQuestion() {
    auto* datas = core::Datas::Instance();
    if (!datas) co_return;
    engine::Log::Info(std::to_string(datas->allElements.size()));
    auto free = findAllFreeQuestions();
    int32_t step = 0;
    // The bound moves, because free is replaced in each round: the loop ends when step catches up
    // with the number of free questions. If none is free at the start, it does not run.
    while (static_cast<size_t>(step) < free.size()) {
        const int n = static_cast<int>(datas->allElements.size());
        for (int i = 0; i < 2 && n > 0; ++i) {
            // The draws are independent and may hit the same substance or one already free, so a
            // round frees two at most.
            auto& s = datas->allElements[static_cast<size_t>(engine::Random::Range(0, n))];
            if (s) s->IsFree = true;
        }
        const auto freed = std::count_if(datas->allElements.begin(), datas->allElements.end(),
                                         [](const core::ElementPtr& s) { return s && s->IsFree; });
        free = findAllFreeQuestions();
        engine::Log::Info("there are " + std::to_string(free.size()) + " free question after " + std::to_string(step) +
                          " loop with " + std::to_string(freed) + " free elements");
        ++step;
        // Without this pause the whole count would run within a single frame.
        co_await engine::EndOfFrame{};
    }
}

} // namespace quiz
