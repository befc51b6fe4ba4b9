// The voice against a stand-in speech server on a Unix socket that speaks
// SSIP as speech-dispatcher does: nothing connects before the first text;
// each text goes in its language at the priority "message", a text that
// cuts off the one before cancelling first; a server that goes away and
// comes back, one that never answers and none at all. And the desktop's
// screen reader question against a private session bus.
#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/speech/screen_reader.h"
#include "platform/speech/session_bus.h"
#include "platform/speech/speech_dispatcher.h"
#include "platform/speech/ssip.h"
#include "scoped_env.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Language = ui::Speech::Language;
using Mode = ui::Speech::Mode;

namespace {

// A speech server on a Unix socket: answers every command as the service
// does and writes down what it is told ("speak <priority> <language> <text>",
// "cancel"), in order. `silent`: accepts and reads but never answers.
class StandIn {
 public:
  StandIn(std::string path, bool silent = false) : path_(std::move(path)), silent_(silent) {}
  // On its first connection, the command that starts with `command` is
  // answered with `reply` instead (".": the end of a message's text), or,
  // `endless`, with "200-" and bytes without end until the client goes (an
  // empty `reply`: the connection is shut);
  // nothing more is answered there, unless `answersOn`.
  void misbehave(std::string command, std::string reply, bool endless = false,
                 bool answersOn = false) {
    badCommand_ = std::move(command);
    badReply_ = std::move(reply);
    endless_ = endless;
    answersOn_ = answersOn;
  }
  // The bytes of the endless reply sent before the client went.
  long long endlessBytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return endlessBytes_;
  }
  ~StandIn() { stop(); }

  void start() {
    ::unlink(path_.c_str());
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
    ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener_, 4), 0);
    threads_.emplace_back([this, fd = listener_] { accept(fd); });
  }
  // Ends every connection and stops listening.
  void stop() {
    if (listener_ >= 0) ::shutdown(listener_, SHUT_RDWR);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (int c : clients_) ::shutdown(c, SHUT_RDWR);
    }
    for (auto& t : threads_) t.join();
    threads_.clear();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int c : clients_) ::close(c);
    clients_.clear();
    ::unlink(path_.c_str());
  }
  // Waits until `n` texts have come (at most 10 s); the events so far.
  std::vector<std::string> waitForTexts(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, 10s, [&] { return spoken_ >= n; });
    return events_;
  }
  // Waits until the event has come (at most 10 s); the events so far.
  std::vector<std::string> waitFor(const std::string& event) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, 10s, [&] {
      return std::find(events_.begin(), events_.end(), event) != events_.end();
    });
    return events_;
  }
  int connections() {
    std::lock_guard<std::mutex> lock(mutex_);
    return connections_;
  }
  int commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
  }

 private:
  void accept(int listener) {
    for (;;) {
      int c = ::accept(listener, nullptr, nullptr);
      if (c < 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      clients_.push_back(c);
      ++connections_;
      threads_.emplace_back([this, c] { serve(c); });
    }
  }
  void record(std::string e, bool text) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(e));
    if (text) ++spoken_;
    changed_.notify_all();
  }
  // Sends the misbehaviour's reply; whether the line was its command.
  bool misbehaved(int c, int connection, const std::string& line, bool data) {
    if (connection != 1 || badCommand_.empty()) return false;
    if (data ? (line != "." || badCommand_ != ".") : line.rfind(badCommand_, 0) != 0) return false;
    if (misbehavedOnce_) return false;
    misbehavedOnce_ = true;  // only the serving thread of connection 1 gets here
    if (!endless_) {
      if (badReply_.empty())  // no reply: the connection ends
        ::shutdown(c, SHUT_RDWR);
      else
        ::send(c, badReply_.data(), badReply_.size(), MSG_NOSIGNAL);
      return true;
    }
    ::send(c, "200-", 4, MSG_NOSIGNAL);
    const std::string chunk(64 * 1024, 'x');
    for (;;) {
      const ssize_t n = ::send(c, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      std::lock_guard<std::mutex> lock(mutex_);
      endlessBytes_ += n;
    }
    return true;
  }
  void serve(int c) {
    int connection;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connection = connections_;
    }
    bool spoiled = false;  // the misbehaviour came: nothing more is answered
    std::string buf, language = "?", priority = "?", text;
    bool data = false;
    char chunk[4096];
    for (;;) {
      ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      buf.append(chunk, static_cast<std::size_t>(n));
      for (std::size_t end; (end = buf.find("\r\n")) != std::string::npos;) {
        std::string line = buf.substr(0, end);
        buf.erase(0, end + 2);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++commands_;
        }
        if (silent_ || spoiled) continue;
        if (misbehaved(c, connection, line, data)) {
          spoiled = !answersOn_;
          data = false;
          continue;
        }
        auto reply = [c](const char* r) { ::send(c, r, std::strlen(r), MSG_NOSIGNAL); };
        if (data) {
          if (line == ".") {
            data = false;
            record("speak " + priority + " " + language + " " + text, true);
            reply("225-1\r\n225 OK MESSAGE QUEUED\r\n");
          } else {
            text += line;
          }
        } else if (line == "SPEAK" || line == "speak") {
          data = true;
          text.clear();
          reply("230 OK RECEIVING DATA\r\n");
        } else if (line.rfind("CANCEL", 0) == 0) {
          record("cancel", false);
          reply("210 OK CANCELED\r\n");
        } else if (line.rfind("SET SELF LANGUAGE ", 0) == 0) {
          language = line.substr(18);
          reply("201 OK LANGUAGE SET\r\n");
        } else if (line.rfind("SET SELF PRIORITY ", 0) == 0) {
          priority = line.substr(18);
          reply("202 OK PRIORITY SET\r\n");
        } else {
          reply("208 OK\r\n");
        }
      }
    }
  }

  std::string path_;
  bool silent_;
  std::string badCommand_, badReply_;
  bool endless_ = false, answersOn_ = false, misbehavedOnce_ = false;
  long long endlessBytes_ = 0;
  int listener_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> clients_;
  std::vector<std::thread> threads_;
  std::vector<std::string> events_;
  std::size_t spoken_ = 0;
  int connections_ = 0, commands_ = 0;
};

