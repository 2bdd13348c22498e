/*
 * Switches the front-end panels and carries what is typed into the sign-in forms to the account
 * controller. Apply is the one place that shows or hides LoadingUI's panels; the Show methods that
 * change the screen differ in the six states they hand it. The presenters' buttons start account
 * tasks whose outcome returns through the controller's events and GameManager, not to the
 * presenter. The message box is switched separately, so it can open without changing the panel in
 * view.
 */
#include "account/LoadingUI.h"

#include "ui/NotificationPush.h"

#include "account/CloudController.h"
#include "account/GameManager.h"
#include "account/QualityController.h"
#include "core/Datas.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/KeyboardFocus.h"

namespace account {

namespace {

// The state has three meanings: 1 shows the panel, 0 hides it and -1 leaves it as it is.
void SetShown(const engine::Ref<engine::SceneObject>& panel, int state) {
    if (state < 0) return;
    if (auto* p = panel.Get()) p->SetActive(state == 1);
}

// Starts at the object itself and climbs through its parents, so the nearest KeyboardFocus wins;
// null if there is none.
engine::ui::KeyboardFocus* FocusAbove(engine::SceneObject& obj) {
    for (engine::Transform* t = &obj.transform; t; t = t->Parent())
        if (auto* keys = t->Owner().GetComponent<engine::ui::KeyboardFocus>()) return keys;
    return nullptr;
}

} // namespace

// ------------------------------------------------------------------ LoadingUI

void LoadingUI::Start() {
    StartRoutine(Dots());
    // These calls matter for their effect: Instance creates each object on first use, so opening
    // the front end is enough to have them all.
    GameManager::Instance();
    core::Datas::Instance();
    QualityController::Instance();
    ui::NotificationPush::Instance();
}

engine::Routine LoadingUI::Dots() {
    while (true) {
        point += ".";
        // Starting from empty, point runs through one, two and three dots; the fourth makes its
        // size 4 and clears it, so the cycle takes four seconds.
        if (point.size() >= 4) point.clear();
        if (auto* t = loadingText.Get()) t->text = loadingMessage + point;
        co_await engine::WaitSeconds{1};
    }
}

// The text and the two forms are held as components, so their owner object is switched; the other
// three are scene objects and go through SetShown. A reference that is not set is skipped.
void LoadingUI::Apply(const Panels& p) {
    if (p.progressText >= 0)
        if (auto* t = loadingText.Get()) t->Owner().SetActive(p.progressText == 1);
    SetShown(loadingEffect, p.progressEffect);
    if (p.login >= 0)
        if (auto* l = loginUI.Get()) l->Owner().SetActive(p.login == 1);
    if (p.registration >= 0)
        if (auto* r = registerUI.Get()) r->Owner().SetActive(p.registration == 1);
    SetShown(sceneSelection, p.selection);
    SetShown(settingUI, p.settings);
}

// These five calls contain no -1, so the result does not depend on the screen before: {0, 0, 1, 0,
// 0, 0} shows the login form and hides the other five.
void LoadingUI::ShowLoginUI() { Apply({0, 0, 1, 0, 0, 0}); }
void LoadingUI::ShowRegisterUI() { Apply({0, 0, 0, 1, 0, 0}); }
void LoadingUI::ShowLoadingProgress() { Apply({1, 1, 0, 0, 0, 0}); }
void LoadingUI::ShowSceneSelection() { Apply({0, 0, 0, 0, 1, 0}); }
void LoadingUI::ShowSettingsUI() { Apply({0, 0, 0, 0, 0, 1}); }

void LoadingUI::ShowRegisterFailedMessage(const std::string& message) {
    Apply({-1, 0, 0, 1, 0, 0});
    if (auto* box = messageBox.Get()) box->ShowMessage("Register failed", message);
}

void LoadingUI::ShowError(const std::string& error) {
    // Only the progress text is hidden; the -1 entries keep the current panel in place behind the
    // message.
    Apply({0, -1, -1, -1, -1, -1});
    if (auto* box = messageBox.Get()) box->ShowMessage("Error", error);
}

void LoadingUI::ShowLoginFailedMessage(const std::string& message) {
    if (auto* box = messageBox.Get()) box->ShowMessage("Login failed", message);
}

void LoadingUI::SetLoadingMessage(const std::string& message) {
    Apply({1, -1, -1, -1, -1, -1});
    // Dots writes the label, so a new message appears at its next turn, up to a second later.
    loadingMessage = message;
}

// ------------------------------------------------------------------ presenters

void CredentialsPresenter::Start() {
    // From here on email and password follow the fields, so the buttons can use them without
    // reading the fields.
    if (auto* f = emailText.Get()) f->onValueChanged.Subscribe(this, [this](const std::string& t) { email = t; });
    if (auto* f = passwordText.Get())
        f->onValueChanged.Subscribe(this, [this](const std::string& t) { password = t; });
}

void LoginPresenter::Login() {
    engine::Log::Info("email: " + email);
    // The task gets its own copies, so typing during the sign-in does not change what is sent.
    engine::StartTask(LoginTask(email, password), this);
}

engine::Task<void> LoginPresenter::LoginTask(std::string address, std::string secret) {
    if (auto* cloud = CloudController::Instance()) co_await cloud->LoginWithEmail(std::move(address), std::move(secret));
}

void LoginPresenter::LoginWithGoogle() { engine::StartTask(GoogleTask(), this); }

engine::Task<void> LoginPresenter::GoogleTask() {
    if (auto* cloud = CloudController::Instance()) co_await cloud->LoginWithGoogle();
}

void LoginPresenter::PlayWithoutAccount() {
    if (auto* cloud = CloudController::Instance()) engine::StartTask(cloud->PlayWithoutAccount(), cloud);
}

void RegisterPresenter::Register() {
    engine::Log::Info("email: " + email);
    if (auto* cloud = CloudController::Instance()) engine::StartTask(cloud->Register(email, password), cloud);
}

void RegisterPresenter::RegisterGuest() {
    engine::Log::Info("email: " + email);
    if (auto* cloud = CloudController::Instance()) engine::StartTask(cloud->RegisterGuest(email, password), cloud);
}

void MessagePresenter::ShowMessage(const std::string& title, const std::string& message) {
    if (auto* c = canvas.Get()) {
        c->SetAlpha(1);
        c->interactable = true;
        c->blocksRaycasts = true;
    }
    if (auto* t = titleUI.Get()) t->text = title;
    if (auto* m = messageUI.Get()) m->text = message;
    if (auto* keys = FocusAbove(Owner())) {
        // Marks this box as the modal object and moves the focus to its button; Close takes both
        // back.
        keys->modal = engine::Ref<engine::SceneObject>(&Owner());
        if (auto* button = closeButton.Get()) keys->SetFocus(button);
    }
}

void MessagePresenter::Close() {
    if (auto* c = canvas.Get()) {
        c->SetAlpha(0);
        // Alpha 0 only makes the box invisible; without these two flags it could still take clicks
        // meant for the panel beneath.
        c->interactable = false;
        c->blocksRaycasts = false;
    }
    if (auto* keys = FocusAbove(Owner())) {
        // Cleared only while it still names this box, because another box may have claimed it
        // since. The focus below is treated the same way.
        if (keys->modal.Get() == &Owner()) keys->modal = {};
        if (keys->Focused() == closeButton.Get()) keys->SetFocus(nullptr);
    }
}

// Tests what ShowMessage sets and Close resets; a box without a canvas counts as closed, so escape
// does nothing there.
bool MessagePresenter::IsOpen() const {
    auto* c = canvas.Get();
    return c && c->Alpha() > 0 && c->interactable;
}

void MessagePresenter::Update() {
    if (IsOpen() && engine::Engine::Current().GetKeyDown("escape")) Close();
}

void SettingPresenter::Start() {
    if (auto* cloud = CloudController::Instance()) cloud->OnLoginSuccessful.Subscribe(this, [this] { Refresh(); });
    // The sign-in may have happened before this subscription, so the current user is shown at once
    // as well.
    Refresh();
}

// Catches up with changes made while the panel was hidden.
void SettingPresenter::OnEnable() { Refresh(); }

void SettingPresenter::Refresh() {
    auto* cloud = CloudController::Instance();
    // With nobody signed in, the label and the guest section keep their last state.
    if (!cloud || !cloud->user) return;
    const services::User& u = *cloud->user;
    // The local accounts have no display name of their own: the address
    // stands in, and a guest is a guest.
    std::string name = !u.displayName.empty() ? u.displayName : !u.email.empty() ? u.email : "Guest";
    if (auto* label = userName.Get()) label->text = name;
    // Shown to guests only; once the user is no longer anonymous, the next Refresh hides it.
    if (auto* g = guestSection.Get()) g->SetActive(u.isAnonymous);
}

} // namespace account
