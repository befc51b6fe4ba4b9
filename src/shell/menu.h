#pragma once
// The menu, the help and about panels, the Czech/English switch, the web
// links and quitting.
#include "core/context.h"

namespace shell {

class Menu {
 public:
  explicit Menu(core::Context ctx) : ctx_(ctx) {}

  void menubClick();
  void Image1Click();  // Czech
  void Image2Click();  // English
  void helpsClick();
  void Image9Click();
  void Image10Click();
  void Image7Click();
  void infoClick();
  void Image24Click();
  void Image3Click();
  void Image5Click();
  void quitClick();

 private:
  void switchLanguage(bool english);
  core::Context ctx_;
};

// Starts the background music at the window's first activation.
class Music {
 public:
  explicit Music(core::Context ctx) : ctx_(ctx) {}
  void FormActivate();

 private:
  core::Context ctx_;
};

}  // namespace shell
