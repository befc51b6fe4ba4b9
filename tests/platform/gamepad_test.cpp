// The gamepad: its buttons and stick as the keyboard's keys, with the held
// direction's repeat; and a whole Cross game won and stored with a gamepad
// alone, on the real platform with SDL's virtual joystick (no device).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/loop/platform.h"
#include "platform/pad/game_pads.h"
#include "platform/pad/pad_keys.h"

namespace {

using platform::PadKeys;

std::string describe(const std::optional<ui::KeyPress>& k) {
  if (!k) return "-";
  std::string s;
  if (k->ctrl) s += "Ctrl+";
  if (k->shift) s += "Shift+";
  switch (k->key) {
    case ui::Key::Enter:
      return s + "Enter";
    case ui::Key::Backspace:
      return s + "Backspace";
    case ui::Key::Tab:
      return s + "Tab";
    case ui::Key::F10:
      return s + "F10";
    case ui::Key::Escape:
      return s + "Escape";
    case ui::Key::Left:
      return s + "Left";
    case ui::Key::Right:
      return s + "Right";
    case ui::Key::Up:
      return s + "Up";
    case ui::Key::Down:
      return s + "Down";
    case ui::Key::Letter:
      return s + std::string(1, k->letter);
    default:
      return s + "?";
  }
}

TEST(PadKeys, EachButtonIsTheKeyOfTheKeyboardItStandsFor) {
  const std::pair<int, const char*> cases[] = {
      {SDL_CONTROLLER_BUTTON_A, "Enter"},
      {SDL_CONTROLLER_BUTTON_B, "Backspace"},
      {SDL_CONTROLLER_BUTTON_X, "h"},
      {SDL_CONTROLLER_BUTTON_Y, "h"},
      {SDL_CONTROLLER_BUTTON_START, "Ctrl+n"},
      {SDL_CONTROLLER_BUTTON_BACK, "F10"},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "Shift+Tab"},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Tab"},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "Left"},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Right"},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, "Up"},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "Down"},
      {SDL_CONTROLLER_BUTTON_GUIDE, "Escape"},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, "i"},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "v"},
      {SDL_CONTROLLER_BUTTON_MISC1, "-"},
  };
  for (auto [button, key] : cases) {
    PadKeys pad;
    const auto k = pad.pressed(button, 0);
    EXPECT_EQ(describe(k), key) << button;
    if (k) {
      EXPECT_FALSE(k->repeat);
      EXPECT_TRUE(k->pad) << "speech names the pad's buttons after it";
    }
    // Only the D-pad's directions repeat while held.
    const bool arrow =
        button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    EXPECT_EQ(pad.due(), arrow ? PadKeys::kDelayMs : -1) << button;
  }
}

