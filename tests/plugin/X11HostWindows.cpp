/*
 * Plays the X11 side of a plug-in host: it makes and maps windows, sends XEmbed focus messages,
 * and reads back child windows, sizes and pixels. Window and focus requests end in an XSync, so
 * the errors they cause on this connection have been recorded before the call returns. Xlib has
 * one error handler per process, so the error list and the saved handler are globals, and only one
 * host should be alive at a time. The focus churn works beside it, on a thread and a connection of
 * its own.
 */
#include "tests/plugin/X11HostWindows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>

namespace zorv::test
{
namespace
{
// Xlib calls the handler on whichever thread is reading from a connection, so the list can be
// reached from several threads.
std::mutex errorsMutex;
std::vector<std::string> recordedErrors;
XErrorHandler previousHandler = nullptr;

int recordError(Display* display, XErrorEvent* event)
{
    char text[256] = {};
    // An error handler must not send requests to the server; this lookup sends none.
    XGetErrorText(display, event->error_code, text, sizeof(text));
    const std::lock_guard<std::mutex> lock(errorsMutex);
    recordedErrors.push_back(std::string(text) + " (request " + std::to_string(event->request_code) + "."
                             + std::to_string(event->minor_code) + ", resource " + std::to_string(event->resourceid)
                             + ")");
    // Xlib ignores the value. Returning at all is what keeps the process running, as the default
    // handler exits.
    return 0;
}

// XEmbed's messages from the embedder.
constexpr long embeddedNotify = 0;
constexpr long windowActivate = 1;
constexpr long windowDeactivate = 2;
constexpr long focusIn = 4;
constexpr long focusOut = 5;
// A detail that goes with focusIn, not a message, though it shares the value 0 with
// embeddedNotify.
constexpr long focusCurrent = 0;
} // namespace

X11Host::X11Host()
{
    // The plug-in's own connection may be used from its message thread while this one is.
    XInitThreads();
    display = XOpenDisplay(nullptr);
    // Without an X server the handler is not installed and isOpen stays false; callers check that
    // before they use the window methods.
    if (display == nullptr)
        return;
    previousHandler = XSetErrorHandler(&recordError);
    // A desktop's toolkit and window manager have these; the framework looks them up without
    // making them, and a bare X server does not know them yet.
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        XInternAtom(display, name, False);
    XSync(display, False);
}

X11Host::~X11Host()
{
    if (display == nullptr)
        return;
    // Flushes out late errors while the recording handler is still in place; after the next line
    // they would go to the previous one.
    XSync(display, False);
    XSetErrorHandler(previousHandler);
    XCloseDisplay(display);
}

X11Host::WindowId X11Host::createTopLevel(int width, int height)
{
    const auto screen = DefaultScreen(display);
    const auto window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0,
                                            static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                            BlackPixel(display, screen), BlackPixel(display, screen));
    XSelectInput(display, window, StructureNotifyMask | SubstructureNotifyMask);
    XSync(display, False);
    return window;
}

void X11Host::show(WindowId window)
{
    XMapRaised(display, window);
    XSync(display, False);
}

void X11Host::resize(WindowId window, int width, int height)
{
    XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display, False);
}

void X11Host::destroy(WindowId window)
{
    XDestroyWindow(display, window);
    XSync(display, False);
}

void X11Host::sendXEmbed(WindowId embedded, long message, long detail, long data1, long data2)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = embedded;
    event.xclient.message_type = XInternAtom(display, "_XEMBED", False);
    // Format 32 sends the data as five longs: the time, the message, its detail and two values
    // whose meaning depends on the message.
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = message;
    event.xclient.data.l[2] = detail;
    event.xclient.data.l[3] = data1;
    event.xclient.data.l[4] = data2;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(display, embedded, False, NoEventMask, &event);
    XSync(display, False);
}

