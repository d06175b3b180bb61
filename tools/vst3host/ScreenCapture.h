#pragma once

#include <cstdint>
#include <vector>

// The pixels of a window as the screen shows them, children included: 0xAARRGGBB,
// row by row, alpha 0xff. Empty when the window or the display cannot be read.
// Plain Xlib in a source of its own, away from the framework's names.
std::vector<std::uint32_t> captureWindowPixels (unsigned long window, int width, int height);