TEST(PadKeys, AHeldDirectionRepeatsUntilReleasedOrTurned) {
  PadKeys pad;
  EXPECT_EQ(describe(pad.pressed(SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1000)), "Down");
  EXPECT_EQ(pad.repeat(1000 + PadKeys::kDelayMs - 1), std::nullopt);
  auto r = pad.repeat(1000 + PadKeys::kDelayMs);
  ASSERT_EQ(describe(r), "Down");
  EXPECT_TRUE(r->repeat);
  EXPECT_EQ(pad.due(), 1000 + PadKeys::kDelayMs + PadKeys::kRepeatMs);
  // A late turn of the loop gives one arrow, not the ones it slept through.
  EXPECT_EQ(describe(pad.repeat(5000)), "Down");
  EXPECT_EQ(pad.repeat(5001), std::nullopt);
  pad.released(SDL_CONTROLLER_BUTTON_DPAD_UP);  // another button: still held
  EXPECT_NE(pad.due(), -1);
  pad.released(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(pad.due(), -1);
  EXPECT_EQ(pad.repeat(99999), std::nullopt);

  // The stick: nothing inside the dead zone, the stronger axis outside it,
  // kept until back inside the smaller zone; a turn is a new arrow.
  const int in = PadKeys::kDeadZone - 1, out = PadKeys::kDeadZone,
            between = PadKeys::kReleaseZone + 1;
  EXPECT_EQ(pad.moved(SDL_CONTROLLER_AXIS_LEFTX, in, 0), std::nullopt);
  EXPECT_EQ(describe(pad.moved(SDL_CONTROLLER_AXIS_LEFTX, out, 0)), "Right");
  EXPECT_EQ(pad.moved(SDL_CONTROLLER_AXIS_LEFTX, between, 10), std::nullopt);
  EXPECT_EQ(pad.due(), PadKeys::kDelayMs);
  EXPECT_EQ(describe(pad.moved(SDL_CONTROLLER_AXIS_LEFTY, -out - 5000, 20)), "Up");
  EXPECT_EQ(describe(pad.repeat(20 + PadKeys::kDelayMs)), "Up");
  // Back from up to the right, still beyond the smaller zone: a turn.
  EXPECT_EQ(describe(pad.moved(SDL_CONTROLLER_AXIS_LEFTY, 0, 30)), "Right");
  EXPECT_EQ(describe(pad.moved(SDL_CONTROLLER_AXIS_LEFTX, -between, 40)), "Left");
  EXPECT_EQ(pad.moved(SDL_CONTROLLER_AXIS_LEFTX, PadKeys::kReleaseZone - 1, 50), std::nullopt);
  EXPECT_EQ(pad.due(), -1);
  EXPECT_EQ(pad.moved(SDL_CONTROLLER_AXIS_RIGHTX, 32767, 60), std::nullopt);  // the right stick
  // A controller that goes takes its held direction with it.
  pad.pressed(SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
  pad.reset();
  EXPECT_EQ(pad.due(), -1);
}

// A virtual gamepad SDL maps as a game controller; its device index.
int attachVirtualPad() {
  SDL_VirtualJoystickDesc d;
  SDL_zero(d);
  d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  d.naxes = SDL_CONTROLLER_AXIS_MAX;
  d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  d.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
  d.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
  d.name = "Virtual pad";
  return SDL_JoystickAttachVirtualEx(&d);
}

TEST(GamePads, OpenAControllerThatComesCloseItWhenItGoesAndGiveItsKeys) {
  ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  std::vector<std::string> keys;
  {
    platform::GamePads pads;
    auto pump = [&](std::int64_t now = 0) {
      SDL_Event ev;
      while (SDL_PollEvent(&ev))
        if (auto k = pads.handle(ev, now)) keys.push_back(describe(k));
    };
    // Nothing before begin(): the subsystem opens after the first frame.
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));
    pads.begin();
    ASSERT_TRUE(pads.begun());
    const int device = attachVirtualPad();
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    pump();
    EXPECT_EQ(pads.open(), 1u);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    pump();
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    // The buttons once free: Guide and the sticks' presses.
    for (int b : {SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_LEFTSTICK,
                  SDL_CONTROLLER_BUTTON_RIGHTSTICK}) {
      SDL_JoystickSetVirtualButton(stick, b, 1);
      pump();
      SDL_JoystickSetVirtualButton(stick, b, 0);
      pump();
    }
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    pump(1000);
    EXPECT_EQ(pads.due(), 1000 + platform::PadKeys::kDelayMs);
    EXPECT_EQ(describe(pads.repeat(1000 + platform::PadKeys::kDelayMs)), "Left");
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    pump();
    EXPECT_EQ(keys, (std::vector<std::string>{"Enter", "Escape", "i", "v", "Left", "Down"}));
    // The gamepad goes while a direction is held: closed, nothing repeats.
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    pump();
    EXPECT_EQ(pads.open(), 0u);
    EXPECT_EQ(pads.due(), -1);
    // Plugged in and out while something else took the events (the error
    // box): sync() finds out.
    auto drop = [] {
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
      }
    };
    const int again = attachVirtualPad();
    drop();
    EXPECT_EQ(pads.open(), 0u);
    pads.sync();
    EXPECT_EQ(pads.open(), 1u);
    SDL_JoystickDetachVirtual(again);
    drop();
    pads.sync();
    EXPECT_EQ(pads.open(), 0u);
  }
  EXPECT_FALSE(SDL_WasInit(SDL_INIT_GAMECONTROLLER)) << "the pads close the subsystem they opened";
  SDL_Quit();
}

// A game driven by a virtual gamepad: the steps run one after another on
// the window's thread, between its events, each until it says it is done.
class PadGame {
 public:
  using Step = std::function<bool()>;
  PadGame(platform::Platform& plat, app::MainWindow& win) : plat_(plat), win_(win) {}