void X11Host::focusEmbedded(WindowId host, WindowId embedded)
{
    sendXEmbed(embedded, embeddedNotify, 0, static_cast<long>(host), 0);
    // The host window must be viewable by now, so show comes first; otherwise the server answers
    // with a BadMatch error, which lands in the recorded list.
    XSetInputFocus(display, host, RevertToParent, CurrentTime);
    sendXEmbed(embedded, windowActivate, 0, 0, 0);
    sendXEmbed(embedded, focusIn, focusCurrent, 0, 0);
}

void X11Host::unfocusEmbedded(WindowId embedded)
{
    // Undoes focusEmbedded in reverse: focus out, then deactivate, then the real focus leaves the
    // host window.
    sendXEmbed(embedded, focusOut, 0, 0, 0);
    sendXEmbed(embedded, windowDeactivate, 0, 0, 0);
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

void X11Host::sendFocus(WindowId embedded, bool in)
{
    sendXEmbed(embedded, in ? focusIn : focusOut, in ? focusCurrent : 0, 0, 0);
}

FocusChurn::FocusChurn()
{
    // Started in the constructor's body, when the stop flag and the counter are already
    // initialised, since the loop uses both. If the connection fails, the thread ends and the
    // counter stays 0.
    thread = std::thread([this] {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return;
        const auto root = DefaultRootWindow(display);
        while (!stop.load())
        {
            const auto frame = XCreateSimpleWindow(display, root, 0, 0, 8, 8, 0, 0, 0);
            XMapWindow(display, frame);
            XSetInputFocus(display, frame, RevertToPointerRoot, CurrentTime);
            // Makes the server carry out the focus change before the frame is destroyed, so other
            // clients get a moment in which the focused window exists and is then gone.
            XSync(display, False);
            XDestroyWindow(display, frame);
            XSync(display, False);
            ++frames;
            // Leaves the server time for the other clients.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        XCloseDisplay(display);
    });
}

FocusChurn::~FocusChurn()
{
    // Set before the join, which waits for the current round to finish and the connection to
    // close. A thread still joinable at destruction would end the program.
    stop = true;
    thread.join();
}

std::vector<X11Host::WindowId> X11Host::children(WindowId window)
{
    if (window == 0)
        return {};
    XSync(display, False);
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned int count = 0;
    std::vector<WindowId> result;
    // Fails for a window that no longer exists, which leaves the result empty. The children come
    // in stacking order, bottom first.
    if (XQueryTree(display, window, &root, &parent, &list, &count) != 0)
        result.assign(list, list + count);
    // Xlib allocates the list and leaves it null when there are no children; the ids have been
    // copied by now.
    if (list != nullptr)
        XFree(list);
    return result;
}

X11Host::Geometry X11Host::geometry(WindowId window)
{
    if (window == 0)
        return {};
    XSync(display, False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    // Viewable needs every ancestor mapped too: a mapped child of a hidden host window reports
    // false.
    return {attributes.width, attributes.height, attributes.map_state == IsViewable};
}

double X11Host::paintedShare(WindowId window)
{
    const auto size = geometry(window);
    if (size.width <= 0 || size.height <= 0)
        return 0.0;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
    // No image can be had from a window that is not viewable, for instance; that counts as nothing
    // painted.
    if (image == nullptr)
        return 0.0;
    std::map<unsigned long, long> counts;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            ++counts[XGetPixel(image, x, y)];
    XDestroyImage(image);
    long commonest = 0;
    for (const auto& entry : counts)
        commonest = std::max(commonest, entry.second);
    // In a 100 by 50 window with 4000 of its 5000 pixels in the commonest colour, this gives 0.2.
    // A window filled evenly with any one colour gives 0.
    return 1.0 - static_cast<double>(commonest) / (static_cast<double>(size.width) * size.height);
}

std::vector<std::string> X11Host::takeErrors()
{
    const std::lock_guard<std::mutex> lock(errorsMutex);
    // Leaves the list empty, so each error is handed out once and a test can drain earlier ones
    // before the step it checks.
    return std::exchange(recordedErrors, {});
}
} // namespace zorv::test
