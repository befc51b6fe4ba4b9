// Tiberlund: peg solitaire on the Cross and the Triangle.
#include <cstdio>
#include <exception>
#include <memory>

#include "app/main_window.h"
#include "platform/loop/platform.h"

int main(int argc, char** argv) {
  (void)argc;
  // The window is built from this object's services, so the platform is declared first and
  // destroyed last.
  std::unique_ptr<platform::Platform> plat;
  try {
    plat = std::make_unique<platform::Platform>(app::MainWindow::kWidth, app::MainWindow::kHeight);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tiberlund: %s\n", e.what());
    return 1;
  }
  std::unique_ptr<app::MainWindow> win;
  try {
    win = std::make_unique<app::MainWindow>(plat->services(), ui::applicationTitle(argv[0]));
  } catch (const std::exception& e) {
    // The window could not be built from its layout: fatal.
    std::fprintf(stderr, "tiberlund: Application Error: %s\n", e.what());
    // The error box may be absent; the message has then gone to stderr alone.
    if (auto* box = plat->services().errors) box->show("Application Error", e.what());
    return 1;
  }
  try {
    win->create();
    // create() has already run by now, while activate() is only handed over here: the platform
    // calls it from inside run(), whose result becomes the exit code.
    const int code = plat->run(win->form(), [&] { win->activate(); });
    platform::endSoonAfterTheWindow();
    return code;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tiberlund: %s\n", e.what());
    return 1;
  }
}
