#pragma once
// Screenshots: the renderer's pixels to PNG, and PNG back to pixels for the
// checks that read them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct SDL_Renderer;

namespace engine::sdl {

// 8-bit RGB, rows top to bottom.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 3
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3]; }
};

bool WritePng(const std::filesystem::path& path, const RgbImage& image, std::string& error);
bool ReadPng(const std::filesystem::path& path, RgbImage& image, std::string& error);

// What the renderer holds now (call after drawing, before presenting).
bool ReadRenderer(SDL_Renderer* renderer, RgbImage& image, std::string& error);
bool SaveScreenshot(SDL_Renderer* renderer, const std::filesystem::path& path, std::string& error);

} // namespace engine::sdl
