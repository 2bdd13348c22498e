#pragma once
// The persistent app-flow component: carries the player from launch to the
// choice of mode and back. It wires the account gateway to the front-end
// screens, answers BackToMenu and LogOut on the bus, holds the player's
// progress lists and turns a tap on a 3D object into that object's click.
#include "account/LoadingUI.h"
#include "core/OpenedSubstances.h"
#include "core/Singleton.h"
#include "engine/Routine.h"
#include "engine/Task.h"
#include "engine/Value.h"

#include <cstdint>
#include <vector>

namespace account {

inline constexpr const char* kLoadingScene = "Loading Scene";
inline constexpr const char* kLabSceneName = "LabScene";
inline constexpr const char* kQuizSceneName = "QuizScene";

class GameManager : public core::Singleton<GameManager>, public core::IOpenedSubstances {
public:
    // The front-end screen controller while the front-end scene is loaded.
    engine::Ref<LoadingUI> ui;
    // Element IDs of the substances opened through quiz rewards, each once.
    std::vector<int32_t> opened;
    // Numbers of the passed questions, in the order passed; repeats allowed.
    std::vector<int32_t> passes;

    // How far a tap reaches into the 3D view.
    static constexpr float kTapDistance = 1000;

    bool IsOpened(int32_t elementID) const override;
    // Makes this the source of core::OpenedSubstances (the instance, created
    // on first use as Instance does).
    static void ProvideOpenedSubstances();

protected:
    // Survives scene loads; unlike the base, it leaves duplicates alone.
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    engine::Task<void> CreationTask();
    engine::Task<void> StartFlow();
    engine::Routine BackToMenuRoutine();
    void HandleTap();
    void FindUI();

    void OnLoginSuccessful();
    void OnBeginProcess();
    void OnError(const std::string& message);
    void OnLoginFailed(const std::string& message);
    void OnRegisterFailed(const std::string& message);
    void OnLogout();
    void BackToMenu(const engine::Value&);
    void LogOut(const engine::Value&);
};

// The scene-selection buttons: the lab, the quiz, or another account.
class SceneSelect : public engine::Component {
public:
    void LoadExperimentScene();
    void LoadQuizScene();
    void ChangeAccount();

private:
    engine::Routine LoadRoutine(std::string scene);
};

} // namespace account
