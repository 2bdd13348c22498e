#pragma once
// The game's icon, drawn from shapes at any size: a conical flask with a
// green liquid and rising bubbles on a rounded blue tile. The window shows
// it, and the build writes it out as the PNG files the desktop shows.
#include <cstdint>
#include <vector>

namespace app {

// size * size pixels, 8-bit RGBA with straight alpha, rows top to bottom.
std::vector<uint8_t> DrawIcon(int size);

} // namespace app
