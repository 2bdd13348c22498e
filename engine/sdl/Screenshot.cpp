/*
 * Moves pixels between an SDL renderer, an RgbImage and PNG files. Saving reads the renderer into
 * a local image and then encodes it row by row; loading goes through libpng's simplified API
 * straight into the caller's image. The functions share no state, and each reports failure by
 * returning false with the reason in the error string. Pixels are tightly packed, three bytes
 * each, with no padding between rows.
 */
#include "engine/sdl/Screenshot.h"

#include <SDL.h>
#include <png.h>

#include <cstdio>
#include <memory>

namespace engine::sdl {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

// The buffer must hold exactly width * height * 3 bytes, so a 4 by 2 image needs 24; the row loop
// below would otherwise run past its end.
bool WritePng(const std::filesystem::path& path, const RgbImage& image, std::string& error) {
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3) {
        error = "no image to write";
        return false;
    }
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) {
        error = "cannot write " + path.string();
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One branch covers both failures: png is null when the first call failed, and info alone is
    // null when the second did. The destroy call accepts either.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "libpng cannot start";
        return false;
    }
    // libpng reports errors by longjmp; nothing with a destructor is created past this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "libpng failed writing " + path.string();
        return false;
    }
    png_init_io(png, f.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 3); // screenshots are taken mid-run; speed over size
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) png_write_row(png, image.At(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadPng(const std::filesystem::path& path, RgbImage& image, std::string& error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        error = "cannot read " + path.string() + ": " + img.message;
        return false;
    }
    img.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(img.width);
    image.height = static_cast<int>(img.height);
    // The buffer starts as zeros because no background colour is passed below: libpng then blends
    // transparent pixels onto what the buffer holds, here black.
    image.pixels.assign(PNG_IMAGE_SIZE(img), 0);
    if (!png_image_finish_read(&img, nullptr, image.pixels.data(), 0, nullptr)) {
        error = "cannot decode " + path.string() + ": " + img.message;
        png_image_free(&img);
        return false;
    }
    return true;
}

bool ReadRenderer(SDL_Renderer* renderer, RgbImage& image, std::string& error) {
    int w = 0, h = 0;
    if (!renderer || SDL_GetRendererOutputSize(renderer, &w, &h) != 0 || w <= 0 || h <= 0) {
        error = "no renderer to read";
        return false;
    }
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
    // A pitch of w * 3 leaves no gap between rows, the layout that At and WritePng rely on.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, image.pixels.data(), w * 3) != 0) {
        error = std::string("reading the renderer failed: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool SaveScreenshot(SDL_Renderer* renderer, const std::filesystem::path& path, std::string& error) {
    RgbImage image;
    return ReadRenderer(renderer, image, error) && WritePng(path, image, error);
}

} // namespace engine::sdl
