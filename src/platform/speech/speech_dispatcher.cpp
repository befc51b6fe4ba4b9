#include "platform/speech/speech_dispatcher.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/speech/screen_reader.h"
#include "platform/speech/ssip.h"

namespace platform {

namespace {

using Clock = SpeechDispatcher::Clock;
using Ms = std::chrono::milliseconds;

// How long the destructor waits for a thread to end.
constexpr auto kEndWait = Ms(300);
// How long a spawned service may take to start.
constexpr auto kSpawnWait = Ms(10000);

const char* languageCode(ui::Speech::Language l) {
  return l == ui::Speech::Language::Czech ? "cs" : "en";
}

// Ends a thread: joined when it ends within kEndWait, else left to end with
// the program (it holds what it uses).
void endThread(std::thread& t, std::mutex& m, std::condition_variable& cv, const bool& done) {
  if (!t.joinable()) return;
  bool ended;
  {
    std::unique_lock<std::mutex> lock(m);
    ended = cv.wait_for(lock, kEndWait, [&] { return done; });
  }
  if (ended)
    t.join();
  else
    t.detach();
}

// What the environment says about the service, read on the window's thread.
struct Setting {
  std::optional<SpeechAddress> address;
  std::string spawnCommand;  // SPEECHD_CMD, else speech-dispatcher
};

// The user's name as the service's clients give it, with nothing in it that
// could end the command's line or its quotes.
std::string userName() {
  std::string name;
  std::vector<char> buf(4096);
  passwd pw{}, *found = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found)
    name = found->pw_name;
  if (name.empty()) name = std::to_string(::geteuid());
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    if (!plain) c = '_';
  }
  return name;
}

}  // namespace

struct SpeechDispatcher::Shared {
  struct Text {
    std::string text;
    ui::Speech::Language language;
    bool cancelFirst;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Text> waiting;
  bool busy = false;  // the worker deals with a text it took
  bool quit = false;
  bool done = false;  // the worker has ended
  int socket = -1;    // of the open connection: shut down to end a blocked call
};

struct SpeechDispatcher::Asked {
  std::mutex mutex;
  std::condition_variable changed;
  bool alive = true;  // the answer may still be handed on
  bool done = false;
};

namespace {

// The connection the worker holds, and what it set on it.
class Link {
 public:
  Link(SpeechDispatcher::Shared& shared, Setting setting, bool autospawn,
       std::function<Clock::time_point()> now)
      : shared_(shared),
        setting_(std::move(setting)),
        autospawn_(autospawn),
        now_(std::move(now)) {}
  ~Link() {
    close();
    reap(false);
  }

  // Opens a connection unless one is open, at most once every kRetryMs.
  bool open() {
    if (fd_ >= 0) return true;
    const Clock::time_point now = now_();
    if (tried_ && now < retryAt_) return false;
    tried_ = true;
    retryAt_ = now + Ms(SpeechDispatcher::kRetryMs);
    if (!setting_.address) return false;
    bool local = true;
    if (!connectOnce(local)) {
      // Autospawn as every client of the service: a desktop that has the
      // service but does not run it yet starts it now (on this machine only).
      if (!autospawn_ || !local || !spawn() || !connectOnce(local)) return false;
    }
    language_ = kNoLanguage;
    said_ = false;
    const std::string hello = "SET SELF CLIENT_NAME \"" + userName() + ":tiberlund:main\"";
    // Every text goes at the priority "message", which the service queues
    // after the message still being said (a text of the priority "text"
    // would cut off the one before it, a turn's own texts too).
    if (command(hello) == Answer::Broken ||
        command("SET SELF PRIORITY MESSAGE") == Answer::Broken) {
      close();
      return false;
    }
    return true;
  }

  // Says one text; false when the connection broke (it is closed then). A
  // text that is to cut off the one being said cancels first. Nothing of
  // ours is being said on a new connection, and a CANCEL sent as its first
  // command can take the text after it along: none then.
  bool say(const SpeechDispatcher::Shared::Text& t) {
    if (t.cancelFirst && said_ && command("CANCEL SELF") == Answer::Broken) return false;
    const int code = static_cast<int>(t.language);
    if (language_ != code) {
      const Answer set = command(std::string("SET SELF LANGUAGE ") + languageCode(t.language));
      if (set == Answer::Broken) return false;
      if (set == Answer::Yes) language_ = code;
    }
    const Answer speak = command("SPEAK");
    if (speak == Answer::Broken) return false;
    if (speak == Answer::No) return true;  // refused: this text is not said
    const Answer queued = exchange(ssipMessage(t.text));
    if (queued == Answer::Broken) return false;
    said_ = true;
    return true;
  }

