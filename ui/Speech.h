#pragma once
// Spoken description for players who cannot see the screen: when the player
// turns it on (the settings' "Speech on" button or F3, kept in the settings
// store), the focused control is named with its role, and the screens hand
// their events to `Speaker::Say` (what was added, each equation, the quiz's
// question). Texts go to a services::SpeechOutput in the language chosen;
// the game gives it speech-dispatcher, tests an in-memory one or their own
// dispatcher.
#include "core/Singleton.h"
#include "engine/ui/Widgets.h"
#include "services/Speech.h"

#include <memory>
#include <string>

namespace ui {

inline constexpr const char* kSpeechButtonName = "Speech";
// Settings-store key: 1 while speech is on; off when missing.
inline constexpr const char* kSpeechSettingKey = "speech";
// Turns speech on and off on every screen.
inline constexpr const char* kSpeechToggleKey = "f3";

// A control that says what it is better than its label and role (a
// substance card: "Sodium, solid"). Looked up on the focused object.
class ISpokenControl {
public:
    virtual ~ISpokenControl() = default;
    virtual std::string SpokenText() const = 0;
};

class Speaker : public core::Singleton<Speaker> {
public:
    static bool Enabled();
    // Stores the choice; turning on says "Speech on", turning off says
    // "Speech off" and stops what was being said.
    static void SetEnabled(bool on);
    static void Toggle();
    // Says `text` in the language chosen, when speech is on. Markup
    // (<sub>) and line breaks are left out.
    static void Say(const std::string& text, services::SpeechPriority priority = services::SpeechPriority::Queue);
    // Where texts go for this run; in memory until one is given.
    static void SetOutput(std::shared_ptr<services::SpeechOutput> output);
    static services::SpeechOutput& Output();
    // The focused control as said: its own text, or its label and role
    // ("Burner, button", "Search, text field").
    static std::string Describe(const engine::SceneObject& control);

protected:
    void Update() override;

private:
    engine::Ref<engine::SceneObject> lastFocus_;
};

// "Speech on" / "Speech off": a press switches; the label follows the choice
// made anywhere (the key too).
class SpeechSetting : public engine::Component {
public:
    engine::Ref<engine::ui::Text> label;

protected:
    void Awake() override { ShowState(); }
    void Update() override;

private:
    void ShowState();
    int shown_ = -1;
};

engine::ui::Button* SpeechButton(engine::Engine& engine, engine::Transform* parent);

} // namespace ui
