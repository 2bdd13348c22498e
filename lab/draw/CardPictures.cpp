/*
 * Draws the card and the flask, lump and cloud pictures as plain shapes fitted to the widget's
 * rectangle. Each Draw takes the same path: Tint reads the colour from the Image beside the
 * drawable, Visible drops an empty or nearly transparent picture, and the context's scale, held at
 * 0.3 or more, sizes strokes and margins. The drawing keeps no state between frames, and the
 * uneven rocks and grains are seeded by index rather than by time.
 */
#include "lab/draw/CardPictures.h"

#include "engine/View.h"
#include "engine/ui/Widgets.h"
#include "lab/draw/Particles.h"

#include <algorithm>
#include <cmath>

namespace lab::draw {

using engine::Canvas;
using engine::Color;
using engine::DrawContext;
using engine::kPi;
using engine::Rect;
using engine::RoundedRect;
using engine::Vec2;
using namespace engine::paint;

namespace {

// The picture's colour: its Image's, faded with the panels above it.
Color Tint(const engine::Component& picture, const DrawContext& context) {
    auto* image = picture.Owner().GetComponent<engine::ui::Image>();
    // Without an Image the picture is white, still faded by the context.
    Color c = image ? image->color : Color::White();
    c.a *= context.alpha;
    return c;
}

bool Visible(const Rect& r, Color c) { return c.a > 0.002f && r.width > 0 && r.height > 0; }

} // namespace

void CardPicture::Draw(Canvas& canvas, const DrawContext& context) {
    const Rect& r = context.rect;
    const Color c = Tint(*this, context);
    if (!Visible(r, c)) return;
    const float s = std::max(0.3f, context.scale);
    const float radius = 16 * s;
    // The shadow is three enlarged copies moved downwards, widest and faintest first. At s = 1 and
    // full context alpha, k = 3 grows and drops by 6 with alpha 0.055, and k = 1 by 2 with alpha
    // 0.11; their overlap is darkest beside the card.
    for (int i = 3; i >= 1; --i) {
        float k = static_cast<float>(i);
        canvas.Fill(RoundedRect(engine::Shift(engine::Grow(r, k * 2 * s), 0, k * 2 * s), radius + k * 2 * s),
                    Rgba(0, 0, 0, 0.22f * context.alpha / (k + 1)));
    }
    canvas.FillGradient(RoundedRect(r, radius), Alpha(Lighter(c, 0.5f), c.a), c);
    canvas.Polyline(RoundedRect(r, radius), 1, Alpha(Darker(c, 0.15f), c.a * 0.8f), true);
}

void FlaskPicture::Draw(Canvas& canvas, const DrawContext& context) {
    const Rect& r = context.rect;
    const Color c = Tint(*this, context);
    if (!Visible(r, c)) return;
    const float s = std::max(0.3f, context.scale);
    const float cx = r.x + r.width * 0.5f;
    // An Erlenmeyer flask fitted to the box.
    float w = std::min(r.width, r.height * 0.85f), h = r.height;
    float top = r.y + h * 0.04f, neckBottom = r.y + h * 0.38f, bottom = r.y + h * 0.96f;
    // These are half-widths from cx. In a box of 100 by 100, w is 85, so the neck reaches about 11
    // to either side, the body 37 and the foot 31.
    float neck = w * 0.13f, body = w * 0.44f, foot = w * 0.36f, knee = bottom - h * 0.08f;
    if (!liquid) {
        std::vector<Vec2> flask = {{cx - neck * 1.25f, top}, {cx - neck, top + h * 0.04f}, {cx - neck, neckBottom},
                                   {cx - body, knee},        {cx - foot, bottom},          {cx + foot, bottom},
                                   {cx + body, knee},        {cx + neck, neckBottom},      {cx + neck, top + h * 0.04f},
                                   {cx + neck * 1.25f, top}};
        // The fill leaves out the first and last points, which are the flared lip, so the pale
        // body begins where the neck runs straight.
        canvas.Fill({flask.begin() + 1, flask.end() - 1}, Rgba(1, 1, 1, 0.35f * c.a));
        Color glass = Rgba(0.5f * c.r + 0.1f, 0.6f * c.g + 0.1f, 0.75f * c.b + 0.1f, c.a);
        canvas.Polyline(flask, std::max(2.0f, 2.6f * s), glass);
        canvas.Line({cx - body * 0.55f, knee - h * 0.05f}, {cx - neck * 0.7f, neckBottom + h * 0.08f},
                    std::max(1.5f, 2 * s), Rgba(1, 1, 1, 0.7f * c.a));
        return;
    }
    float level = r.y + h * 0.6f, inset = std::max(2.5f, 3 * s);
    // Half-width of the slanted wall at y, interpolated from the neck's end to the knee. In the
    // 100 by 100 box the level at 60 is 22/50 of the way down, which gives about 22.6; the inset
    // then leaves a gap between liquid and glass.
    auto wallX = [&](float y) { return neck + (body - neck) * (y - neckBottom) / (knee - neckBottom); };
    float lw = wallX(level) - inset;
    std::vector<Vec2> inside = {{cx - lw, level},
                                {cx + lw, level},
                                {cx + body - inset, knee},
                                {cx + foot - inset, bottom - inset},
                                {cx - foot + inset, bottom - inset},
                                {cx - body + inset, knee}};
    // The floor on alpha is itself scaled by the context's, so a pale liquid still shows but fades
    // out together with its panel.
    Color lc = Alpha(c, std::max(c.a, 0.6f * context.alpha));
    canvas.FillGradient(inside, Lighter(lc, 0.2f), Darker(lc, 0.18f));
    canvas.Line({cx - lw, level}, {cx + lw, level}, std::max(1.5f, 2 * s), Alpha(Lighter(lc, 0.55f), lc.a));
}

int LumpPicture::Variant() const {
    auto* image = Owner().GetComponent<engine::ui::Image>();
    if (!image) return 0;
    auto it = std::find(variants.begin(), variants.end(), image->sprite);
    // Places past the fourth are held at 3: with six variants, the last three all show powder.
    return it == variants.end() ? 0 : std::min(3, static_cast<int>(it - variants.begin()));
}

void LumpPicture::Draw(Canvas& canvas, const DrawContext& context) {
    const Rect& r = context.rect;
    const Color c = Tint(*this, context);
    if (!Visible(r, c)) return;
    const float s = std::max(0.3f, context.scale);
    const float cx = r.x + r.width * 0.5f;
    const float m = std::min(r.width, r.height);
    const int variant = Variant();
    Color lc = Alpha(c, std::max(c.a, 0.85f * context.alpha));
    // Ten corners at 0.78 to 1.08 of `radius`, flattened to 0.82 in height. Multiplying the seed
    // by 17 keeps the rocks' hash inputs apart: seed 1 uses 17 to 26, seed 2 uses 34 to 43.
    auto rock = [&](Vec2 centre, float radius, uint32_t seed) {
        std::vector<Vec2> pts;
        for (int i = 0; i < 10; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / 10.0f;
            float k = radius * (0.78f + 0.3f * Hash01(seed * 17u + static_cast<uint32_t>(i)));
            pts.push_back({centre.x + k * std::cos(a), centre.y + k * std::sin(a) * 0.82f});
        }
        canvas.FillGradient(pts, Lighter(lc, 0.28f), Darker(lc, 0.3f));
        canvas.Polyline(pts, std::max(1.0f, 1.5f * s), Alpha(Darker(lc, 0.45f), lc.a), true);
        canvas.SoftDot({centre.x - radius * 0.3f, centre.y - radius * 0.3f}, radius * 0.45f, Rgba(1, 1, 1, 0.45f * lc.a));
    };
    Vec2 mid{cx, r.y + r.height * 0.55f};
    if (variant == 0) {
        rock(mid, m * 0.36f, 1);
    } else if (variant == 1) {
        rock({mid.x - m * 0.16f, mid.y + m * 0.04f}, m * 0.26f, 2);
        rock({mid.x + m * 0.18f, mid.y - m * 0.02f}, m * 0.22f, 3);
    } else if (variant == 2) {
        rock({mid.x - m * 0.22f, mid.y + m * 0.08f}, m * 0.18f, 4);
        rock({mid.x + m * 0.2f, mid.y + m * 0.1f}, m * 0.17f, 5);
        rock({mid.x, mid.y - m * 0.12f}, m * 0.19f, 6);
    } else {
        // Powder: a soft mound with loose grains.
        std::vector<Vec2> mound;
        float bw = m * 0.42f, bh = m * 0.34f, by = mid.y + m * 0.22f;
        for (int i = 0; i <= 16; ++i) {
            // u runs from -1 to 1 across the mound, so 1 - u * u is zero at both feet and one at
            // the peak; the max keeps the base of the power from going negative.
            float u = 2 * static_cast<float>(i) / 16.0f - 1;
            mound.push_back({mid.x + bw * u, by - bh * std::pow(std::max(0.0f, 1 - u * u), 0.8f)});
        }
        canvas.FillGradient(mound, Lighter(lc, 0.25f), Darker(lc, 0.25f));
        for (int i = 0; i < 9; ++i) {
            auto k = static_cast<uint32_t>(i);
            canvas.Circle({mid.x + (Hash01(k) - 0.5f) * bw * 2.2f, by + (Hash01(k + 40u) - 0.2f) * m * 0.06f},
                          std::max(1.0f, m * 0.02f), Darker(lc, 0.15f));
        }
    }
}

void CloudPicture::Draw(Canvas& canvas, const DrawContext& context) {
    const Rect& r = context.rect;
    const Color c = Tint(*this, context);
    if (!Visible(r, c)) return;
    const float s = std::max(0.3f, context.scale);
    const float m = std::min(r.width, r.height);
    Color cc = Alpha(c, std::max(c.a, 0.55f * context.alpha));
    struct Puff {
        float x, y, r;
    };
    const Puff puffs[5] = {{0.3f, 0.58f, 0.2f}, {0.5f, 0.45f, 0.26f}, {0.7f, 0.58f, 0.2f}, {0.42f, 0.66f, 0.18f},
                           {0.6f, 0.67f, 0.18f}};
    // The darker, larger discs all go down before the plain ones, so the rim shows around the
    // cloud as a whole and not between its puffs.
    for (auto& p : puffs)
        canvas.Circle({r.x + r.width * p.x, r.y + r.height * p.y}, m * p.r + 2 * s, Alpha(Darker(cc, 0.3f), cc.a * 0.7f));
    for (auto& p : puffs) canvas.Circle({r.x + r.width * p.x, r.y + r.height * p.y}, m * p.r, cc);
    canvas.SoftDot({r.x + r.width * 0.46f, r.y + r.height * 0.38f}, m * 0.16f, Rgba(1, 1, 1, 0.45f * cc.a));
}

} // namespace lab::draw
