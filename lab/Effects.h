#pragma once
// Self-contained lab effects: the pouring stream, and the custom phenomenon
// effects that follow their vessel and expire.
#include "chemistry/ICustomPhenomenon.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"
#include "engine/Visuals.h"

namespace lab {

class Effect_LiquidPouring : public engine::Component {
public:
    engine::Ref<engine::ParticleEffect> mainStream;
    engine::Ref<engine::ParticleEffect> subStream;
    engine::Ref<engine::ParticleEffect> splash;

    void SetColor(engine::Color color);
};

class CustomPhenomenaController : public engine::Component, public chemistry::ICustomPhenomenon {
public:
    float reactTime = 0; // lifetime in seconds: 0 means 2, below 0 for ever
    engine::Vec3 originPosition{};
    float startTime = 0;
    engine::Ref<engine::SceneObject> originParent;

    void SetOriginParent(engine::Transform& ori) override;
    void SetPosition(engine::Vec3 position);

protected:
    void Start() override;
    void Update() override;
};

class RandomCircleMovement : public CustomPhenomenaController {
public:
    engine::Ref<engine::SceneObject> center;
    float radius = 1;
    float speed = 1;
    float duration = 1;
    bool useConstantSpeed = true;
    engine::Vec3 axis{0, 1, 0};
    engine::Ref<engine::PhysicsBody> rb;

protected:
    void Awake() override;
    void OnEnable() override;

private:
    engine::Routine Circle();
};

} // namespace lab
