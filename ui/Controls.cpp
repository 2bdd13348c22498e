/*
 * Builds the shared buttons and keeps the sound choice. TextButton is the base of the other two,
 * which add a click handler. The settings store holds the sound state: the mute level and the
 * label are both derived from it.
 */
#include "ui/Controls.h"

#include "engine/SettingsStore.h"
#include "engine/Visuals.h"
#include "ui/LanguageController.h"
#include "ui/LanguageElement.h"
#include "ui/WidgetBuilder.h"

namespace ui {

engine::ui::Button* TextButton(engine::Engine& e, engine::Transform* parent, const char* name, const char* key,
                               const char* english, float fontSize) {
    // Position and size are placeholders until the caller lays the button out.
    auto* button = LabelledButton(e, name, parent, {0, 0}, {1, 1}, english, kButtonColor);
    if (auto* label = button->Owner().GetComponentInChildren<engine::ui::Text>(true)) {
        label->fontSize = fontSize;
        Localise(*label, key, english);
    }
    return button;
}

engine::ui::Button* LanguageButton(engine::Engine& e, engine::Transform* parent) {
    auto* button = TextButton(e, parent, kLanguageButtonName, "lang_switch", "Tiếng Việt");
    // The controller is looked up at each press, so the button may be built before it exists.
    button->onClick.Subscribe(button, [] {
        if (auto* language = LanguageController::Instance()) language->Toggle();
    });
    return button;
}

bool SoundSetting::On() const { return Owner().GetEngine().Settings().GetInt(kSoundSettingKey, 1) != 0; }

void SoundSetting::ApplyStored(engine::Engine& e) {
    engine::AudioMaster::SetMuted(e.Settings().GetInt(kSoundSettingKey, 1) == 0);
}

void SoundSetting::Awake() {
    ApplyStored(Owner().GetEngine());
    ShowState();
}

void SoundSetting::Toggle() {
    auto& settings = Owner().GetEngine().Settings();
    // Store first: ApplyStored and ShowState both read the value back.
    settings.SetInt(kSoundSettingKey, On() ? 0 : 1);
    ApplyStored(Owner().GetEngine());
    ShowState();
}

void SoundSetting::ShowState() {
    if (auto* t = label.Get()) {
        if (On())
            Localise(*t, "sound_on", "Sound on");
        else
            Localise(*t, "sound_off", "Sound off");
    }
}

engine::ui::Button* SoundButton(engine::Engine& e, engine::Transform* parent) {
    // The label starts as "Sound on"; ShowState corrects it to the stored choice.
    auto* button = TextButton(e, parent, kSoundButtonName, "sound_on", "Sound on", 20);
    auto* setting = button->Owner().AddComponent<SoundSetting>(
        [&](SoundSetting& s) { s.label = button->Owner().GetComponentInChildren<engine::ui::Text>(true); });
    engine::Ref<SoundSetting> ref(setting);
    // The handler holds a Ref and tests it before use, not a bare pointer.
    button->onClick.Subscribe(setting, [ref] {
        if (auto* s = ref.Get()) s->Toggle();
    });
    return button;
}

} // namespace ui