class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tib-speech-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    socket_ = (dir_ / "ssip.sock").string();
    ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket_).c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("SPEECHD_ADDRESS");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  std::string socket_;
};

TEST_F(SpeechTest, EachTextGoesInItsLanguageAndANewOneCutsOffTheOneBefore) {
  StandIn server(socket_);
  server.start();
  {
    platform::SpeechDispatcher speech;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.connections(), 0) << "nothing connects before the first text";
    speech.say("Řeč zapnuta.", Language::Czech, Mode::Interrupt);
    speech.say("Tiberlund", Language::Czech, Mode::Queue);
    speech.say("No more jumps", Language::English, Mode::Queue);
    server.waitForTexts(3);
    speech.say("Skok", Language::Czech, Mode::Interrupt);
    const std::vector<std::string> events = server.waitForTexts(4);
    // No cancel on a new connection: nothing of ours is being said there.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "speak MESSAGE cs Řeč zapnuta.", "speak MESSAGE cs Tiberlund",
                          "speak MESSAGE en No more jumps", "cancel", "speak MESSAGE cs Skok"}));
  }
  EXPECT_EQ(server.connections(), 1);
}

// The pause between tries runs on a clock of the test's own.
class TestClock {
 public:
  std::function<platform::SpeechDispatcher::Clock::time_point()> now() {
    return [this] { return platform::SpeechDispatcher::Clock::time_point(ms_.load() * 1ms); };
  }
  // Past the pause after a failed try.
  void pastThePause() { ms_ += platform::SpeechDispatcher::kRetryMs + 1; }

 private:
  std::atomic<long long> ms_{1000};
};

