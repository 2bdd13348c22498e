/*
 * Paints the front end's backdrop, a glass panel and a loading flask out of simple shapes. Each
 * Draw works out its whole picture from the context's rectangle and time, so sizes follow the
 * screen and no animation state is kept between frames. The backdrop and the loading picture share
 * the Flask helper and the liquid colours; the still part of the backdrop goes through a cached
 * layer, and the moving flasks and the title are drawn over it.
 */
#include "ui/FrontEndPictures.h"

#include "engine/Quality.h"
#include "engine/ui/Widgets.h"
#include "ui/LanguageElement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

using engine::Canvas;
using engine::Color;
using engine::DrawContext;
using engine::Rect;
using engine::Vec2;
using engine::paint::Alpha;
using engine::paint::Darker;
using engine::paint::Lighter;
using engine::paint::Rgba;

namespace {

constexpr float kPi = 3.14159265f;

// Scrambles `n` into a value from 0 to 1, both included. The same number gives the same value
// every time, which keeps bubbles and bottles from jumping between frames. Only the low 24 bits
// are used, as many as a float holds exactly.
float Hash01(uint32_t n) {
    n = (n ^ 61u) ^ (n >> 16);
    n *= 9u;
    n ^= n >> 4;
    n *= 0x27d4eb2du;
    n ^= n >> 15;
    return static_cast<float>(n & 0xffffffu) / static_cast<float>(0xffffff);
}

const Color kLiquids[5] = {Rgba(0.35f, 0.85f, 0.65f, 1), Rgba(0.98f, 0.55f, 0.3f, 1), Rgba(0.45f, 0.6f, 1.0f, 1),
                           Rgba(0.98f, 0.85f, 0.35f, 1), Rgba(0.9f, 0.45f, 0.8f, 1)};

// A round-bottomed flask: the bulb's centre and radius, the neck above it.
void Flask(Canvas& c, Vec2 centre, float radius, Color liquid, float fill, double time, int bubbles) {
    const float neckW = radius * 0.42f, neckH = radius * 1.1f;
    const Color glass = Rgba(0.85f, 0.93f, 1.0f, 0.16f);
    // Liquid: the bulb below the fill line, a chord cut across it.
    const float level = centre.y + radius * (1 - 2 * fill);
    // Y grows downwards, so angles from 0 to pi trace the lower half of the bulb from right to
    // left. The 0.92 leaves a gap between liquid and glass. A fill of 0.55 puts the level 0.1
    // radius above the centre, and all these points stay.
    std::vector<Vec2> body;
    for (int i = 0; i <= 28; ++i) {
        float a = kPi * static_cast<float>(i) / 28.0f;
        Vec2 p{centre.x + radius * 0.92f * std::cos(a), centre.y + radius * 0.92f * std::sin(a)};
        body.push_back(p);
    }
    std::vector<Vec2> liquidPts;
    for (auto& p : body)
        if (p.y >= level) liquidPts.push_back(p);
    // Half the chord where the level cuts the liquid's circle; 0.846 is 0.92 squared. At a fill of
    // 0.55 it is about 0.91 radius. The clamp keeps the root real when the level lies beyond that
    // circle, as at a fill of 0 or 1.
    const float half = std::sqrt(std::max(0.0f, radius * radius * 0.846f - (level - centre.y) * (level - centre.y)));
    // The right end goes first and the left end last, so the outline runs round without crossing
    // itself. An empty flask has only these two points and draws no liquid.
    liquidPts.insert(liquidPts.begin(), {centre.x + half, level});
    liquidPts.push_back({centre.x - half, level});
    if (liquidPts.size() >= 3) c.FillGradient(liquidPts, Alpha(Lighter(liquid, 0.2f), 0.85f), Alpha(Darker(liquid, 0.3f), 0.95f));
    // Bubbles rise through the liquid.
    for (int i = 0; i < bubbles; ++i) {
        auto u = static_cast<uint32_t>(i);
        float speed = 0.25f + 0.35f * Hash01(u * 13u + 1u);
        // `life` runs from 0 to 1 and starts over, taking the bubble from 0.85 radius below the
        // centre up to the level. The hashes give each bubble its own pace and starting point, and
        // its opacity falls from 0.55 to 0.22 on the way.
        float life = static_cast<float>(std::fmod(time * speed + Hash01(u * 7u + 3u), 1.0));
        float x = centre.x + (Hash01(u * 31u + 5u) * 2 - 1) * half * 0.8f;
        float y = centre.y + radius * 0.85f - life * (centre.y + radius * 0.85f - level);
        c.Circle({x, y}, radius * (0.03f + 0.04f * Hash01(u + 9u)), Rgba(1, 1, 1, 0.55f * (1 - life * 0.6f)));
    }
    // Glass: bulb and neck, a rim and a highlight.
    c.Ellipse(centre, radius, radius, glass);
    c.Fill(engine::RoundedRect({centre.x - neckW / 2, centre.y - radius - neckH * 0.8f, neckW, neckH}, neckW * 0.2f), glass);
    c.Ring(centre, radius, std::max(1.5f, radius * 0.05f), Rgba(0.9f, 0.96f, 1, 0.45f));
    c.Line({centre.x - neckW / 2, centre.y - radius * 0.9f}, {centre.x - neckW / 2, centre.y - radius - neckH * 0.8f},
           std::max(1.5f, radius * 0.05f), Rgba(0.9f, 0.96f, 1, 0.45f));
    c.Line({centre.x + neckW / 2, centre.y - radius * 0.9f}, {centre.x + neckW / 2, centre.y - radius - neckH * 0.8f},
           std::max(1.5f, radius * 0.05f), Rgba(0.9f, 0.96f, 1, 0.45f));
    c.Fill(engine::RoundedRect({centre.x - neckW * 0.65f, centre.y - radius - neckH * 0.86f, neckW * 1.3f, neckH * 0.12f},
                               neckH * 0.05f),
           Rgba(0.9f, 0.96f, 1, 0.4f));
    c.Ellipse({centre.x - radius * 0.45f, centre.y - radius * 0.35f}, radius * 0.12f, radius * 0.3f, Rgba(1, 1, 1, 0.22f));
}

} // namespace

