/*
 * Shows the player how far sign-in has got and hands what they type or choose to CloudController.
 * Results come back by another path: GameManager, subscribed to the gateway's events, calls the
 * Show methods here, which switch the panels and put failures, worded by PlainMessage, in the
 * message box. The form presenters refuse empty fields through that same box and otherwise start a
 * gateway task. They reach the screens through GameManager's ui reference, which LoadingUI sets
 * when it starts. The name and storage labels read the gateway's current user, so they are
 * refreshed on sign-in and whenever they are enabled.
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
#include "services/App.h"
#include "services/Errors.h"
#include "ui/LanguageElement.h"

namespace account {

namespace {

void SetShown(const engine::Ref<engine::SceneObject>& panel, int state) {
    if (state < 0) return;
    if (auto* p = panel.Get()) p->SetActive(state == 1);
}

// The search begins at the object itself and climbs, so the nearest KeyboardFocus wins. Null means
// there is none above, and callers then leave the focus alone.
engine::ui::KeyboardFocus* FocusAbove(engine::SceneObject& obj) {
    for (engine::Transform* t = &obj.transform; t; t = t->Parent())
        if (auto* keys = t->Owner().GetComponent<engine::ui::KeyboardFocus>()) return keys;
    return nullptr;
}

// The English of each code a player may meet; the language table has them
// under "error_" and the code's name.
const char* EnglishSentence(services::ErrorCode code) {
    using services::ErrorCode;
    switch (code) {
    case ErrorCode::EmailAlreadyInUse: return "An account already uses this address";
    case ErrorCode::WrongPassword: return "The password is not right";
    case ErrorCode::UserNotFound: return "No account uses this address";
    case ErrorCode::InvalidEmail: return "This is not an e-mail address";
    case ErrorCode::WeakPassword: return "The password must have at least 6 characters";
    case ErrorCode::NotSignedIn:
    case ErrorCode::SessionExpired: return "You have been signed out. Please sign in again";
    case ErrorCode::PermissionDenied: return "This progress belongs to another player";
    case ErrorCode::NotAvailable: return "This way of signing in is not available on this computer";
    case ErrorCode::StoreUnavailable: return "Your progress cannot be kept on this computer";
    case ErrorCode::AlreadyRegistered: return "This player already has an address";
    case ErrorCode::Unreachable: return "Cannot connect to server. Please check your internet connection.";
    case ErrorCode::TooManyAttempts: return "Too many tries. Please wait a little and try again";
    case ErrorCode::InvalidCredential: return "The sign-in was not accepted";
    case ErrorCode::DocumentMismatch:
    case ErrorCode::UnsupportedValue:
    case ErrorCode::InvalidRequest:
    case ErrorCode::ServerError: return "The server could not do this. Please try again later";
    }
    // Reached only by a value outside the listed codes; the switch has no default, so a new code
    // needs its own case or the player gets an empty English sentence.
    return "";
}

// The root counts as within itself, and a null object is within nothing, so the result of
// Focused() can be passed unchecked.
bool Within(engine::SceneObject* obj, engine::SceneObject& root) {
    for (engine::Transform* t = obj ? &obj->transform : nullptr; t; t = t->Parent())
        if (&t->Owner() == &root) return true;
    return false;
}

std::string Title(const char* key, const char* english) { return ui::LocalText(key, english); }

} // namespace

// Code names are tried first: "UserNotFound" becomes the key "error_UserNotFound" with "No account
// uses this address" as its English. Text that matches nothing is returned untouched, which lets
// already localised sentences, such as the empty-form message, pass through here.
std::string PlainMessage(const std::string& message) {
    std::optional<services::ErrorCode> code = services::ErrorCodeNamed(message);
    // The gateway reports this failure as a sentence, not a code name. The whole text is compared,
    // so rewording it anywhere but in the constant would leave it untranslated.
    if (!code && message == CloudController::kCannotConnect) code = services::ErrorCode::Unreachable;
    if (code) {
        engine::Log::Info("shown to the player: " + std::string(services::ErrorName(*code)));
        return ui::LocalText(std::string("error_") + services::ErrorName(*code), EnglishSentence(*code));
    }
    if (message == "Failure") return ui::LocalText("error_Failure", "The sign-in did not succeed. Please try again");
    return message;
}

// ------------------------------------------------------------------ LoadingUI

void LoadingUI::Start() {
    StartRoutine(Dots());
    // Replaces whatever screen GameManager held before, so that its event handlers and the
    // presenters act on the front end now loaded.
    if (auto* gm = GameManager::Instance()) gm->ui = engine::Ref<LoadingUI>(this);
    core::Datas::Instance();
    QualityController::Instance();
    ui::NotificationPush::Instance();
}

// Adds one dot per step and wraps at four, so the label shows ".", "..", "..." and then no dots.
// The text is put together again at each step, which is how a new message or another language
// reaches the label.
engine::Routine LoadingUI::Dots() {
    while (true) {
        point += ".";
        if (point.size() >= 4) point.clear();
        // "Loading" is the one message the flow sets; it reads in the language chosen.
        const std::string shown =
            loadingMessage == "Loading" ? ui::LocalText("loading_text", "Loading") : loadingMessage;
        if (auto* t = loadingText.Get()) t->text = shown + point;
        co_await engine::WaitSeconds{1};
    }
}

// Fields set to -1 are skipped, so a caller can change one part of the screen and keep the rest.
// The message box is not among the panels and stays as it is whatever is passed.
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

// The values follow the field order of Panels: progress text, progress effect, login,
// registration, selection, settings. Here {0, 0, 1, 0, 0, 0} leaves the login panel as the one
// shown. Reordering the fields means reordering all of these lists.
void LoadingUI::ShowLoginUI() { Apply({0, 0, 1, 0, 0, 0}); }
void LoadingUI::ShowRegisterUI() { Apply({0, 0, 0, 1, 0, 0}); }
void LoadingUI::ShowLoadingProgress() { Apply({1, 1, 0, 0, 0, 0}); }
void LoadingUI::ShowSceneSelection() { Apply({0, 0, 0, 0, 1, 0}); }
void LoadingUI::ShowSettingsUI() { Apply({0, 0, 0, 0, 0, 1}); }

void LoadingUI::ShowRegisterFailedMessage(const std::string& message) {
    Apply({-1, 0, 0, 1, 0, 0});
    ShowMessage(Title("msg_register_failed_title", "Register failed"), PlainMessage(message));
}

void LoadingUI::ShowGuestRegisterFailedMessage(const std::string& message) {
    Apply({0, 0, 0, 0, 0, 1});
    ShowMessage(Title("msg_register_failed_title", "Register failed"), PlainMessage(message));
}

void LoadingUI::ShowError(const std::string& error, std::vector<MessageAction> actions) {
    // Hides just the progress text; the panel behind the box stays, so the player is still
    // somewhere when the box closes.
    Apply({0, -1, -1, -1, -1, -1});
    ShowMessage(Title("msg_error_title", "Error"), PlainMessage(error), std::move(actions));
}

// Switches no panel: GameManager calls ShowLoginUI first, and LoginPresenter calls this from the
// login panel itself.
void LoadingUI::ShowLoginFailedMessage(const std::string& message) {
    ShowMessage(Title("msg_login_failed_title", "Login failed"), PlainMessage(message));
}

void LoadingUI::ShowMessage(const std::string& title, const std::string& message, std::vector<MessageAction> actions) {
    if (auto* box = messageBox.Get()) box->ShowMessage(title, message, std::move(actions));
}

// Makes the label visible at once, but the new words appear at the next step of Dots.
void LoadingUI::SetLoadingMessage(const std::string& message) {
    Apply({1, -1, -1, -1, -1, -1});
    loadingMessage = message;
}

// ------------------------------------------------------------------ presenters

void CredentialsPresenter::Start() {
    // Login and Register read these copies and not the fields, so a derived presenter that
    // overrides Start has to call this one too.
    if (auto* f = emailText.Get()) f->onValueChanged.Subscribe(this, [this](const std::string& t) { email = t; });
    if (auto* f = passwordText.Get())
        f->onValueChanged.Subscribe(this, [this](const std::string& t) { password = t; });
}

namespace {

// An empty form is refused here, before anything is sent.
bool Filled(const std::string& email, const std::string& password) { return !email.empty() && !password.empty(); }

std::string EmptyFormMessage() {
    return ui::LocalText("front_empty_form", "Please enter an e-mail address and a password");
}

// Null when there is no GameManager or no front-end screen is loaded; callers then drop the
// message.
LoadingUI* Screens() {
    auto* gm = GameManager::Instance();
    return gm ? gm->ui.Get() : nullptr;
}

} // namespace

void LoginPresenter::Login() {
    if (!Filled(email, password)) {
        if (auto* u = Screens()) u->ShowLoginFailedMessage(EmptyFormMessage());
        return;
    }
    engine::Log::Info("email: " + email);
    engine::StartTask(LoginTask(email, password), this);
}

void LoginPresenter::OnEnable() {
    auto* cloud = CloudController::Instance();
    bool google = cloud && cloud->OffersGoogle();
    // Without a gateway the guest offer stays visible while the Google one is hidden.
    bool guests = !cloud || cloud->OffersGuests();
    for (auto [obj, shown] : {std::pair{googleButton.Get(), google}, std::pair{guestButton.Get(), guests},
                              std::pair{guestNote.Get(), guests}})
        if (obj && obj->ActiveSelf() != shown) obj->SetActive(shown);
    // A page keeps a guest's progress in the browser, not on the computer.
    if (auto* note = guestNote.Get(); note && services::RunsInBrowser())
        ui::Localise(*note, "front_note_browser", "Your progress is kept in this browser.");
}

// The strings are taken by value because the task can outlast the call that started it; references
// to the presenter's members could change while it waits.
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
    if (!Filled(email, password)) {
        if (auto* u = Screens()) u->ShowRegisterFailedMessage(EmptyFormMessage());
        return;
    }
    engine::Log::Info("email: " + email);
    if (auto* cloud = CloudController::Instance()) engine::StartTask(cloud->Register(email, password), cloud);
}

// Differs from Register in where a refusal lands: the settings panel, since the guest is still
// signed in.
void RegisterPresenter::RegisterGuest() {
    if (!Filled(email, password)) {
        if (auto* u = Screens()) u->ShowGuestRegisterFailedMessage(EmptyFormMessage());
        return;
    }
    engine::Log::Info("email: " + email);
    if (auto* cloud = CloudController::Instance()) engine::StartTask(cloud->RegisterGuest(email, password), cloud);
}

void MessagePresenter::ShowMessage(const std::string& title, const std::string& message,
                                   std::vector<MessageAction> actions) {
    actions_ = std::move(actions);
    // Choices beyond the available buttons are dropped: three choices with two buttons keep the
    // first two. With no buttons at all the list becomes empty, and the close button below is
    // shown instead, so the box can still be dismissed.
    if (actions_.size() > actionButtons.size()) actions_.resize(actionButtons.size());
    for (size_t i = 0; i < actionButtons.size(); ++i) {
        auto* button = actionButtons[i].Get();
        if (!button) continue;
        button->Owner().SetActive(i < actions_.size());
        if (i < actions_.size()) ui::Localise(button->Owner(), actions_[i].key, actions_[i].english);
    }
    if (auto* ok = closeButton.Get()) ok->SetActive(actions_.empty());
    if (auto* c = canvas.Get()) {
        c->SetAlpha(1);
        c->interactable = true;
        c->blocksRaycasts = true;
    }
    if (auto* t = titleUI.Get()) t->text = title;
    if (auto* m = messageUI.Get()) m->text = message;
    if (auto* keys = FocusAbove(Owner())) {
        // Marks this box as the modal object before moving the focus into it; Close undoes both.
        keys->modal = engine::Ref<engine::SceneObject>(&Owner());
        engine::SceneObject* first = closeButton.Get();
        // Index 0 exists here: the list was cut to the number of buttons, so a choice left over
        // means at least one button.
        if (!actions_.empty() && actionButtons[0].Get()) first = &actionButtons[0].Get()->Owner();
        if (first) keys->SetFocus(first);
    }
}

void MessagePresenter::Choose(size_t index) {
    if (index >= actions_.size()) return;
    // Copied out first because Close clears the list. Running it after the box has closed also
    // lets the choice open another message without that one being closed straight away.
    std::function<void()> run = actions_[index].run;
    Close();
    if (run) run();
}

void MessagePresenter::Close() {
    if (auto* c = canvas.Get()) {
        c->SetAlpha(0);
        c->interactable = false;
        c->blocksRaycasts = false;
    }
    if (auto* keys = FocusAbove(Owner())) {
        // Released only if this box still holds it, so another object that has become modal since
        // keeps its place. In the same way, focus is cleared only when it lies inside the box.
        if (keys->modal.Get() == &Owner()) keys->modal = {};
        if (Within(keys->Focused(), Owner())) keys->SetFocus(nullptr);
    }
    // With the list empty, a late Choose fails its range check and does nothing.
    actions_.clear();
}

bool MessagePresenter::IsOpen() const {
    auto* c = canvas.Get();
    return c && c->Alpha() > 0 && c->interactable;
}

void MessagePresenter::Update() {
    if (!IsOpen() || !engine::Engine::Current().GetKeyDown("escape")) return;
    if (actions_.empty()) return Close();
    for (size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i].cancels) return Choose(i);
}

void SettingPresenter::Start() {
    if (auto* cloud = CloudController::Instance()) cloud->OnLoginSuccessful.Subscribe(this, [this] { Refresh(); });
    // Sign-in may have happened before this subscribed, so the labels are also filled now.
    Refresh();
}

void SettingPresenter::OnEnable() { Refresh(); }

std::string PlayerName() {
    auto* cloud = CloudController::Instance();
    if (!cloud || !cloud->user) return {};
    const services::User& u = *cloud->user;
    // The local accounts have no display name of their own: the address
    // stands in, and a guest is a guest.
    return !u.displayName.empty() ? u.displayName
           : !u.email.empty()     ? u.email
                                  : ui::LocalText("front_guest_name", "Guest");
}

void PlayerLabel::Start() {
    if (auto* cloud = CloudController::Instance()) cloud->OnLoginSuccessful.Subscribe(this, [this] { Refresh(); });
    Refresh();
}

void PlayerLabel::Refresh() {
    auto* t = label.Get();
    if (!t) return;
    std::string name = PlayerName();
    std::string text;
    if (!name.empty()) text = ui::LocalText("front_playing_as", "Playing as:") + " " + name;
    // The note is added even when there is no name. A guest in a run that keeps nothing reads
    // "Playing as: Guest" with the note on the next line.
    auto* cloud = CloudController::Instance();
    if (cloud && cloud->KeepsNothing())
        text += "\r\n" + ui::LocalText("front_nothing_kept", "Nothing will be kept after this session.");
    if (t->text != text) t->text = text;
}

void SettingPresenter::Refresh() {
    auto* cloud = CloudController::Instance();
    // With nobody signed in the labels keep their last contents.
    if (!cloud || !cloud->user) return;
    if (auto* label = userName.Get()) label->text = PlayerName();
    // A guest whose run keeps nothing is not offered registration. The storage label is hidden for
    // guests as well, so such a player sees neither section.
    if (auto* g = guestSection.Get()) g->SetActive(cloud->user->isAnonymous && !cloud->KeepsNothing());
    if (auto* s = serverName.Get()) {
        const std::string server = services::App::ServerInUse();
        if (!server.empty())
            s->text = ui::LocalText("front_kept_on", "Your progress is kept on:") + "\r\n" + server;
        else if (services::RunsInBrowser())
            s->text = ui::LocalText("front_kept_browser", "Your progress is kept in this browser.");
        else
            s->text = ui::LocalText("front_kept_here", "Your progress is kept on this computer.");
        s->Owner().SetActive(!cloud->user->isAnonymous);
    }
}

} // namespace account
