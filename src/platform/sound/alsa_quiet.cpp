#include "platform/sound/alsa_quiet.h"

#include <dlfcn.h>

#include <mutex>

namespace platform {

namespace {

// The shape of ALSA's snd_lib_error_handler_t.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err,
                                  const char* fmt, ...);
using SetHandler = int (*)(AlsaErrorHandler);

void dropReport(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quietAlsaReports() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The same library SDL's ALSA driver loads by this name; it stays loaded.
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(lib, "snd_lib_error_set_handler")))
      set(dropReport);
  });
}

}  // namespace platform