TEST_F(SpeechTest, WithoutAServerTheTextsAreDroppedUntilOneComesBack) {
  StandIn server(socket_);
  TestClock clock;
  // Without starting a service of its own: none comes meanwhile.
  platform::SpeechDispatcher speech(/*autospawn=*/false, clock.now());
  speech.say("nobody hears this", Language::Czech, Mode::Interrupt);
  ASSERT_TRUE(speech.waitUntilIdle(10s));
  server.start();
  // No try within the pause after the failed one.
  speech.say("too soon", Language::Czech, Mode::Interrupt);
  ASSERT_TRUE(speech.waitUntilIdle(10s));
  EXPECT_EQ(server.connections(), 0);
  // The next try comes once the pause is over.
  clock.pastThePause();
  speech.say("first", Language::Czech, Mode::Interrupt);
  EXPECT_EQ(server.waitForTexts(1), std::vector<std::string>{"speak MESSAGE cs first"});

  // The server goes away mid-game: the texts meanwhile go nowhere, and
  // nothing waits; when it is back, so is speech.
  server.stop();
  for (int i = 0; i < 20; ++i)
    speech.say("lost " + std::to_string(i), Language::English, Mode::Queue);
  ASSERT_TRUE(speech.waitUntilIdle(10s));
  server.start();
  clock.pastThePause();
  speech.say("back", Language::English, Mode::Interrupt);
  const std::vector<std::string> events = server.waitFor("speak MESSAGE en back");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "speak MESSAGE en back");
  EXPECT_EQ(server.connections(), 2);  // the first server's, the second's
}

