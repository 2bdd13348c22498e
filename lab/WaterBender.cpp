/*
 * Turns a pointer press into a ray from the main camera and passes the point hit to Attack, which
 * other code can also call directly, whatever _update says.
 */
#include "lab/WaterBender.h"

#include "engine/Camera.h"
#include "engine/Orientation.h"
#include "engine/Physics.h"
#include "engine/Pointer.h"
#include "lab/WaterBendingControll.h"

namespace lab {

void WaterBender::Update() {
    if (!_update || !engine::Pointer::PressedThisFrame()) return;
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    if (auto hit = engine::Physics::Raycast(camera->ScreenPointToRay(engine::Pointer::Position())))
        Attack(hit->point);
}

WaterBendingControll* WaterBender::Attack(engine::Vec3 target) {
    auto* obj = _WaterTemplate.Instantiate();
    if (!obj) return nullptr;
    obj->transform.SetPosition(GetTransform().Position());
    // The stream turns itself towards the target when it lays its spline.
    engine::Orientation::SetRotation(obj->transform, {});
    auto* stream = obj->GetComponentInChildren<WaterBendingControll>(true);
    if (stream) stream->WaterBend(target);
    return stream;
}

} // namespace lab