  void close() {
    if (fd_ < 0) return;
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.socket = -1;
    }
    ::close(fd_);
    fd_ = -1;
    pending_.clear();
  }

 private:
  enum class Answer { Yes, No, Broken };

  Answer command(const std::string& line) { return exchange(line + "\r\n"); }

  // Sends the bytes and reads the reply: Yes for 2xx, No for another code,
  // Broken (and the connection closed) for a reply that is none, none in
  // kReplyMs, or a connection that went.
  Answer exchange(const std::string& bytes) {
    if (fd_ < 0) return Answer::Broken;
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return broken();
      sent += static_cast<std::size_t>(n);
    }
    SsipReplyReader reader;
    const Clock::time_point end = Clock::now() + Ms(SpeechDispatcher::kReplyMs);
    for (;;) {
      std::size_t used = 0;
      const SsipReplyReader::State state = reader.take(pending_, used);
      pending_.erase(0, used);
      if (state == SsipReplyReader::State::Broken) return broken();
      if (state == SsipReplyReader::State::Done) {
        // A service answers one command with one reply: more is nonsense.
        if (!pending_.empty()) return broken();
        return reader.code() / 100 == 2 ? Answer::Yes : Answer::No;
      }
      const auto left = std::chrono::duration_cast<Ms>(end - Clock::now()).count();
      if (left <= 0) return broken();
      pollfd p{fd_, POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return broken();
      char chunk[512];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return broken();
      pending_.assign(chunk, static_cast<std::size_t>(n));
    }
  }

  Answer broken() {
    close();
    return Answer::Broken;
  }

  // Connects to the address; `local` tells whether it is on this machine.
  bool connectOnce(bool& local) {
    const SpeechAddress& a = *setting_.address;
    sockaddr_storage where{};
    socklen_t length = 0;
    int family = AF_UNIX;
    if (a.kind == SpeechAddress::Kind::UnixSocket) {
      sockaddr_un u{};
      u.sun_family = AF_UNIX;
      std::memcpy(u.sun_path, a.path.c_str(), a.path.size() + 1);
      std::memcpy(&where, &u, sizeof u);
      length = sizeof u;
    } else {
      addrinfo hints{}, *found = nullptr;
      hints.ai_socktype = SOCK_STREAM;
      const std::string port = std::to_string(a.port);
      if (::getaddrinfo(a.host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return false;
      std::memcpy(&where, found->ai_addr, found->ai_addrlen);
      length = found->ai_addrlen;
      family = found->ai_family;
      ::freeaddrinfo(found);
      if (family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&where);
        local = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
      } else {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&where);
        local = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
      }
    }
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      if (shared_.quit) {
        ::close(fd);
        return false;
      }
      shared_.socket = fd;
    }
    fd_ = fd;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&where), length) != 0) {
      if (errno != EINPROGRESS) {
        close();
        return false;
      }
      pollfd p{fd, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      if (::poll(&p, 1, SpeechDispatcher::kReplyMs) <= 0 ||
          ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        close();
        return false;
      }
    }
    // Blocking from here on; every read waits in poll with a deadline.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (family != AF_UNIX) {
      int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return true;
  }

  // Starts the service as its clients do ("--spawn": it refuses when one
  // runs already) and waits until the starter has ended, the service ready.
  bool spawn() {
    reap(false);
    const SpeechAddress& a = *setting_.address;
    std::vector<std::string> args{setting_.spawnCommand, "--spawn", "--communication-method"};
    if (a.kind == SpeechAddress::Kind::UnixSocket) {
      args.insert(args.end(), {"unix_socket", "--socket-path", a.path});
    } else {
      args.insert(args.end(), {"inet_socket", "--port", std::to_string(a.port)});
    }
    std::vector<char*> argv;
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    if (failed != 0) return false;
    starter_ = pid;
    return reap(true);
  }

  // Collects the starter when it has ended; with `wait`, waits for it up to
  // kSpawnWait (or until the game ends). Whether it ended well.
  bool reap(bool wait) {
    if (starter_ <= 0) return false;
    const Clock::time_point end = Clock::now() + kSpawnWait;
    for (;;) {
      int status = 0;
      const pid_t got = ::waitpid(starter_, &status, WNOHANG);
      if (got == starter_ || (got < 0 && errno != EINTR)) {
        starter_ = -1;
        return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
      }
      if (!wait || Clock::now() >= end) return false;
      {
        std::lock_guard<std::mutex> lock(shared_.mutex);
        if (shared_.quit) return false;
      }
      std::this_thread::sleep_for(Ms(20));
    }
  }

  SpeechDispatcher::Shared& shared_;
  const Setting setting_;
  const bool autospawn_;
  const std::function<Clock::time_point()> now_;
  int fd_ = -1;
  std::string pending_;  // bytes read and not yet taken by a reply
  pid_t starter_ = -1;   // a spawned service's starter not yet collected
  // The language set on the connection, as an int of Language.
  static constexpr int kNoLanguage = -1;
  int language_ = kNoLanguage;
  bool said_ = false;  // a text went on this connection
  bool tried_ = false;
  Clock::time_point retryAt_;
};

