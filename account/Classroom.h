#pragma once
// The signed-in player's classes on the school's server, for this run of the
// game: joined from the settings with the teacher's code, read again when
// the quiz opens. The quiz asks it for the assignment to play first.
#include "engine/SceneObject.h"
#include "engine/Task.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "services/Classes.h"
#include "ui/LanguageController.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace account {

class Classroom {
public:
    // The run's one classroom.
    static Classroom& Current();

    // Classes are the server's: only a signed-in player (not a guest) of a
    // game that keeps its progress on a cloud server has them.
    static bool Available();

    // The player's classes as last read; empty for another player than the
    // one they were read for.
    const std::vector<services::SchoolClass>& Classes() const;
    // Grows by one each time the classes change.
    uint64_t Revision() const { return revision_; }

    // Reads the player's classes from the server; a failure keeps those known.
    engine::Task<void> Refresh();
    // Joins with a code; the class joined. Throws ServiceError.
    engine::Task<services::SchoolClass> Join(std::string code);
    engine::Task<void> Leave(std::string classId);

    // The assignment the quiz plays first: the first not yet done, by due
    // date; when all are done, the one due last (shown as done). None
    // without a class or an assignment.
    std::optional<services::ClassAssignment> Assignment(const std::vector<int32_t>& passes) const;
    static bool Done(const services::ClassAssignment& assignment, const std::vector<int32_t>& passes);
    // "Set by your teacher: 5 questions, due Friday", or that it is done.
    // `today` is YYYY-MM-DD (the player's local date).
    static std::string Banner(const services::ClassAssignment& assignment, const std::vector<int32_t>& passes,
                              const std::string& today);
    static std::string Today();

    // Forgets every class (a test's fresh run).
    void Clear();

private:
    void Set(std::string userId, std::vector<services::SchoolClass> classes);
    std::string userId_;
    std::vector<services::SchoolClass> classes_;
    uint64_t revision_ = 0;
};

// The class row of the settings: the class joined, or a field for the
// teacher's code and its Join button; hidden where classes are not kept.
class ClassPresenter : public engine::Component, public ui::ILanguageListener {
public:
    engine::Ref<engine::SceneObject> section;
    engine::Ref<engine::ui::Text> status;
    engine::Ref<engine::ui::TextField> codeField;
    // Shown while the player is in a class: leaves the one joined last.
    engine::Ref<engine::SceneObject> leaveButton;

    void JoinClass();
    void LeaveClass();
    void Refresh();

protected:
    void Start() override;
    void OnEnable() override;
    void Update() override;
    void OnLanguageChanged(const ui::LanguageController&) override { Refresh(); }

private:
    engine::Task<void> JoinTask(std::string code);
    engine::Task<void> LeaveTask(std::string classId);
    engine::Task<void> RefreshTask();
    uint64_t shown_ = ~uint64_t(0);
    std::string note_; // the last join's refusal, until the classes change
};

} // namespace account
