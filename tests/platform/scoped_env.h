#pragma once
// An environment variable set (or unset) for as long as the object lives,
// then put back as it was: what one suite sets never reaches the next.
#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnv {
 public:
  // `value` nullptr: the variable is unset meanwhile.
  ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  void set(const char* value) {
    if (value)
      ::setenv(name_.c_str(), value, 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// SDL's dummy video and audio drivers, which the suites that start the
// platform without an X server run on.
struct DummyDrivers {
  ScopedEnv video{"SDL_VIDEODRIVER", "dummy"};
  ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
};
