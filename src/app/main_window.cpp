/*
 * Builds the game's window and joins its controls to the objects that play the game. The base
 * class places the controls first, so the handler objects made after it can already find them in
 * the form. wire() then attaches the handlers by the same string names the layout used, so a name
 * changed in one place must change in the other and in every lookup elsewhere. The start-up
 * events, create() and activate(), are separate calls made once the window stands, and both go
 * through the form's dispatch as clicks do.
 */
#include "app/main_window.h"

#include <string>

#include "game/boards.h"
#include "settings.h"

namespace app {

namespace {

constexpr ui::Color kField{0, 85, 125};
constexpr ui::Color kBlack{0, 0, 0};
constexpr ui::Color kWelcome{0, 35, 70};
constexpr ui::Color kButtonFace{212, 208, 200};
// The hint of the close pictures that lead back to what lies under their panel. Image18 on the
// welcome panel goes without it, because its click quits the game.
constexpr const char* kBack = "<< Back";
constexpr const char* kMoveBack = "Krok zpet / move back";

std::string pic(const char* file) { return std::string("pictures/") + file + ".png"; }

// Adds controls to the form it refers to and hands back a reference to each, so the layout can go
// on setting what differs, such as a cursor shape or a picture offset.
struct Builder {
  ui::Form& form;

