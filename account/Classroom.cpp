/*
 * Keeps the signed-in player's school classes and draws the settings row that joins and leaves
 * them. Classroom holds one list together with the id of the player it was read for; its tasks
 * talk to the server and hand their results to Set, which raises a revision number when something
 * differs. ClassPresenter compares that number with the one it last drew on each Update, so a
 * change made elsewhere reaches the row without an event. Choosing an assignment and wording its
 * banner need no server call: they work from the list and the passed questions given to them.
 */
#include "account/Classroom.h"

#include "account/CloudController.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "services/App.h"
#include "services/Errors.h"
#include "ui/LanguageElement.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace account {

namespace {

// Days since 1970-01-01 of a YYYY-MM-DD date; none when it is not one.
std::optional<int64_t> DayNumber(const std::string& date) {
    int y = 0, m = 0, d = 0;
    if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 ||
        d > 31)
        return std::nullopt;
    // Howard Hinnant's days_from_civil.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is shifted by 399 to round down: January
    // of year 0 gives y = -1, era = -1 and yoe = 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // The year is counted from March here, which puts the leap day at its end, so no month's
    // offset depends on it.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y = 1969, era = 4, yoe = 369, doy = 306 and doe = 135080; 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

std::string Fill(std::string text, const std::string& value) {
    auto at = text.find("{0}");
    if (at != std::string::npos) text.replace(at, 3, value);
    return text;
}

// Points into the controller's own user, which a sign-in or sign-out replaces, so callers copy the
// id before a co_await instead of holding the pointer across it.
const services::User* SignedIn() {
    auto* cloud = CloudController::Instance();
    return cloud && cloud->user ? &*cloud->user : nullptr;
}

} // namespace

Classroom& Classroom::Current() {
    static Classroom classroom;
    return classroom;
}

bool Classroom::Available() {
    auto* app = services::App::DefaultInstance();
    const services::User* user = SignedIn();
    return app && app->Classes() && user && !user->isAnonymous;
}

// The shared empty list lets a reference be returned when nobody matches. A later Set changes the
// list behind the reference, so copy what must outlast it.
const std::vector<services::SchoolClass>& Classroom::Classes() const {
    static const std::vector<services::SchoolClass> none;
    const services::User* user = SignedIn();
    return user && user->userId == userId_ ? classes_ : none;
}

// An equal result leaves the revision alone, so reading the same classes again causes no redraw.
// The id is compared too: a new player with an equal list still counts as a change.
void Classroom::Set(std::string userId, std::vector<services::SchoolClass> classes) {
    if (userId == userId_ && classes == classes_) return;
    userId_ = std::move(userId);
    classes_ = std::move(classes);
    ++revision_;
}

void Classroom::Clear() { Set("", {}); }

engine::Task<void> Classroom::Refresh() {
    if (!Available()) co_return;
    // The id is taken before the wait, so the answer is filed under the player who asked. If
    // another one has signed in meanwhile, Classes() gives them an empty list.
    std::string userId = SignedIn()->userId;
    try {
        auto classes = co_await services::App::DefaultInstance()->Classes()->MyClasses();
        Set(userId, std::move(classes));
    } catch (const services::ServiceError& e) {
        engine::Log::Warning(std::string("the classes cannot be read: ") + e.what());
    }
}

engine::Task<services::SchoolClass> Classroom::Join(std::string code) {
    if (!Available()) throw services::ServiceError(services::ErrorCode::NotSignedIn, "Sign in to join a class");
    std::string userId = SignedIn()->userId;
    services::SchoolClass joined = co_await services::App::DefaultInstance()->Classes()->Join(std::move(code));
    // Starts from an empty list when the one held belongs to another player, so their classes are
    // not carried over.
    std::vector<services::SchoolClass> classes = userId == userId_ ? classes_ : std::vector<services::SchoolClass>{};
    // Joining a class already listed replaces its entry in place; a new one goes to the end, which
    // is where LeaveClass takes from.
    auto it = std::find_if(classes.begin(), classes.end(), [&](const auto& c) { return c.id == joined.id; });
    if (it == classes.end())
        classes.push_back(joined);
    else
        *it = joined;
    Set(userId, std::move(classes));
    co_return joined;
}

engine::Task<void> Classroom::Leave(std::string classId) {
    if (!Available()) co_return;
    std::string userId = SignedIn()->userId;
    // The server goes first: if it throws, the list stays as it was and the exception reaches
    // LeaveTask.
    co_await services::App::DefaultInstance()->Classes()->Leave(classId);
    std::vector<services::SchoolClass> classes = classes_;
    std::erase_if(classes, [&](const auto& c) { return c.id == classId; });
    Set(userId, std::move(classes));
}

// Order and extra passes do not matter: questions 3 and 7 are done with passes 7, 9, 3. An
// assignment without questions counts as done.
bool Classroom::Done(const services::ClassAssignment& a, const std::vector<int32_t>& passes) {
    return std::all_of(a.questions.begin(), a.questions.end(),
                       [&](int32_t q) { return std::find(passes.begin(), passes.end(), q) != passes.end(); });
}

std::optional<services::ClassAssignment> Classroom::Assignment(const std::vector<int32_t>& passes) const {
    std::vector<services::ClassAssignment> all;
    for (const auto& c : Classes()) all.insert(all.end(), c.assignments.begin(), c.assignments.end());
    if (all.empty()) return std::nullopt;
    // Dates written YYYY-MM-DD sort correctly as text. The stable sort keeps the order of the
    // classes for assignments due on the same day.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
    for (const auto& a : all)
        if (!Done(a, passes)) return a;
    return all.back();
}

