#pragma once
// The Canvas on an SDL_Renderer: shapes as triangle geometry, text through
// Fonts, cached layers as target textures, made the second time a layer is
// asked for unchanged and kept until its version or the size changes; kept
// pictures as textures of their own size, made the second time a picture
// is asked for alike, shown while it stays so.
//
// Textures belong to the renderer: destroy the canvas before the renderer.
#include "engine/Canvas.h"
#include "engine/Picture.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_FPoint;
struct SDL_Rect;
struct SDL_Vertex;

namespace engine::sdl {

class Fonts;

class SdlCanvas : public Canvas {
public:
    SdlCanvas(SDL_Renderer* renderer, Fonts& fonts);
    ~SdlCanvas() override;
    SdlCanvas(const SdlCanvas&) = delete;
    SdlCanvas& operator=(const SdlCanvas&) = delete;

    // Starts a frame of this size: clears it to the backdrop colour.
    void Begin(float width, float height);
    // Hands the renderer what is still gathered; before the frame is shown
    // or read.
    void End() { Flush(); }

    float Width() const override { return width_; }
    float Height() const override { return height_; }
    void FillGradient(const std::vector<Vec2>& convex, Color top, Color bottom) override;
    void FillQuad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color ca, Color cb, Color cc, Color cd) override;
    void SoftDot(Vec2 centre, float radius, Color color) override;
    void SetBlend(Blend blend) override;
    void SetClip(const Rect& r) override;
    void ClearClip() override;
    Vec2 MeasureText(const std::string& markup, float size) override;
    ui::LineMetrics TextMetrics(float size) override;
    Vec2 DrawText(const std::string& markup, float size, Color color, float x, float y,
                  TextAlign align = TextAlign::Left) override;
    void CachedLayer(const std::string& key, uint64_t version, const std::function<void(Canvas&)>& paint) override;

    void KeptPicture(uint64_t key, const Rect* clip, const std::function<void(Canvas&)>& paint) override;

    // Layers painted into a texture since the canvas was made (tests and benchmarks).
    int LayerPaints() const { return layerPaints_; }
    // Pictures drawn into a texture to be kept, and how many are kept now.
    long PicturePaints() const { return pictures_.Paints(); }
    size_t KeptPictures() const { return pictures_.Count(); }
    // Whether kept pictures are shown premultiplied, as the renderer blends
    // them itself (false: their pixels are read back and divided by alpha once).
    bool PremultipliedPictures() const { return premultiplied_ == 1; }

private:
    struct Layer {
        SDL_Texture* texture = nullptr;
        uint64_t version = 0;
        int width = 0, height = 0;
    };

    bool FlippedTargets();
    // Untextured triangles are gathered while the blend and the clip stay,
    // and go to the renderer as one call: each call is a draw of its own for
    // the GPU (or Mesa's threads), the same triangles in the same order give
    // the same pixels.
    void Submit(const SDL_Vertex* vertices, int count, const int* indices, int indexCount);
    void Flush();
    void ApplyClip(const SDL_Rect* clip);
    // Draws into `target` (null: the window) from now on.
    void SetTarget(SDL_Texture* target);
    std::vector<SDL_Vertex> batchVertices_;
    std::vector<int> batchIndices_;
    // The clip the renderer has: none, a rectangle, or unknown (after a
    // change of target) so that the next one is set whatever it is.
    enum class ClipState { Unknown, None, Rect } clipState_ = ClipState::Unknown;
    std::array<int, 4> clip_{}; // x, y, width, height
    // A point as drawn: mirrored while a picture is drawn upside down.
    SDL_FPoint At(float x, float y) const;
    // Whether every pixel of the render target's top left width x height is opaque.
    bool Opaque(int width, int height);
    std::unique_ptr<PictureCache::Pixels> PaintKept(const PictureRecorder& picture, const PictureRecorder::Area& area);

    SDL_Renderer* renderer_;
    Fonts& fonts_;
    float width_ = 0, height_ = 0;
    Blend blend_ = Blend::Normal;
    std::map<std::string, Layer> layers_;
    int layerPaints_ = 0;
    PictureCache pictures_;
    int premultiplied_ = -1; // unknown until the first picture is kept
    int flippedTargets_ = -1; // unknown until asked
    float upsideDown_ = 0;    // while drawing a picture upside down: its height
};

} // namespace engine::sdl
