#include "quiz/AssignmentBanner.h"

#include "account/Classroom.h"
#include "account/GameManager.h"

namespace quiz {

// Asked as the scene is built, so the server answers it before the saved
// progress it is asked for next, from which the quiz picks its first question.
void AssignmentBanner::Awake() {
    if (account::Classroom::Available()) engine::StartTask(RefreshTask(), this);
}

void AssignmentBanner::Start() { Show(); }

engine::Task<void> AssignmentBanner::RefreshTask() { co_await account::Classroom::Current().Refresh(); }

void AssignmentBanner::Update() {
    auto* game = account::GameManager::Instance();
    size_t passes = game ? game->passes.size() : 0;
    if (revision_ != account::Classroom::Current().Revision() || passes_ != passes) Show();
}

void AssignmentBanner::Show() {
    auto& classroom = account::Classroom::Current();
    auto* game = account::GameManager::Instance();
    revision_ = classroom.Revision();
    static const std::vector<int32_t> none;
    const auto& passes = game ? game->passes : none;
    passes_ = passes.size();
    auto assignment = classroom.Assignment(passes);
    auto* t = text.Get();
    if (!t) return;
    if (t->Owner().ActiveSelf() != assignment.has_value()) t->Owner().SetActive(assignment.has_value());
    if (assignment) t->text = account::Classroom::Banner(*assignment, passes, account::Classroom::Today());
}

} // namespace quiz
