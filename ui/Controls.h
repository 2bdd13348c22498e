#pragma once
// Controls every screen can place: a labelled button in the game's look
// whose label follows the language, the language switch and the sound
// switch. Each builder makes the button under `parent` with a RectTransform
// that the caller anchors and sizes.
#include "engine/Engine.h"
#include "engine/ui/Widgets.h"

namespace ui {

inline constexpr const char* kLanguageButtonName = "Language";
inline constexpr const char* kSoundButtonName = "Sound";
// Settings-store key of the sound switch: 1 on (also when missing), 0 off.
inline constexpr const char* kSoundSettingKey = "Sound";

inline constexpr engine::Color kButtonColor{0.2f, 0.45f, 0.85f, 1};

// A glassy button with a white label (key `key` of the language table,
// `english` until a language is chosen).
engine::ui::Button* TextButton(engine::Engine& engine, engine::Transform* parent, const char* name, const char* key,
                               const char* english, float fontSize = 26);

// Switches between English and Vietnamese; its label names the other
// language ("Tiếng Việt" while the game is in English).
engine::ui::Button* LanguageButton(engine::Engine& engine, engine::Transform* parent);

// Sound on and off, remembered in the settings store and applied to the
// engine's master level (engine::AudioMaster) at once.
class SoundSetting : public engine::Component {
public:
    engine::Ref<engine::ui::Text> label;

    bool On() const;
    void Toggle();
    // Reads the stored choice into the master level; the game calls it at
    // start-up, so sound is off from the first frame when the player said so.
    static void ApplyStored(engine::Engine& engine);

protected:
    void Awake() override;

private:
    void ShowState();
};

// "Sound on" / "Sound off": a press switches.
engine::ui::Button* SoundButton(engine::Engine& engine, engine::Transform* parent);

} // namespace ui
