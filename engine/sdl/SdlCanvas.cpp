/*
 * Turns canvas calls into work for an SDL renderer. Plain shapes become coloured triangles that
 * wait in one shared batch, and the batch goes out when the blend, the clip or the target changes,
 * when it grows too large, or before text or a texture is drawn, so that things land in the order
 * they were asked for. Cached layers and kept pictures run the same drawing methods with a texture
 * as the target, then put the previous target and blend back. A frame starts with Begin and needs
 * End, or its last triangles stay in the batch.
 */
#include "engine/sdl/SdlCanvas.h"

#include "engine/Quality.h"
#include "engine/View.h"
#include "engine/sdl/Fonts.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace engine::sdl {

namespace {

// Clamping comes first, so a colour outside 0 to 1 cannot wrap round in eight bits: 1.2 gives 255,
// and 0.5 gives 127.5, rounded to 128.
Uint8 Channel(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
SDL_Color ToSdl(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

// Rounds outwards, so a clip never cuts a pixel that the rectangle only partly covers: x 10.4 with
// width 5.2 runs from 10 to 16, a width of 6. A negative size becomes 0.
SDL_Rect ToSdlRect(const Rect& r) {
    int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    int x1 = static_cast<int>(std::ceil(r.x + r.width)), y1 = static_cast<int>(std::ceil(r.y + r.height));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

Fonts::Align ToFonts(TextAlign a) {
    return a == TextAlign::Center ? Fonts::Align::Center : a == TextAlign::Right ? Fonts::Align::Right : Fonts::Align::Left;
}

// A kept picture's texture.
struct KeptTexture : PictureCache::Pixels {
    // Takes ownership of the texture, which is destroyed with this object; copying is deleted so
    // that it cannot be destroyed twice.
    KeptTexture(SDL_Texture* t, bool flipped) : texture(t), upsideDown(flipped) {}
    ~KeptTexture() override { SDL_DestroyTexture(texture); }
    KeptTexture(const KeptTexture&) = delete;
    KeptTexture& operator=(const KeptTexture&) = delete;
    SDL_Texture* texture;
    bool upsideDown; // drawn to be shown flipped
};

// Pixels drawn into a clear texture come out premultiplied by their alpha:
// added as they are over what is behind, they give what drawing them there
// directly would have.
SDL_BlendMode PremultipliedBlend() {
    // A red of 1 at alpha 0.5 is stored as 0.5. Shown over a red of 0.4 it gives 0.5 + 0.4 * 0.5 =
    // 0.7, the same as blending it there directly.
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

// Premultiplied ARGB pixels back to straight alpha, for a renderer that
// blends only straight alpha.
void Unpremultiply(std::vector<Uint32>& pixels) {
    for (auto& p : pixels) {
        const Uint32 a = p >> 24;
        // A clear pixel has no colour to recover, and dividing by its alpha would be a division by
        // zero.
        if (a == 0) {
            p = 0;
            continue;
        }
        if (a == 255) continue;
        // Adding a / 2 rounds to the nearest value: a channel of 64 at alpha 128 becomes (16320 +
        // 64) / 128 = 128. The limit of 255 keeps a channel larger than its alpha from spilling
        // into the next one.
        auto channel = [a](Uint32 c) { return std::min<Uint32>(255, (c * 255 + a / 2) / a); };
        p = a << 24 | channel(p >> 16 & 255) << 16 | channel(p >> 8 & 255) << 8 | channel(p & 255);
    }
}

} // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, Fonts& fonts) : renderer_(renderer), fonts_(fonts) {}

// OpenGL keeps a target texture upside down against the window, and an
// edge that runs through the centres of pixels fills them on one side only:
// drawn into such a texture the window's way up, an edge would fill the
// pixels on its other side. Drawn upside down and shown flipped, a picture
// covers exactly the pixels drawing it on the window does.
bool SdlCanvas::FlippedTargets() {
    // The renderer is asked once and the answer kept. Matching only the start of the name takes in
    // "opengles2" as well as "opengl".
    if (flippedTargets_ < 0) {
        SDL_RendererInfo info{};
        const bool gl =
            SDL_GetRendererInfo(renderer_, &info) == 0 && info.name && std::string(info.name).rfind("opengl", 0) == 0;
        flippedTargets_ = gl ? 1 : 0;
    }
    return flippedTargets_ == 1;
}

// With a picture 100 high being drawn upside down, y 30 becomes 70; at other times upsideDown_ is
// 0 and points pass unchanged.
SDL_FPoint SdlCanvas::At(float x, float y) const { return {x, upsideDown_ > 0 ? upsideDown_ - y : y}; }

SdlCanvas::~SdlCanvas() {
    pictures_.Clear();
    // Layers hold bare texture pointers, so unlike the kept pictures they have no destructor to
    // free them.
    for (auto& [key, layer] : layers_)
        if (layer.texture) SDL_DestroyTexture(layer.texture);
}

void SdlCanvas::Begin(float width, float height) {
    width_ = width;
    height_ = height;
    pictures_.NextFrame();
    // Leftover triangles are dropped before ClearClip and SetBlend, since either of those could
    // flush them to the renderer.
    batchVertices_.clear();
    batchIndices_.clear();
    // With the state unknown, ClearClip is sure to reach the renderer even if the last frame ended
    // without a clip.
    clipState_ = ClipState::Unknown;
    ClearClip();
    SetBlend(Blend::Normal);
    SDL_SetRenderDrawColor(renderer_, 30, 38, 56, 255);
    SDL_RenderClear(renderer_);
}

void SdlCanvas::FillGradient(const std::vector<Vec2>& pts, Color top, Color bottom) {
    // Two points enclose no area. One visible end is enough to draw, as the gradient then fades to
    // nothing.
    if (pts.size() < 3 || (top.a <= 0 && bottom.a <= 0)) return;
    float y0 = pts[0].y, y1 = pts[0].y;
    for (auto& p : pts) {
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    std::vector<SDL_Vertex> v;
    v.reserve(pts.size());
    for (auto& p : pts) {
        // The colour follows height within the shape's own span: from y 10 to 30, a point at 15
        // gets t 0.25. A shape with no height takes the top colour instead of dividing by zero.
        // The unmirrored y is used, so top stays top in a picture drawn upside down.
        float t = y1 > y0 ? (p.y - y0) / (y1 - y0) : 0;
        v.push_back({At(p.x, p.y), ToSdl(Color::Lerp(top, bottom, t)), {0, 0}});
    }
    std::vector<int> idx;
    idx.reserve((pts.size() - 2) * 3);
    // A fan from the first point, which fills correctly only when the outline is convex: five
    // points give 0 1 2, 0 2 3 and 0 3 4.
    for (int i = 1; i + 1 < static_cast<int>(pts.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    Submit(v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void SdlCanvas::FillQuad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color ca, Color cb, Color cc, Color cd) {
    SDL_Vertex v[4] = {{At(a.x, a.y), ToSdl(ca), {0, 0}},
                       {At(b.x, b.y), ToSdl(cb), {0, 0}},
                       {At(c.x, c.y), ToSdl(cc), {0, 0}},
                       {At(d.x, d.y), ToSdl(cd), {0, 0}}};
    // The two triangles share the diagonal from a to c, so the corners must be given in order
    // round the quad.
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    Submit(v, 4, idx, 6);
}

void SdlCanvas::SoftDot(Vec2 c, float r, Color color) {
    if (r <= 0.3f || color.a <= 0) return;
    const float detail = Quality::CurveDetail();
    // More segments for larger dots, within limits: at detail 1, radius 5 gives 3, raised to 8;
    // radius 20 gives 12; radius 100 gives 60, cut to 36. The upper limit must not fall below 8,
    // as std::clamp needs its bounds in order.
    int n = std::clamp(static_cast<int>(r * 0.6f * detail), 8, static_cast<int>(36 * detail));
    std::vector<SDL_Vertex> v;
    v.reserve(static_cast<size_t>(n) + 1);
    v.push_back({At(c.x, c.y), ToSdl(color), {0, 0}});
    // The rim keeps the dot's colour and loses only alpha, so the fade does not darken towards the
    // edge.
    SDL_Color edge = ToSdl({color.r, color.g, color.b, 0});
    for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        v.push_back({At(c.x + r * std::cos(a), c.y + r * std::sin(a)), edge, {0, 0}});
    }
    std::vector<int> idx;
    // The remainder closes the circle: with 8 segments, the last triangle joins rim vertex 8 back
    // to vertex 1.
    for (int i = 1; i <= n; ++i) idx.insert(idx.end(), {0, i, i % n + 1});
    Submit(v.data(), static_cast<int>(v.size()), idx.data(), static_cast<int>(idx.size()));
}

void SdlCanvas::Submit(const SDL_Vertex* vertices, int count, const int* indices, int indexCount) {
    // A bound on what waits, so a frame of many shapes holds little.
    constexpr size_t kMostVertices = 16384;
    // Flushing has to come before the base is taken, because it empties the batch. A single shape
    // above the bound is still taken whole.
    if (batchVertices_.size() + static_cast<size_t>(count) > kMostVertices) Flush();
    const int base = static_cast<int>(batchVertices_.size());
    batchVertices_.insert(batchVertices_.end(), vertices, vertices + count);
    // Callers number vertices from 0 within their own shape; with 10 already waiting, index 2
    // becomes 12.
    for (int i = 0; i < indexCount; ++i) batchIndices_.push_back(base + indices[i]);
}

void SdlCanvas::Flush() {
    if (batchIndices_.empty()) return;
    SDL_RenderGeometry(renderer_, nullptr, batchVertices_.data(), static_cast<int>(batchVertices_.size()),
                       batchIndices_.data(), static_cast<int>(batchIndices_.size()));
    batchVertices_.clear();
    batchIndices_.clear();
}

void SdlCanvas::SetBlend(Blend blend) {
    // Triangles without a texture are drawn with the blend mode the renderer has when they are
    // sent, so those gathered under the old mode must go first.
    if (blend != blend_) Flush();
    blend_ = blend;
    SDL_SetRenderDrawBlendMode(renderer_, blend == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
}

void SdlCanvas::ApplyClip(const SDL_Rect* clip) {
    const ClipState state = clip ? ClipState::Rect : ClipState::None;
    const std::array<int, 4> rect =
        clip ? std::array<int, 4>{clip->x, clip->y, clip->w, clip->h} : std::array<int, 4>{};
    // An unknown state matches neither case, so the first clip after a change of target always
    // gets through.
    if (state == clipState_ && rect == clip_) return; // what the renderer has already
    Flush();
    SDL_RenderSetClipRect(renderer_, clip);
    clipState_ = state;
    clip_ = rect;
}

void SdlCanvas::SetClip(const Rect& r) {
    // Mirroring a rectangle turns its bottom edge into its top: in a picture 100 high, y 10 with
    // height 30 starts at 100 - 10 - 30 = 60.
    SDL_Rect clip = ToSdlRect(upsideDown_ > 0 ? Rect{r.x, upsideDown_ - r.y - r.height, r.width, r.height} : r);
    ApplyClip(&clip);
}

void SdlCanvas::ClearClip() { ApplyClip(nullptr); }

void SdlCanvas::SetTarget(SDL_Texture* target) {
    Flush(); // what was gathered belongs to the target before
    SDL_SetRenderTarget(renderer_, target);
    clipState_ = ClipState::Unknown; // each target has a clip of its own
}

Vec2 SdlCanvas::MeasureText(const std::string& markup, float size) { return fonts_.Measure(markup, size); }

ui::LineMetrics SdlCanvas::TextMetrics(float size) { return fonts_.Metrics(size); }

Vec2 SdlCanvas::DrawText(const std::string& markup, float size, Color color, float x, float y, TextAlign align) {
    // Text goes to the renderer at once, so shapes asked for earlier must be sent now or they
    // would cover it.
    Flush();
    return fonts_.RenderText(renderer_, markup, size, color, x, y, ToFonts(align), upsideDown_).size;
}

// For one key, the first call notes version and size and paints directly, the second unchanged
// call paints a texture and copies it, and later ones only copy. A new version or canvas size
// drops the texture and starts again.
void SdlCanvas::CachedLayer(const std::string& key, uint64_t version, const std::function<void(Canvas&)>& paint) {
    const int w = static_cast<int>(std::lround(width_)), h = static_cast<int>(std::lround(height_));
    if (w <= 0 || h <= 0) return;
    Layer& layer = layers_[key];
    const bool sameAsLastTime = layer.version == version && layer.width == w && layer.height == h;
    if (!layer.texture || !sameAsLastTime) {
        // A layer seen once is drawn directly; only one asked for again
        // unchanged is worth a texture (the first frame stays as quick as it
        // would be without one).
        if (!sameAsLastTime || !SDL_RenderTargetSupported(renderer_)) {
            if (layer.texture) SDL_DestroyTexture(layer.texture);
            layer = {nullptr, version, w, h};
            paint(*this);
            return;
        }
        layer.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        // The entry keeps its version and size, so the next unchanged call tries to make the
        // texture again.
        if (!layer.texture) {
            paint(*this);
            return;
        }
        SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_BLEND);
        SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
        const Blend blend = blend_;
        SetTarget(layer.texture);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        SetBlend(Blend::Normal);
        paint(*this);
        // A layer that covers the whole canvas (the room) is copied, not
        // blended: the same pixels at a fraction of the work.
        Flush();
        // Opaque reads the current target, so this must run after the flush and before the
        // previous target returns.
        if (Opaque(w, h)) SDL_SetTextureBlendMode(layer.texture, SDL_BLENDMODE_NONE);
        SetTarget(previous);
        SetBlend(blend);
        ClearClip();
        ++layerPaints_;
    }
    Flush();
    SDL_RenderCopy(renderer_, layer.texture, nullptr, nullptr);
}

bool SdlCanvas::Opaque(int width, int height) {
    std::vector<Uint32> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // A failed read counts as not opaque, which leaves the layer blended. In this format alpha is
    // the top byte.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0) return false;
    return std::all_of(pixels.begin(), pixels.end(), [](Uint32 p) { return p >> 24 == 255; });
}

// Records the painting first, so its bounds and hash are known before anything is drawn. The cache
// then decides whether to replay it directly, paint it into a texture, or show the one it has;
// failure to make a texture falls back to replaying.
void SdlCanvas::KeptPicture(uint64_t key, const Rect* clip, const std::function<void(Canvas&)>& paint) {
    PictureRecorder picture(*this);
    paint(picture);
    const auto area = picture.Bounds();
    using Use = PictureCache::Use;
    constexpr int kLargest = 4096;
    const bool keepable = picture.Keepable() && area.width > 0 && area.height > 0 && area.width <= kLargest &&
                          area.height <= kLargest && SDL_RenderTargetSupported(renderer_);
    Use use = keepable ? pictures_.Look(key, picture.Hash(), area.width, area.height) : Use::Draw;
    if (use == Use::Keep) {
        if (auto kept = PaintKept(picture, area))
            pictures_.Keep(key, std::move(kept));
        else
            use = Use::Draw;
    }
    auto* kept = use == Use::Draw ? nullptr : static_cast<KeptTexture*>(pictures_.Kept(key));
    if (!kept) {
        // The replay may change the blend, so the caller's is put back.
        const Blend blend = blend_;
        picture.Replay(*this, 0, 0, clip);
        SetBlend(blend);
        return;
    }
    // The texture is painted without this clip, so one kept picture can be shown under a different
    // clip each time.
    if (clip)
        SetClip(*clip);
    else
        ClearClip();
    Flush();
    const SDL_Rect dst{area.x, area.y, area.width, area.height};
    if (kept->upsideDown)
        SDL_RenderCopyEx(renderer_, kept->texture, nullptr, &dst, 0, nullptr, SDL_FLIP_VERTICAL);
    else
        SDL_RenderCopy(renderer_, kept->texture, nullptr, &dst);
}

std::unique_ptr<PictureCache::Pixels> SdlCanvas::PaintKept(const PictureRecorder& picture,
                                                           const PictureRecorder::Area& area) {
    SDL_Texture* target =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, area.width, area.height);
    if (!target) return nullptr;
    // Setting the mode fails on a renderer that cannot blend this way; the first picture settles
    // it for the canvas's lifetime.
    if (premultiplied_ < 0) premultiplied_ = SDL_SetTextureBlendMode(target, PremultipliedBlend()) == 0 ? 1 : 0;
    SDL_Texture* previous = SDL_GetRenderTarget(renderer_);
    // The caller's clip is read while its target is still current, because changing the target
    // changes the clip.
    const bool clipped = SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE;
    SDL_Rect clip{};
    SDL_RenderGetClipRect(renderer_, &clip);
    const Blend blend = blend_;
    SetTarget(target);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SetBlend(Blend::Normal);
    const bool flipped = FlippedTargets();
    if (flipped) upsideDown_ = static_cast<float>(area.height);
    // Shifts the picture's corner to the texture's: an area starting at 120, 80 is replayed at
    // -120, -80.
    picture.Replay(*this, static_cast<float>(-area.x), static_cast<float>(-area.y));
    Flush();
    // Must return to 0 before anything is drawn elsewhere, since points, clips and text are all
    // mirrored while it is set.
    upsideDown_ = 0;
    SDL_Texture* shown = target;
    if (premultiplied_ == 1) {
        SDL_SetTextureBlendMode(target, PremultipliedBlend());
    } else {
        std::vector<Uint32> pixels(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
        const int pitch = area.width * 4;
        // Stays null unless both the read and the new texture succeed; the state is still restored
        // below before null tells the caller to draw directly.
        shown = nullptr;
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), pitch) == 0) {
            Unpremultiply(pixels);
            shown = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, area.width,
                                      area.height);
            if (shown) {
                SDL_UpdateTexture(shown, nullptr, pixels.data(), pitch);
                SDL_SetTextureBlendMode(shown, SDL_BLENDMODE_BLEND);
            }
        }
    }
    SetTarget(previous);
    ApplyClip(clipped ? &clip : nullptr);
    SetBlend(blend);
    // After a read back the target was only a workspace, and it is freed once it is no longer
    // being drawn into.
    if (shown != target) SDL_DestroyTexture(target);
    if (!shown) return nullptr;
    return std::make_unique<KeptTexture>(shown, flipped && shown == target);
}

} // namespace engine::sdl
