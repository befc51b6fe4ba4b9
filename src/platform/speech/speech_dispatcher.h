#pragma once
// The game's voice: texts said through speech-dispatcher, the speech service
// that the desktop's screen readers use, over its protocol SSIP (the game
// speaks it itself: a service that answers nonsense, or without end, is
// a broken service and never takes the game with it), and the desktop's word
// on whether a screen reader runs. Nothing connects before the first text;
// connecting, speaking and asking happen on threads of their own, so the
// window never waits, and a missing, vanished or broken service means silence
// until it answers again.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "ui/services.h"

namespace platform {

class SpeechDispatcher : public ui::Speech {
 public:
  using Clock = std::chrono::steady_clock;
  // `autospawn`: whether a missing service is started, as speech-dispatcher's
  // clients do (the game's choice; a test's may differ). `now`: the clock of
  // the pause between tries (the steady clock unless a test sets its own).
  explicit SpeechDispatcher(bool autospawn = true, std::function<Clock::time_point()> now = {});
  // Waits a moment at most for the threads to end; one that still waits for
  // a spawned service is left to end with the program.
  ~SpeechDispatcher() override;
  SpeechDispatcher(const SpeechDispatcher&) = delete;
  SpeechDispatcher& operator=(const SpeechDispatcher&) = delete;

  void say(const std::string& text, Language language, Mode mode) override;
  void askScreenReader(std::function<void(bool running)> answer) override;

  // Waits until every text said so far has been taken and dealt with (said,
  // or dropped for want of a service), at most `timeout`; whether it was.
  bool waitUntilIdle(std::chrono::milliseconds timeout);

  // The most texts kept while the service is slow to take them; beyond it
  // the oldest go.
  static constexpr std::size_t kMaxWaiting = 16;
  // How long after a failed connection the next text tries again (ms).
  static constexpr int kRetryMs = 2000;
  // How long the service may take to answer a command (ms); longer, and
  // it counts as gone.
  static constexpr int kReplyMs = 5000;

  struct Shared;
  struct Asked;

 private:
  void startWorker();
  const bool autospawn_;
  std::function<Clock::time_point()> now_;
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  std::shared_ptr<Asked> asked_;
  std::thread asker_;
};

}  // namespace platform