std::string Classroom::Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char out[16];
    std::strftime(out, sizeof out, "%Y-%m-%d", &local);
    return out;
}

std::string Classroom::Banner(const services::ClassAssignment& a, const std::vector<int32_t>& passes,
                              const std::string& today) {
    if (Done(a, passes)) return Fill(ui::LocalText("class_assignment_done", "Done: {0}"), a.title);
    std::string count = a.questions.size() == 1
                            ? ui::LocalText("class_assignment_one", "Set by your teacher: 1 question")
                            : Fill(ui::LocalText("class_assignment_count", "Set by your teacher: {0} questions"),
                                   std::to_string(a.questions.size()));
    // Within the coming week the day's name says it; further on, or past, the date.
    std::string when = a.due;
    auto due = DayNumber(a.due), now = DayNumber(today);
    // Seven days ahead would carry the same weekday name as today, so names stop at six. A past or
    // unreadable date is shown as it was written.
    if (due && now && *due >= *now && *due - *now < 7) {
        static const char* const kDays[] = {"Thursday", "Friday",  "Saturday", "Sunday",
                                            "Monday",   "Tuesday", "Wednesday"}; // 1970-01-01 was a Thursday
        // Must stay in the same order as kDays, since one index picks from both.
        static const char* const kKeys[] = {"weekday_thursday", "weekday_friday",  "weekday_saturday", "weekday_sunday",
                                            "weekday_monday",   "weekday_tuesday", "weekday_wednesday"};
        // Day 8 gives 1, Friday. The second remainder handles days before 1970: -1 gives 6,
        // Wednesday.
        int64_t day = ((*due % 7) + 7) % 7;
        when = *due == *now ? ui::LocalText("class_due_today", "today") : ui::LocalText(kKeys[day], kDays[day]);
    }
    // The language table holds no commas, so the two halves are joined here.
    return count + ", " + Fill(ui::LocalText("class_assignment_due", "due {0}"), when);
}

// --- the settings' class row ---

void ClassPresenter::Start() {
    if (auto* cloud = CloudController::Instance())
        cloud->OnLoginSuccessful.Subscribe(this, [this] {
            note_.clear();
            // A sign-in can change what Available() and Classes() answer without a new revision,
            // so the row is redrawn at once and the server's answer follows through Update.
            Refresh();
            engine::StartTask(RefreshTask(), this);
        });
    Refresh();
}

void ClassPresenter::OnEnable() {
    Refresh();
    if (Classroom::Available()) engine::StartTask(RefreshTask(), this);
}

void ClassPresenter::Update() {
    if (shown_ != Classroom::Current().Revision()) Refresh();
}

engine::Task<void> ClassPresenter::RefreshTask() { co_await Classroom::Current().Refresh(); }

void ClassPresenter::Refresh() {
    const bool available = Classroom::Available();
    if (auto* s = section.Get(); s && s->ActiveSelf() != available) s->SetActive(available);
    // Recorded before the early return below; otherwise a hidden row would be refreshed on each
    // Update.
    shown_ = Classroom::Current().Revision();
    auto* t = status.Get();
    if (!t || !available) return;
    const auto& classes = Classroom::Current().Classes();
    // Acts just when the button's state is wrong: visible with no classes, or hidden with some.
    if (auto* leave = leaveButton.Get(); leave && leave->ActiveSelf() == classes.empty())
        leave->SetActive(!classes.empty());
    std::string names;
    for (const auto& c : classes) names += (names.empty() ? "" : " · ") + c.name;
    // A note wins over the class names until a join or leave succeeds or a player signs in.
    t->text = !note_.empty()    ? note_
              : classes.empty() ? ui::LocalText("class_none", "Join your teacher's class with its code")
                                : Fill(ui::LocalText("class_joined", "Class: {0}"), names);
}

void ClassPresenter::JoinClass() {
    auto* field = codeField.Get();
    if (!field || field->GetText().empty()) {
        note_ = ui::LocalText("class_code_missing", "Type the code your teacher gave you");
        Refresh();
        return;
    }
    engine::StartTask(JoinTask(field->GetText()), this);
}

engine::Task<void> ClassPresenter::JoinTask(std::string code) {
    try {
        services::SchoolClass joined = co_await Classroom::Current().Join(std::move(code));
        engine::Log::Info("joined the class " + joined.name);
        note_.clear();
        // The field is looked up again because it may have gone during the wait. After a refusal
        // the typed code stays, ready to be corrected.
        if (auto* field = codeField.Get()) field->SetText("");
    } catch (const services::ServiceError& e) {
        using services::ErrorCode;
        note_ = e.Code() == ErrorCode::TooManyAttempts
                    ? ui::LocalText("class_too_many", "Too many tries. Wait a few minutes and try again")
                : e.Code() == ErrorCode::InvalidRequest ? ui::LocalText("class_code_unknown", "No class has this code")
                                                        : std::string(e.what());
        engine::Log::Warning(std::string("joining a class failed: ") + e.what());
    }
    // Needed after a refusal as well: that changes the note but not the revision, so Update would
    // not show it.
    Refresh();
}

void ClassPresenter::LeaveClass() {
    const auto& classes = Classroom::Current().Classes();
    // The id is copied into the task, because the list it comes from is replaced when the leave
    // succeeds.
    if (!classes.empty()) engine::StartTask(LeaveTask(classes.back().id), this);
}

engine::Task<void> ClassPresenter::LeaveTask(std::string classId) {
    try {
        co_await Classroom::Current().Leave(std::move(classId));
        note_.clear();
    } catch (const services::ServiceError& e) {
        note_ = e.what();
        engine::Log::Warning(std::string("leaving a class failed: ") + e.what());
    }
    Refresh();
}

} // namespace account
