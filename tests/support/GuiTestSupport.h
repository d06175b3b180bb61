#pragma once

// Shared support for editor tests: a message pump, synthetic mouse events, a
// quiet X error handler for windows under Xvfb, and PNG snapshots written into
// the build folder.

#include <juce_gui_basics/juce_gui_basics.h>
#include <cstdlib>

namespace juce
{
    // The framework's Linux message loop step; it has no public declaration.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace gui_test
{

// Delivers the messages already posted (async updates, triggerClick, callAsync);
// returns how many were dispatched.
inline int pumpMessages (int limit = 1000)
{
    int count = 0;
    while (count < limit && juce::dispatchNextMessageOnSystemQueue (true))
        ++count;
    return count;
}

// A mouse event at position (in the component's coordinates), as the framework
// would build it. Given to a widget directly, it skips the widget's mouse
// listeners: call the listener's handler as well.
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                    int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, position, now,
                             clicks, false);
}

inline juce::MouseEvent leftClick (juce::Component& c, juce::Point<float> p = {},
                                   juce::ModifierKeys extra = {})
{
    return mouseEvent (c, p, extra.withFlags (juce::ModifierKeys::leftButtonModifier));
}

inline juce::MouseEvent rightClick (juce::Component& c, juce::Point<float> p = {},
                                    juce::ModifierKeys extra = {})
{
    return mouseEvent (c, p, extra.withFlags (juce::ModifierKeys::rightButtonModifier));
}

// Sends a mouse event through the window's peer, as the windowing system would:
// hover, clicks and drags then reach every listener. position is in the peer's
// component's coordinates; use an empty modifier set for a move. The pointer is
// moved there as well, since isMouseOver asks the display where it is.
inline void peerMouse (juce::Component& topLevel, juce::Point<float> position, juce::ModifierKeys buttons)
{
    juce::Desktop::setMousePosition (topLevel.localPointToGlobal (position.roundToInt()));

    if (auto* peer = topLevel.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
}

#if ORVELLE_TEST_WITH_X11
} // namespace gui_test

// Xlib's own declaration, without its header's macros (None, Bool, Status...).
extern "C"
{
    struct _XDisplay;
    using OrvelleXErrorHandler = int (*) (_XDisplay*, void*);
    OrvelleXErrorHandler XSetErrorHandler (OrvelleXErrorHandler);
}

namespace gui_test
{

// Without a window manager Xlib's default handler ends the process on a
// BadAtom; a binary that puts a window on screen installs this first.
inline void installQuietXErrorHandler()
{
    XSetErrorHandler ([] (_XDisplay*, void*) { return 0; });
}
#endif

// The folder tests write their snapshots into (the build folder of the tests).
inline juce::File snapshotFolder()
{
   #ifdef ORVELLE_TEST_OUTPUT_DIR
    return juce::File (ORVELLE_TEST_OUTPUT_DIR);
   #else
    return juce::File::getCurrentWorkingDirectory();
   #endif
}

inline bool writePng (const juce::Image& image, const juce::String& fileName)
{
    auto file = snapshotFolder().getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

// Paints the component (and its children) into an image, as it would be drawn on screen.
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Pixel-for-pixel equality of two images of the same size.
inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Whether every pixel is fully transparent.
inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Mean absolute difference per channel of two images (0 = identical, 255 = opposite);
// images of different sizes count as entirely different. Alpha is compared only when
// asked, since a screenshot of a window is opaque.
inline double imageDistance (const juce::Image& a, const juce::Image& b, bool compareAlpha = true)
{
    if (a.getBounds() != b.getBounds())
        return 255.0;

    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                 + std::abs (p.getBlue() - q.getBlue());
            if (compareAlpha)
                sum += std::abs (p.getAlpha() - q.getAlpha());
        }
    return sum / ((compareAlpha ? 4.0 : 3.0) * a.getWidth() * a.getHeight());
}

} // namespace gui_test
