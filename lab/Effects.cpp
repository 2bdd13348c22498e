#include "lab/Effects.h"

#include "engine/Engine.h"
#include "engine/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace lab {

using engine::Vec3;

namespace {

// One sequence per run of the game, the same every run, so a lab session
// (and a test) replays the same way.
engine::PerEngine<std::mt19937> g_random;

engine::Vec2 RandomInsideUnitCircle() {
    auto& gen = g_random.Get();
    for (;;) {
        const float x = engine::Random::UniformFloat(gen, -1.0f, 1.0f);
        const float y = engine::Random::UniformFloat(gen, -1.0f, 1.0f);
        if (x * x + y * y <= 1.0f) return {x, y};
    }
}

bool Same(Vec3 a, Vec3 b) {
    const Vec3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

} // namespace

void Effect_LiquidPouring::SetColor(engine::Color color) {
    for (auto* fx : {subStream.Get(), mainStream.Get(), splash.Get()})
        if (fx) fx->startColor = color;
}

// ---------------------------------------------------------------- custom phenomena

void CustomPhenomenaController::SetOriginParent(engine::Transform& ori) {
    originParent = &ori.Owner();
    originPosition = ori.Position();
}

void CustomPhenomenaController::SetPosition(Vec3 position) { originPosition = position; }

void CustomPhenomenaController::Start() { startTime = static_cast<float>(Owner().GetEngine().Time()); }

void CustomPhenomenaController::Update() {
    // Follow the vessel; without one the effect stays where it was put.
    if (auto* parent = originParent.Get()) originPosition = parent->transform.Position();
    if (reactTime == 0) reactTime = 2;
    if (reactTime < 0) return;
    auto& eng = Owner().GetEngine();
    if (startTime > 0 && eng.Time() - static_cast<double>(startTime) > static_cast<double>(reactTime) &&
        !Owner().IsDestroying())
        eng.Destroy(&Owner());
}

// ---------------------------------------------------------------- circle movement

void RandomCircleMovement::Awake() {
    if (auto* c = center.Get()) originPosition = c->transform.Position();
    rb = GetComponent<engine::PhysicsBody>();
}

void RandomCircleMovement::OnEnable() { StartRoutine(Circle()); }

engine::Routine RandomCircleMovement::Circle() {
    auto& eng = Owner().GetEngine();
    for (;;) {
        const Vec3 origin = originPosition;
        const Vec3 from = GetTransform().Position();

        engine::Vec2 dir = RandomInsideUnitCircle();
        const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        dir = len > 0.00001f ? dir * (1.0f / len) : engine::Vec2{};

        // The circle lies across the axis, at the body's own height along it
        // (adding the origin's coordinate too would climb a step every leg).
        Vec3 to{};
        if (Same(axis, {0, 1, 0}))
            to = {origin.x + dir.x * radius, from.y, origin.z + dir.y * radius};
        else if (Same(axis, {0, 0, 1}))
            to = {origin.x + dir.x * radius, origin.y + dir.y * radius, from.z};
        else if (Same(axis, {1, 0, 0}))
            to = {from.x, origin.y + dir.x * radius, origin.z + dir.y * radius};

        float travel = duration;
        if (useConstantSpeed) {
            const float distance = (to - from).Length();
            travel = speed > 0 ? distance / speed : (distance > 0 ? std::numeric_limits<float>::infinity() : 0.0f);
        }

        float elapsed = 0;
        bool arrived = false;
        while (!arrived && Same(originPosition, origin)) {
            elapsed = std::min(elapsed + static_cast<float>(eng.DeltaTime()), travel);
            const float f = travel == 0 ? 1.0f : std::min(1.0f, elapsed / travel);
            const Vec3 p = from + (to - from) * f;
            if (auto* body = rb.Get())
                body->MovePosition(p);
            else
                GetTransform().SetPosition(p);
            arrived = elapsed >= travel;
            co_await engine::NextFrame{};
        }
        // The origin moved: pick a new target around it.
        if (!arrived) co_await engine::NextFrame{};
    }
}

} // namespace lab
