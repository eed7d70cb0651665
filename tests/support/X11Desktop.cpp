/*
 * Talks to the X server over one connection of its own, apart from the framework's. The window and
 * pointer calls share that connection and do nothing, or return an empty result, when there is no
 * display. Calls that change something end with XSync, so the server has handled the request
 * before the caller goes on. The last function needs no X at all: it redirects the process's home
 * folders.
 */
#include "tests/support/X11Desktop.h"

#include <cstdlib>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zorv::test::x11
{
namespace
{
// One connection for the whole run: a bare X server forgets the atoms when its last client
// leaves, so this one stays open.
Display* connection()
{
    // Opened on the first call only; a failed open is kept too, so later calls get null without
    // another try.
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}
} // namespace

// The False passed to XInternAtom makes the server create a name it does not know yet, where True
// would only look it up.
bool holdWindowManagerAtoms()
{
    auto* display = connection();
    if (display == nullptr)
        return false;
    // The state atoms too: a window placed or asked whether it is minimised or hidden reads them.
    for (const char* name : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        XInternAtom(display, name, False);
    XSync(display, False);
    return true;
}

void resizeWindow(void* window, int width, int height)
{
    auto* display = connection();
    if (display == nullptr)
        return;
    XResizeWindow(display, reinterpret_cast<Window>(window), static_cast<unsigned int>(width),
                  static_cast<unsigned int>(height));
    XSync(display, False);
}

juce::Rectangle<int> windowGeometry(void* window)
{
    auto* display = connection();
    if (display == nullptr)
        return {};
    Window root;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, borderWidth = 0, depth = 0;
    // The position is relative to the parent window, and the size leaves out the border.
    if (XGetGeometry(display, reinterpret_cast<Window>(window), &root, &x, &y, &width, &height, &borderWidth, &depth)
        == 0)
        return {};
    return {x, y, static_cast<int>(width), static_cast<int>(height)};
}

juce::Image captureScreen(juce::Rectangle<int> area)
{
    auto* display = connection();
    if (display == nullptr)
        return {};
    // The server refuses an area that reaches past the screen.
    const auto screen = juce::Rectangle<int>(0, 0, DisplayWidth(display, DefaultScreen(display)),
                                             DisplayHeight(display, DefaultScreen(display)));
    // On a 1280 by 800 screen, an area of 200 by 200 at (1200, 700) shrinks to 80 by 100. Pixel
    // (0, 0) of the image is the corner of the clipped area, which differs from the requested one
    // when that starts left of or above the screen.
    area = area.getIntersection(screen);
    if (area.isEmpty())
        return {};
    // Cleared to transparent, which is what the caller gets when XGetImage returns null.
    juce::Image image(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    if (XImage* shot = XGetImage(display, DefaultRootWindow(display), area.getX(), area.getY(),
                                 static_cast<unsigned int>(area.getWidth()), static_cast<unsigned int>(area.getHeight()),
                                 AllPlanes, ZPixmap))
    {
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel(shot, x, y);
                // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
                image.setPixelAt(x, y, juce::Colour(static_cast<juce::uint8>((pixel & shot->red_mask) >> 16),
                                                    static_cast<juce::uint8>((pixel & shot->green_mask) >> 8),
                                                    static_cast<juce::uint8>(pixel & shot->blue_mask)));
            }
        XDestroyImage(shot);
    }
    return image;
}

void rightClickOnScreen(juce::Point<int> point)
{
    auto* display = connection();
    if (display == nullptr)
        return;

    // The deepest window under the point receives the click, in its own coordinates.
    const Window root = DefaultRootWindow(display);
    // Each pass turns the root point into the target's coordinates and names the target's child
    // under it. The walk goes one level down per pass and stops when there is no child, so x and y
    // then belong to the final target.
    Window target = root, child = 0;
    int x = point.x, y = point.y;
    while (XTranslateCoordinates(display, root, target, point.x, point.y, &x, &y, &child) && child != 0)
        target = child;

    XEvent event{};
    auto& button = event.xbutton;
    button.type = ButtonPress;
    button.display = display;
    button.window = target;
    button.root = root;
    button.subwindow = 0;
    button.time = CurrentTime;
    button.x = x;
    button.y = y;
    button.x_root = point.x;
    button.y_root = point.y;
    button.state = 0;
    button.button = Button3;
    button.same_screen = True;
    XSendEvent(display, target, True, ButtonPressMask, &event);

    button.type = ButtonRelease;
    // The state field tells which buttons were down just before the event: none for the press, the
    // right one for the release.
    button.state = Button3Mask;
    XSendEvent(display, target, True, ButtonReleaseMask, &event);
    XSync(display, False);
}

void movePointer(juce::Point<int> point)
{
    auto* display = connection();
    if (display == nullptr)
        return;
    // With no source window the move is unconditional, and the root as destination makes the point
    // absolute.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, point.x, point.y);
    XSync(display, False);
}

juce::File useHomeOfItsOwn(const juce::String& prefix, bool caches)
{
    // The random Uuid in the name keeps runs apart that use the same prefix.
    const auto home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile(prefix + juce::Uuid().toString());
    home.createDirectory();
    // This changes the environment of the whole process, so call it before anything looks up a
    // per-user folder. Without `caches`, the cache and data variables keep the values they had.
    setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv("XDG_CONFIG_HOME", home.getChildFile(".config").getFullPathName().toRawUTF8(), 1);
    if (caches)
    {
        setenv("XDG_CACHE_HOME", home.getChildFile(".cache").getFullPathName().toRawUTF8(), 1);
        setenv("XDG_DATA_HOME", home.getChildFile(".local/share").getFullPathName().toRawUTF8(), 1);
    }
    return home;
}
} // namespace zorv::test::x11
