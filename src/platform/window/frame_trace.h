#pragma once
// The trace lines that TIBERLUND_TRACE_FRAMES turns on, on stderr: what the
// window does and when, for the benchmarks and the end-to-end tests, which
// read them.
namespace platform {

class FrameTrace {
 public:
  // On when TIBERLUND_TRACE_FRAMES is set and is not "0".
  FrameTrace();
  bool on() const { return on_; }
  // The frames drawn so far.
  int frames() const { return frames_; }
  void frameDrawn() { ++frames_; }
  // "tiberlund-trace <what> <frames> <seconds>.<microseconds>", while on.
  void line(const char* what) const;

 private:
  bool on_ = false;
  int frames_ = 0;
};

}  // namespace platform