// A server that answers nonsense, or without end, is a broken server: the
// game plays on (nothing ends the process), drops the connection and speaks
// again at the next try. A refusal is no breakage: the connection stays.
TEST_F(SpeechTest, AfterEveryBadReplyTheGameSpeaksAgain) {
  struct Case {
    const char* name;
    const char* command;  // the command answered badly ("." the text's end)
    std::string reply;
    bool endless = false;
    bool refusal = false;  // a well-formed "no"
  };
  const std::vector<Case> cases = {
      {"an empty line", "SET SELF CLIENT_NAME", "\r\n"},
      {"a line of one digit", "SET SELF CLIENT_NAME", "2\r\n"},
      {"a line of three digits", "SET SELF PRIORITY", "200\r\n"},
      {"a bare line feed", "SET SELF LANGUAGE", "\n"},
      {"letters for the code", "SPEAK", "abc OK\r\n"},
      {"no space after the code", "SPEAK", "230xOK\r\n"},
      {"binary bytes", ".", std::string("\0\xff\xfe\r\n", 5)},
      {"an over-long line", "SPEAK", "230 " + std::string(5000, 'x') + "\r\n"},
      {"too many lines", ".",
       [] {
         std::string r;
         for (int i = 0; i < 500; ++i) r += "225-x\r\n";
         return r + "225 OK\r\n";
       }()},
      {"two replies to one command", "SET SELF LANGUAGE", "201 OK\r\n201 OK\r\n"},
      {"no reply and the connection closed", "SPEAK", ""},
      {"an endless line", "SPEAK", "", /*endless=*/true},
      {"a refusal", "SPEAK", "401 ERR\r\n", false, /*refusal=*/true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIn server(socket_);
    server.misbehave(c.command, c.reply, c.endless, /*answersOn=*/c.refusal);
    server.start();
    TestClock clock;
    platform::SpeechDispatcher speech(/*autospawn=*/false, clock.now());
    speech.say("one", Language::Czech, Mode::Interrupt);
    ASSERT_TRUE(speech.waitUntilIdle(10s)) << "the bad reply held the voice up";
    clock.pastThePause();
    speech.say("two", Language::Czech, Mode::Interrupt);
    const std::vector<std::string> events = server.waitFor("speak MESSAGE cs two");
    ASSERT_FALSE(events.empty()) << "no speech after the bad reply";
    EXPECT_EQ(events.back(), "speak MESSAGE cs two");
    EXPECT_EQ(server.connections(), c.refusal ? 1 : 2);
  }
}

long long residentPeakKb() {
  std::FILE* f = std::fopen("/proc/self/status", "re");
  if (!f) return -1;
  char line[256];
  long long kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

TEST_F(SpeechTest, AnEndlessReplyTakesABoundedAmountOfMemory) {
  StandIn server(socket_);
  server.misbehave("SPEAK", "", /*endless=*/true);
  server.start();
  const long long before = residentPeakKb();
  {
    platform::SpeechDispatcher speech(/*autospawn=*/false);
    speech.say("one", Language::Czech, Mode::Interrupt);
    ASSERT_TRUE(speech.waitUntilIdle(10s));
  }
  server.stop();
  const long long after = residentPeakKb();
  std::printf(
      "endless reply: %lld bytes sent before the game hung up; peak resident %lld kB, "
      "%lld kB before\n",
      server.endlessBytes(), after, before);
  // The reply is cut at its first line's limit: what the server got into
  // the socket's buffers before it noticed is all it sent.
  EXPECT_LT(server.endlessBytes(), 8ll << 20);
  EXPECT_LT(after - before, 4 * 1024) << "kB more at the peak";
}

TEST_F(SpeechTest, AMissingServiceIsStartedAsItsClientsStartIt) {
  // The starter writes down how it was called and starts nothing.
  const std::string called = (dir_ / "called").string();
  const std::string starter = (dir_ / "starter.sh").string();
  {
    std::FILE* f = std::fopen(starter.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\necho \"$*\" >> '%s'\n", called.c_str());
    std::fclose(f);
    ::chmod(starter.c_str(), 0755);
  }
  ::setenv("SPEECHD_CMD", starter.c_str(), 1);
  {
    TestClock clock;
    platform::SpeechDispatcher speech(/*autospawn=*/true, clock.now());
    speech.say("one", Language::Czech, Mode::Interrupt);
    ASSERT_TRUE(speech.waitUntilIdle(10s));
  }
  ::unsetenv("SPEECHD_CMD");
  std::FILE* f = std::fopen(called.c_str(), "r");
  ASSERT_NE(f, nullptr) << "the starter was not called";
  char line[1024] = {};
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  std::fclose(f);
  EXPECT_EQ(std::string(line),
            "--spawn --communication-method unix_socket --socket-path " + socket_ + "\n");
}

TEST_F(SpeechTest, AServerThatNeverAnswersHoldsNothingUp) {
  StandIn server(socket_, /*silent=*/true);
  server.start();
  auto done = std::async(std::launch::async, [] {
    platform::SpeechDispatcher speech;
    for (int i = 0; i < 50; ++i) speech.say("Řádek 4", Language::Czech, Mode::Interrupt);
    // The worker waits for the greeting's answer; the end does not.
    std::this_thread::sleep_for(200ms);
  });
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
  EXPECT_GE(server.commands(), 1);  // it did connect and greet
}

// A private session bus (dbus-daemon) with, if asked, a stand-in of the
// accessibility service's status.
class SessionBus {
 public:
  SessionBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
               "--print-address=1", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    char buf[512];
    std::string line;
    ssize_t n;
    while (line.find('\n') == std::string::npos && (n = ::read(out[0], buf, sizeof buf)) > 0)
      line.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    address_ = line.substr(0, line.find('\n'));
  }
  ~SessionBus() {
    stopService();
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

  // Owns org.a11y.Bus and answers ScreenReaderEnabled with `enabled`.
  void serve(bool enabled) {
    DBusError e;
    dbus_error_init(&e);
    conn_ = dbus_connection_open_private(address_.c_str(), &e);
    ASSERT_NE(conn_, nullptr) << e.message;
    ASSERT_TRUE(dbus_bus_register(conn_, &e)) << e.message;
    ASSERT_EQ(dbus_bus_request_name(conn_, "org.a11y.Bus", 0, &e),
              DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER);
    service_ = std::thread([this, enabled] {
      while (!quit_ && dbus_connection_read_write(conn_, 50)) {
        while (DBusMessage* m = dbus_connection_pop_message(conn_)) {
          if (dbus_message_is_method_call(m, "org.freedesktop.DBus.Properties", "Get") &&
              std::string(dbus_message_get_path(m)) == "/org/a11y/bus") {
            const char *iface = nullptr, *prop = nullptr;
            dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &iface, DBUS_TYPE_STRING, &prop,
                                  DBUS_TYPE_INVALID);
            DBusMessage* r = dbus_message_new_method_return(m);
            DBusMessageIter it, v;
            dbus_message_iter_init_append(r, &it);
            dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "b", &v);
            dbus_bool_t b = enabled && std::string(iface) == "org.a11y.Status" &&
                            std::string(prop) == "ScreenReaderEnabled";
            dbus_message_iter_append_basic(&v, DBUS_TYPE_BOOLEAN, &b);
            dbus_message_iter_close_container(&it, &v);
            dbus_connection_send(conn_, r, nullptr);
            dbus_message_unref(r);
          }
          dbus_message_unref(m);
        }
      }
    });
  }
  void stopService() {
    quit_ = true;
    if (service_.joinable()) service_.join();
    if (conn_) {
      dbus_connection_close(conn_);
      dbus_connection_unref(conn_);
      conn_ = nullptr;
    }
    quit_ = false;
  }

 private:
  pid_t pid_ = -1;
  std::string address_;
  DBusConnection* conn_ = nullptr;
  std::thread service_;
  std::atomic<bool> quit_{false};
};

