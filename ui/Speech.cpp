/*
 * Speaks the control that has the keyboard focus, and lets the player turn speech on or off by key
 * or button. The speaker's update handles the key, finds the focused control and, when it differs
 * from the last one, describes it and sends the words to the output. The switch and the output sit
 * in one state per engine, which the static methods share. The setting's button only watches that
 * switch and rewrites its label.
 */
#include "ui/Speech.h"

#include "core/Languages.h"
#include "core/Utils.h"
#include "engine/Engine.h"
#include "engine/SettingsStore.h"
#include "engine/ui/KeyboardFocus.h"
#include "ui/Controls.h"
#include "ui/LanguageElement.h"

namespace ui {

namespace {

struct SpeechState {
    std::shared_ptr<services::SpeechOutput> output;
    int enabled = -1; // read from the settings at first use
};

SpeechState& Speech() {
    static engine::PerEngine<SpeechState> state;
    return state.Get();
}

// What a label shows, as one line of plain text.
std::string Plain(const std::string& text) {
    std::string out = core::Utils::StripTags(text);
    // A CR LF turns into two spaces here, which the next loop makes one: "Burner\r\non" ends as
    // "Burner on".
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    // A space is kept only after another character, so leading ones vanish and at most one is left
    // at the end to remove.
    std::string squeezed;
    for (char c : out)
        if (!(c == ' ' && (squeezed.empty() || squeezed.back() == ' '))) squeezed += c;
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    return squeezed;
}

} // namespace

bool Speaker::Enabled() {
    auto& s = Speech();
    // Speech is off unless a non-zero value is stored. The setting is read once; after that the
    // cached value counts, so changes must go through SetEnabled.
    if (s.enabled < 0) s.enabled = engine::Engine::Current().Settings().GetInt(kSpeechSettingKey, 0) != 0 ? 1 : 0;
    return s.enabled == 1;
}

// Say is silent while speech is off, so "Speech off" has to be spoken before the flag changes and
// "Speech on" after it. Setting the current value again neither speaks nor writes the setting.
void Speaker::SetEnabled(bool on) {
    if (on == Enabled()) return;
    if (!on) {
        Say(LocalText("speech_off", "Speech off"), services::SpeechPriority::Interrupt);
    }
    Speech().enabled = on ? 1 : 0;
    engine::Engine::Current().Settings().SetInt(kSpeechSettingKey, on ? 1 : 0);
    if (on) Say(LocalText("speech_on", "Speech on"), services::SpeechPriority::Interrupt);
}

void Speaker::Toggle() { SetEnabled(!Enabled()); }

void Speaker::SetOutput(std::shared_ptr<services::SpeechOutput> output) { Speech().output = std::move(output); }

// Never without an output: when none was set, or null was, a MemorySpeech is made at first use and
// kept.
services::SpeechOutput& Speaker::Output() {
    auto& s = Speech();
    if (!s.output) s.output = std::make_shared<services::MemorySpeech>();
    return *s.output;
}

void Speaker::Say(const std::string& text, services::SpeechPriority priority) {
    if (!Enabled()) return;
    // Checked after cleaning, so a text of only tags or spaces never reaches the output.
    const std::string said = Plain(text);
    if (said.empty()) return;
    const std::string& lang = core::CurrentLanguage();
    // Before any language is chosen the code is empty, and the words go out as English.
    Output().Say(said, lang.empty() ? core::kEnglishCode : lang, priority);
}

// A control's own spoken text wins, then the text field wording; anything else is called a button.
// An empty field with the placeholder "Name" gives "Name, text field", and a control without a
// label gives just its role.
std::string Speaker::Describe(const engine::SceneObject& control) {
    for (auto* own : control.GetComponents<ISpokenControl>()) {
        std::string text = own->SpokenText();
        if (!text.empty()) return text;
    }
    if (auto* field = control.GetComponent<engine::ui::TextField>()) {
        // A masked field counts as empty, so its contents are never spoken and its hint is read
        // instead.
        std::string shown = Plain(field->masked ? std::string() : field->GetText());
        if (shown.empty()) shown = Plain(field->placeholder);
        // Or the hint a label over the empty field gives.
        if (shown.empty())
            for (auto* child : control.transform.Children())
                if (auto* hint = child->Owner().GetComponentInChildren<engine::ui::Text>();
                    hint && hint != field->textComponent.Get())
                    if (shown = Plain(hint->text); !shown.empty()) break;
        const std::string role = LocalText("speech_text_field", "text field");
        return shown.empty() ? role : shown + ", " + role;
    }
    std::string label;
    if (auto* text = control.GetComponentInChildren<engine::ui::Text>()) label = Plain(text->text);
    const std::string role = LocalText("speech_button", "button");
    return label.empty() ? role : label + ", " + role;
}

void Speaker::Update() {
    engine::Engine& e = Owner().GetEngine();
    if (e.GetKeyDown(kSpeechToggleKey)) Toggle();
    if (!Enabled()) {
        // Forgotten while speech is off, so the focused control counts as new once speech is on
        // again.
        lastFocus_ = {};
        return;
    }
    // The first KeyboardFocus with a control that can still take the focus decides; null when
    // there is none.
    engine::SceneObject* focused = nullptr;
    for (auto* keys : e.FindObjectsOfType<engine::ui::KeyboardFocus>())
        if (auto* f = keys->Focused(); f && engine::ui::Focusable(*f)) {
            focused = f;
            break;
        }
    if (focused == lastFocus_.Get()) return;
    // Null is remembered too, so a control that loses the focus and regains it is described again.
    lastFocus_ = engine::Ref<engine::SceneObject>(focused);
    // A new focus cuts off the description of the one before.
    if (focused) Say(Describe(*focused), services::SpeechPriority::Interrupt);
}

// Polled because the key or another button can flip the switch without telling this label.
void SpeechSetting::Update() {
    if (shown_ != (Speaker::Enabled() ? 1 : 0)) ShowState();
}

void SpeechSetting::ShowState() {
    shown_ = Speaker::Enabled() ? 1 : 0;
    // Changing the key rather than the bare text keeps the label following language switches.
    if (auto* t = label.Get()) {
        if (shown_)
            Localise(*t, "speech_on", "Speech on");
        else
            Localise(*t, "speech_off", "Speech off");
    }
}

engine::ui::Button* SpeechButton(engine::Engine& e, engine::Transform* parent) {
    // Made with the "off" wording; SpeechSetting corrects it in its update when speech is on.
    auto* button = TextButton(e, parent, kSpeechButtonName, "speech_off", "Speech off", 20);
    button->Owner().AddComponent<SpeechSetting>(
        [&](SpeechSetting& s) { s.label = button->Owner().GetComponentInChildren<engine::ui::Text>(true); });
    button->onClick.Subscribe(button, [] { Speaker::Toggle(); });
    // The speaker watches the focus and the key from the first screen that
    // offers the choice.
    Speaker::Instance();
    return button;
}

} // namespace ui
