/*
 * Asks the player a yes-or-no question about reminders in a fading dialog, driven by polling. On
 * each update the panel compares whether the service still waits for an answer with whether the
 * dialog is shown, and opens or closes it when the two differ. Both buttons and Escape lead to one
 * method that hands the answer to the service and closes the dialog. The builder at the end
 * creates the object tree first and connects the handlers last, once the panel they call exists.
 */
#include "ui/NotificationPermissionPanel.h"

#include "engine/Engine.h"
#include "engine/ui/KeyboardFocus.h"
#include "ui/Dialog.h"
#include "ui/LanguageElement.h"
#include "ui/Pictures.h"

namespace ui {

namespace {

constexpr engine::Color kDialogColor{0.10f, 0.14f, 0.22f, 0.94f};
constexpr engine::Color kButtonColor{0.16f, 0.42f, 0.62f, 1};

engine::ui::RectTransform* Place(engine::SceneObject* obj, engine::Vec2 anchorMin, engine::Vec2 anchorMax,
                                 engine::Vec2 offsetMin = {}, engine::Vec2 offsetMax = {}) {
    auto* rect = obj->AddComponent<engine::ui::RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->offsetMin = offsetMin;
    rect->offsetMax = offsetMax;
    return rect;
}

engine::ui::Text* Label(engine::SceneObject* obj, const char* text, float size) {
    return obj->AddComponent<engine::ui::Text>([&](engine::ui::Text& t) {
        t.text = text;
        t.fontSize = size;
        t.color = engine::Color::White();
    });
}

engine::ui::Button* DialogButton(engine::Transform& parent, const char* name, const char* text, float left,
                                 float right) {
    auto* obj = engine::CreateObject(name, &parent);
    // Each button takes half the dialog's width less 12 on either side: in the 600 wide dialog
    // that is 300 - 24 = 276, and 88 - 24 = 64 high.
    Place(obj, {left, 0}, {right, 0}, {12, 24}, {-12, 88});
    // The picture below is drawn in the Image's colour, so the Image is needed even though its own
    // face is not what shows.
    obj->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = kButtonColor; });
    obj->AddComponent<GlassButtonPicture>();
    auto* label = engine::CreateObject("label", &obj->transform);
    Place(label, {0, 0}, {1, 1});
    Label(label, text, 26);
    return obj->AddComponent<engine::ui::Button>();
}

} // namespace

// Looked up on each call, so a service assigned after the panel was built takes effect at once.
services::NotificationService* NotificationPermissionPanel::Service() const {
    return service ? service : services::LocalNotificationService::Default();
}

// Null once the dialog object is gone; the callers check for it.
UIOpenClose_Alpha* NotificationPermissionPanel::Fader() const {
    auto* d = dialog.Get();
    return d ? d->GetComponent<UIOpenClose_Alpha>() : nullptr;
}

bool NotificationPermissionPanel::Showing() const {
    auto* f = Fader();
    return f && f->show;
}

// The service hears the answer before the dialog closes. Were it still pending at the next Update,
// the dialog would open again. Without a service this only closes the dialog.
void NotificationPermissionPanel::Answer(bool allowed) {
    if (auto* s = Service()) s->AnswerPermission(allowed);
    if (auto* f = Fader()) f->Close();
}

void NotificationPermissionPanel::Update() {
    auto* s = Service();
    // No service counts as nothing to ask, so a dialog left open is closed.
    bool waiting = s && s->PermissionPending();
    auto* f = Fader();
    // Acts on a change only: with show false and waiting true it opens, and later updates return
    // here instead of opening it again.
    if (!f || f->show == waiting) return;
    waiting ? f->Open() : f->Close();
}

NotificationPermissionPanel* BuildNotificationPermissionPanel(engine::Transform& parent,
                                                              services::NotificationService* service) {
    auto* root = engine::CreateObject(kNotificationPermissionPanelName, &parent);
    Place(root, {0, 0}, {1, 1});
    // A dialog over a veil: nothing behind it takes a click or the focus
    // until it is answered.
    auto* veil = DialogVeil(engine::Engine::Current(), kNotificationVeilName, &root->transform);
    auto* dialog = engine::CreateObject("dialog", &root->transform);
    Place(dialog, {0.5f, 0.5f}, {0.5f, 0.5f}, {-300, -130}, {300, 130});
    dialog->AddComponent<engine::ui::Image>([](engine::ui::Image& i) { i.color = kDialogColor; });
    // Starts fully transparent, so nothing flashes up before Update first finds a question
    // waiting.
    dialog->AddComponent<engine::ui::CanvasGroup>()->SetAlpha(0);
    auto* fader = dialog->AddComponent<UIOpenClose_Alpha>([](UIOpenClose_Alpha& f) { f.fadeTime = 0.2f; });
    engine::ui::KeyboardFocus* keys = nullptr;
    // Climbs from the parent and takes the nearest KeyboardFocus; keys stays null when no ancestor
    // has one.
    for (engine::Transform* t = &parent; t && !keys; t = t->Parent())
        keys = t->Owner().GetComponent<engine::ui::KeyboardFocus>();
    auto* text = engine::CreateObject("question", &dialog->transform);
    Place(text, {0, 1}, {1, 1}, {24, -150}, {-24, -20});
    auto* question = Label(text, "May Molarion remind you to come back\r\nto the lab at 11:00 and 21:00?", 28);
    // No English text is passed, so the words given to Label stay when the table lacks the key.
    // The same holds for both buttons.
    Localise(*question, "notify_question");
    auto* allow = DialogButton(dialog->transform, kNotificationAllowButtonName, "Allow", 0, 0.5f);
    Localise(allow->Owner(), "notify_allow");
    auto* deny = DialogButton(dialog->transform, kNotificationDenyButtonName, "Not now", 0.5f, 1);
    Localise(deny->Owner(), "notify_not_now");
    auto* asking = dialog->AddComponent<Dialog>([&](Dialog& d) {
        d.panel = fader;
        d.veil = veil;
        d.keys = keys;
        d.firstFocus = &allow->Owner();
    });
    auto* panel = root->AddComponent<NotificationPermissionPanel>([&](NotificationPermissionPanel& p) {
        p.service = service;
        p.dialog = engine::Ref<engine::SceneObject>(dialog);
        p.question = engine::Ref<engine::ui::Text>(question);
    });
    // The handlers hold a Ref rather than the bare pointer, so one that runs after the panel is
    // gone does nothing.
    engine::Ref<NotificationPermissionPanel> self(panel);
    // Escape is "Not now".
    asking->OnEscape.Subscribe(panel, [self] {
        if (auto* p = self.Get()) p->Answer(false);
    });
    allow->onClick.Subscribe(panel, [self] {
        if (auto* p = self.Get()) p->Answer(true);
    });
    deny->onClick.Subscribe(panel, [self] {
        if (auto* p = self.Get()) p->Answer(false);
    });
    return panel;
}

} // namespace ui
