#include "platform/window/wayland_window.h"

#include <SDL_vulkan.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// SDL 2.26's Wayland driver loads the GL stack (EGL, Mesa, LLVM: some 45 MB
// that stay) for every window that is not a Vulkan window, and makes an EGL
// surface for it. The game's windows draw without either: they are made as
// Vulkan windows, for which SDL only asks its Vulkan loader which surfaces it
// makes. The program answers that itself: SDL loads "" as the loader (the
// program's own symbols, exported for this one name) and asks this function.
// No Vulkan instance is ever made, and nothing else of Vulkan is loaded.
namespace {

struct ExtensionProperties {  // VkExtensionProperties
  char extensionName[256];
  std::uint32_t specVersion;
};

std::int32_t enumerateExtensions(const char* layer, std::uint32_t* count,
                                 ExtensionProperties* out) {
  static const char* const kNames[] = {"VK_KHR_surface", "VK_KHR_wayland_surface"};
  constexpr std::uint32_t kCount = 2;
  if (layer || !count) return -7;  // VK_ERROR_LAYER_NOT_PRESENT
  if (!out) {
    *count = kCount;
    return 0;
  }
  const std::uint32_t n = *count < kCount ? *count : kCount;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::memset(&out[i], 0, sizeof out[i]);
    std::strncpy(out[i].extensionName, kNames[i], sizeof out[i].extensionName - 1);
    out[i].specVersion = 1;
  }
  *count = n;
  return n < kCount ? 5 : 0;  // VK_INCOMPLETE, VK_SUCCESS
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* vkGetInstanceProcAddr(const void* instance,
                                                                              const char* name) {
  if (!instance && name && std::strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0)
    return reinterpret_cast<void*>(&enumerateExtensions);
  return nullptr;
}

namespace platform {

namespace {

// Read by SDL on the thread that pushes an event.
std::atomic<int> pointerScale{1};

int scaleEvent(void*, SDL_Event* e) {
  const int k = pointerScale.load(std::memory_order_relaxed);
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
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::string_view(driver) != "wayland")
    return SDL_CreateWindow(title, x, y, w, h, flags);
  // A Vulkan window whose loader is the program itself (above): "" is the
  // program's own symbols to dlopen. Loaded here, before the window, SDL
  // takes this loader instead of looking for one (no environment is
  // changed while other threads may read it); the window holds a reference
  // of its own, so ours is given back at once.
  SDL_Window* window = nullptr;
  if (SDL_Vulkan_LoadLibrary("") == 0) {
    window = SDL_CreateWindow(title, x, y, w, h, flags | SDL_WINDOW_VULKAN);
    SDL_Vulkan_UnloadLibrary();
  }
  if (window) return window;
  // The program's symbols are not to be had (a build that exports none):
  // SDL's own way, and the GL stack let go of at once (LLVM stays).
  window = SDL_CreateWindow(title, x, y, w, h, flags);
  if (window) SDL_GL_UnloadLibrary();
  return window;
}

void tellPointerAtScale(int scale) {
  pointerScale.store(scale, std::memory_order_relaxed);
  SDL_SetEventFilter(scale > 1 ? scaleEvent : nullptr, nullptr);
}

void moveByCompositor(SDL_Window* window, const std::function<bool(int, int)>* draggable,
                      const std::function<void()>* pressed) {
  move = {draggable, pressed};
  SDL_SetWindowHitTest(window, hitTest, &move);
}

}  // namespace platform
