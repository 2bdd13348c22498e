/*
 * Builds the map of quiz stages and remembers which are passed, as one text of reaction IDs that
 * each end in a dash. Restoring the saved state reads that text and creates the buttons. A pass
 * message from the mediator then adds an ID, marks the matching buttons and saves. A click on a
 * button goes out through OnSelectQuiz with the question itself.
 */
#include "quiz/ProgressMap.h"

#include "core/Datas.h"
#include "core/Mediator.h"
#include "engine/Log.h"

#include <algorithm>
#include <charconv>

namespace quiz {

namespace {
// The whole text must be a number. Use `out` only when this returns true: for "12a" it is already
// 12 although the result is false.
bool ParseInt(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}
} // namespace

void StageAvatar::SetText(const std::string& t) {
    if (auto* label = text.Get()) label->text = t;
}

std::string StageAvatar::GetText() const {
    auto* label = text.Get();
    return label ? label->text : std::string();
}

// The flag is kept even when the label or the image is absent.
void StageAvatar::SetPass(bool p) {
    passed_ = p;
    if (auto* label = text.Get()) label->color = p ? engine::Color{0, 1, 0, 1} : engine::Color{1, 1, 1, 1};
    if (auto* image = pass.Get()) image->Owner().SetActive(p);
}

void StageAvatar::Click() { OnClick.Raise(reactionID); }

void ProgressMap::Awake() {
    if (auto* bus = core::Mediator::Instance())
        bus->Register(core::MediatorMessage::PassQuestion, core::MediatorHandler(this, &ProgressMap::OnPassQuestion));
}

void ProgressMap::OnDestroy() {
    if (auto* bus = core::Mediator::Instance())
        bus->Unregister(core::MediatorMessage::PassQuestion, core::MediatorHandler(this, &ProgressMap::OnPassQuestion));
}

void ProgressMap::OnPassQuestion(const engine::Value& args) {
    int32_t id = 0;
    if (ParseInt(args.ToText(), id)) Pass(id);
}

// "3-17-" gives 3 and 17, and the dash at the end adds nothing. Parts that are empty or not
// numbers are skipped, while repeated IDs stay.
std::vector<int32_t> ProgressMap::GetPassedStage(const std::string& text) {
    std::vector<int32_t> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t dash = text.find('-', start);
        // Without another dash the rest is the last part, and `start` then moves past the end,
        // which stops the loop.
        if (dash == std::string::npos) dash = text.size();
        int32_t id = 0;
        if (ParseInt(text.substr(start, dash - start), id)) out.push_back(id);
        start = dash + 1;
    }
    return out;
}

void ProgressMap::GenerateMap(const std::vector<int32_t>& passStage) {
    auto* datas = core::Datas::Instance();
    auto* parent = content.Get();
    if (!datas || !parent) return;
    for (const auto& question : datas->allQuestions) {
        if (question->Retired) continue; // no stage: the quiz no longer asks it
        engine::SceneObject* obj = stageTemplate.Instantiate(&parent->transform);
        if (!obj) continue;
        auto* stage = obj->GetComponent<StageAvatar>();
        if (!stage) continue;
        stage->reactionID = question->Reaction ? question->Reaction->ID : 0;
        stage->SetText(std::to_string(question->Number));
        stage->number = question->Number;
        // Passes are kept by reaction, not by question number, so two questions on the same
        // reaction are both marked.
        if (std::find(passStage.begin(), passStage.end(), stage->reactionID) != passStage.end()) stage->SetPass(true);
        // The stage's own question, whatever reaction the button carries.
        const int32_t number = stage->number;
        stage->OnClick.Subscribe(this, [this, number](int32_t) {
            auto* d = core::Datas::Instance();
            // The number is used as a place in the list counted from 1, so question 1 is at index
            // 0. The list is looked up again at the click and the range tested, as it may differ
            // from the one the map was built from.
            if (!d || number < 1 || static_cast<size_t>(number) > d->allQuestions.size()) return;
            OnSelectQuiz.Raise(d->allQuestions[static_cast<size_t>(number - 1)]);
        });
    }
}

// The value is compared with reaction IDs, despite its name. The text is extended before Save, so
// that CaptureState already includes the new pass.
void ProgressMap::Pass(int32_t stageNumber) {
    passed += std::to_string(stageNumber) + "-";
    for (auto* stage : Stages())
        if (stage->reactionID == stageNumber) stage->SetPass(true);
    engine::Log::Info("passed: " + passed);
    if (auto* s = saving.Get()) s->Save();
}

// Read from the children on each call, so there is no second list to keep in step. Buttons being
// destroyed are left out.
std::vector<StageAvatar*> ProgressMap::Stages() const {
    std::vector<StageAvatar*> out;
    if (auto* parent = content.Get())
        for (auto* child : parent->transform.Children())
            if (auto* stage = child->Owner().GetComponent<StageAvatar>(); stage && !child->Owner().IsDestroying())
                out.push_back(stage);
    return out;
}

account::StateMap ProgressMap::CaptureState() { return {{"passed", engine::Value(passed)}}; }

void ProgressMap::RestoreState(const account::StateMap& state) {
    // Without the key the present text stays, and the map is still built from it.
    if (auto it = state.find("passed"); it != state.end()) passed = it->second.ToText();
    GenerateMap(GetPassedStage(passed));
}

} // namespace quiz
