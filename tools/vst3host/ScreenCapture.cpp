/*
 * Finds where a window lies on the screen, copies that rectangle from the root window and repacks
 * each pixel. It uses a display connection of its own, opened and closed within the call, and a
 * step that fails leaves the vector empty.
 */
#include "ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

std::vector<std::uint32_t> captureWindowPixels (unsigned long window, int width, int height)
{
    std::vector<std::uint32_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;

    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return pixels;

    // Read from the root window: what is on screen there, whatever visual each
    // window inside uses.
    const auto root = DefaultRootWindow (display);
    int x = 0, y = 0;
    ::Window child = 0;
    // Waits until the server has handled the requests of this connection.
    XSync (display, False);

    if (XTranslateCoordinates (display, window, root, 0, 0, &x, &y, &child))
    {
        // The rectangle must lie wholly on the screen, or the server answers with an error.
        if (auto* image = XGetImage (display, root, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap))
        {
            pixels.reserve ((size_t) width * (size_t) height);
            for (int row = 0; row < height; ++row)
                for (int column = 0; column < width; ++column)
                {
                    const auto value = XGetPixel (image, column, row);
                    // The mask's trailing zeros give the shift: with red_mask 0xff0000 it is 16,
                    // so 0x336699 yields red 0x33.
                    const auto red = (value & image->red_mask) >> __builtin_ctzl (image->red_mask);
                    const auto green = (value & image->green_mask) >> __builtin_ctzl (image->green_mask);
                    const auto blue = (value & image->blue_mask) >> __builtin_ctzl (image->blue_mask);
                    pixels.push_back (0xff000000u | (std::uint32_t) (red << 16) | (std::uint32_t) (green << 8) | (std::uint32_t) blue);
                }
            XDestroyImage (image);
        }
    }

    XCloseDisplay (display);
    return pixels;
}
