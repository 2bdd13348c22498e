#include "account/GameManager.h"

#include "account/Classroom.h"
#include "account/CloudController.h"
#include "core/Mediator.h"
#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Physics.h"
#include "engine/Pointer.h"
#include "engine/Visuals.h"
#include "services/App.h"
#include "ui/Clickable.h"
#include "ui/LanguageElement.h"

#include <algorithm>
#include <chrono>
#include <memory>

namespace account {

void GameManager::Awake() {
    engine::DontDestroyOnLoad(&Owner());
    engine::StartTask(CreationTask(), this);
}

engine::Task<void> GameManager::CreationTask() {
    // Called for its effect: Instance creates the controller on first use.
    CloudController::Instance();
    std::optional<std::string> failure;
    try {
        co_await services::App::Initialize();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Logging is enough here, because Initialized checks the services again in StartFlow and
    // raises OnError for the player.
    if (failure) engine::Log::Error(*failure);
}

void GameManager::Start() { engine::StartTask(StartFlow(), this); }

engine::Task<void> GameManager::StartFlow() {
    engine::Log::Info("GameManager start");
    engine::DontDestroyOnLoad(&Owner());
    FindUI();
    CloudController* cloud = CloudController::Instance();
    if (!cloud) co_return;
    cloud->OnLoginSuccessful.Subscribe(this, [this] { OnLoginSuccessful(); });
    cloud->OnBeginProcess.Subscribe(this, [this] { OnBeginProcess(); });
    cloud->OnError.Subscribe(this, [this](const std::string& m) { OnError(m); });
    cloud->OnLoginFailed.Subscribe(this, [this](const std::string& m) { OnLoginFailed(m); });
    cloud->OnRegisterFailed.Subscribe(this, [this](const std::string& m) { OnRegisterFailed(m); });
    cloud->OnLogout.Subscribe(this, [this] { OnLogout(); });
    if (auto* bus = core::Mediator::Instance()) {
        bus->Register(core::MediatorMessage::BackToMenu, core::MediatorHandler(this, &GameManager::BackToMenu));
        bus->Register(core::MediatorMessage::LogOut, core::MediatorHandler(this, &GameManager::LogOut));
    }
    co_await cloud->Initialized();
}

void GameManager::Update() {
    // The front end's screen registers itself when it starts (LoadingUI), so
    // the lab and the quiz, which have none, are not searched every frame.
    HandleTap();
}

void GameManager::FindUI() { ui = engine::Ref<LoadingUI>(engine::FindObjectOfType<LoadingUI>()); }

void GameManager::OnLoginSuccessful() {
    if (auto* u = ui.Get()) u->ShowSceneSelection();
}

void GameManager::OnBeginProcess() {
    if (auto* u = ui.Get()) {
        u->SetLoadingMessage("Loading");
        u->ShowLoadingProgress();
    }
}

void GameManager::OnError(const std::string& message) {
    auto* u = ui.Get();
    if (!u) return;
    // The services cannot be used: the box offers a way on, never a dead end.
    std::vector<MessageAction> actions;
    actions.push_back({"common_retry", "Try again", [] {
                           if (auto* c = CloudController::Instance()) engine::StartTask(c->TryAgain(), c);
                       }});
    if (services::App::ServerConfigured())
        actions.push_back({"front_play_here", "Play on this computer", [] {
                               if (auto* c = CloudController::Instance()) engine::StartTask(c->PlayOnThisComputer(), c);
                           }});
    else
        actions.push_back({"front_play_session", "Play as a guest for now", [] {
                               if (auto* c = CloudController::Instance()) engine::StartTask(c->PlayForThisSession(), c);
                           }});
    u->ShowError(message, std::move(actions));
}

void GameManager::OnLoginFailed(const std::string& message) {
    if (auto* u = ui.Get()) {
        // OnBeginProcess replaced the form with the progress display, so the form has to be
        // brought back first; the message call opens only the box.
        u->ShowLoginUI();
        u->ShowLoginFailedMessage(message);
    }
}

void GameManager::OnRegisterFailed(const std::string& message) {
    auto* u = ui.Get();
    if (!u) return;
    // A guest signed in asked from the settings: they stay that guest, on
    // the settings, with the message.
    auto* cloud = CloudController::Instance();
    if (cloud && cloud->user && cloud->user->isAnonymous) return u->ShowGuestRegisterFailedMessage(message);
    u->ShowRegisterUI();
    u->ShowRegisterFailedMessage(message);
}

void GameManager::OnLogout() {
    engine::Log::Info("logout");
    // Emptied so that the next player does not inherit them: ApplyLists leaves a list alone when
    // the new document lacks its key.
    passes.clear();
    opened.clear();
    if (auto* u = ui.Get()) u->ShowLoginUI();
}

void GameManager::BackToMenu(const engine::Value&) { StartRoutine(BackToMenuRoutine()); }

void GameManager::LogOut(const engine::Value&) {
    if (auto* cloud = CloudController::Instance()) cloud->Logout();
    FindUI();
    // Shown directly as well, because without the services Logout only deletes stored keys and no
    // state change follows to raise OnLogout.
    if (auto* u = ui.Get()) u->ShowLoginUI();
}

engine::Routine GameManager::BackToMenuRoutine() {
    std::shared_ptr<engine::SceneLoad> load = engine::Engine::Current().LoadSceneAsync(kLoadingScene);
    if (!load) co_return;
    while (!load->isDone) co_await engine::NextFrame{};
    // Has to wait for the finished load: the LoadingUI to be found is the one in the newly loaded
    // scene.
    FindUI();
    // Back from a mode the player is still signed in. A lab started on its
    // own (nobody signed in yet) comes back to the sign-in instead, so that
    // progress always has a player to be saved for.
    auto* cloud = CloudController::Instance();
    if (auto* u = ui.Get()) cloud && cloud->user ? u->ShowSceneSelection() : u->ShowLoginUI();
}

bool GameManager::IsOpened(int32_t elementID) const {
    return std::find(opened.begin(), opened.end(), elementID) != opened.end();
}

void GameManager::ProvideOpenedSubstances() {
    // A function is passed rather than the instance, so the manager is looked up when the source
    // is asked.
    core::SetOpenedSubstancesSource([]() -> core::IOpenedSubstances* { return Instance(); });
}

// A tap counts on release, like a button, so a drag that started on an
// object does not click it.
void GameManager::HandleTap() {
    if (!engine::Pointer::ReleasedThisFrame()) return;
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    auto hit = engine::Physics::Raycast(camera->ScreenPointToRay(engine::Pointer::Position()), kTapDistance);
    // A tap into empty space, or on something without a physics body, does nothing.
    if (!hit || !hit->body) return;
    // Clickable is looked up on the object that owns the body, so the two must sit on the same
    // object for a tap to work.
    if (auto* clickable = hit->body->Owner().GetComponent<ui::Clickable>()) clickable->OnClick.Raise();
}

void SceneSelect::LoadExperimentScene() { StartRoutine(LoadRoutine(kLabSceneName)); }

void SceneSelect::LoadQuizScene() { StartRoutine(LoadRoutine(kQuizSceneName)); }

void SceneSelect::ChangeAccount() {
    auto* cloud = CloudController::Instance();
    if (!cloud) return;
    auto* gm = GameManager::Instance();
    LoadingUI* screens = gm ? gm->ui.Get() : nullptr;
    if (!cloud->user || !cloud->user->isAnonymous || !screens) return cloud->Logout();
    // A guest is told first where their progress stays.
    std::string note = cloud->KeepsNothing()
                           ? ui::LocalText("front_nothing_kept", "Nothing will be kept after this session.")
                           : ui::LocalText("front_guest_sign_out",
                                           "Your progress stays on this computer: \"Play without an account\" brings "
                                           "it back. Register an address in the settings to keep it on every device.");
    screens->ShowMessage(ui::LocalText("front_sign_out", "Sign out"), note,
                         {{"front_sign_out", "Sign out",
                           [] {
                               if (auto* c = CloudController::Instance()) c->Logout();
                           }},
                          {"common_cancel", "Cancel", nullptr, true}});
}

namespace {

engine::Task<void> RefreshClasses(std::shared_ptr<bool> done) {
    co_await Classroom::Current().Refresh();
    *done = true;
}

} // namespace

engine::Routine SceneSelect::LoadRoutine(std::string scene) {
    // The quiz picks its first question as it loads: the teacher's latest
    // assignments are read first (a server slow to answer is not waited
    // out for long).
    if (scene == kQuizSceneName && Classroom::Available()) {
        auto done = std::make_shared<bool>(false);
        engine::StartTask(RefreshClasses(done), this);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        // Named, not a temporary in the co_await: GCC 12 would destroy it twice.
        engine::WaitUntil answered{[done, until] { return *done || std::chrono::steady_clock::now() > until; }};
        co_await answered;
    }
    // An unknown scene is logged by the engine and nothing is loaded.
    std::shared_ptr<engine::SceneLoad> load = engine::Engine::Current().LoadSceneAsync(scene);
    if (!load) co_return;
    while (!load->isDone) co_await engine::NextFrame{};
}

} // namespace account
