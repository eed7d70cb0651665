#pragma once

// What the desktop check programs and the idle tool ask of the X server directly: the window
// manager's atoms, a window's size as the server has it, a resize or a click as a window manager
// or a user would send it, and the screen's own pixels. Linux only; the X library stays inside
// X11Desktop.cpp, whose macros would clash with the framework's names.
#include <juce_gui_basics/juce_gui_basics.h>

namespace zorv::test::x11
{
// Names the window-manager atoms that a bare X server lacks: a window manager would have made
// them, and the framework only speaks protocols that exist when it starts, so call it before the
// framework first talks to X. False when there is no X display.
bool holdWindowManagerAtoms();

// Asks the X server to resize a top-level window (a peer's native handle), as a window manager does.
void resizeWindow(void* window, int width, int height);

// The window's size and place in its parent as the X server has it; empty when it cannot tell.
juce::Rectangle<int> windowGeometry(void* window);

// The screen's pixels inside an area, as the X server shows them (also what other processes draw,
// which a component snapshot cannot see); an invalid image where the area is off the screen.
juce::Image captureScreen(juce::Rectangle<int> area);

// A right button press and release at a point of the desktop, sent by the X server to the deepest
// window under it as a user's click would be.
void rightClickOnScreen(juce::Point<int> point);

// Moves the pointer to a point of the desktop, as a user's mouse would.
void movePointer(juce::Point<int> point);

// Points HOME and the XDG folders (config, and with `caches` also cache and data) at a new empty
// folder, so that per-user files of the run stay out of the user's own; the caller deletes it.
juce::File useHomeOfItsOwn(const juce::String& prefix, bool caches = false);
} // namespace zorv::test::x11
