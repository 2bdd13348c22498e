#pragma once
// The SDL window and its renderer. Its size is the game's screen
// (engine::ui::Screen::Current()).
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;

namespace engine::sdl {

struct WindowOptions {
    std::string title = "Molarion";
    int width = 1280;
    int height = 720;
    bool vsync = true;
    bool hidden = false; // benchmarks and tests may draw without showing
    // The desktop's name for the program: the window's WM class (X11) and
    // app ID (Wayland), the name of its .desktop file. Empty: SDL's default.
    std::string appId;
    // The window's icon: iconSize * iconSize pixels, 8-bit RGBA. Empty: none.
    int iconSize = 0;
    std::vector<uint8_t> iconRgba;
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False with `error` set when there is no display or no renderer at all.
    bool Open(const WindowOptions& options, std::string& error);
    void Close();
    bool IsOpen() const { return window_ != nullptr; }

    SDL_Window* Handle() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    // "software" when the accelerated renderer was not available.
    const std::string& RendererName() const { return rendererName_; }
    bool VSync() const { return vsync_; }

    // Drawable size in pixels, written to the engine's screen.
    void UpdateScreen();
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Window coordinates (top-left origin) to drawable pixels, still top-left.
    float PixelsPerPoint() const { return pixelsPerPoint_; }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string rendererName_;
    int width_ = 0, height_ = 0;
    float pixelsPerPoint_ = 1;
    bool videoStarted_ = false;
    bool vsync_ = true;
};

} // namespace engine::sdl
