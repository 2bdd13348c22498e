// The room behind the bench: wall, shelf and its bottles.
#include "lab/draw/DrawCommon.h"

#include <algorithm>
#include <vector>

namespace lab::draw {

std::vector<engine::Rect> ShelfBottles(float W, float H, float seam) {
    const float shelfY = seam * 0.36f, shelfX0 = W * 0.66f, shelfX1 = W * 0.96f;
    // Sized by the shorter side, so a tall screen does not grow them wider
    // than their places on the shelf.
    const float u = std::min(W, H) / 720.0f;
    const float pitch = (shelfX1 - shelfX0) * 0.2f;
    std::vector<engine::Rect> out;
    for (int i = 0; i < 5; ++i) {
        float cx = shelfX0 + pitch * (0.5f + static_cast<float>(i));
        float bh = (46 + 14 * Hash01(static_cast<uint32_t>(i) + 5u)) * u;
        float bw = std::min((26 + 8 * Hash01(static_cast<uint32_t>(i))) * u, pitch * 0.8f);
        float h = bh * 0.72f;
        out.push_back({cx - bw / 2, shelfY - h, bw, h});
    }
    return out;
}

void BackdropDrawable::Draw(Canvas& canvas, const DrawContext& context) {
    const float W = canvas.Width(), H = canvas.Height();
    float benchY = -kBenchBelow;
    if (auto* v = vessel.Get()) {
        VesselFrame f = v->Frame();
        benchY = f.base.y - kBenchBelow * f.scale.y;
    }
    float seam = H * 0.76f;
    if (context.view) {
        Projected back = WorldToScreen(*context.view, {0, benchY, 1.6f});
        if (back.inFront) seam = std::clamp(back.y, H * 0.35f, H * 0.97f);
    }
    // The room does not move: it is painted once for each seam and size.
    const auto version = static_cast<uint64_t>(std::llround(seam * 4));
    canvas.CachedLayer("lab backdrop", version, [W, H, seam](Canvas& c) {
        // The wall: dusk blue, lighter towards the bench, with faint tiles.
        c.FillGradient({{0, 0}, {W, 0}, {W, seam}, {0, seam}}, Rgba(0.13f, 0.18f, 0.28f, 1),
                       Rgba(0.25f, 0.33f, 0.46f, 1));
        const float tile = std::max(24.0f, H / 11.0f);
        int row = 0;
        for (float y = seam - tile; y > -tile; y -= tile, ++row) {
            c.Line({0, y}, {W, y}, 1, Rgba(1, 1, 1, 0.035f));
            float off = (row % 2) ? tile : 0;
            for (float x = off; x < W; x += 2 * tile) c.Line({x, y}, {x, y + tile}, 1, Rgba(1, 1, 1, 0.025f));
        }
        // A lamp's warm pool of light behind the vessel.
        c.SoftDot({W * 0.5f, seam * 0.62f}, std::max(W, H) * 0.42f, Rgba(1, 0.93f, 0.8f, 0.13f));

        // A shelf of bottles on the right.
        const float shelfY = seam * 0.36f, shelfX0 = W * 0.66f, shelfX1 = W * 0.96f;
        const float u = std::min(W, H) / 720.0f;
        const Color bottles[5] = {Rgba(0.45f, 0.8f, 0.6f, 0.55f), Rgba(0.95f, 0.6f, 0.35f, 0.55f),
                                  Rgba(0.55f, 0.6f, 0.95f, 0.55f), Rgba(0.95f, 0.85f, 0.4f, 0.55f),
                                  Rgba(0.85f, 0.5f, 0.75f, 0.55f)};
        const std::vector<engine::Rect> bodies = ShelfBottles(W, H, seam);
        for (size_t i = 0; i < bodies.size(); ++i) {
            const engine::Rect body = bodies[i];
            const float cx = body.x + body.width / 2, bw = body.width, bh = body.height / 0.72f;
            c.Fill(engine::RoundedRect(body, 6 * u), Alpha(kGlass, 0.16f));
            c.Fill(engine::RoundedRect(
                       {body.x + 3 * u, body.y + body.height * 0.35f, body.width - 6 * u, body.height * 0.65f - 3 * u},
                       4 * u),
                   bottles[i % 5]);
            c.Fill(engine::RoundedRect({cx - bw * 0.18f, shelfY - bh, bw * 0.36f, bh * 0.3f}, 2 * u),
                   Alpha(kGlass, 0.2f));
            c.Fill(engine::RoundedRect({cx - bw * 0.22f, shelfY - bh - 5 * u, bw * 0.44f, 7 * u}, 2 * u),
                   Rgba(0.55f, 0.38f, 0.26f, 0.9f));
        }
        c.Fill(engine::RoundedRect({shelfX0 - 8 * u, shelfY, shelfX1 - shelfX0 + 16 * u, 8 * u}, 3 * u),
               Rgba(0.5f, 0.36f, 0.26f, 1));
        c.Fill({{shelfX0 - 8 * u, shelfY + 8 * u},
                {shelfX1 + 8 * u, shelfY + 8 * u},
                {shelfX1 + 8 * u, shelfY + 16 * u},
                {shelfX0 - 8 * u, shelfY + 16 * u}},
               Rgba(0, 0, 0, 0.15f));

        // The bench: warm wood, a lit front edge and a shadow against the wall.
        c.FillGradient({{0, seam}, {W, seam}, {W, H}, {0, H}}, Rgba(0.62f, 0.46f, 0.33f, 1),
                       Rgba(0.44f, 0.31f, 0.22f, 1));
        for (int i = 1; i < 6; ++i) {
            float y = seam + (H - seam) * static_cast<float>(i * i) / 36.0f;
            c.Line({0, y}, {W, y}, 1, Rgba(0.3f, 0.2f, 0.12f, 0.12f));
        }
        c.FillGradient({{0, seam}, {W, seam}, {W, seam + 10 * u}, {0, seam + 10 * u}}, Rgba(0, 0, 0, 0.28f),
                       Rgba(0, 0, 0, 0));
        c.Line({0, seam}, {W, seam}, 2 * u, Rgba(1, 0.9f, 0.78f, 0.25f));
    });
}

} // namespace lab::draw
