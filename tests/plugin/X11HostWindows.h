#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

// The X side of a Linux host that embeds a plug-in's view: its own connection to the X server and
// top-level windows whose id it hands the view, as a GTK host's socket does. Kept apart from the
// VST3 and JUCE headers, whose names Xlib's macros would clash with.
namespace zorv::test
{
class X11Host
{
public:
    using WindowId = unsigned long;

    struct Geometry
    {
        int width = 0;
        int height = 0;
        bool viewable = false;
    };

    // Every X error of the process, the plug-in's own connection included, is recorded here for
    // the lifetime of the object, where a strict host's handler (GTK's) would end the program.
    X11Host();
    ~X11Host();

    X11Host(const X11Host&) = delete;
    X11Host& operator=(const X11Host&) = delete;

    bool isOpen() const { return display != nullptr; }

    WindowId createTopLevel(int width, int height);
    void show(WindowId window);
    void resize(WindowId window, int width, int height);
    void destroy(WindowId window);

    // Focus moves to the host window and the embedded window is told so, the way a GTK socket
    // does it (XEmbed's embedded-notify, window-activate and focus-in); and back.
    void focusEmbedded(WindowId host, WindowId embedded);
    void unfocusEmbedded(WindowId embedded);
    // Only the message, as a socket sends it whenever its top-level gains or loses the focus.
    void sendFocus(WindowId embedded, bool in);

    // What the server holds now (after the host's own requests have reached it).
    std::vector<WindowId> children(WindowId window);
    Geometry geometry(WindowId window);
    // Share of the window's pixels unlike its commonest colour (0 for a blank window).
    double paintedShare(WindowId window);

    static std::vector<std::string> takeErrors();

private:
    void sendXEmbed(WindowId embedded, long message, long detail, long data1, long data2);

    ::_XDisplay* display = nullptr;
};

// A window manager at work on a connection of its own: frames that take the focus and are torn
// down at once, over and over, as when windows of the host are closed while the plug-in asks which
// window has the focus.
class FocusChurn
{
public:
    FocusChurn();
    ~FocusChurn();

    int framesTornDown() const { return frames.load(); }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread thread;
};
} // namespace zorv::test
