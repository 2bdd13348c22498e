#include "ui/Controls.h"

#include "engine/SettingsStore.h"
#include "engine/Visuals.h"
#include "ui/LanguageController.h"
#include "ui/LanguageElement.h"
#include "ui/Pictures.h"

namespace ui {

engine::ui::Button* TextButton(engine::Engine& e, engine::Transform* parent, const char* name, const char* key,
                               const char* english, float fontSize) {
    auto* obj = e.CreateObject(name, parent);
    obj->AddComponent<engine::ui::RectTransform>();
    obj->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = kButtonColor; });
    obj->AddComponent<GlassButtonPicture>();
    auto* labelObj = e.CreateObject("label", &obj->transform);
    labelObj->AddComponent<engine::ui::RectTransform>();
    auto* label = labelObj->AddComponent<engine::ui::Text>([&](engine::ui::Text& t) {
        t.fontSize = fontSize;
        t.color = engine::Color::White();
    });
    Localise(*label, key, english);
    return obj->AddComponent<engine::ui::Button>();
}

engine::ui::Button* LanguageButton(engine::Engine& e, engine::Transform* parent) {
    auto* button = TextButton(e, parent, kLanguageButtonName, "lang_switch", "Tiếng Việt");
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
    auto* button = TextButton(e, parent, kSoundButtonName, "sound_on", "Sound on", 20);
    auto* setting = button->Owner().AddComponent<SoundSetting>(
        [&](SoundSetting& s) { s.label = button->Owner().GetComponentInChildren<engine::ui::Text>(true); });
    engine::Ref<SoundSetting> ref(setting);
    button->onClick.Subscribe(setting, [ref] {
        if (auto* s = ref.Get()) s->Toggle();
    });
    return button;
}

} // namespace ui