// The top 30 percent when the screen is taller than wide, otherwise the left half; a square counts
// as wide. Draw places the glow, the flasks and the name by this area, so they move together.
Rect FrontEndBackdrop::TitleArea(const Rect& s) {
    if (s.height > s.width) return {s.x, s.y, s.width, s.height * 0.3f};
    return {s.x, s.y, s.width * 0.5f, s.height};
}

void FrontEndBackdrop::Draw(Canvas& canvas, const DrawContext& context) {
    const Rect& r = context.rect;
    const float W = r.width, H = r.height;
    // Scale unit: 1 when the shorter side is 720, 1.5 when it is 1080.
    const float u = std::min(W, H) / 720.0f;
    const float benchY = r.y + H * 0.82f;
    // The room does not move: painted once for each size.
    canvas.CachedLayer("front end room", 1, [r, W, H, u, benchY](Canvas& c) {
        // The painter captures copies that depend on the rectangle alone. Nothing that changes
        // with time belongs in here, since it would stand still until the layer is painted again.
        c.FillGradient({{r.x, r.y}, {r.x + W, r.y}, {r.x + W, benchY}, {r.x, benchY}}, Rgba(0.09f, 0.12f, 0.2f, 1),
                       Rgba(0.22f, 0.29f, 0.42f, 1));
        const float tile = std::max(24.0f, H / 11.0f);
        int row = 0;
        // Rows are laid from the bench upwards, so a cut row falls at the top. Odd rows are
        // shifted by one tile, half the distance between joints, as in brickwork.
        for (float y = benchY - tile; y > r.y - tile; y -= tile, ++row) {
            c.Line({r.x, y}, {r.x + W, y}, 1, Rgba(1, 1, 1, 0.035f));
            float off = (row % 2) ? tile : 0;
            for (float x = r.x + off; x < r.x + W; x += 2 * tile) c.Line({x, y}, {x, y + tile}, 1, Rgba(1, 1, 1, 0.025f));
        }
        // The bench: a wooden top and its shadowed front.
        c.FillGradient({{r.x, benchY}, {r.x + W, benchY}, {r.x + W, benchY + 14 * u}, {r.x, benchY + 14 * u}},
                       Rgba(0.62f, 0.45f, 0.3f, 1), Rgba(0.48f, 0.33f, 0.22f, 1));
        c.FillGradient({{r.x, benchY + 14 * u}, {r.x + W, benchY + 14 * u}, {r.x + W, r.y + H}, {r.x, r.y + H}},
                       Rgba(0.3f, 0.21f, 0.15f, 1), Rgba(0.16f, 0.11f, 0.08f, 1));
        // A shelf of bottles high on the wall, where the title leaves room.
        if (H > W) return;
        // The return above leaves only this painter; the rest of Draw still runs on an upright
        // screen.
        const float shelfY = r.y + H * 0.16f;
        c.Fill(engine::RoundedRect({r.x + W * 0.04f, shelfY, W * 0.92f, 8 * u}, 3 * u), Rgba(0.55f, 0.4f, 0.28f, 0.9f));
        for (int i = 0; i < 9; ++i) {
            // The nine centres run from 0.08 to 0.92 of the width, inside the shelf's 0.04 to
            // 0.96.
            float cx = r.x + W * (0.08f + 0.105f * static_cast<float>(i));
            float bh = (40 + 18 * Hash01(static_cast<uint32_t>(i) + 5u)) * u, bw = (22 + 9 * Hash01(static_cast<uint32_t>(i))) * u;
            Color liquid = kLiquids[i % 5];
            c.Fill(engine::RoundedRect({cx - bw / 2, shelfY - bh, bw, bh}, 5 * u), Rgba(0.85f, 0.93f, 1, 0.12f));
            c.Fill(engine::RoundedRect({cx - bw / 2 + 2 * u, shelfY - bh * 0.55f, bw - 4 * u, bh * 0.55f - 2 * u}, 4 * u),
                   Alpha(liquid, 0.4f));
            c.Fill(engine::RoundedRect({cx - bw * 0.22f, shelfY - bh - 8 * u, bw * 0.44f, 9 * u}, 2 * u),
                   Rgba(0.3f, 0.25f, 0.22f, 0.9f));
        }
    });

    const double t = context.time;
    const Rect title = TitleArea(r);
    const bool standing = H > W;
    // The lamp's warm light over the title (a soft glow, above the lowest quality).
    if (engine::Quality::SoftGlows())
        canvas.SoftDot({title.x + title.width * 0.5f, title.y + title.height * 0.45f}, std::max(W, H) * 0.35f,
                       Rgba(1, 0.93f, 0.8f, 0.12f));
    // Three flasks on the bench, bubbling.
    const int bubbles = std::max(2, static_cast<int>(9 * engine::Quality::ParticleShare()));
    const float fr = (standing ? 46 : 58) * u;
    const float baseX = standing ? r.x + W * 0.5f : title.x + title.width * 0.5f;
    for (int i = 0; i < 3; ++i) {
        float k = static_cast<float>(i - 1);
        float radius = fr * (i == 1 ? 1.0f : 0.72f);
        Vec2 centre{baseX + k * fr * 2.7f, benchY - radius * 0.95f};
        // Upright, the flasks hang on the title area instead of the bench. The extra 0.28 lowers
        // the smaller outer ones so that the bottoms nearly line up: 0.8 `fr` below the anchor for
        // the middle one, about 0.78 for the others.
        if (standing) centre.y = title.y + title.height * 0.86f - radius * 0.2f + (i == 1 ? 0 : radius * 0.28f);
        // Picks colours 1, 3 and 0. The bubbles of all three use the same hashes, so the time
        // offset keeps them from rising in step.
        Flask(canvas, centre, radius, kLiquids[(i * 2 + 1) % 5], 0.55f, t + i * 0.37, bubbles);
    }

    // The game's name.
    const float size = (standing ? 88 : 104) * u;
    const Vec2 at{title.x + title.width * 0.5f, title.y + title.height * (standing ? 0.16f : 0.32f)};
    engine::Vec2 need = canvas.MeasureText("Molarion", size);
    if (engine::Quality::SoftGlows())
        canvas.SoftDot({at.x, at.y + need.y * 0.5f}, need.x * 0.6f, Rgba(0.4f, 0.7f, 1, 0.18f));
    // The shadow is drawn first, a little to the right and down, so that the name covers it.
    canvas.DrawText("Molarion", size, Rgba(0, 0, 0, 0.35f), at.x - need.x / 2 + 3 * u, at.y + 4 * u);
    canvas.DrawText("Molarion", size, Rgba(0.96f, 0.98f, 1, 1), at.x - need.x / 2, at.y);
    const float sub = 30 * u;
    const std::string subtitle = LocalText("front_subtitle", "The chemistry lab");
    // Measured at each Draw, so the line stays centred whatever the language gives.
    engine::Vec2 subNeed = canvas.MeasureText(subtitle, sub);
    canvas.DrawText(subtitle, sub, Rgba(0.7f, 0.85f, 1, 0.9f), at.x - subNeed.x / 2, at.y + need.y + 2 * u);
}

