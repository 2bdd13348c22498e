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

#include <string>

namespace account {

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
    void ShowError(const std::string& error);
    void ShowLoginFailedMessage(const std::string& message);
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
    void SetEmail(std::string value) { email = std::move(value); }
    const std::string& Password() const { return password; }
    void SetPassword(std::string value) { password = std::move(value); }

protected:
    void Start() override;
};

class LoginPresenter : public CredentialsPresenter {
public:
    void Login();
    void LoginWithGoogle();
    // "Play without an account": a guest who plays at once.
    void PlayWithoutAccount();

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

    void ShowMessage(const std::string& title, const std::string& message);
    void Close();
    bool IsOpen() const;

protected:
    // Escape closes the box, as its button does.
    void Update() override;
};

class SettingPresenter : public engine::Component {
public:
    engine::Ref<engine::ui::Text> userName;
    // Shown only while a guest plays: registering an address for them.
    engine::Ref<engine::SceneObject> guestSection;

    void Refresh();

protected:
    void Start() override;
    void OnEnable() override;
};

} // namespace account
