// The sending panel: which message the send area hands over, that the panels
// close whatever happens, the notes that tell the outcome, the boxes checked
// again on opening, and the manual.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "settings.h"
#include "smtp_test_support.h"
#include "ui/error.h"
#include "window_fixture.h"

namespace {

using testing_support::WindowTest;

class SendScores : public WindowTest {
 protected:
  std::string initialScores() const override { return "1650\r\n2550\r\n"; }
  void SetUp() override {
    WindowTest::SetUp();
    clickOn("Cross");
    clickOn("hiskore");
    clickOn("Image21");
    form().get<ui::EditBox>("name").setText("pegfan");
    form().get<ui::EditBox>("mail").setText("x");
    form().get<ui::EditBox>("smtp").setText("mail.test:2525");
  }
  // What the window showed while the message went out.
  bool sendMail(const std::string& sender, const std::string& recipients, const std::string& server,
                const std::vector<std::string>& lines) override {
    busyWhileSending = rec.cursors.busy;
    noteWhileSending = lastNote();
    WindowTest::sendMail(sender, recipients, server, lines);
    return accepted;
  }
  void check(bool triangle, bool cross) {
    form().get<ui::CheckBox>("trianglecheck").setChecked(triangle);
    form().get<ui::CheckBox>("crosscheck").setChecked(cross);
  }
  static std::string subjectOf(const std::vector<std::string>& lines) {
    for (const auto& l : lines)
      if (l.rfind("Subject: ", 0) == 0) return l.substr(9);
    return "";
  }
  bool accepted = true;  // the server's answer
  bool busyWhileSending = false;
  std::string noteWhileSending;
};

TEST_F(SendScores, TheBoxesChooseTheSubjectAndThePanelsAlwaysClose) {
  struct Case {
    bool triangle, cross;
    const char* subject;  // nullptr: nothing is sent
  };
  const Case cases[] = {
      {true, true, "tiberlund-pegfanoboji1650-2550-x"},
      {false, true, "tiberlund-pegfancross2550-x"},
      {true, false, "tiberlund-pegfantriangle1650-x"},
      {false, false, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.subject ? k.subject : "no message");
    sent.clear();
    c("best").show();
    c("sendonline").show();
    check(k.triangle, k.cross);
    const int runs = rec.longWork.runs;
    clickOn("send");
    // The exchange goes through the long-work service, so the window goes on.
    EXPECT_EQ(rec.longWork.runs, runs + (k.subject ? 1 : 0));
    if (k.subject) {
      ASSERT_EQ(sent.size(), 1u);
      EXPECT_EQ(subjectOf(sent[0].lines), k.subject);
      EXPECT_EQ(sent[0].sender, "x");
      EXPECT_EQ(sent[0].recipients, settings::scoreMailbox);
      EXPECT_EQ(sent[0].server, "mail.test:2525");
    } else {
      EXPECT_TRUE(sent.empty());
    }
    EXPECT_FALSE(c("sendonline").visible());
    EXPECT_FALSE(c("best").visible());
  }
  EXPECT_TRUE(rec.errors.shown.empty());
}

// After the panels close a note tells whether the message went out, in the
// language of the menu; while it goes out a note says so and the pointer is
// busy.
TEST_F(SendScores, ANoteTellsWhetherTheScoresWentOut) {
  struct Case {
    const char* what;
    bool english, checked, accepted;
    const char* note;  // after the send
  };
  const Case cases[] = {
      {"accepted", false, true, true, "Skóre odesláno"},
      {"refused", false, true, false, "Skóre se nepodařilo odeslat:\nserver zprávu odmítl"},
      {"both boxes unchecked", false, false, true,
       "Skóre se nepodařilo odeslat:\nnic není vybráno"},
      {"accepted, in English", true, true, true, "Scores sent"},
      {"refused, in English", true, true, false, "Scores not sent:\nthe server refused it"},
      {"unchecked, in English", true, false, true, "Scores not sent:\nnothing chosen to send"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clickOn(k.english ? "Image2" : "Image1");
    c("best").show();
    c("sendonline").show();
    check(k.checked, k.checked);
    accepted = k.accepted;
    noteWhileSending.clear();
    rec.cursors.busyChanges.clear();
    rec.overlay.held.clear();
    const std::size_t notes = notesShown();
    clickOn("send");
    EXPECT_FALSE(c("sendonline").visible());
    EXPECT_FALSE(c("best").visible());
    EXPECT_EQ(lastNote(), k.note);
    if (k.checked) {
      const char* sending = k.english ? "Sending…" : "Odesílám…";
      EXPECT_EQ(noteWhileSending, sending);
      EXPECT_EQ(rec.overlay.held, std::vector<std::string>{sending}) << "shown until replaced";
      EXPECT_TRUE(busyWhileSending);
      EXPECT_EQ(rec.cursors.busyChanges, (std::vector<bool>{true, false}));
      EXPECT_EQ(notesShown(), notes + 2);
    } else {
      EXPECT_TRUE(rec.overlay.held.empty()) << "nothing is sent";
      EXPECT_TRUE(rec.cursors.busyChanges.empty());
      EXPECT_EQ(notesShown(), notes + 1);
    }
  }
}

TEST_F(SendScores, TheScoresAreThoseTheBestScorePanelShows) {
  work.write("data/score.dat", "1\r\n2\r\n");  // stored after the panel opened
  check(true, true);
  clickOn("send");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(subjectOf(sent[0].lines), "tiberlund-pegfanoboji1650-2550-x");
}

class SendScoresWindows1250 : public SendScores {
 protected:
  // "Řehoř" and "Šárka" as a Czech Windows editor writes them.
  std::string initialScores() const override {
    return "\xD8"
           "eho\xF8\r\n\x8A\xE1rka\r\n";
  }
};

TEST_F(SendScoresWindows1250, TheSubjectCarriesTheLettersInUtf8) {
  check(true, true);
  clickOn("send");
  ASSERT_EQ(sent.size(), 1u);
  std::string subject;  // the encoded words joined, folding and markers dropped
  bool inSubject = false;
  for (const auto& l : sent[0].lines) {
    if (l.rfind("Subject: ", 0) == 0) {
      inSubject = true;
    } else if (l.empty() || l[0] != ' ') {
      inSubject = false;
    }
    if (!inSubject) continue;
    for (std::size_t at = 0; (at = l.find("=?UTF-8?Q?", at)) != std::string::npos;) {
      const std::size_t end = l.find("?=", at + 10);
      subject += l.substr(at + 10, end - at - 10);
      at = end;
    }
  }
  EXPECT_EQ(subject, "tiberlund-pegfanoboji=C5=98eho=C5=99-=C5=A0=C3=A1rka-x");
}

class SendScoresFailing : public SendScores {
 protected:
  bool sendMail(const std::string&, const std::string&, const std::string&,
                const std::vector<std::string>&) override {
    ++attempts;
    throw ui::Error("Connection refused");
  }
  int attempts = 0;
};

TEST_F(SendScoresFailing, AFailedSendShowsNoErrorButTheNoteThatItFailed) {
  clickOn("send");
  EXPECT_EQ(attempts, 1);
  EXPECT_TRUE(rec.errors.shown.empty());
  EXPECT_FALSE(c("sendonline").visible());
  EXPECT_FALSE(c("best").visible());
  EXPECT_EQ(lastNote(), "Skóre se nepodařilo odeslat");
  EXPECT_FALSE(rec.cursors.busy);
}

// The real SMTP send, in a window that is closed as soon as the send starts:
// the long-work service signals the cancel before the work runs.
class SendScoresOverSmtp : public WindowTest {
 protected:
  class ClosedAtOnce : public ui::LongWork {
   public:
    void run(const std::function<void(int)>& work, const ui::Control*) override {
      ++runs;
      const int cancel = ::eventfd(1, EFD_CLOEXEC);
      work(cancel);
      ::close(cancel);
    }
    int runs = 0;
  };

  void SetUp() override {
    work.write("data/score.dat", "1650\r\n2550\r\n");
    ui::Services services = rec.services();
    services.longWork = &closing;
    win = std::make_unique<app::MainWindow>(services, "tiberlund");
    win->create();
    // A server that takes connections into its backlog and never says a word.
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
  }
  void TearDown() override {
    if (listener >= 0) ::close(listener);
  }

  ClosedAtOnce closing;
  int listener = -1;
  int port = 0;
};

TEST_F(SendScoresOverSmtp, AClosedWindowDropsTheSendAtOnce) {
  clickOn("Cross");
  clickOn("hiskore");
  clickOn("Image21");
  form().get<ui::EditBox>("mail").setText("peg@example.org");
  form().get<ui::EditBox>("smtp").setText("127.0.0.1:" + std::to_string(port));
  clickOn("send");
  EXPECT_EQ(closing.runs, 1);
  EXPECT_LT(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC), 0);  // nobody connected
  EXPECT_FALSE(c("sendonline").visible());
  EXPECT_FALSE(c("best").visible());
  EXPECT_TRUE(rec.errors.shown.empty());
}

// A server on loopback that greets each connection and hangs up at once.
class ScriptedHangUp {
 public:
  ScriptedHangUp() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::pipe2(stop_, O_CLOEXEC) != 0 ||
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 || p[1].revents != 0) return;
        const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const char greeting[] = "220 scripted\r\n";
        [[maybe_unused]] const ssize_t n =
            ::send(client, greeting, sizeof greeting - 1, MSG_NOSIGNAL);
        ::close(client);
      }
    });
  }
  ~ScriptedHangUp() {
    if (thread_.joinable()) {
      [[maybe_unused]] const ssize_t n = ::write(stop_[1], "", 1);
      thread_.join();
    }
    for (const int fd : {fd_, stop_[0], stop_[1]})
      if (fd >= 0) ::close(fd);
  }
  ScriptedHangUp(const ScriptedHangUp&) = delete;
  ScriptedHangUp& operator=(const ScriptedHangUp&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int stop_[2] = {-1, -1};
  int port_ = 0;
  std::thread thread_;
};

