/*
 * Turns a press on the screen into a tube aimed at the spot it hits: Update casts a ray through
 * the main camera and passes the hit point to InstantiateWaterTube, which can also be called
 * directly while `_update` is off.
 */
#include "lab/WaterTubeController.h"

#include "engine/Camera.h"
#include "engine/Orientation.h"
#include "engine/Physics.h"
#include "engine/Pointer.h"

namespace lab {

using engine::Orientation;

void WaterTubeController::Update() {
    if (!_update || !engine::Pointer::PressedThisFrame()) return;
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) return;
    if (auto hit = engine::Physics::Raycast(camera->ScreenPointToRay(engine::Pointer::Position())))
        InstantiateWaterTube(hit->point);
}

engine::SceneObject* WaterTubeController::InstantiateWaterTube(engine::Vec3 hitPoint) {
    const engine::SceneObject* point = _CreationPoint.Get();
    const engine::Vec3 p = (point ? point->transform : GetTransform()).Position();
    // Across the ground only: the tube stays upright whatever it aims at.
    const engine::Vec3 d = Orientation::Normalized({hitPoint.x - p.x, 0, hitPoint.z - p.z});
    auto* tube = _WaterTubeTemplate.Instantiate();
    // A template that makes nothing ends here, before the transform is touched.
    if (!tube) return nullptr;
    tube->transform.SetPosition(p);
    Orientation::SetForward(tube->transform, d);
    return tube;
}

} // namespace lab
