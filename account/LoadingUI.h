#pragma once
// The front-end screens: one controller that switches between the sign-in
// panel, the registration panel, the progress display, the scene selection
// and the settings panel, with a message box over them; and the small
// presenters of the panels.
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Task.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widgets.h"
#include "ui/LanguageController.h"

#include <functional>
#include <string>
#include <vector>

namespace account {

// A choice the message box offers instead of OK: its label (a key of the
// language table and its English) and what it does once the box has closed.
struct MessageAction {
    std::string key;
    std::string english;
    std::function<void()> run;
    bool cancels = false; // Escape chooses it
};

// The sentence a student reads for what the account services answered: an
// error code's name ("UserNotFound") or "Cannot connect to server..." becomes
// words of the current language; any other text is shown as it is.
std::string PlainMessage(const std::string& message);

class LoginPresenter;
class RegisterPresenter;
class MessagePresenter;

class LoadingUI : public engine::Component {
public:
    engine::Ref<LoginPresenter> loginUI;
    engine::Ref<RegisterPresenter> registerUI;
    engine::Ref<engine::ui::Text> loadingText;
    engine::Ref<MessagePresenter> messageBox;
    engine::Ref<engine::SceneObject> loadingEffect;
    engine::Ref<engine::SceneObject> sceneSelection;
    engine::Ref<engine::SceneObject> settingUI;
    std::string point;
    std::string loadingMessage = "Loading";

    void ShowLoginUI();
    void ShowRegisterUI();
    void ShowLoadingProgress();
    void ShowSceneSelection();
    void ShowSettingsUI();
    void ShowRegisterFailedMessage(const std::string& message);
    // A guest's "Register address" refused: back on the settings panel, still
    // the same guest.
    void ShowGuestRegisterFailedMessage(const std::string& message);
    void ShowError(const std::string& error, std::vector<MessageAction> actions = {});
    void ShowLoginFailedMessage(const std::string& message);
    // Any other question or note, over the screen shown now.
    void ShowMessage(const std::string& title, const std::string& message, std::vector<MessageAction> actions = {});
    void SetLoadingMessage(const std::string& message);

protected:
    void Start() override;

private:
    engine::Routine Dots();
    struct Panels {
        int progressText, progressEffect, login, registration, selection, settings; // 1 on, 0 off, -1 unchanged
    };
    void Apply(const Panels& panels);
};

// The e-mail and password of a sign-in or a registration, kept in step with
// their fields.
class CredentialsPresenter : public engine::Component {
public:
    engine::Ref<engine::ui::TextField> emailText;
    engine::Ref<engine::ui::TextField> passwordText;
    std::string email;
    std::string password;

    const std::string& Email() const { return email; }
    const std::string& Password() const { return password; }

protected:
    void Start() override;
};

class LoginPresenter : public CredentialsPresenter {
public:
    // Shown only where they can work: the Google sign-in with a client
    // configured, guests with the embedded store.
    engine::Ref<engine::SceneObject> googleButton;
    engine::Ref<engine::SceneObject> guestButton;
    engine::Ref<engine::SceneObject> guestNote;

    void Login();
    void LoginWithGoogle();
    // "Play without an account": a guest who plays at once.
    void PlayWithoutAccount();

protected:
    // The offers follow the services in use each time the panel shows.
    void OnEnable() override;

private:
    engine::Task<void> LoginTask(std::string email, std::string password);
    engine::Task<void> GoogleTask();
};

class RegisterPresenter : public CredentialsPresenter {
public:
    void Register();
    // From the settings panel: the guest signed in keeps their progress
    // under this address.
    void RegisterGuest();
};

class MessagePresenter : public engine::Component {
public:
    engine::Ref<engine::ui::Text> titleUI;
    engine::Ref<engine::ui::Text> messageUI;
    engine::Ref<engine::ui::CanvasGroup> canvas;
    // Takes the keyboard focus while the box is open.
    engine::Ref<engine::SceneObject> closeButton;
    // The buttons of the choices a message may offer instead of OK.
    std::vector<engine::Ref<engine::ui::Button>> actionButtons;

    void ShowMessage(const std::string& title, const std::string& message, std::vector<MessageAction> actions = {});
    void Close();
    bool IsOpen() const;
    // Closes the box and does the choice (wired to the action buttons).
    void Choose(size_t index);

protected:
    // Escape closes the box, as its button does (or makes the choice that
    // cancels; a box of choices without one stays).
    void Update() override;

private:
    std::vector<MessageAction> actions_;
};

// Who plays: "Playing as: ..." on the choice of mode, with a note when
// nothing is kept after this run.
class PlayerLabel : public engine::Component, public ui::ILanguageListener {
public:
    engine::Ref<engine::ui::Text> label;

    void Refresh();
    void OnLanguageChanged(const ui::LanguageController&) override { Refresh(); }

protected:
    void Start() override;
    void OnEnable() override { Refresh(); }
};

// The signed-in player's name as the screens show it: the display name, the
// address, or "Guest"; empty when nobody is signed in.
std::string PlayerName();

class SettingPresenter : public engine::Component {
public:
    engine::Ref<engine::ui::Text> userName;
    // Shown only while a guest plays: registering an address for them.
    engine::Ref<engine::SceneObject> guestSection;
    // Where the progress is kept (the school's server, or this computer);
    // in the guest section's place for a registered player.
    engine::Ref<engine::ui::Text> serverName;

    void Refresh();

protected:
    void Start() override;
    void OnEnable() override;
};

} // namespace account
