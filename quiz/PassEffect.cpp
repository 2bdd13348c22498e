/*
 * Plays the pass celebration from two clocks, one for the burst and one for the fade, each
 * negative while it is not running. Triggers start the clocks, Update advances them, and Draw
 * computes the whole picture from their values. No ray or piece of confetti is stored, so the same
 * times in the same area give the same picture.
 */
#include "quiz/PassEffect.h"

#include "engine/Accessibility.h"
#include "engine/Engine.h"

#include <cmath>

namespace quiz {

namespace {
constexpr float kPi = 3.14159265f;
// Ease out: fast at first, settling at 1.
float EaseOut(float t) {
    // Halfway through, at 0.5, the result is already 0.875. Without the clamp a time past 1 would
    // push the result above 1 and keep it growing.
    t = engine::paint::Clamp01(t);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}
} // namespace

// Triggers stay set until ResetTrigger, so enabling the widget again replays from the start
// whatever is still set, though without the fanfare.
void PassEffect::OnEnable() {
    passTime_ = Trigger("pass") ? 0 : -1;
    closeTime_ = Trigger("close") ? 0 : -1;
}

void PassEffect::SetTrigger(const std::string& name) {
    triggers_.insert(name);
    if (name == "pass") {
        passTime_ = 0;
        // A new pass cancels a fade still under way, or the fresh burst would vanish with it.
        closeTime_ = -1;
        if (auto* a = fanfare.Get()) a->Play();
    } else if (name == "close") {
        // The pass clock runs on, so the picture keeps moving while it fades.
        closeTime_ = 0;
    }
}

// Only the remembered name goes: a clock already running is not stopped.
void PassEffect::ResetTrigger(const std::string& name) { triggers_.erase(name); }

void PassEffect::Update() {
    const double dt = engine::Engine::Current().DeltaTime();
    if (passTime_ >= 0) passTime_ += dt;
    if (closeTime_ >= 0) closeTime_ += dt;
}

void PassEffect::Draw(engine::Canvas& canvas, const engine::DrawContext& context) {
    if (passTime_ < 0) return;
    using engine::Color;
    using engine::Vec2;
    namespace paint = engine::paint;
    const auto& r = context.rect;
    const float t = static_cast<float>(passTime_);
    // The fade takes 0.8 s, so 0.4 s after "close" the picture is at half strength.
    const float fade =
        (closeTime_ >= 0 ? 1 - paint::Clamp01(static_cast<float>(closeTime_) / 0.8f) : 1) * context.alpha;
    if (fade <= 0) return;
    const Vec2 c{r.x + r.width / 2, r.y + r.height * 0.45f};
    const float size = std::min(r.width, r.height);
    // A veil over the bench so the burst stands out.
    canvas.Fill({{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}},
                {0.02f, 0.05f, 0.1f, 0.55f * fade * EaseOut(t * 3)});
    // Less motion: the rays stand still, fewer confetti fly at a calmer pace.
    const bool calm = engine::Accessibility::ReducedMotion();
    // Turning rays.
    canvas.SetBlend(engine::Blend::Additive);
    const int rays = 16;
    const float reach = size * 0.55f * EaseOut(t * 1.5f);
    for (int i = 0; i < rays; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / rays + (calm ? 0 : t * 0.6f);
        const float w = 0.09f;
        canvas.Fill({c,
                     {c.x + std::cos(a - w) * reach, c.y + std::sin(a - w) * reach},
                     {c.x + std::cos(a + w) * reach, c.y + std::sin(a + w) * reach}},
                    {1, 0.85f, 0.35f, 0.22f * fade});
    }
    canvas.SetBlend(engine::Blend::Normal);
    // Confetti thrown out from the centre, then falling.
    const Color colours[] = {
        {1, 0.35f, 0.4f, 1}, {0.3f, 0.8f, 1, 1}, {1, 0.9f, 0.3f, 1}, {0.5f, 1, 0.5f, 1}, {0.85f, 0.5f, 1, 1}};
    const float ct = calm ? t * 0.6f : t;
    for (int i = 0, pieces = calm ? 24 : 60; i < pieces; ++i) {
        // 37 and 60 share no factor, so 60 pieces get 60 different angles, and neighbours in the
        // loop fly far apart.
        const float a = 2 * kPi * static_cast<float>((i * 37) % 60) / 60.0f;
        const float speed = size * (0.35f + 0.25f * static_cast<float>((i * 13) % 7) / 7.0f);
        const float k = EaseOut(ct * 0.8f);
        // The throw slows down and stops while the squared term keeps growing, so each piece ends
        // up falling.
        const Vec2 p{c.x + std::cos(a) * speed * k, c.y + std::sin(a) * speed * k * 0.8f + size * 0.08f * ct * ct};
        if (p.y > r.y + r.height) continue;
        const float s = size * 0.012f;
        const float spin = ct * 4 + static_cast<float>(i);
        const Vec2 d{std::cos(spin) * s, std::sin(spin) * s * 0.5f};
        // The corners lie at d and at d turned by a quarter, which makes a square that shrinks to
        // half its size and back as it spins.
        canvas.Fill({{p.x - d.x, p.y - d.y}, {p.x + d.y, p.y - d.x}, {p.x + d.x, p.y + d.y}, {p.x - d.y, p.y + d.x}},
                    paint::Alpha(colours[i % 5], fade));
    }
    // The green disc with its check mark, bouncing in.
    const float grow = EaseOut(t * 2.5f);
    // The disc is full size after 0.4 s and then breathes by 4 percent.
    const float pulse = 1 + 0.04f * std::sin(t * 5);
    const float radius = size * 0.16f * grow * pulse;
    canvas.Circle(c, radius * 1.12f, {1, 1, 1, 0.9f * fade});
    canvas.Circle(c, radius, {0.15f, 0.72f, 0.3f, fade});
    const float m = radius * 0.55f;
    canvas.Polyline({{c.x - m, c.y}, {c.x - m * 0.25f, c.y + m * 0.7f}, {c.x + m, c.y - m * 0.65f}}, radius * 0.18f,
                    {1, 1, 1, fade});
    // The word under it.
    if (grow > 0.5f)
        canvas.DrawTextInBox(title, size * 0.09f, {1, 0.95f, 0.6f, fade},
                             {r.x, c.y + radius * 1.25f, r.width, size * 0.14f});
}

} // namespace quiz
