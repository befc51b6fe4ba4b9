#pragma once
// The game's platform on SDL2: the shaped, borderless window dragged by its
// skin, drawing the control tree, the event loop, tooltips, the error box,
// fonts, the cursor, the sound (platform::Audio) and the desktop's opener.
#include <functional>
#include <memory>
#include <stdexcept>

#include "ui/form.h"
#include "ui/services.h"

namespace platform {

// The program cannot start: no display, or the window cannot be made.
struct StartupError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Platform {
 public:
  // Starts SDL's video, SDL_ttf and the audio. Throws StartupError
  // ("cannot open the display: ...") when there is no display. Draws at
  // factor 1 whatever the desktop asks.
  Platform();
  // The same for a window of that size in window pixels: the factor it is
  // drawn at comes from the desktop (GDK_SCALE, else the X server's Xft.dpi),
  // no larger than lets the window fit on the screen.
  Platform(int windowWidth, int windowHeight);
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // The services for the form's handlers; valid while the Platform lives,
  // before and during run().
  ui::Services services();

  // Creates and shows the window for `form` (borderless, the form's size
  // times the factor, centred, the form's colour, the icon, the form's caption as title),
  // shapes it, then runs the event loop until form.closed() or a close
  // request of the system. Calls onFirstActivate once, when the window is
  // first shown or gets the focus. Returns 0. Throws StartupError when the
  // window cannot be made.
  int run(ui::Form& form, const std::function<void()>& onFirstActivate);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// For the program once run() has returned (its window is gone): the process
// ends at most 120 ms later, however long the letting go of the sound
// device, the speech service, the session bus and SDL takes. With nothing
// in the way it has ended by then of itself.
void endSoonAfterTheWindow();

}  // namespace platform
