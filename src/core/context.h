#pragma once
// What every handler of the game works on: the window's controls, the game
// state and the platform's services.
#include <string>

#include "core/game_state.h"
#include "ui/form.h"

namespace core {

struct Context {
  ui::Form& form;
  GameState& gs;

  const ui::Services& services() const { return form.services(); }
  // A control of the window by name, ignoring letter case.
  template <class T>
  T& get(const std::string& name) const {
    return form.get<T>(name);
  }
  ui::Image& image(const std::string& name) const { return form.get<ui::Image>(name); }
  ui::Control& control(const std::string& name) const { return form.get<ui::Control>(name); }
  ui::Timer& timer(const std::string& name) const {
    ui::Timer* t = form.findTimer(name);
    if (!t) throw ui::Error("Component " + name + " not found");
    return *t;
  }
  // The sound request: remember the name, then ask the player to play it.
  void soundRequest(const std::string& name) const;
  // The board that is being played: the Triangle while its panel shows.
  bool triangleActive() const { return form.get<ui::Control>("level1").visible(); }
  // The language of the game's words: Czech while the menu shows its Czech
  // entries (the picture of "Nová hra"), English otherwise.
  bool czech() const { return form.get<ui::Control>("novahra").visible(); }
  // Opens a web address or a file with the desktop's opener; when the
  // desktop has nothing to open it with, a note says so.
  void openAddress(const std::string& address) const;
};

inline constexpr const char* kCannotOpenCzech = "Odkaz nelze otevřít";
inline constexpr const char* kCannotOpenEnglish = "Cannot open the link";

}  // namespace core
