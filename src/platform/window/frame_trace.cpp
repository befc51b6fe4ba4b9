/*
 * The environment is read once, at construction; line() then stamps wall-clock time.
 */
#include "platform/window/frame_trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform {

FrameTrace::FrameTrace() {
  const char* t = std::getenv("TIBERLUND_TRACE_FRAMES");
  on_ = t && *t && *t != '0';
}

void FrameTrace::line(const char* what) const {
  if (!on_) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Padding to six digits keeps the fraction right: 5000000 ns prints as .005000.
  std::fprintf(stderr, "tiberlund-trace %s %d %lld.%06ld\n", what, frames_,
               static_cast<long long>(ts.tv_sec), ts.tv_nsec / 1000);
}

}  // namespace platform
