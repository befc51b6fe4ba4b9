#pragma once
// What the game window needs from SDL's Wayland driver beyond its frames:
// the pointer in device pixels, and the compositor's own move.
#include <SDL.h>

#include <functional>

namespace platform {

// SDL_CreateWindow, less the GL stack that SDL's Wayland driver loads for
// every window it makes: the game draws without it (on Wayland the window is
// a Vulkan window that no Vulkan is loaded for; see wayland_window.cpp).
SDL_Window* makeWindow(const char* title, int x, int y, int w, int h, Uint32 flags);

// On Wayland SDL tells the pointer in the surface's coordinates, which are
// window pixels; the event loop works in device pixels, as on X11. From now
// on the mouse's motions and buttons of every window are told at `scale`
// device pixels per window pixel (the event's point is the first device
// pixel of the window pixel's block).
void tellPointerAtScale(int scale);

// A left press where `draggable(x, y)` (window pixels) holds moves the
// window through the compositor's own move (SDL's hit test, which gives the
// press to the compositor: the window hears nothing of it); `pressed` is
// told of each such press. `draggable` and `pressed` must outlive the window
// or a later call.
void moveByCompositor(SDL_Window* window, const std::function<bool(int, int)>* draggable,
                      const std::function<void()>* pressed);

}  // namespace platform
