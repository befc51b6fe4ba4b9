/*
 * Click handlers that show, hide or toggle controls found by name, open a web address or close the
 * form. The context looks each control up again at every click, so the panels' visibility is
 * itself the only state kept between clicks.
 */
#include "shell/menu.h"

#include "settings.h"

namespace shell {

void Menu::menubClick() { ctx_.control("menubig").toggle(); }

void Menu::switchLanguage(bool english) {
  // The ten changes, in this order; true means "shown in English".
  static constexpr struct {
    const char* name;
    bool english;
  } kEntries[] = {
      {"helps", true},    {"hiskore", false}, {"hiscore", true}, {"napoveda", false},
      {"konec", false},   {"newgame", true},  {"quit", true},    {"novahra", false},
      {"savescore", true}, {"uloz", false},
  };
  // Each entry shows only in its own language: with english false, "konec" (false) shows and
  // "quit" (true) hides.
  for (const auto& e : kEntries) ctx_.control(e.name).setVisible(e.english == english);
}

void Menu::Image1Click() { switchLanguage(false); }
void Menu::Image2Click() { switchLanguage(true); }

// Toggling lets a second click close the panel; the other four are hidden outright so that they
// don't stay open beside it.
void Menu::helpsClick() {
  ctx_.control("help").toggle();
  ctx_.control("showscore").hide();
  ctx_.control("about").hide();
  ctx_.control("best").hide();
  ctx_.control("sendonline").hide();
}

void Menu::Image10Click() {
  ctx_.control("helpen").show();
  ctx_.control("helpcz").hide();
}

void Menu::Image9Click() {
  ctx_.control("helpcz").show();
  ctx_.control("helpen").hide();
}

void Menu::Image7Click() { ctx_.control("help").hide(); }

void Menu::infoClick() {
  ctx_.control("showscore").hide();
  ctx_.control("help").hide();
  ctx_.control("Image3").show();
  ctx_.control("about").toggle();
  ctx_.control("best").hide();
  ctx_.control("sendonline").hide();
}

void Menu::Image24Click() { ctx_.control("about").hide(); }

void Menu::Image3Click() {
  ctx_.openAddress(settings::makerPageAddress);
}

void Menu::Image5Click() {
  ctx_.openAddress(settings::publisherPageAddress);
}

void Menu::quitClick() { ctx_.form.close(); }

void Music::FormActivate() {
  if (auto* music = ctx_.services().music) music->start();
}

}  // namespace shell
