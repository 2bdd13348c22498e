#include "account/GameManager.h"

#include "engine/Camera.h"
#include "engine/Physics.h"
#include "engine/Pointer.h"
#include "engine/Visuals.h"
#include "ui/Clickable.h"

namespace account {

void GameManager::Awake() { engine::DontDestroyOnLoad(&Owner()); }

void GameManager::Update() { HandleTap(); }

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
