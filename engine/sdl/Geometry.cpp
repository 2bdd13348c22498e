/*
 * Works out the shapes, positions and lists that drawing needs, without drawing anything or
 * keeping state between calls. Camera points become top-left screen pixels, while vessel shapes
 * stay in their own units with y up from the base. Liquid goes from a fill level to a rest height,
 * then to columns fitted between the inner floor and the rim, then to one closed polygon.
 * Particles are computed afresh from index and time. Markup is split into runs and then placed
 * line by line, and a walk of the scene tree flattens widgets with their inherited alpha and clip.
 */
#include "engine/sdl/Geometry.h"

#include "engine/Camera.h"

#include <algorithm>
#include <cmath>

namespace engine::sdl {

namespace {

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// With lo above hi the result is lo, where std::clamp would be undefined. LiquidColumns and
// RoundedRect can pass such ranges.
float Clamp(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }
// The whole part is removed in double, before narrowing, so a long running time keeps its
// fraction. Negative input wraps upwards: -0.25 gives 0.75.
float Fract(double v) { return static_cast<float>(v - std::floor(v)); }

} // namespace

// ------------------------------------------------------------------ projection

View ViewOf(const Camera& camera, float width, float height) {
    View v;
    v.position = camera.Position();
    v.right = camera.Right();
    v.up = camera.Up();
    v.forward = camera.Forward();
    v.fieldOfView = camera.fieldOfView;
    v.width = width;
    v.height = height;
    return v;
}

// Distance in pixels at which one world unit covers one pixel. The field of view is vertical and
// in degrees, so dividing by 360 gives half the angle in radians: 60 degrees at height 600 gives
// 300 / 0.577, about 520. A tangent that is not positive falls back to the view height.
static float FocalPixels(const View& view) {
    float tanHalf = std::tan(view.fieldOfView * kPi / 360.0f);
    return tanHalf > 0 ? (view.height * 0.5f) / tanHalf : view.height;
}

Projected WorldToScreen(const View& view, Vec3 world) {
    Vec3 d = world - view.position;
    Projected p;
    p.depth = Dot(d, view.forward);
    // depth keeps its real value, negative behind the camera; only the divisor below is held at
    // the limit, so the division never meets zero.
    p.inFront = p.depth > 1e-4f;
    // Behind the camera the point is pushed far off screen instead of mirrored.
    float z = p.inFront ? p.depth : 1e-4f;
    float f = FocalPixels(view) / z;
    p.x = view.width * 0.5f + Dot(d, view.right) * f;
    // Subtracted because screen y grows downwards while the camera's up vector points up.
    p.y = view.height * 0.5f - Dot(d, view.up) * f;
    return p;
}

// Uses the same depth limit as WorldToScreen, so a point that is not in front gets size 0.
float PixelsPerUnit(const View& view, float depth) { return depth > 1e-4f ? FocalPixels(view) / depth : 0.0f; }

// r.y is one horizontal edge and the result holds the opposite one: at screen height 600, y 100
// with height 50 becomes 450. Applying it twice gives the first rectangle back.
ui::Rect FlipRect(const ui::Rect& r, float screenHeight) { return {r.x, screenHeight - r.y - r.height, r.width, r.height}; }

ui::Rect Intersect(const ui::Rect& a, const ui::Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet give a zero width or height, never a negative one.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// ------------------------------------------------------------------ vessel

std::vector<Vec2> VesselOutline(const VesselShape& s, int cornerSegments) {
    // At least one segment, since the arc divides by this count.
    cornerSegments = std::max(1, cornerSegments);
    // The corner may not exceed the radius or half the height, or the arcs would cross each other
    // or rise past the middle.
    const float r = s.radius, c = Clamp(s.corner, 0.0f, std::min(s.radius, s.height * 0.5f));
    std::vector<Vec2> pts;
    pts.push_back({-r - s.lip, s.height});
    pts.push_back({-r, s.height - s.lip});
    auto arc = [&](Vec2 centre, float from, float to) {
        for (int i = 0; i <= cornerSegments; ++i) {
            float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(cornerSegments);
            pts.push_back({centre.x + c * std::cos(a), centre.y + c * std::sin(a)});
        }
    };
    // The path is open: down the left side from the rim, round the bottom and up the right. The
    // left arc runs from (-r, c) to (-r + c, 0) and the right one from (r - c, 0) to (r, c), which
    // gives 2 * (cornerSegments + 1) points between the four rim points.
    arc({-r + c, c}, kPi, 1.5f * kPi);
    arc({r - c, c}, 1.5f * kPi, 2 * kPi);
    pts.push_back({r, s.height - s.lip});
    pts.push_back({r + s.lip, s.height});
    return pts;
}

// Taking the wall off the outer corner gives both arcs the same centre, so the glass is equally
// thick round the bend. The minimum keeps a small curve when the wall is as thick as the corner.
static float InnerCorner(const VesselShape& s) { return std::max(0.01f, s.corner - s.wall); }

// Half the inner width at height y: zero up to the floor, full above the corner, and a circle
// between. With radius 1, wall 0.1 and corner 0.3, y = 0.2 gives 0.7 + sqrt(0.04 - 0.01), about
// 0.873.
float InnerHalfWidth(const VesselShape& s, float y) {
    const float ri = s.radius - s.wall, ci = InnerCorner(s);
    if (y <= s.wall) return 0;
    if (y >= s.wall + ci) return ri;
    float dy = s.wall + ci - y;
    return ri - ci + std::sqrt(std::max(0.0f, ci * ci - dy * dy));
}

// The same curve read the other way, from x to floor height. In that vessel x = 0.8 gives 0.3 -
// 0.173, about 0.127; past the inner wall it stays at the top of the corner.
float InnerFloor(const VesselShape& s, float x) {
    const float ri = s.radius - s.wall, ci = InnerCorner(s);
    float ax = std::fabs(x);
    if (ax <= ri - ci) return s.wall;
    if (ax >= ri) return s.wall + ci;
    float dx = ax - (ri - ci);
    return s.wall + ci - std::sqrt(std::max(0.0f, ci * ci - dx * dx));
}

float SurfaceHeight(const VesselShape& s, float fill) {
    const float top = s.height - s.lip * 1.5f; // a full beaker still shows its rim
    return s.wall + Clamp(fill, 0, 1) * (top - s.wall);
}

// Never zero for a vessel with height: calm liquid still moves by 0.0036 of the height, and the
// limits on both inputs cap it at about 0.19.
float WaveAmplitude(const VesselShape& s, float turbulence, float waveFrequency) {
    float t = Clamp(turbulence, 0, 2);
    float f = Clamp(waveFrequency, 0, 3);
    return s.height * (0.006f + 0.05f * t) * (0.6f + 0.4f * f);
}

std::vector<LiquidColumn> LiquidColumns(const VesselShape& s, float fill, const LiquidWave& wave, int columns) {
    std::vector<LiquidColumn> out;
    // Written as a negation so that a NaN fill is refused too.
    if (!(fill > 0) || columns < 1) return out;
    const float level = SurfaceHeight(s, fill);
    // All columns share the width at the rest level, so a crest inside the rounded corner does not
    // spread sideways.
    const float half = InnerHalfWidth(s, level);
    if (half <= 0) return out;
    const float width = 2 * (s.radius - s.wall);
    const float ceiling = s.height - s.lip * 0.5f;
    out.reserve(static_cast<size_t>(columns) + 1);
    for (int i = 0; i <= columns; ++i) {
        float x = -half + 2 * half * static_cast<float>(i) / static_cast<float>(columns);
        // The wave is measured against the full inner width, not the current one, so its length
        // stays the same as the level falls into the corner. Frequency 1 is one whole wave from
        // wall to wall.
        float u = x / width * 2 * kPi * std::max(0.25f, wave.frequency);
        // Two harmonics read as a moving liquid rather than a sine drawing.
        float h = std::sin(u + wave.phase) * 0.75f + std::sin(2.3f * u - 1.7f * wave.phase) * 0.25f;
        float bottom = InnerFloor(s, x);
        // The weights of h add up to 1, so the surface moves by at most the amplitude. A trough
        // stops at the floor and a crest half a lip below the rim.
        float top = Clamp(level + wave.amplitude * h, bottom, ceiling);
        out.push_back({x, top, bottom});
    }
    return out;
}

std::vector<Vec2> LiquidPolygon(const VesselShape& s, float fill, const LiquidWave& wave, int columns) {
    auto cols = LiquidColumns(s, fill, wave, columns);
    std::vector<Vec2> poly;
    poly.reserve(cols.size() * 2);
    for (const auto& c : cols) poly.push_back({c.x, c.top});
    // Bottoms are added right to left so the outline closes without crossing itself.
    for (auto it = cols.rbegin(); it != cols.rend(); ++it) poly.push_back({it->x, it->bottom});
    return poly;
}

std::vector<Vec2> RoundedRect(const ui::Rect& r, float radius, int cornerSegments) {
    // Half the shorter side is the most that fits; a rectangle with negative size ends up with
    // radius 0.
    radius = Clamp(radius, 0, std::min(r.width, r.height) * 0.5f);
    cornerSegments = std::max(1, cornerSegments);
    std::vector<Vec2> pts;
    const Vec2 centres[4] = {{r.x + radius, r.y + radius},
                             {r.x + r.width - radius, r.y + radius},
                             {r.x + r.width - radius, r.y + r.height - radius},
                             {r.x + radius, r.y + r.height - radius}};
    // Each quarter turn starts at the angle where the one before it ended, so the corners join
    // into one loop in the order of centres.
    const float starts[4] = {kPi, 1.5f * kPi, 0, 0.5f * kPi};
    for (int k = 0; k < 4; ++k) {
        // A square corner needs one point; the arc would repeat it cornerSegments + 1 times.
        if (radius <= 0) {
            pts.push_back(centres[k]);
            continue;
        }
        for (int i = 0; i <= cornerSegments; ++i) {
            float a = starts[k] + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(cornerSegments);
            pts.push_back({centres[k].x + radius * std::cos(a), centres[k].y + radius * std::sin(a)});
        }
    }
    return pts;
}

// ------------------------------------------------------------------ particles

ParticleKind KindOfEffect(std::string_view n) {
    if (n == "Gas") return ParticleKind::Gas;
    if (n == "Bubbles") return ParticleKind::Bubbles;
    if (n == "Fire") return ParticleKind::Fire;
    if (n == "Burner flame") return ParticleKind::BurnerFlame;
    if (n == "Explosion") return ParticleKind::Explosion;
    if (n == "Fireworks") return ParticleKind::Fireworks;
    // Powders match by prefix; every other name must match whole and in the same case, or it
    // becomes a Sparkle.
    if (n.starts_with("Powder") || n.starts_with("Precipitate")) return ParticleKind::Powder;
    if (n == "main stream" || n == "sub stream" || n == "Pouring stream") return ParticleKind::Stream;
    if (n == "splash") return ParticleKind::Splash;
    return ParticleKind::Sparkle;
}

// Mixes the bits of n so that neighbouring indices give unrelated values from 0 to 1. The same n
// gives the same value, which is what lets particles go without stored state.
float Hash01(uint32_t n) {
    n ^= n >> 16;
    n *= 0x7feb352dU;
    n ^= n >> 15;
    n *= 0x846ca68bU;
    n ^= n >> 16;
    return static_cast<float>(n) / 4294967296.0f;
}

ParticleSample SampleParticle(ParticleKind kind, int index, double time, float lifetime, float reach) {
    const auto i = static_cast<uint32_t>(index);
    if (!(lifetime > 0)) lifetime = 1;
    const float phase = Hash01(i * 7919u + 1u);
    const float r1 = Hash01(i * 3u + 11u), r2 = Hash01(i * 5u + 23u), r3 = Hash01(i * 13u + 37u);
    const float t = static_cast<float>(time);
    ParticleSample p;
    // Each particle restarts every lifetime, shifted by its own phase so they do not all start
    // together. Time 5, lifetime 2 and phase 0.25 make 2.75, so life is 0.75.
    p.life = Fract(time / lifetime + phase);
    const float life = p.life;
    switch (kind) {
    case ParticleKind::Gas:
        p.offset = {(r1 - 0.5f) * 0.45f * (0.4f + life) + std::sin(t * 1.3f + r2 * 6.28f) * 0.06f * life, reach * life};
        p.size = 0.05f + 0.16f * life;
        // Zero at both ends of life, which hides the jump back to the start.
        p.alpha = 0.6f * std::sin(kPi * life);
        break;
    case ParticleKind::Bubbles:
        p.offset = {(r1 - 0.5f) * 0.7f + std::sin(t * 6 + r2 * 6.28f) * 0.015f, reach * life};
        p.size = 0.012f + 0.02f * r3;
        p.alpha = 0.85f * (1 - life * life * life * life);
        break;
    case ParticleKind::Fire:
    case ParticleKind::BurnerFlame:
        p.offset = {(r1 - 0.5f) * 0.45f * (1 - life) + std::sin(t * 9 + r2 * 6.28f) * 0.03f * life,
                    reach * life * (0.6f + 0.4f * r3)};
        p.size = (0.09f + 0.05f * r2) * (1 - 0.8f * life);
        p.alpha = 1 - life;
        break;
    case ParticleKind::Explosion: {
        float a = r1 * 2 * kPi;
        // Fast at first, then slowing: half way through its life a particle has covered 0.875 of
        // its distance.
        float out = 1 - (1 - life) * (1 - life) * (1 - life);
        float d = reach * (0.3f + 0.7f * r2) * out;
        p.offset = {std::cos(a) * d, std::sin(a) * d * 0.8f};
        p.size = 0.02f + 0.07f * (1 - life);
        p.alpha = std::pow(1 - life, 1.5f);
        break;
    }
    case ParticleKind::Fireworks: {
        float vx = (r1 - 0.5f) * 1.6f * reach, vy = (0.8f + 0.7f * r2) * reach;
        // Rises to half of vy at life 0.625, then falls back to 0.32 of it by the end.
        p.offset = {vx * life, vy * (life - 0.8f * life * life) * 1.6f};
        p.size = 0.015f + 0.01f * r3;
        p.alpha = 1 - life;
        break;
    }
    case ParticleKind::Powder:
        // Squared life makes the fall speed up, with a quarter of reach covered at half life;
        // Stream falls at constant speed.
        p.offset = {(r1 - 0.5f) * 0.12f * (1 + life), -reach * life * life};
        p.size = 0.01f + 0.01f * r2;
        p.alpha = 1;
        break;
    case ParticleKind::Stream:
        p.offset = {(r1 - 0.5f) * 0.03f, -reach * life};
        p.size = 0.012f + 0.008f * r2;
        p.alpha = 0.9f;
        break;
    case ParticleKind::Splash: {
        float vx = (r1 - 0.5f) * 0.4f, vy = 0.12f * (0.5f + r2);
        // 4 * life * (1 - life) peaks at 1 in mid-life and returns to 0, so drops land at the
        // height they left. Reach plays no part here.
        p.offset = {vx * life, vy * 4 * life * (1 - life)};
        p.size = 0.01f + 0.006f * r3;
        p.alpha = 1 - life;
        break;
    }
    case ParticleKind::Sparkle: {
        float a = r1 * 2 * kPi + t * (0.5f + r2);
        float rad = reach * (0.2f + 0.8f * r3) * std::sqrt(life);
        p.offset = {std::cos(a) * rad, std::sin(a) * rad * 0.6f + 0.3f * life * reach};
        p.size = 0.012f + 0.03f * (1 - life);
        p.alpha = std::sin(kPi * life);
        break;
    }
    }
    return p;
}

int ParticlesToDraw(ParticleKind kind, int live) {
    int cap = kind == ParticleKind::Explosion ? 160 : (kind == ParticleKind::Stream ? 60 : 120);
    return std::clamp(live, 0, cap);
}

// ------------------------------------------------------------------ text

std::vector<MarkupRun> ParseMarkup(std::string_view text) {
    std::vector<MarkupRun> runs;
    MarkupRun cur;
    // Ends the current run but keeps its line and subscript state. Empty runs are dropped:
    // "H<sub>2</sub>O" gives "H", "2" and "O", and an empty tag pair gives nothing.
    auto flush = [&] {
        if (!cur.text.empty()) runs.push_back(cur);
        cur.text.clear();
    };
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, 5, "<sub>") == 0) {
            flush();
            cur.subscript = true;
            i += 5;
        } else if (text.compare(i, 6, "</sub>") == 0) {
            flush();
            cur.subscript = false;
            i += 6;
        } else if (text.compare(i, 2, "\r\n") == 0 || text[i] == '\n') {
            flush();
            // Counted even when the line holds no text, so blank lines keep their place.
            ++cur.line;
            i += text[i] == '\r' ? 2 : 1;
        } else {
            cur.text += text[i++];
        }
    }
    flush();
    return runs;
}

