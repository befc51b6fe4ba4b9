// Long work beside the window: the work runs on a thread of its own, the
// window's changes are drawn and its exposures repainted meanwhile, a close
// request cancels the work and closes the form, and input waits in the queue
// for the game.
#include "platform/loop/long_work.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>

#include "event_queue.h"
#include "ui/error.h"
#include "ui/form.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kWindowId = 7;

class LongWorkTest : public WithEventQueue<::testing::Test> {
 protected:
  void SetUp() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }
  void TearDown() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

  platform::WindowLongWork service() {
    return platform::WindowLongWork({[] { return kWindowId; }, [this] { ++repaints; },
                                     [this] { ++closes; }, [this] { ++updates; },
                                     [this](int x, int) { return x >= 100 ? stop : nullptr; }});
  }
  static void pushWindowEvent(std::uint8_t what, std::uint32_t id = kWindowId) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = id;
    ev.window.event = what;
    ASSERT_EQ(SDL_PushEvent(&ev), 1);
  }
  // Whether the descriptor becomes readable within `ms`.
  static bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }

  std::atomic<int> repaints{0};
  std::atomic<int> closes{0};
  std::atomic<int> updates{0};
  ui::Form form{"f", 200, 100};
  // A press right of x = 100 goes to the control that stops the work.
  const ui::Control* stop = &form.add<ui::Image>(nullptr, "stop", 100, 0, 100, 100);
};

TEST_F(LongWorkTest, TheWindowRepaintsWhileTheWorkRunsAndInputWaits) {
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  click.button.windowID = kWindowId;
  click.button.button = SDL_BUTTON_LEFT;
  ASSERT_EQ(SDL_PushEvent(&click), 1);
  pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  pushWindowEvent(SDL_WINDOWEVENT_EXPOSED, kWindowId + 1);  // another window's: not ours to paint

  std::thread::id workedOn;
  bool cancelled = true;
  int repaintsSeenByWork = 0;
  int updatesSeenByWork = 0;
  auto longWork = service();
  longWork.run(
      [&](int cancelFd) {
        workedOn = std::this_thread::get_id();
        cancelled = readable(cancelFd, 300);
        repaintsSeenByWork = repaints;
        updatesSeenByWork = updates;
      },
      stop);
  EXPECT_NE(workedOn, std::this_thread::get_id());
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(repaintsSeenByWork, 1);  // during the work, not after it
  // What the handler showed before the work (a note) is drawn meanwhile.
  EXPECT_GE(updatesSeenByWork, 2) << "as the work starts and while it runs";
  EXPECT_EQ(closes, 0);
  // The click is still there for the game, after the work.
  SDL_Event left{};
  ASSERT_EQ(SDL_PeepEvents(&left, 1, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN), 1);
  EXPECT_EQ(left.button.windowID, kWindowId);
}

TEST_F(LongWorkTest, ACloseRequestCancelsTheWorkAndClosesTheForm) {
  struct sigaction term {};
  ::sigaction(SIGTERM, nullptr, &term);
  const bool sdlTakesSigterm = term.sa_handler != SIG_DFL && term.sa_handler != SIG_IGN;
  struct Case {
    const char* what;
    std::function<void()> request;
    bool bySignal = false;
  };
  const Case cases[] = {
      {"the window's close", [] { pushWindowEvent(SDL_WINDOWEVENT_CLOSE); }},
      {"SDL_QUIT",
       [] {
         SDL_Event quit{};
         quit.type = SDL_QUIT;
         SDL_PushEvent(&quit);
       }},
      {"SIGTERM, which SDL turns into SDL_QUIT", [] { ::raise(SIGTERM); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.bySignal && !sdlTakesSigterm) {
      ADD_FAILURE() << "SDL installed no SIGTERM handler";
      continue;
    }
    closes = 0;
    bool cancelled = false;
    auto longWork = service();
    const auto start = std::chrono::steady_clock::now();
    std::thread requester([&] {
      std::this_thread::sleep_for(100ms);
      c.request();
    });
    longWork.run([&](int cancelFd) { cancelled = readable(cancelFd, 20000); }, nullptr);
    requester.join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(closes, 1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  }
}

TEST_F(LongWorkTest, AnErrorOfTheWorkComesBackToTheCaller) {
  auto longWork = service();
  try {
    longWork.run([](int) { throw ui::Error("Connection refused"); }, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const ui::Error& e) {
    EXPECT_STREQ(e.what(), "Connection refused");
  }
}

}  // namespace