// The real SMTP client against real servers on loopback: the note tells the
// server's answer, and when the scores did not go out, why, in the language
// of the menu. The panels close in every case.
class SendScoresToAServer : public WindowTest {
 protected:
  void SetUp() override {
    work.write("data/score.dat", "1650\r\n2550\r\n");
    win = std::make_unique<app::MainWindow>(rec.services(), "tiberlund");
    win->create();
    clickOn("Cross");
  }
  // Sends the scores from those texts; the note shown afterwards.
  std::string send(const std::string& mail, const std::string& server, bool english = false,
                   bool checked = true) {
    clickOn(english ? "Image2" : "Image1");
    clickOn("hiskore");
    clickOn("Image21");
    form().get<ui::EditBox>("mail").setText(mail);
    form().get<ui::EditBox>("smtp").setText(server);
    form().get<ui::CheckBox>("trianglecheck").setChecked(checked);
    form().get<ui::CheckBox>("crosscheck").setChecked(checked);
    clickOn("send");
    EXPECT_FALSE(c("sendonline").visible());
    EXPECT_FALSE(c("best").visible());
    EXPECT_FALSE(rec.cursors.busy);
    return lastNote();
  }
  std::string sendTo(const std::string& port, bool english = false) {
    return send("peg@example.org", "127.0.0.1:" + port, english);
  }
};