// Must count breaks as ParseMarkup does, because LayoutMarkup uses a run's line as an index into
// an array of this size.
int CountLines(std::string_view text) {
    int lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') ++lines;
    return lines;
}

TextLayout LayoutMarkup(std::string_view text, float size, const LineMetrics& metrics, const MeasureFn& measure) {
    TextLayout out;
    // A break at the very end starts no empty line: an equation's outputs
    // label may end with one, and an empty last line would lift the text.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const int lines = CountLines(text);
    out.lineWidths.assign(static_cast<size_t>(lines), 0.0f);
    for (auto& run : ParseMarkup(text)) {
        PlacedRun p;
        p.subscript = run.subscript;
        p.line = run.line;
        p.size = run.subscript ? size * kSubscriptScale : size;
        p.width = measure ? measure(run.text, p.size) : 0;
        auto line = static_cast<size_t>(run.line);
        // A run starts where its line has got to so far: widths 14, 6 and 15 give x 0, 14 and 20,
        // and a line width of 35.
        p.x = out.lineWidths[line];
        p.baseline = metrics.ascent + static_cast<float>(run.line) * metrics.lineSkip +
                     (run.subscript ? size * kSubscriptDrop : 0.0f);
        out.lineWidths[line] += p.width;
        // Moved only after measuring, which still needs the text.
        p.text = std::move(run.text);
        out.runs.push_back(std::move(p));
    }
    for (float w : out.lineWidths) out.width = std::max(out.width, w);
    out.height = static_cast<float>(lines) * metrics.lineSkip;
    return out;
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            // One bad byte gives one replacement character and decoding resumes at the next byte,
            // so 0xC3 followed by "A" still yields the "A".
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        // The mask drops the length bits of the first byte. For 0xC3 0xA9 it leaves 3, and 3 << 6
        // | 0x29 is U+00E9.
        char32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

std::string EncodeUtf8(char32_t cp) {
    std::string out;
    auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
    return out;
}

// Byte offset after that many characters, stopping at the end of the text. Continuation bytes are
// stepped over with their first byte, so well-formed text is never cut inside a character.
size_t Utf8Offset(std::string_view s, int codePoints) {
    size_t i = 0;
    for (int n = 0; n < codePoints && i < s.size(); ++n) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return i;
}

std::vector<FontRun> SplitByFont(std::string_view utf8, const std::function<int(char32_t)>& fontFor) {
    std::vector<FontRun> runs;
    std::string pending; // characters any font draws, before the first real run
    for (char32_t cp : DecodeUtf8(utf8)) {
        int f = fontFor ? fontFor(cp) : 0;
        std::string bytes = EncodeUtf8(cp);
        // A negative index means any font will do. Such characters join the run before them, or
        // wait for the first run, so spaces and the like do not split the text.
        if (f < 0) {
            if (runs.empty())
                pending += bytes;
            else
                runs.back().text += bytes;
        } else if (!runs.empty() && runs.back().font == f) {
            runs.back().text += bytes;
        } else {
            runs.push_back({f, runs.empty() ? pending + bytes : bytes});
        }
    }
    // Text that no font claimed still has to be drawn, so it goes to font 0.
    if (runs.empty() && !pending.empty()) runs.push_back({0, pending});
    return runs;
}

// ------------------------------------------------------------------ widgets

static void CollectWidgets(SceneObject& obj, float alpha, bool clipped, ui::Rect clip, float screenHeight,
                           std::vector<WidgetItem>& out) {
    // Checking the object's own flag is enough, as the walk never goes below an inactive parent
    // and WidgetDrawList has checked those above the canvas.
    if (!obj.ActiveSelf() || obj.IsDestroying()) return;
    for (auto* group : obj.GetComponents<ui::CanvasGroup>())
        if (group->Enabled()) alpha *= group->Alpha();
    if (alpha <= 0.001f) return;
    if (auto* rt = obj.GetComponent<ui::RectTransform>()) {
        // Built before clip changes, so a scroll view is cut by the views around it and only its
        // children by its own rectangle.
        WidgetItem item{&obj, alpha, FlipRect(rt->ScreenRect(), screenHeight), clipped, clip};
        out.push_back(item);
        if (obj.GetComponent<ui::ScrollView>()) {
            clip = clipped ? Intersect(clip, item.rect) : item.rect;
            clipped = true;
        }
    }
    // Parents come before their children in the list. Alpha and clip are passed by value, so one
    // branch cannot affect its siblings.
    for (auto* child : obj.transform.Children()) CollectWidgets(child->Owner(), alpha, clipped, clip, screenHeight, out);
}

std::vector<WidgetItem> WidgetDrawList(SceneObject& canvas, float screenHeight) {
    std::vector<WidgetItem> out;
    if (!canvas.ActiveInHierarchy()) return out;
    // Groups above the canvas count too.
    float alpha = 1;
    // Starts at the parent because CollectWidgets applies the canvas's own groups; starting at the
    // canvas would count them twice.
    for (Transform* t = canvas.transform.Parent(); t; t = t->Parent())
        for (auto* group : t->Owner().GetComponents<ui::CanvasGroup>())
            if (group->Enabled()) alpha *= group->Alpha();
    CollectWidgets(canvas, alpha, false, {}, screenHeight, out);
    return out;
}

} // namespace engine::sdl
