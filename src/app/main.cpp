// Tiberlund: peg solitaire on the Cross and the Triangle.
#include <cstdio>
#include <memory>

#include "app/main_window.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  (void)argc;
  std::unique_ptr<platform::Platform> plat;
  try {
    plat = std::make_unique<platform::Platform>();
  } catch (const platform::StartupError& e) {
    std::fprintf(stderr, "tiberlund: %s\n", e.what());
    return 1;
  }
  try {
    app::MainWindow win(plat->services(), ui::applicationTitle(argv[0]));
    win.create();
    return plat->run(win.form(), [&] { win.activate(); });
  } catch (const platform::StartupError& e) {
    std::fprintf(stderr, "tiberlund: %s\n", e.what());
    return 1;
  }
}