TEST_F(SendScoresToAServer, ANoteTellsWhetherTheServerTookTheMessage) {
  smtp_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  smtp_test::RecordingServer server(dir.path());
  ASSERT_FALSE(server.port().empty()) << server.log();
  EXPECT_EQ(sendTo(server.port()), "Skóre odesláno");
  EXPECT_EQ(sendTo(server.port(), true), "Scores sent");
  server.stop();
  EXPECT_EQ(server.messages().size(), 2u) << server.log();
  EXPECT_TRUE(rec.errors.shown.empty());
}

TEST_F(SendScoresToAServer, EachFailureTellsItsReasonInBothLanguages) {
  smtp_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  smtp_test::RecordingServer refusing(dir.path(), smtp_test::RecordingServer::Mode::Refuse);
  ASSERT_FALSE(refusing.port().empty()) << refusing.log();
  ScriptedHangUp hangingUp;
  ASSERT_GT(hangingUp.port(), 0);
  std::string nobody;  // a port where nobody listens any more
  {
    ScriptedHangUp gone;
    nobody = std::to_string(gone.port());
  }
  const std::string refuser = "127.0.0.1:" + refusing.port();
  const std::string hangs = "127.0.0.1:" + std::to_string(hangingUp.port());
  const std::string address = "peg@example.org";
  struct Case {
    const char* what;
    std::string mail, server;
    bool checked;
    const char* czech;
    const char* english;
  };
  const Case cases[] = {
      {"no box checked", address, refuser, false, "nic není vybráno", "nothing chosen to send"},
      {"the sample e-mail", scores::kMailSample, refuser, true, "e-mail je jen ukázka",
       "the e-mail is the sample"},
      {"the sample server", address, scores::serverSample(), true, "server je jen ukázka",
       "the server is the sample"},
      {"no address", "peg", refuser, true, "neplatná e-mailová adresa",
       "not a valid e-mail address"},
      {"no port", address, "127.0.0.1:70000", true, "neplatný server", "not a valid server"},
      {"nobody listens", address, "127.0.0.1:" + nobody, true, "server je nedostupný",
       "the server cannot be reached"},
      {"the recipient refused", address, refuser, true, "server odmítl (kód 550)",
       "the server refused (code 550)"},
      {"the server hangs up after its greeting", address, hangs, true, "server ukončil spojení",
       "the server hung up"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(send(k.mail, k.server, false, k.checked),
              std::string("Skóre se nepodařilo odeslat:\n") + k.czech);
    EXPECT_EQ(send(k.mail, k.server, true, k.checked),
              std::string("Scores not sent:\n") + k.english);
  }
  refusing.stop();
  EXPECT_TRUE(refusing.messages().empty()) << refusing.log();
  EXPECT_TRUE(rec.errors.shown.empty());
}

// The reasons no server on loopback shows quickly: the words of the note.
TEST(NotSentNote, SaysTheRestOfTheReasons) {
  using scores::NotSent;
  struct Case {
    NotSent why;
    const char* czech;
    const char* english;
  };
  const Case cases[] = {
      {NotSent::Stopped, "Skóre se nepodařilo odeslat", "Scores not sent"},
      {NotSent::NoAnswer, "Skóre se nepodařilo odeslat:\nserver neodpověděl včas",
       "Scores not sent:\nno answer in time"},
      {NotSent::Garbled, "Skóre se nepodařilo odeslat:\nnesrozumitelná odpověď",
       "Scores not sent:\na reply that makes no sense"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(scores::notSentNote(k.why, 0, true), k.czech);
    EXPECT_EQ(scores::notSentNote(k.why, 0, false), k.english);
  }
}

// The sending form's boxes as the window makes them: typing into a box that
// still holds its initial text replaces the text, whether the box took the
// focus by a click or by Tab.
class SendingFormBoxes : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    clickOn("Cross");
    clickOn("hiskore");
    clickOn("Image21");
  }
  ui::EditBox& box(const std::string& name) { return form().get<ui::EditBox>(name); }
  // A click in the upper part of a box (the boxes overlap a little), at
  // the left of its `n`-th character (8 pixels each, headless).
  void clickInto(const std::string& name, int n = 4) {
    ui::EditBox& e = box(name);
    clickAt(e.windowLeft() + 2 + ui::EditBox::kTextLeft + 8 * n + 1, e.windowTop() + 8);
  }
};

