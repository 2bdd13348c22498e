#pragma once
// Draws one frame of the engine's models: the lab backdrop, the 3D objects
// seen through the main camera (vessel, liquid, particle effects, powder
// heaps, the pouring stream, the burner) and the widgets of every canvas.
// It reads object and sprite names as plain strings and knows no chemistry.
#include "engine/Engine.h"
#include "engine/Visuals.h"
#include "engine/sdl/Fonts.h"
#include "engine/sdl/Geometry.h"
#include "engine/ui/Widgets.h"

#include <map>
#include <vector>

struct SDL_Renderer;
struct SDL_Color;

namespace engine::sdl {

class Painter {
public:
    Painter(SDL_Renderer* renderer, Fonts& fonts);
    // Clears and draws the frame at engine::ui::Screen::Current()'s size;
    // the caller presents it.
    void Draw(engine::Engine& e);

private:
    struct Vessel {
        SceneObject* object = nullptr;
        LiquidRenderer* liquid = nullptr; // null when hidden or missing
        Vec3 base{};
        Vec2 scale{1, 1};
        VesselShape shape{};
    };

    // primitives (SDL coordinates)
    void Fill(const std::vector<Vec2>& convex, Color c);
    void FillGradient(const std::vector<Vec2>& convex, Color top, Color bottom);
    void Circle(Vec2 centre, float radius, Color c);
    void Ring(Vec2 centre, float radius, float width, Color c);
    void SoftDot(Vec2 centre, float radius, Color c);
    void Ellipse(Vec2 centre, float rx, float ry, Color c);
    void Line(Vec2 a, Vec2 b, float width, Color c);
    void Polyline(const std::vector<Vec2>& pts, float width, Color c, bool closed = false);
    void Quad(Vec2 a, Vec2 b, Vec2 c, Vec2 d, Color ca, Color cb, Color cc, Color cd);
    void Additive(bool on);

    // the lab
    void DrawBackdrop(const View* view, float benchY);
    std::vector<Vessel> FindVessels(engine::Engine& e) const;
    const Vessel* VesselOf(const SceneObject& obj, const std::vector<Vessel>& vessels) const;
    Vec2 Project(const View& v, const Vessel& vessel, Vec2 local) const;
    float LiquidTop(const Vessel& vessel) const; // vessel units; the floor when empty
    void DrawBurner(const View& v, const Vessel& vessel, bool lit, double time);
    void DrawGlassBack(const View& v, const Vessel& vessel);
    void DrawLiquid(const View& v, const Vessel& vessel, double time);
    void DrawGlassFront(const View& v, const Vessel& vessel);
    void DrawSmoke(const View& v, const Vessel& vessel, double time);
    void DrawHeaps(const View& v, const Vessel& vessel, const std::vector<ParticleEffect*>& heaps, double time);
    void DrawStream(const View& v, const std::vector<Vessel>& vessels, ParticleEffect& stream, double time);
    void DrawEffect(const View& v, const std::vector<Vessel>& vessels, ParticleEffect& fx, ParticleKind kind,
                    double time);

    // widgets
    void DrawWidgets(engine::Engine& e, double time);
    void DrawImage(const ui::Rect& r, const ui::Image& image, float alpha, float scale);
    void DrawField(const ui::Rect& r, const ui::TextField& field, float alpha, float scale, double time);
    Vec2 FlowSize(SceneObject& obj, float scale);
    void DrawFlow(SceneObject& obj, float x, float y, float w, float h, float scale, float alpha);
    void DrawFlowChildren(SceneObject& panel, const ui::Rect& r, float scale, float alpha);

    SDL_Renderer* renderer_;
    Fonts& fonts_;
    float width_ = 0, height_ = 0;
    // When each heap was first seen: grains fall while a heap is young.
    std::map<const Object*, double> firstSeen_;
};

} // namespace engine::sdl