void GlassPanelPicture::Draw(Canvas& canvas, const DrawContext& context) {
    const Rect& r = context.rect;
    auto* image = Owner().GetComponent<engine::ui::Image>();
    // The Image on the same object sets the tint; without one a dark blue stands in.
    Color c = image ? image->color : Rgba(0.1f, 0.13f, 0.2f, 0.9f);
    const float a = c.a * context.alpha;
    if (a <= 0.002f || r.width <= 0 || r.height <= 0) return;
    const float s = std::max(0.3f, context.scale);
    // A fifth of the shorter side, at most 22 scaled units: 16 for a panel of 300 by 80 at scale
    // 1, and 22 for one of 300 by 200.
    const float radius = std::min(std::min(r.width, r.height) * 0.2f, 22 * s);
    // A soft shadow from three stacked shapes, widest and faintest first: opacities of about 0.06,
    // 0.08 and 0.125 before the panel's own alpha. They overlap, so it is darkest next to the
    // panel.
    for (int i = 3; i >= 1; --i) {
        float k = static_cast<float>(i);
        canvas.Fill(engine::RoundedRect(engine::Shift(engine::Grow(r, k * 3 * s), 0, k * 3 * s), radius + k * 3 * s),
                    Rgba(0, 0, 0, 0.25f * context.alpha / (k + 1)));
    }
    canvas.FillGradient(engine::RoundedRect(r, radius), Alpha(Lighter(c, 0.08f), a), Alpha(Darker(c, 0.2f), a));
    // The lit top edge and a faint rim, as the lab's glass has.
    canvas.Fill(engine::RoundedRect({r.x + 6 * s, r.y + 4 * s, r.width - 12 * s, std::min(r.height * 0.18f, 40 * s)},
                                    radius * 0.7f),
                Rgba(1, 1, 1, 0.06f * context.alpha));
    canvas.Polyline(engine::RoundedRect(engine::Grow(r, -1), radius), std::max(1.0f, 1.5f * s),
                    Rgba(0.75f, 0.88f, 1, 0.22f * context.alpha), true);
}