  ui::Image& image(ui::Control* parent, const std::string& name, int l, int t, int w, int h,
                   const std::string& picture, const std::string& hint = "", bool visible = true) {
    auto& i = form.add<ui::Image>(parent, name, l, t, w, h);
    // An empty name must be caught here, since pic() would turn it into the path "pictures/.png".
    // The control then has no picture of its own but can still carry a click handler.
    if (!picture.empty()) i.setPicture(pic(picture.c_str()));
    i.setTransparent(true);
    i.setHint(hint);
    i.setVisible(visible);
    return i;
  }
  // The number labels share one size and font, so a caller chooses only place and alignment.
  ui::Label& label(ui::Control* parent, const std::string& name, int l, int t, ui::Align align) {
    auto& lb = form.add<ui::Label>(parent, name, l, t, 21, 20);
    lb.setAlignment(align);
    lb.setFontName("MS Sans Serif");
    lb.setFontSize(16);
    lb.setBold(true);
    lb.setColor({255, 255, 255});
    lb.setCaption("00");
    return lb;
  }
  // The parent is null, so each panel sits directly on the form and can lie over the board and
  // over panels added earlier. The places of the controls inside a panel count from the panel's
  // corner.
  ui::Panel& panel(const std::string& name, int l, int t, int w, int h, ui::Color c, bool visible) {
    auto& p = form.add<ui::Panel>(nullptr, name, l, t, w, h);
    p.setColor(c);
    p.setVisible(visible);
    return p;
  }
};

}  // namespace

// The empty send function makes the constructor below build SendScores with its own way of
// sending.
MainWindow::MainWindow(const ui::Services& services, const std::string& title)
    : MainWindow(services, title, nullptr) {}

// Members are built in the order the header declares them, not the order listed here: gs_ comes
// before ctx_, which refers to it, and cursor_ before the focus, the keys, the hints and the
// speaker that are given it. Keep that order when adding a member.
MainWindow::MainWindow(const ui::Services& services, const std::string& title,
                       scores::MailSend send)
    : WindowLayout(services, title),
      ctx_{form_, gs_},
      scorePanels_(ctx_),
      look_(ctx_),
      cross_(ctx_),
      triangle_(ctx_),
      moveBack_(ctx_),
      start_(ctx_, scorePanels_, look_),
      monitor_(ctx_, scorePanels_),
      menu_(ctx_),
      music_(ctx_),
      send_(send ? scores::SendScores(ctx_, std::move(send)) : scores::SendScores(ctx_)),
      cursor_(ctx_),
      focus_(ctx_, cursor_),
      keys_(ctx_, cursor_, focus_),
      hints_(ctx_, cursor_),
      speaker_(ctx_, cursor_) {
  // The speaker hears of the rings, the notes and the error boxes.
  form_.setServices(speaker_.watchServices(services));
  // Comes after every member is built, because the handlers it attaches call into them, and after
  // the speaker's services are set.
  wire();
}

// The order of the calls is the stacking order: what is added later lies above what was added
// before, so moving a block changes what covers what.
WindowLayout::WindowLayout(const ui::Services& services, const std::string& title)
    : form_("Form1", MainWindow::kWidth, MainWindow::kHeight) {
  // The services as given; the main window's constructor sets the speaker's watched ones in their
  // place as soon as there is a speaker.
  form_.setServices(services);
  form_.setTitle(title);
  form_.setCaption("Tiberlund");
  form_.setColor(kField);
  Builder b{form_};
  ui::Control* win = nullptr;

  // The skin background, drawn centred (4 columns cut off on each side).
  auto& skin = b.image(win, "CoolForm1", 0, 0, MainWindow::kWidth, MainWindow::kHeight, "skin");
  skin.setPictureOffset(-4, 0);
  form_.setDragControl(&skin);

  // The Cross board: holes, pegs, then the mark.
  for (int n = 1; n <= game::kCrossHoles; ++n) {
    // Holes and pegs are numbered from 1, and the number is part of the control's name. wire()
    // builds the same names, and the speaker counts from 1 as well, with 0 for no hole.
    game::Place p = game::crossHole(n);
    b.image(win, "button" + std::to_string(n), p.left, p.top, 44, 44, "cross_hole");
  }
  for (int n = 1; n <= game::kCrossPegs; ++n) {
    game::Place p = game::crossPegStart(n);
    b.image(win, "small" + std::to_string(n), p.left, p.top, 44, 44, "cross_peg");
  }
  // Starts hidden, and is added after the pegs so that it covers the chosen one.
  b.image(win, "bily", 136, 72, 44, 44, "cross_mark", "", false);

  b.image(win, "Image11", 480, 211, 36, 36, "icon_peg", "Zbývá / left");
  b.image(win, "Image12", 480, 251, 36, 36, "icon_score", "Score");
  // Right-aligned so that the digits keep their distance from the icon: the label ends at 447 + 21
  // = 468, 12 pixels before the icon at 480. Both are centred on the same height, 259 + 10 = 251 +
  // 18 = 269.
  b.label(win, "skore", 447, 259, ui::Align::Right);
  b.label(win, "kameny", 447, 219, ui::Align::Right);
  b.image(win, "Image16", 28, 25, 93, 19, "word_triangle", "Triangle");
  b.image(win, "Image17", 120, 24, 80, 19, "word_cross", "Cross");
  b.image(win, "back1", 40, 367, 43, 40, "back", kMoveBack);
  b.image(win, "Image1", 466, 298, 30, 18, "flag_cz_small", "Česky");
  b.image(win, "Image2", 432, 314, 30, 18, "flag_gb_small", "English");

  // Panels, lowest first.
  auto& menu = b.panel("menu", 410, 48, 107, 22, kBlack, true);
  b.image(&menu, "menub", 1, 1, 105, 20, "menu", "MENU");

  auto& menubig = b.panel("menubig", 410, 75, 107, 106, kBlack, true);
  // English and Czech entries share the same places, and only one of each pair may show; "info"
  // serves both languages. The window starts in Czech, and the speaker reads the language from
  // whether "novahra" is visible. Rows are 21 pixels apart: the fifth starts at 1 + 4 * 21 = 85
  // and ends at 105, one pixel inside the panel's height of 106.
  b.image(&menubig, "newgame", 1, 1, 105, 20, "menu_newgame", "New game", false);
  b.image(&menubig, "helps", 1, 22, 105, 20, "menu_help", "Help", false);
  b.image(&menubig, "hiscore", 1, 43, 105, 20, "menu_hiscore", "Hi-score", false);
  b.image(&menubig, "info", 1, 64, 105, 20, "menu_about", "About", true);
  b.image(&menubig, "quit", 1, 85, 105, 20, "menu_quit", "Quit", false);
  b.image(&menubig, "novahra", 1, 1, 105, 20, "menu_novahra", "Nová hra", true);
  b.image(&menubig, "napoveda", 1, 22, 105, 20, "menu_napoveda", "Nápověda", true);
  b.image(&menubig, "hiskore", 1, 43, 105, 20, "menu_hiskore", "Nejlepší skóre", true);
  b.image(&menubig, "konec", 1, 85, 105, 20, "menu_konec", "Konec hry", true);

  // The whole Triangle board lives on this panel, over the Cross board. Its visibility is what
  // tells the speaker which board is in play.
  auto& level1 = b.panel("level1", 40, 55, 369, 354, kField, false);
  b.image(&level1, "Image6", -13, -8, 418, 367, "tri_background");
  b.image(&level1, "Image22", 44, 40, 275, 221, "tri_board");
  for (int n = 1; n <= game::kTriangleHoles; ++n) {
    game::Place p = game::triangleHole(n);
    b.image(&level1, "buttonb" + std::to_string(n), p.left, p.top, 44, 44, "tri_hole");
  }
  for (int n = 1; n <= game::kTrianglePegs; ++n) {
    game::Place p = game::trianglePegStart(n);
    b.image(&level1, "smallb" + std::to_string(n), p.left, p.top, 44, 44, "tri_peg");
  }
  b.image(&level1, "bily2", 158, 40, 44, 44, "tri_mark", "", false);
  b.image(&level1, "back2", 0, 312, 43, 40, "back", kMoveBack);

  auto& help = b.panel("help", 35, 55, 366, 354, kField, false);
  // The two help pages lie on the same spot, one visible at a time; the speaker takes the page's
  // language from "helpcz".
  b.image(&help, "helpcz", -13, -8, 418, 367, "help_cz");
  b.image(&help, "helpen", -13, -8, 418, 367, "help_en", "", false);
  b.image(&help, "Image9", 304, 72, 46, 29, "flag_cz_big", "Česky");
  b.image(&help, "Image10", 304, 32, 46, 29, "flag_gb_big", "English");
  b.image(&help, "Image7", 336, 8, 20, 20, "close", kBack);

  auto& panel2 = b.panel("Panel2", 410, 185, 107, 22, kBlack, true);
  b.image(&panel2, "savescore", 1, 1, 105, 20, "save_en", "Save aktual score", false);
  b.image(&panel2, "uloz", 1, 1, 105, 20, "save_cz", "Uložit aktuální skóre", true);

  auto& showscore = b.panel("showscore", 88, 112, 306, 207, kField, false);
  b.image(&showscore, "Image8", 0, 0, 306, 207, "score_panel");
  b.image(&showscore, "Image23", 272, 176, 20, 20, "close", kBack);
  b.image(&showscore, "saveok", 209, 80, 85, 41, "save_ok", "Uložit skóre", false);
  b.label(&showscore, "aktual", 31, 33, ui::Align::Left);
  b.label(&showscore, "trscore", 31, 103, ui::Align::Left);
  b.label(&showscore, "crscore", 119, 103, ui::Align::Left);

  auto& body = form_.add<ui::ListBox>(nullptr, "body", 520, 304, 17, 17);
  body.itemHeight = 13;
  body.hide();

  auto& best = b.panel("best", 88, 112, 306, 206, kField, false);
  b.image(&best, "Image19", 0, 0, 306, 206, "best_panel");
  b.image(&best, "Image20", 284, 176, 20, 20, "close", kBack);
  b.label(&best, "besttr", 139, 52, ui::Align::Left);
  b.label(&best, "bestcr", 139, 103, ui::Align::Left);
  b.image(&best, "Image21", 72, 144, 169, 41, "");

  auto& about = b.panel("about", 35, 55, 374, 354, kField, false);
  b.image(&about, "Image4", -13, -8, 418, 367, "about");
  b.image(&about, "Image24", 336, 8, 20, 20, "close", kBack);
  b.image(&about, "Image3", 8, 48, 193, 65, "", "Internet Quillon Games", false);
  b.image(&about, "Image5", 16, 176, 145, 33, "",
          std::string("Internet ") + settings::publisherSiteLabel);

  // Covers columns 26 to 521 and rows 21 to 412, and so the menu, the save entry and the score
  // icons, which were added before it. While it shows, the speaker answers I, R and J with the
  // welcome text instead of the board.
  auto& welcome = b.panel("welcome", 26, 21, 495, 391, kWelcome, true);
  b.image(&welcome, "Image13", 1, 2, 495, 392, "welcome");
  b.image(&welcome, "Triangle", 230, 135, 30, 30, "welcome_triangle", "Triangle")
      .setCursor(ui::CursorShape::HandPoint);
  b.image(&welcome, "Cross", 348, 135, 30, 30, "welcome_cross", "Cross")
      .setCursor(ui::CursorShape::HandPoint);
  // Click areas that end just left of their icons: this one at 138 + 90 = 228, with the Triangle
  // icon at 230. Each shares its icon's handler.
  b.image(&welcome, "Image14", 138, 137, 90, 26, "");
  b.image(&welcome, "Image15", 275, 137, 69, 24, "");
  b.image(&welcome, "Image18", 472, 8, 20, 20, "close");

  // Has the left edge and width of the score panel and overlaps its last rows: that panel ends at
  // 112 + 207 = 319 and this one starts at 312.
  auto& send = b.panel("sendonline", 88, 312, 306, 95, kButtonFace, false);
  b.image(&send, "Image25", -1, 0, 308, 95, "send_form");
  b.image(&send, "send", 208, 40, 89, 17, "");
  b.image(&send, "Image26", 284, 3, 20, 20, "close", kBack);
  b.image(&send, "Image27", 280, 64, 25, 25, "");
  form_.add<ui::EditBox>(&send, "name", 96, 3, 110, 21).setText("přezdívka");
  form_.add<ui::EditBox>(&send, "mail", 96, 21, 110, 21).setText(scores::kMailSample);
  form_.add<ui::EditBox>(&send, "smtp", 96, 37, 110, 21).setText(scores::serverSample());
  form_.add<ui::CheckBox>(&send, "trianglecheck", 264, 8, 13, 13).setChecked(true);
  form_.add<ui::CheckBox>(&send, "crosscheck", 264, 24, 13, 13).setChecked(true);

  // Made disabled, so nothing ticks until a handler enables it. The speaker takes its change from
  // enabled to disabled, with the score panel open, as a won game.
  form_.addTimer("Timer1", 1).setEnabled(false);
}

void MainWindow::wire() {
  // A control holds one click handler, so a second call for the same name replaces the first. The
  // form's lookup by name makes a missing control an error at start-up and not at the first click.
  auto on = [this](const std::string& name, std::function<void()> handler) {
    form_.get<ui::Control>(name).onClick = std::move(handler);
  };
  // The Cross board.
  for (int n = 1; n <= game::kCrossPegs; ++n) on("small" + std::to_string(n), [this, n] { cross_.pegClick(n); });
  on("bily", [this] { cross_.bilyClick(); });
  for (int n = 1; n <= game::kCrossHoles; ++n) {
    auto& hole = form_.get<ui::Control>("button" + std::to_string(n));
    // One handler serves all the holes and is told which by the control itself. The lambda refers
    // to the control in the form, not to the loop's local name, so it stays valid after the loop.
    hole.onClick = [this, &hole] { cross_.button17Click(hole); };
  }
  // The Triangle board.
  for (int n = 1; n <= game::kTrianglePegs; ++n)
    on("smallb" + std::to_string(n), [this, n] { triangle_.pegClick(n); });
  on("bily2", [this] { triangle_.bily2Click(); });
  for (int n = 1; n <= game::kTriangleHoles; ++n) {
    auto& hole = form_.get<ui::Control>("buttonb" + std::to_string(n));
    hole.onClick = [this, &hole] { triangle_.buttonb5Click(hole); };
  }
  // Either board's pegs can be dragged onto its holes: the drop is the
  // peg's click, then the hole's. A chosen peg lies under its mark: the mark
  // carries it, and its drop is the hole's click alone.
  for (const char* mark : {"bily", "bily2"})
    form_.get<ui::Control>(mark).setDraggable(true, false);
  for (int n = 1; n <= game::kCrossPegs; ++n)
    form_.get<ui::Control>("small" + std::to_string(n)).setDraggable(true);
  for (int n = 1; n <= game::kCrossHoles; ++n)
    form_.get<ui::Control>("button" + std::to_string(n)).setDropTarget(true);
  for (int n = 1; n <= game::kTrianglePegs; ++n)
    form_.get<ui::Control>("smallb" + std::to_string(n)).setDraggable(true);
  for (int n = 1; n <= game::kTriangleHoles; ++n)
    form_.get<ui::Control>("buttonb" + std::to_string(n)).setDropTarget(true);
  on("back1", [this] { moveBack_.back1Click(); });
  on("back2", [this] { moveBack_.back1Click(); });

  // Starting a game.
  for (const char* n : {"Image16", "Triangle", "Image14"}) on(n, [this] { start_.TriangleClick(); });
  for (const char* n : {"Image17", "Cross", "Image15"}) on(n, [this] { start_.CrossClick(); });
  on("newgame", [this] { start_.FormCreate(); });
  on("novahra", [this] { start_.novahraClick(); });
  // The result is used unchecked because the layout has just added a timer of this name.
  form_.findTimer("Timer1")->onTimer = [this] { monitor_.Timer1Timer(); };

  // The menu, the panels and the language.
  on("menub", [this] { menu_.menubClick(); });
  on("Image1", [this] { menu_.Image1Click(); });
  on("Image2", [this] { menu_.Image2Click(); });
  on("helps", [this] { menu_.helpsClick(); });
  on("napoveda", [this] { menu_.helpsClick(); });
  on("Image9", [this] { menu_.Image9Click(); });
  on("Image10", [this] { menu_.Image10Click(); });
  on("Image7", [this] { menu_.Image7Click(); });
  on("info", [this] { menu_.infoClick(); });
  on("Image24", [this] { menu_.Image24Click(); });
  on("Image3", [this] { menu_.Image3Click(); });
  on("Image5", [this] { menu_.Image5Click(); });
  // Image18, the welcome panel's close picture, ends the game like the menu entries; it does not
  // merely close the panel.
  for (const char* n : {"quit", "konec", "Image18"}) on(n, [this] { menu_.quitClick(); });

  // The scores.
  on("savescore", [this] { scorePanels_.savescoreClick(); });
  on("uloz", [this] { scorePanels_.savescoreClick(); });
  on("Image23", [this] { scorePanels_.Image23Click(); });
  on("saveok", [this] { scorePanels_.saveokClick(); });
  on("hiscore", [this] { scorePanels_.hiscoreClick(); });
  on("hiskore", [this] { scorePanels_.hiscoreClick(); });
  on("Image20", [this] { scorePanels_.Image20Click(); });
  on("Image21", [this] { scorePanels_.Image21Click(); });
  on("send", [this] { send_.sendClick(); });
  // The handler's number differs from the control's; the layout has no Image28.
  on("Image26", [this] { send_.Image28Click(); });
  on("Image27", [this] { send_.Image27Click(); });

  // The keyboard: keys that no edit or check box takes, and the mouse's
  // presses, which take the keyboard cursor away.
  form_.onKey = [this](const ui::KeyPress& k) {
    // The order matters: beforeKey() notes the hole the cursor is on, key() may move it, and
    // afterKey() compares. An arrow that leaves the cursor on the same hole, with nothing else
    // said, is told as the board's edge.
    speaker_.beforeKey();
    keys_.key(k);
    speaker_.afterKey(k, {keys_.musicOn(), keys_.soundsOn()});
  };
  form_.onTextInput = [this](std::string_view typed) { speaker_.typed(typed); };
  form_.onPointerPress = [this] {
    speaker_.pointerPressed();
    keys_.pointerPressed();
  };
  // The keyboard's focus: the stops of what shows, and the cursor on the
  // board that stands for the board's stop; speech names the control that
  // takes the focus.
  form_.focusStops = [this] { return focus_.stops(); };
  form_.onFocusChange = [this] {
    focus_.changed();
    speaker_.focusChanged(form_.focused());
  };

  // The hint, on H and on a right click on the board; after every handler
  // and tick, the watch for a dead end, the focus's watch over the panels
  // and what speech tells.
  keys_.onHint = [this] { hints_.ask(); };
  form_.onRightClick = [this](int x, int y) { hints_.rightClick(x, y); };
  form_.afterHandler = [this] {
    // The hints run first, so that a note they show is spoken at the end of this same round. Focus
    // moves made between the two followingPanels() calls follow a panel and are not named one by
    // one. The speaker's watch() comes last, as it compares the window with how it looked after
    // the previous handler and must see the final state.
    hints_.watch();
    speaker_.followingPanels(true);
    focus_.watch();
    speaker_.followingPanels(false);
    speaker_.watch();
  };

  // Speech: V, I, R and J.
  keys_.onSpeech = [this] { speaker_.toggle(); };
  keys_.onInfo = [this] { speaker_.info(); };
  keys_.onBoardView = [this] { speaker_.boardView(); };
  keys_.onJumps = [this] { speaker_.jumps(); };
  // Must stay last: it wraps each click handler set so far, to record the clicked control and
  // begin a new turn of speech. A handler set afterwards would replace the wrapper, and its clicks
  // would go unrecorded. It also takes the first look that later ones are compared with.
  speaker_.attach();
}

void MainWindow::create() {
  form_.dispatch([this] { start_.FormCreate(); });
}

// The screen reader's answer may come late. It is posted back to the window's thread and turns
// speech on only if the player has not pressed V in the meantime.
void MainWindow::activate() {
  form_.dispatch([this] { music_.FormActivate(); });
  // After the first frame, off the window's thread: speech from the start
  // when the desktop runs a screen reader.
  speaker_.askDesktop();
}

}  // namespace app
