#pragma once

// Inside a host, the framework's own connection to the X server has no error handler of its own:
// an error on it reaches the host's handler, and GTK's ends the host. The framework asks the server
// about windows of other programs (which window has the focus, whose child it is) while the window
// manager may be taking them down, as it does with the frame of a host window being closed; the
// reply is then a BadWindow error for a question whose failure the framework handles anyway. A host
// may also take down its window before it removes the view, and the framework's window with it.
// From the first editor until the framework shuts down, such errors on the framework's own
// connection are dropped; every other error goes to the handler that was there before. Standalone
// programs have the framework's own tolerant handlers and are left alone.
namespace ZorvHostXErrors
{
void tolerateGoneWindows();
} // namespace ZorvHostXErrors