bool haveDbusDaemon() { return std::system("command -v dbus-daemon > /dev/null 2>&1") == 0; }

TEST(ScreenReader, TheDesktopsWordOnTheSessionBus) {
  if (!haveDbusDaemon()) GTEST_SKIP() << "dbus-daemon is not installed";
  SessionBus bus;
  ASSERT_FALSE(bus.address().empty());
  // No accessibility service on the bus, and none started for the question.
  EXPECT_FALSE(platform::screenReaderRunning(bus.address()));
  for (bool enabled : {true, false}) {
    bus.serve(enabled);
    EXPECT_EQ(platform::screenReaderRunning(bus.address()), enabled);
    bus.stopService();
  }
  EXPECT_FALSE(platform::screenReaderRunning(""));
  EXPECT_FALSE(platform::screenReaderRunning("unix:path=/nonexistent/bus"));
  EXPECT_FALSE(platform::screenReaderRunning("disabled:"));

  // Asked through the voice, from the environment, with the answer on another thread.
  bus.serve(true);
  const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string saved = old ? old : "";
  ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
  EXPECT_EQ(platform::sessionBusAddress(), bus.address());
  std::promise<std::pair<bool, std::thread::id>> answer;
  {
    platform::SpeechDispatcher speech;
    speech.askScreenReader([&](bool running) {
      answer.set_value({running, std::this_thread::get_id()});
    });
    auto got = answer.get_future();
    ASSERT_EQ(got.wait_for(10s), std::future_status::ready);
    const auto [running, thread] = got.get();
    EXPECT_TRUE(running);
    EXPECT_NE(thread, std::this_thread::get_id());
  }
  if (old)
    ::setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  else
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(ScreenReader, TheBusFromTheRuntimeFolderOrNone) {
  const char* oldBus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedBus = oldBus ? oldBus : "", savedRuntime = oldRuntime ? oldRuntime : "";
  char tmpl[] = "/tmp/tib-runtime-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string runtime = tmpl;
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(platform::sessionBusAddress(), "") << "no socket there: no bus";
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s/bus", runtime.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(platform::sessionBusAddress(), "unix:path=" + runtime + "/bus");
  ::close(s);
  fs::remove_all(runtime);
  if (oldBus) ::setenv("DBUS_SESSION_BUS_ADDRESS", savedBus.c_str(), 1);
  if (oldRuntime)
    ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
  else
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(SpeechAddress, FromTheEnvironmentAsTheServicesClientsReadIt) {
  using Kind = platform::SpeechAddress::Kind;
  struct Case {
    const char *speechd, *runtime, *cache, *home;
    std::optional<platform::SpeechAddress> want;
  };
  const std::string tooLong = "unix_socket:/" + std::string(120, 'x');
  const std::vector<Case> cases = {
      {nullptr, "/run/user/1000", nullptr, "/home/p",
       platform::SpeechAddress{Kind::UnixSocket, "/run/user/1000/speech-dispatcher/speechd.sock",
                               "", 0}},
      {nullptr, nullptr, "/c", "/home/p",
       platform::SpeechAddress{Kind::UnixSocket, "/c/speech-dispatcher/speechd.sock", "", 0}},
      {nullptr, "", "relative", "/home/p",
       platform::SpeechAddress{Kind::UnixSocket, "/home/p/.cache/speech-dispatcher/speechd.sock",
                               "", 0}},
      {nullptr, nullptr, nullptr, nullptr, std::nullopt},
      {"unix_socket:/tmp/s.sock", "/run/user/1000", nullptr, nullptr,
       platform::SpeechAddress{Kind::UnixSocket, "/tmp/s.sock", "", 0}},
      {"unix_socket:/a:b", nullptr, nullptr, nullptr,
       platform::SpeechAddress{Kind::UnixSocket, "/a:b", "", 0}},
      {"unix_socket", "/r", nullptr, nullptr,
       platform::SpeechAddress{Kind::UnixSocket, "/r/speech-dispatcher/speechd.sock", "", 0}},
      {tooLong.c_str(), nullptr, nullptr, nullptr, std::nullopt},
      {"inet_socket:192.0.2.7:7000", nullptr, nullptr, nullptr,
       platform::SpeechAddress{Kind::InetSocket, "", "192.0.2.7", 7000}},
      {"inet_socket:localhost", nullptr, nullptr, nullptr,
       platform::SpeechAddress{Kind::InetSocket, "", "localhost", 6560}},
      {"inet_socket", nullptr, nullptr, nullptr,
       platform::SpeechAddress{Kind::InetSocket, "", "127.0.0.1", 6560}},
      {"inet_socket:h:0", nullptr, nullptr, nullptr, std::nullopt},
      {"inet_socket:h:65536", nullptr, nullptr, nullptr, std::nullopt},
      {"inet_socket:h:12x", nullptr, nullptr, nullptr, std::nullopt},
      {"inet_socket::6560", nullptr, nullptr, nullptr, std::nullopt},
      {"dbus_bus:session", nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speechd ? c.speechd : "(none)");
    const auto got = platform::speechAddress(c.speechd, c.runtime, c.cache, c.home);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->kind, c.want->kind);
    EXPECT_EQ(got->path, c.want->path);
    EXPECT_EQ(got->host, c.want->host);
    EXPECT_EQ(got->port, c.want->port);
  }
}

TEST(SsipMessage, LineBreaksBecomeCrLfAndALeadingDotIsDoubled) {
  EXPECT_EQ(platform::ssipMessage("Skok"), "Skok\r\n.\r\n");
  EXPECT_EQ(platform::ssipMessage("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd\r\n.\r\n");
  EXPECT_EQ(platform::ssipMessage(".\n..x\n"), "..\r\n...x\r\n\r\n.\r\n");
  EXPECT_EQ(platform::ssipMessage(std::string("a\0b", 3)), "ab\r\n.\r\n");
}

// A bus that accepts and never answers: SDL is kept off it while it starts,
// and the screen reader question gives up at its deadline.
TEST(SessionBus, ABusThatNeverAnswersIsLeftOutOfSdlsStart) {
  char tmpl[] = "/tmp/tib-bus-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string path = std::string(tmpl) + "/bus";
  int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(s, 8), 0);  // accepted by the kernel, never answered
  const std::string address = "unix:path=" + path;
  {
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", address.c_str());
    const auto start = std::chrono::steady_clock::now();
    {
      platform::BusesForSdl buses;
      EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
      EXPECT_TRUE(buses.sessionOff());
      EXPECT_TRUE(buses.systemOff());
      EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
      EXPECT_STREQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), "disabled:");
    }
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), address) << "put back";
    EXPECT_EQ(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), address);
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::screenReaderRunning(address, 300));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  }
  ::close(s);
  fs::remove_all(tmpl);
}

TEST(SessionBus, ABusThatAnswersIsLeftToSdl) {
  if (!haveDbusDaemon()) GTEST_SKIP() << "dbus-daemon is not installed";
  SessionBus bus;
  ASSERT_FALSE(bus.address().empty());
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
  ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str());
  platform::BusesForSdl buses;
  EXPECT_FALSE(buses.sessionOff());
  EXPECT_FALSE(buses.systemOff());
  EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), bus.address());
}

}  // namespace
