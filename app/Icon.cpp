#include "app/Icon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace app {

namespace {

struct Rgba {
    float r, g, b, a;
};

// Coordinates in 0..1 across the tile, y down.
bool InRoundedTile(float x, float y) {
    constexpr float kInset = 0.04f, kRadius = 0.2f;
    const float lo = kInset + kRadius, hi = 1 - kInset - kRadius;
    const float cx = std::clamp(x, lo, hi), cy = std::clamp(y, lo, hi);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kRadius * kRadius;
}

// The flask: a neck from y 0.18 to 0.42, then a cone widening to the base.
float FlaskHalfWidth(float y) {
    if (y < 0.18f || y > 0.84f) return -1;
    if (y < 0.42f) return 0.075f;
    return 0.075f + (y - 0.42f) / (0.84f - 0.42f) * (0.31f - 0.075f);
}

bool InFlask(float x, float y) { return std::abs(x - 0.5f) <= FlaskHalfWidth(y); }

bool InCircle(float x, float y, float cx, float cy, float r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

Rgba Sample(float x, float y) {
    if (!InRoundedTile(x, y)) return {0, 0, 0, 0};
    // The tile: deep blue, lighter towards the top.
    Rgba c{0.10f + 0.10f * (1 - y), 0.22f + 0.14f * (1 - y), 0.45f + 0.15f * (1 - y), 1};
    const bool glass = InFlask(x, y);
    const bool rim = y >= 0.15f && y < 0.19f && std::abs(x - 0.5f) <= 0.1f;
    const bool wall = (glass && !InFlask(x, y + 0.025f)) || (glass && !InFlask(x - 0.022f, y)) ||
                      (glass && !InFlask(x + 0.022f, y)) || rim;
    if (wall) return {0.90f, 0.95f, 1.0f, 1};
    if (glass) {
        if (y > 0.58f) { // the liquid
            c = {0.20f, 0.80f - 0.25f * (y - 0.58f), 0.42f, 1};
            for (auto [bx, by, br] :
                 {std::array<float, 3>{0.44f, 0.70f, 0.03f}, {0.56f, 0.76f, 0.022f}, {0.50f, 0.64f, 0.018f}})
                if (InCircle(x, y, bx, by, br)) c = {0.75f, 0.98f, 0.82f, 1};
        } else {
            c = {0.55f, 0.68f, 0.85f, 1}; // air behind the glass
        }
    }
    // Bubbles leaving the neck.
    for (auto [bx, by, br] : {std::array<float, 3>{0.47f, 0.10f, 0.028f}, {0.56f, 0.06f, 0.02f}})
        if (InCircle(x, y, bx, by, br) && !InCircle(x, y, bx, by, br - 0.012f)) c = {0.85f, 0.95f, 1.0f, 1};
    return c;
}

} // namespace

std::vector<uint8_t> DrawIcon(int size) {
    std::vector<uint8_t> pixels(static_cast<size_t>(std::max(size, 0)) * static_cast<size_t>(std::max(size, 0)) * 4);
    constexpr int kSub = 4; // 4 x 4 samples a pixel smooth the edges
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    Rgba s = Sample(
                        (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / kSub) / static_cast<float>(size),
                        (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSub) / static_cast<float>(size));
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            uint8_t* out = &pixels[(static_cast<size_t>(py) * static_cast<size_t>(size) + static_cast<size_t>(px)) * 4];
            auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
            out[0] = a > 0 ? byte(r / a) : 0;
            out[1] = a > 0 ? byte(g / a) : 0;
            out[2] = a > 0 ? byte(b / a) : 0;
            out[3] = byte(a / (kSub * kSub));
        }
    }
    return pixels;
}

} // namespace app