  void add(Step s) { steps_.push_back(std::move(s)); }
  // A tap of a button: down, and up once the loop has seen it.
  void tap(SDL_GameControllerButton b) {
    add([this, b] { return SDL_JoystickSetVirtualButton(stick_, b, 1) == 0; });
    add([this, b] { return SDL_JoystickSetVirtualButton(stick_, b, 0) == 0; });
  }
  void axis(SDL_GameControllerAxis a, Sint16 v) {
    add([this, a, v] { return SDL_JoystickSetVirtualAxis(stick_, a, v) == 0; });
  }
  // Waits until `done` holds.
  void until(std::string what, std::function<bool()> done) {
    add([this, what = std::move(what), done = std::move(done)] {
      waiting_ = what;
      return done();
    });
  }

  // Plugs the gamepad in once the platform opened its controllers, runs the
  // steps, then closes the window. Returns "" or what it waited for in vain.
  std::string run() {
    const auto start = std::chrono::steady_clock::now();
    std::function<void()> turn = [&] {
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60))
        return win_.form().close();
      if (next_ < steps_.size() && steps_[next_]()) {
        ++next_;
        waiting_.clear();
      }
      if (next_ == steps_.size()) return win_.form().close();
      SDL_Delay(1);
      plat_.services().thread->post(turn);
    };
    plat_.run(win_.form(), [&] { plat_.services().thread->post(turn); });
    if (stick_) SDL_JoystickClose(stick_);
    if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
    return next_ == steps_.size() ? "" : "step " + std::to_string(next_) + ": " + waiting_;
  }

  // The first step: a virtual gamepad SDL maps as a game controller.
  void plugIn() {
    until("the controllers' subsystem", [this] {
      if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return false;
      device_ = attachVirtualPad();
      stick_ = device_ >= 0 ? SDL_JoystickOpen(device_) : nullptr;
      return stick_ != nullptr;
    });
    until("the platform opens the gamepad", [this] {
      return SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(stick_)) != nullptr;
    });
  }

 private:
  platform::Platform& plat_;
  app::MainWindow& win_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::string waiting_;
  int device_ = -1;
  SDL_Joystick* stick_ = nullptr;
};

TEST(GamePad, WinsAndStoresACrossGameWithTheGamepadAlone) {
  // The dummy driver's window never has the keyboard's focus, which SDL asks
  // for before it passes a controller's events on.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  char pattern[] = "/tmp/tiberlund-pad-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(pattern), old = std::filesystem::current_path();
  const std::filesystem::path source = TIBERLUND_SOURCE_DIR;
  std::filesystem::create_directories(dir / "data");
  std::filesystem::copy_file(source / "data/thorazin.ttf", dir / "data/thorazin.ttf");
  std::filesystem::copy_file(source / "cursor.cur", dir / "cursor.cur");
  std::ofstream(dir / "data/score.dat", std::ios::binary) << "0\r\n0\r\n";
  std::filesystem::current_path(dir);
  {
    platform::Platform plat;
    app::MainWindow win(plat.services(), "tiberlund");
    win.create();
    core::GameState& gs = win.state();
    ui::Form& form = win.form();
    auto focused = [&form](const char* name) {
      return form.focused() && form.focused()->name() == name && form.focusShown();
    };
    PadGame game(plat, win);
    game.plugIn();
    game.tap(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    game.until("the D-pad chooses CROSS", [&] { return focused("Image15"); });
    game.tap(SDL_CONTROLLER_BUTTON_A);
    game.until("A starts the Cross", [&] { return !form.get<ui::Control>("welcome").visible(); });
    game.axis(SDL_CONTROLLER_AXIS_LEFTY, -30000);
    game.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    game.until("the stick shows the cursor on the middle hole",
               [&] { return win.cursor().usable() && win.cursor().hole() == 17; });
    for (int jump = 1; jump <= 31; ++jump) {
      game.tap(SDL_CONTROLLER_BUTTON_X);
      game.until("X's hint chooses a peg", [&] {
        return !win.hints().asking() && gs.crossSelected && win.focus().onBoard();
      });
      game.tap(SDL_CONTROLLER_BUTTON_A);
      game.until("A jumps", [&, jump] { return gs.stonesLeft == 32 - jump; });
    }
    game.until("the won game's score panel offers to store",
               [&] { return focused("saveok") && form.get<ui::Control>("showscore").showing(); });
    game.tap(SDL_CONTROLLER_BUTTON_A);
    game.until("A stores the score", [&] { return !form.get<ui::Control>("showscore").visible(); });
    EXPECT_EQ(game.run(), "");
    EXPECT_EQ(gs.score, 31 * 50 + 1000);
  }
  std::ifstream in(dir / "data/score.dat", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "0\r\n2550\r\n");
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

}  // namespace
