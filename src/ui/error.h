#pragma once
// Errors raised by handlers and by the services they use. An error that
// escapes a handler is caught by the form's dispatch and shown in the error
// box; the handler stops where it was raised.
#include <exception>
#include <stdexcept>
#include <string>

namespace ui {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// Runs f(args...). An exception that escapes it stops it there and is told
// to failed(text): its what(), or "Unknown error" for one that is no
// std::exception. The form's handlers and the window thread's posted work
// run through it.
template <typename Failed, typename F, typename... Args>
void runTellingFailure(const Failed& failed, const F& f, const Args&... args) {
  try {
    f(args...);
  } catch (const std::exception& e) {
    failed(e.what());
  } catch (...) {
    failed("Unknown error");
  }
}

// The error box's text: the message followed by a full stop when its last
// character sorts after the full stop.
std::string errorBoxText(const std::string& message);

// The application title: the program file's name up to its first full stop,
// every letter after the first in lower case.
std::string applicationTitle(const std::string& programPath);

}  // namespace ui