TEST_F(SendingFormBoxes, TypingReplacesTheInitialTextAfterAClickOrTab) {
  const std::string example = std::string("např. ") + settings::smtpHostExample;
  struct Case {
    const char* box;
    std::string initial;
    const char* tabFrom;  // the box before it in the tab order
    bool backwards;
  };
  const Case cases[] = {
      {"name", "přezdívka", "mail", true},
      {"mail", "váš e-mail", "name", false},
      {"smtp", example, "mail", false},
  };
  for (const Case& k : cases) {
    for (const bool byTab : {false, true}) {
      SCOPED_TRACE(std::string(k.box) + (byTab ? " by Tab" : " by a click"));
      box(k.box).setText(k.initial);
      if (byTab) {
        form().setFocus(&box(k.tabFrom));
        form().key(ui::Key::Tab, k.backwards);
      } else {
        form().setFocus(nullptr);
        clickInto(k.box);
      }
      ASSERT_EQ(form().focused(), &box(k.box));
      EXPECT_EQ(box(k.box).selectedText(), k.initial);
      form().textInput("Anna");
      EXPECT_EQ(box(k.box).text(), "Anna");
    }
  }
  // Once edited, a click that gives a box the focus places the caret.
  clickInto("mail");
  clickInto("smtp", 2);
  EXPECT_FALSE(box("smtp").hasSelection());
  EXPECT_EQ(box("smtp").caret(), 2u);
  form().textInput("-");
  EXPECT_EQ(box("smtp").text(), "An-na");
}

TEST_F(SendScores, OpeningThePanelChecksBothBoxesAgain) {
  clickOn("trianglecheck");
  clickOn("crosscheck");
  ASSERT_FALSE(form().get<ui::CheckBox>("trianglecheck").checked());
  ASSERT_FALSE(form().get<ui::CheckBox>("crosscheck").checked());
  clickOn("Image26");  // back: the sending panel shuts, the best-score panel stays
  EXPECT_FALSE(c("sendonline").visible());
  EXPECT_TRUE(c("best").visible());
  clickOn("Image21");
  EXPECT_TRUE(c("sendonline").visible());
  EXPECT_TRUE(c("best").visible());
  EXPECT_TRUE(form().get<ui::CheckBox>("trianglecheck").checked());
  EXPECT_TRUE(form().get<ui::CheckBox>("crosscheck").checked());
}

TEST_F(SendScores, TheQuestionMarkOpensTheManualBesideTheProgram) {
  clickOn("Image27");
  EXPECT_EQ(rec.opener.opened,
            std::vector<std::string>{"file://" + std::filesystem::current_path().string() +
                                     "/Manual.html"});
  EXPECT_TRUE(c("sendonline").visible());
  EXPECT_TRUE(sent.empty());
}

}  // namespace
