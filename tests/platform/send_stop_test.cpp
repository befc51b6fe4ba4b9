// A send to a server that takes the connection and never answers, in the
// real window with the real SMTP client and the platform's long work: a
// close request of the window ends it (and the game) within half a second,
// whenever it comes, also together with a click on the board; Escape or a
// press on the form's close picture ends it as a send that failed, and the
// game goes on with no key pressed meanwhile left to act.
#include <SDL.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../unit/window_fixture.h"
#include "event_queue.h"
#include "platform/loop/long_work.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kWindowId = 3;

// Takes connections into its backlog and never says a word.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, 128) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    dropClients();
    if (fd_ >= 0) ::close(fd_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }
  // Takes and closes the connections made so far; how many there were.
  int dropClients() const {
    int n = 0;
    for (int c; (c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++n) ::close(c);
    return n;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class ASendThatHangs : public WithEventQueue<testing_support::WindowTest> {
 protected:
  std::string initialScores() const override { return "1650\r\n2550\r\n"; }
  void SetUp() override {
    ASSERT_GT(server.port(), 0);
    work.write("data/score.dat", initialScores());
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  void TearDown() override { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

  // A fresh window, with the real SMTP client and the platform's long work,
  // showing the sending form aimed at the silent server.
  void openForm() {
    win.reset();
    ui::Services services = rec.services();
    services.longWork = &longWork;
    win = std::make_unique<app::MainWindow>(services, "tiberlund");
    win->create();
    clickOn("Cross");
    clickOn("hiskore");
    clickOn("Image21");
    form().get<ui::EditBox>("mail").setText("peg@example.org");
    form().get<ui::EditBox>("smtp").setText("127.0.0.1:" + std::to_string(server.port()));
  }
  static void push(SDL_Event ev) { ASSERT_EQ(SDL_PushEvent(&ev), 1); }
  static SDL_Event windowEvent(std::uint8_t what) {
    SDL_Event ev{};
    ev.type = SDL_WINDOWEVENT;
    ev.window.windowID = kWindowId;
    ev.window.event = what;
    return ev;
  }
  static SDL_Event button(std::uint32_t type, int x, int y) {
    SDL_Event ev{};
    ev.type = type;
    ev.button.windowID = kWindowId;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = x;
    ev.button.y = y;
    return ev;
  }
  static SDL_Event key(std::uint32_t type, SDL_Keycode sym) {
    SDL_Event ev{};
    ev.type = type;
    ev.key.windowID = kWindowId;
    ev.key.keysym.sym = sym;
    return ev;
  }
  static void click(int x, int y) {
    push(button(SDL_MOUSEBUTTONDOWN, x, y));
    push(button(SDL_MOUSEBUTTONUP, x, y));
  }
  // Clicks SEND while `request` runs on a thread of its own; the time from
  // the moment `request` says (it returns it) to the end of the click.
  Clock::duration sendWhile(const std::function<Clock::time_point()>& request) {
    Clock::time_point asked;
    std::thread requester([&] { asked = request(); });
    clickOn("send");
    const Clock::time_point over = Clock::now();
    requester.join();
    return over - asked;
  }
  int queued(std::uint32_t type) { return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type); }

  SilentServer server;
  platform::WindowLongWork longWork{{[] { return kWindowId; }, [] {},
                                     [this] {
                                       if (win) form().close();
                                     },
                                     [] {}, [this](int x, int y) { return form().hitTest(x, y); }}};
};

// The window manager's close (or SIGTERM's SDL_QUIT) at any moment of the
// send, right after a click on a hole: 50 times, at delays from none (the
// request is queued before the exchange starts) to well into the wait.
TEST_F(ASendThatHangs, EveryCloseEndsItWithinHalfASecond) {
  const int delaysMs[] = {0, 1, 2, 3, 5, 8, 13, 20, 35, 60};
  for (int i = 0; i < 50; ++i) {
    const int delay = delaysMs[i % 10];
    const bool quit = i % 4 == 3;
    SCOPED_TRACE("run " + std::to_string(i) + ", after " + std::to_string(delay) + " ms, " +
                 (quit ? "SDL_QUIT" : "the window's close"));
    openForm();
    const Clock::duration took = sendWhile([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      click(184 + 22, 216 + 22);  // the middle hole
      const Clock::time_point at = Clock::now();
      if (quit) {
        SDL_Event ev{};
        ev.type = SDL_QUIT;
        push(ev);
      } else {
        push(windowEvent(SDL_WINDOWEVENT_CLOSE));
      }
      return at;
    });
    EXPECT_LT(took, 500ms);
    EXPECT_TRUE(form().closed());
    EXPECT_EQ(queued(SDL_MOUSEBUTTONDOWN), 1) << "the click waits for the game";
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    server.dropClients();
  }
}

// Escape, or a press on the sending form's close picture, while the server
// says nothing: the exchange ends at once, the panels close as after a failed
// send with its note, the game goes on, and the keys pressed meanwhile are
// gone (the stop's own press and release too); other clicks wait.
TEST_F(ASendThatHangs, EscapeOrTheClosePictureStopsIt) {
  struct Case {
    const char* what;
    std::function<void()> stop;
  };
  const Case cases[] = {
      {"Escape",
       [] {
         push(key(SDL_KEYDOWN, SDLK_ESCAPE));
         push(key(SDL_KEYUP, SDLK_ESCAPE));
       }},
      {"the form's close picture",
       [this] {
         const ui::Control& close = c("Image26");
         click(close.windowLeft() + 10, close.windowTop() + 10);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    openForm();
    const Clock::duration took = sendWhile([&] {
      // Keys while it waits: typing, Tab, an arrow, a gamepad's A; and a
      // click on a hole.
      std::this_thread::sleep_for(100ms);
      push(key(SDL_KEYDOWN, SDLK_TAB));
      push(key(SDL_KEYDOWN, SDLK_RIGHT));
      SDL_Event text{};
      text.type = SDL_TEXTINPUT;
      text.text.windowID = kWindowId;
      text.text.text[0] = 'a';
      push(text);
      SDL_Event pad{};
      pad.type = SDL_CONTROLLERBUTTONDOWN;
      pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
      push(pad);
      click(184 + 22, 216 + 22);
      std::this_thread::sleep_for(100ms);  // long enough to be seen on their own
      const Clock::time_point at = Clock::now();
      k.stop();
      return at;
    });
    EXPECT_LT(took, 500ms);
    EXPECT_FALSE(form().closed());
    EXPECT_EQ(server.dropClients(), 1) << "the exchange had begun";
    EXPECT_FALSE(c("sendonline").visible());
    EXPECT_FALSE(c("best").visible());
    EXPECT_EQ(lastNote(), "Skóre se nepodařilo odeslat");
    EXPECT_FALSE(rec.cursors.busy);
    for (const std::uint32_t type :
         {SDL_KEYDOWN, SDL_KEYUP, SDL_TEXTINPUT, SDL_CONTROLLERBUTTONDOWN})
      EXPECT_EQ(queued(type), 0) << "keys pressed during the send: " << type;
    EXPECT_EQ(queued(SDL_MOUSEBUTTONDOWN), 1) << "only the click on the hole waits";
    EXPECT_EQ(queued(SDL_MOUSEBUTTONUP), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
}

}  // namespace