void LoadingFlaskPicture::Draw(Canvas& canvas, const DrawContext& context) {
    const Rect& r = context.rect;
    if (r.width <= 0 || r.height <= 0 || context.alpha <= 0.002f) return;
    const float radius = std::min(r.width, r.height) * 0.3f;
    const Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.62f};
    // The liquid's colour drifts as the wait goes on.
    const float k = static_cast<float>(std::fmod(context.time * 0.25, 5.0));
    // The whole part picks the colour and the fraction blends it into the next, so each step takes
    // four units of time. At time 6, `k` is 1.5, halfway between colours 1 and 2; the modulo leads
    // the last colour back to the first.
    const int i = static_cast<int>(k);
    Color liquid = engine::paint::Mix(kLiquids[i % 5], kLiquids[(i + 1) % 5], k - static_cast<float>(i));
    if (engine::Quality::SoftGlows()) canvas.SoftDot(centre, radius * 1.8f, Alpha(liquid, 0.25f * context.alpha));
    // Doubled time makes the bubbles rise twice as fast as on the backdrop, and at least three
    // remain at low quality.
    Flask(canvas, centre, radius, liquid, 0.6f, context.time * 2, std::max(3, static_cast<int>(12 * engine::Quality::ParticleShare())));
}

} // namespace ui
