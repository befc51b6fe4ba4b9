#include "platform/window/wayland_window.h"

#include <string_view>

namespace platform {

namespace {

int pointerScale = 1;

int scaleEvent(void*, SDL_Event* e) {
  const int k = pointerScale;
  switch (e->type) {
    case SDL_MOUSEMOTION:
      e->motion.x *= k;
      e->motion.y *= k;
      e->motion.xrel *= k;
      e->motion.yrel *= k;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      e->button.x *= k;
      e->button.y *= k;
      break;
    default:
      break;
  }
  return 1;
}

struct Move {
  const std::function<bool(int, int)>* draggable = nullptr;
  const std::function<void()>* pressed = nullptr;
};
Move move;

SDL_HitTestResult hitTest(SDL_Window*, const SDL_Point* at, void* data) {
  const auto* m = static_cast<const Move*>(data);
  // SDL asks on a left press only.
  if (!m->draggable || !(*m->draggable)(at->x, at->y)) return SDL_HITTEST_NORMAL;
  if (m->pressed && *m->pressed) (*m->pressed)();
  return SDL_HITTEST_DRAGGABLE;
}

}  // namespace

SDL_Window* makeWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  SDL_Window* window = SDL_CreateWindow(title, x, y, w, h, flags);
  const char* driver = SDL_GetCurrentVideoDriver();
  if (window && driver && std::string_view(driver) == "wayland") SDL_GL_UnloadLibrary();
  return window;
}

void tellPointerAtScale(int scale) {
  pointerScale = scale;
  SDL_SetEventFilter(scale > 1 ? scaleEvent : nullptr, nullptr);
}

void moveByCompositor(SDL_Window* window, const std::function<bool(int, int)>* draggable,
                      const std::function<void()>* pressed) {
  move = {draggable, pressed};
  SDL_SetWindowHitTest(window, hitTest, &move);
}

}  // namespace platform
