// molarion-icon: writes the game's icon as a PNG of the given size; the
// build runs it for the sizes the desktop's icon theme installs.
//   molarion-icon SIZE FILE.png
#include "app/Icon.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: molarion-icon SIZE FILE.png\n");
        return 2;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[1], &end, 10);
    if (*end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "molarion-icon: SIZE wants a whole number from 16 to 1024 (got '%s')\n", argv[1]);
        return 2;
    }
    const auto pixels = app::DrawIcon(static_cast<int>(size));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[2], 0, pixels.data(), 0, nullptr)) {
        std::fprintf(stderr, "molarion-icon: cannot write %s: %s\n", argv[2], image.message);
        return 1;
    }
    return 0;
}
