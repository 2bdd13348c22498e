#include "account/GameManager.h"

#include "engine/Camera.h"
#include "engine/Physics.h"
#include "engine/Pointer.h"
#include "engine/Visuals.h"
#include "ui/Clickable.h"

#include <algorithm>

namespace account {

void GameManager::Awake() { engine::DontDestroyOnLoad(&Owner()); }

void GameManager::Update() { HandleTap(); }

bool GameManager::IsOpened(int32_t elementID) const {
    return std::find(opened.begin(), opened.end(), elementID) != opened.end();
}

void GameManager::ProvideOpenedSubstances() {
    core::SetOpenedSubstancesSource([]() -> core::IOpenedSubstances* { return Instance(); });
}

// A tap counts on release, like a button, so a drag that started on an
// object does not click it.
void GameManager::HandleTap() {
    if (!engine::Pointer::ReleasedThisFrame()) return;
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    auto hit = engine::Physics::Raycast(camera->ScreenPointToRay(engine::Pointer::Position()), kTapDistance);
    if (!hit || !hit->body) return;
    if (auto* clickable = hit->body->Owner().GetComponent<ui::Clickable>()) clickable->OnClick.Raise();
}

} // namespace account
