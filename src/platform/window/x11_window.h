#pragma once
// The few things the window needs from X11 itself, through SDL's window
// information. Each returns false when the window is not an X11 window (for
// example under SDL's dummy video driver), and then does nothing.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/window/shape.h"

namespace platform {

// Keeps the program alive when SDL's wake-up message for its waiting event
// loop reaches a window of ours that was destroyed a moment before (SDL sends
// it over a second connection, so the server may see the window go first):
// that one error, BadWindow for a SendEvent, is dropped; every other X error
// goes to the handler that was set before. Call it before SDL's video starts.
void tolerateStaleX11Wakeups();

// The X server's resource Xft.dpi, as the RESOURCE_MANAGER property of its
// root window holds it (set by xrdb or the desktop's settings daemon), read
// over a short connection of its own to $DISPLAY; "" when it has none or
// there is no X display.
std::string x11XftDpi();
// The value of Xft.dpi in resource text of that property's kind, matched as
// Xlib matches resources (so "Xft*dpi" and "*dpi" count too); "" when none.
std::string xftDpiOf(const char* resources);

// Where a compositing manager blends the windows of $DISPLAY's default
// screen (its _NET_WM_CM_S<screen> selection has an owner, as sway's and
// weston's Xwayland window managers and the X compositors have): the id of a
// 32-bit TrueColor visual with 8 bits of alpha on top of red, green and blue,
// for a window that is see-through outside its shape even where the
// compositor does not apply the shape when it draws. 0 without a compositor,
// without such a visual or without an X display. Asked over a short
// connection of its own.
unsigned long x11CompositedVisual();

// Sets both the bounding and the input shape of the window: only these
// rectangles are drawn and take the mouse.
bool applyX11Shape(SDL_Window* window, const std::vector<ShapeRect>& rects);

// Marks the window as a dialog (_NET_WM_WINDOW_TYPE_DIALOG) and, when a
// parent is given, transient for it (WM_TRANSIENT_FOR), so that window
// managers keep it above the parent and out of the task bar. Call it before
// the window is shown.
bool markX11Dialog(SDL_Window* window, SDL_Window* parent);

// Maps the window and waits until it is mapped, asking again every so
// often: a window manager that is just starting can lose the request
// (openbox does), and SDL_ShowWindow would wait for ever. Gives up after a
// few seconds; the event that tells of the map stays for SDL to read. Call
// it just before SDL_ShowWindow, which then finds the window mapped.
bool mapX11Window(SDL_Window* window);

// Asks the X server (or the window manager) to move the window without
// waiting for the move to happen.
bool moveX11Window(SDL_Window* window, int x, int y);

// The pointer's position on the screen, asked of the X server itself (SDL's
// global mouse state can lag behind without XInput2 raw events).
bool x11PointerPosition(SDL_Window* window, int& x, int& y);

// For an SDL_SYSWMEVENT that carries an X pointer motion or button event:
// the pointer's position on the screen at that event.
// The window coordinates of an X button press or release on `window`, as the
// X server reported them. (SDL takes a button's position from the last motion
// it saw, which can be stale: after a right-button release it may miss the
// next motion.)
// `rootX`, `rootY`: the same point on the screen.
bool x11ButtonPosition(const SDL_Event& event, SDL_Window* window, int& x, int& y, int& rootX,
                       int& rootY);

// The window coordinates of an X pointer motion on `window`.
bool x11MotionPosition(const SDL_Event& event, SDL_Window* window, int& x, int& y);

enum class XEventKind { Other, Motion, Press, Release };
XEventKind x11EventKind(const SDL_Event& event);
// `leftDown` tells whether the left button is still held after the event.
bool x11PointerEvent(const SDL_Event& event, int& x, int& y, bool& leftDown);

}  // namespace platform
