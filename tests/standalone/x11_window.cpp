// Test tool: finds a top-level window by its exact title and, with "close", asks it to close
// the way a window manager does (WM_DELETE_WINDOW). Exit code 0 when the window was found.
// "hold" keeps a connection open with the window-manager atoms until it is killed: a bare X
// server resets when its last client leaves, and the reset forgets the atoms.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <chrono>
#include <cstring>
#include <thread>
#include <string>

namespace
{
std::string property(Display* d, Window w, const char* name)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string result;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data)
            == Success
        && data != nullptr && format == 8)
        result.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return result;
}

std::string windowName(Display* d, Window w)
{
    auto name = property(d, w, "_NET_WM_NAME");
    return name.empty() ? property(d, w, "WM_NAME") : name;
}

Window find(Display* d, Window w, const std::string& title)
{
    if (windowName(d, w) == title)
        return w;
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n))
    {
        for (unsigned int i = 0; i < n && found == 0; ++i)
            found = find(d, children[i], title);
        if (children != nullptr)
            XFree(children);
    }
    return found;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s find|close|hold TITLE\n", argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return 3;
    // A window manager would have created these; JUCE only speaks protocols that exist at its start.
    XInternAtom(d, "WM_PROTOCOLS", False);
    XInternAtom(d, "WM_DELETE_WINDOW", False);
    // Read by a window asking whether it is minimised or hidden.
    XInternAtom(d, "WM_STATE", False);
    XInternAtom(d, "_NET_WM_STATE", False);
    XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
    XSync(d, False);
    if (std::strcmp(argv[1], "hold") == 0)
    {
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    Window w = find(d, DefaultRootWindow(d), argv[2]);
    if (w == 0)
    {
        XCloseDisplay(d);
        return 1;
    }
    if (std::strcmp(argv[1], "close") == 0)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return 0;
}
