#pragma once
// The pass celebration: an animation driven by two triggers, "pass" (burst of
// rays and confetti round a growing check mark, with a fanfare) and "close"
// (everything fades out). It draws itself as the picture of a full-screen widget.
#include "engine/Drawing.h"
#include "engine/Visuals.h"

#include <set>
#include <string>

namespace quiz {

class PassEffect : public engine::Drawable {
public:
    engine::Ref<engine::AudioSource> fanfare;
    std::string title = "Passed!";

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool Trigger(const std::string& name) const { return triggers_.count(name) > 0; }

    void Draw(engine::Canvas& canvas, const engine::DrawContext& context) override;

protected:
    void OnEnable() override;
    void Update() override;

private:
    std::set<std::string> triggers_;
    double passTime_ = -1;
    double closeTime_ = -1;
};

} // namespace quiz
