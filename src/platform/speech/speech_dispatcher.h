#pragma once
// The game's voice: texts said through speech-dispatcher (libspeechd), the
// speech service that the desktop's screen readers use, and the desktop's
// word on whether a screen reader runs. Nothing connects before the first
// text; connecting, speaking and asking happen on threads of their own, so
// the window never waits, and a missing or vanished service means silence.
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ui/services.h"

namespace platform {

class SpeechDispatcher : public ui::Speech {
 public:
  // `autospawn`: whether a missing service is started, as speech-dispatcher's
  // clients do (the game's choice; a test's may differ).
  explicit SpeechDispatcher(bool autospawn = true);
  // Waits a moment at most for the threads to end; one that hangs on a
  // service that no longer answers is left to end with the program.
  ~SpeechDispatcher() override;
  SpeechDispatcher(const SpeechDispatcher&) = delete;
  SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

  void say(const std::string& text, Language language, Mode mode) override;
  void askScreenReader(std::function<void(bool running)> answer) override;

  // The most texts kept while the service is slow to take them; beyond it
  // the oldest go.
  static constexpr std::size_t kMaxWaiting = 16;
  // How long after a failed connection the next text tries again (ms).
  static constexpr int kRetryMs = 2000;

  struct Shared;
  struct Asked;

 private:
  void startWorker();
  const bool autospawn_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  std::shared_ptr<Asked> asked_;
  std::thread asker_;
};

}  // namespace platform
