#include "account/SavingSystem.h"

#include "account/CloudController.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SettingsStore.h"

#include <stdexcept>
#include <utility>

namespace account {

void MergeState(StateMap& into, const StateMap& from) {
    for (const auto& [key, value] : from)
        if (!into.emplace(key, value).second) throw std::runtime_error("save key '" + key + "' is given twice");
}

StateMap SaveableEntity::CaptureState() {
    StateMap state;
    for (auto* part : Owner().GetComponents<ISaveable>()) MergeState(state, part->CaptureState());
    return state;
}

void SaveableEntity::RestoreState(const StateMap& state) {
    for (auto* part : Owner().GetComponents<ISaveable>()) part->RestoreState(state);
}

void SavingSystem::Awake() { engine::Log::Info("saving system created"); }

void SavingSystem::Start() {
    engine::Log::Info("saving system start");
    Load();
}

// The task runs at once up to its first wait, so what is captured is what
// the components hold when Save is called.
void SavingSystem::Save() {
    if (!loaded_) {
        if (!saveWaiting_) engine::Log::Info("the save waits for the load");
        saveWaiting_ = true;
        return;
    }
    // The write outlives this scene (leaving the quiz during a save keeps
    // it): the task belongs to the account gateway, which lives as long as
    // the game, and needs nothing of this component once it has captured.
    StateMap all;
    try {
        for (auto* entity : engine::FindObjectsOfType<SaveableEntity>()) MergeState(all, entity->CaptureState());
    } catch (const std::exception& e) {
        // Two participants with one key: the save ends here, nothing written.
        engine::Log::Exception(e.what());
        return;
    }
    auto* cloud = CloudController::Instance();
    engine::StartTask(SaveTask(std::move(all)), cloud);
}

void SavingSystem::Load() {
    loaded_ = false;
    engine::StartTask(LoadTask(), this);
}

engine::Task<void> SavingSystem::SaveTask(StateMap all) {
    if (all.empty()) {
        // Nobody to save for: an empty document must never go over a full one.
        engine::Log::Warning("nothing to save: no participant in the loaded scenes");
        co_return;
    }
    engine::SettingsStore& settings = engine::Engine::Current().Settings();
    for (const auto& [key, value] : all) settings.SetString(key, value.ToText());
    if (auto* cloud = CloudController::Instance(); cloud && cloud->IsAlive()) {
        try {
            co_await cloud->WriteData(all);
        } catch (const std::exception& e) {
            engine::Log::Exception(e.what());
        }
    }
    engine::Log::Info("end save");
}

engine::Task<void> SavingSystem::LoadTask() {
    engine::Log::Info("load saving data");
    std::optional<StateMap> read;
    if (auto* cloud = CloudController::Instance()) read = co_await cloud->ReadKeyValueData();
    const StateMap state = read ? *read : StateMap{};
    for (auto* entity : engine::FindObjectsOfType<SaveableEntity>()) entity->RestoreState(state);
    loaded_ = true;
    if (std::exchange(saveWaiting_, false)) Save();
}

} // namespace account