void work(std::shared_ptr<SpeechDispatcher::Shared> shared, Setting setting, bool autospawn,
          std::function<Clock::time_point()> now) {
  {
    Link link(*shared, std::move(setting), autospawn, std::move(now));
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
      shared->busy = false;
      shared->changed.notify_all();
      shared->changed.wait(lock, [&] { return shared->quit || !shared->waiting.empty(); });
      if (shared->quit) break;
      SpeechDispatcher::Shared::Text text = std::move(shared->waiting.front());
      shared->waiting.pop_front();
      shared->busy = true;
      lock.unlock();
      // Texts said while there is no service are dropped, and so are those
      // that waited for a service that has gone.
      const bool gone = link.open() && !link.say(text);
      lock.lock();
      if (gone) shared->waiting.clear();
    }
    lock.unlock();
  }
  std::lock_guard<std::mutex> lock(shared->mutex);
  shared->done = true;
  shared->changed.notify_all();
}

}  // namespace

SpeechDispatcher::SpeechDispatcher(bool autospawn, std::function<Clock::time_point()> now)
    : autospawn_(autospawn),
      now_(now ? std::move(now) : [] { return Clock::now(); }),
      shared_(std::make_shared<Shared>()),
      asked_(std::make_shared<Asked>()) {}

SpeechDispatcher::~SpeechDispatcher() {
  {
    std::lock_guard<std::mutex> lock(asked_->mutex);
    asked_->alive = false;
  }
  endThread(asker_, asked_->mutex, asked_->changed, asked_->done);
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->quit = true;
    shared_->waiting.clear();
    // A call blocked on a service that stopped answering ends now.
    if (shared_->socket >= 0) ::shutdown(shared_->socket, SHUT_RDWR);
  }
  shared_->changed.notify_all();
  endThread(worker_, shared_->mutex, shared_->changed, shared_->done);
}

void SpeechDispatcher::startWorker() {
  if (worker_.joinable()) return;
  // The address (SPEECHD_ADDRESS, else the default socket) and the service's
  // starter are read here, on the window's thread, like every other look at
  // the environment.
  Setting setting;
  setting.address = speechAddress(std::getenv("SPEECHD_ADDRESS"), std::getenv("XDG_RUNTIME_DIR"),
                                  std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
  const char* command = std::getenv("SPEECHD_CMD");
  setting.spawnCommand = command && *command ? command : "speech-dispatcher";
  worker_ = std::thread(work, shared_, std::move(setting), autospawn_, now_);
}

void SpeechDispatcher::say(const std::string& text, Language language, Mode mode) {
  if (text.empty()) return;
  startWorker();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (mode == Mode::Interrupt) shared_->waiting.clear();
    if (shared_->waiting.size() >= kMaxWaiting) shared_->waiting.pop_front();
    shared_->waiting.push_back({text, language, mode == Mode::Interrupt});
  }
  shared_->changed.notify_all();
}

bool SpeechDispatcher::waitUntilIdle(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(shared_->mutex);
  return shared_->changed.wait_for(
      lock, timeout, [&] { return shared_->done || (shared_->waiting.empty() && !shared_->busy); });
}

void SpeechDispatcher::askScreenReader(std::function<void(bool running)> answer) {
  if (asker_.joinable()) return;  // asked once
  std::string bus = sessionBusAddress();
  // libdbus's locks, set up here rather than on the asker's thread while
  // another thread may make its first call too.
  dbus_threads_init_default();
  asker_ = std::thread([asked = asked_, bus = std::move(bus), answer = std::move(answer)] {
    const bool running = screenReaderRunning(bus);
    std::lock_guard<std::mutex> lock(asked->mutex);
    if (asked->alive) answer(running);
    asked->done = true;
    asked->changed.notify_all();
  });
}

}  // namespace platform
