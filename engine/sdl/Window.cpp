/*
 * Opens an SDL window with a renderer, accelerated if possible and in software otherwise, and
 * publishes its size in pixels through the shared ui::Screen. Open builds up in steps and hands a
 * failure after the video start to Close, which undoes only what was reached. UpdateScreen does
 * the measuring, once at the end of Open and again whenever it is called.
 */
#include "engine/sdl/Window.h"

#include "engine/Log.h"
#include "engine/ui/Widgets.h"

#include <SDL.h>

#include <cstdlib>

namespace engine::sdl {

Window::~Window() { Close(); }

bool Window::Open(const WindowOptions& options, std::string& error) {
    if (!options.appId.empty()) {
        // Read when the video subsystem starts; a value the user set stays.
        setenv("SDL_VIDEO_X11_WMCLASS", options.appId.c_str(), 0);
        setenv("SDL_VIDEO_WAYLAND_WMCLASS", options.appId.c_str(), 0);
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return false;
    }
    // Set only after a successful start, so Close does not quit a subsystem this window never
    // started.
    videoStarted_ = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        Close();
        return false;
    }
    // The icon needs four bytes a pixel, so size 64 takes exactly 16384. With another length the
    // window opens without it.
    if (options.iconSize > 0 &&
        options.iconRgba.size() == static_cast<size_t>(options.iconSize) * static_cast<size_t>(options.iconSize) * 4) {
        // SDL copies the pixels; the surface only lends them.
        SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(options.iconRgba.data()), options.iconSize,
                                               options.iconSize, 32, options.iconSize * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    vsync_ = options.vsync;
    Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!renderer_) {
        Log::Info(std::string("no accelerated renderer, drawing in software: ") + SDL_GetError());
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
    }
    if (!renderer_) {
        error = std::string("cannot create a renderer: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.name) rendererName_ = info.name;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    // SDL reads this hint when a texture is created, so it affects only textures made from here
    // on.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    UpdateScreen();
    return true;
}

void Window::Close() {
    // The renderer goes before its window, and both before the video subsystem. Clearing the
    // pointers and the flag lets the destructor call this again after a failed Open.
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoStarted_ = false;
}

void Window::UpdateScreen() {
    if (!renderer_) return;
    int w = 0, h = 0, points = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_GetWindowSize(window_, &points, nullptr);
    if (w <= 0 || h <= 0) return; // minimised: keep the last size
    width_ = w;
    height_ = h;
    // On a high density display 2880 pixels across 1440 points give 2.
    pixelsPerPoint_ = points > 0 ? static_cast<float>(w) / static_cast<float>(points) : 1;
    auto& screen = ui::Screen::Current();
    screen.width = w;
    screen.height = h;
    // A square window counts as landscape.
    screen.orientation = w >= h ? ui::ScreenOrientation::LandscapeLeft : ui::ScreenOrientation::Portrait;
    screen.safeArea = {0, 0, static_cast<float>(w), static_cast<float>(h)};
}

} // namespace engine::sdl
