#include "platform/speech/speech_dispatcher.h"

#include <libspeechd.h>
#include <signal.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "platform/speech/screen_reader.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How long the destructor waits for a thread to end.
constexpr auto kEndWait = std::chrono::milliseconds(300);

const char* languageCode(ui::Speech::Language l) {
  return l == ui::Speech::Language::Czech ? "cs" : "en";
}

struct AddressDeleter {
  void operator()(SPDConnectionAddress* a) const { SPDConnectionAddress__free(a); }
};
using Address = std::unique_ptr<SPDConnectionAddress, AddressDeleter>;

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
  Link(SpeechDispatcher::Shared& shared, Address address, bool autospawn)
      : shared_(shared), address_(std::move(address)), autospawn_(autospawn) {}
  ~Link() { close(); }

  // Opens a connection unless one is open, at most once every kRetryMs.
  bool open() {
    if (conn_) return true;
    const Clock::time_point now = Clock::now();
    if (tried_ && now < retryAt_) return false;
    tried_ = true;
    retryAt_ = now + std::chrono::milliseconds(SpeechDispatcher::kRetryMs);
    if (!address_) return false;
    char* error = nullptr;
    // Autospawn as every client of the service: a desktop that has the
    // service but does not run it yet starts it now.
    SPDConnection* c = spd_open2("tiberlund", "main", nullptr, SPD_MODE_SINGLE, address_.get(),
                                 autospawn_ ? 1 : 0, &error);
    std::free(error);
    if (!c) return false;
    if (!c->stream) {  // it went away while greeting us
      drop(c);
      return false;
    }
    std::lock_guard<std::mutex> lock(shared_.mutex);
    if (shared_.quit) {
      drop(c);
      return false;
    }
    conn_ = c;
    shared_.socket = c->socket;
    language_ = kNoLanguage;
    said_ = false;
    return true;
  }

  // Says one text; false when the connection broke (it is closed then).
  // Every text goes at the priority "message", which the service queues
  // after the message still being said (a text of the priority "text" would
  // cut off the one before it, a turn's own texts too); a text that is to
  // cut off the one being said cancels first. Nothing of ours is being said
  // on a new connection, and a CANCEL sent as its first command can take
  // the text after it along: none then.
  bool say(const SpeechDispatcher::Shared::Text& t) {
    if (t.cancelFirst && said_ && !cancel()) return false;
    const int code = static_cast<int>(t.language);
    if (language_ != code) {
      if (spd_set_language(conn_, languageCode(t.language)) == 0)
        language_ = code;
      else if (broken())
        return false;
    }
    if (spd_say(conn_, SPD_MESSAGE, t.text.c_str()) < 0) return !broken();
    said_ = true;
    return true;
  }

  bool cancel() {
    if (spd_cancel(conn_) != 0 && broken()) return false;
    return true;
  }

  void close() {
    if (!conn_) return;
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.socket = -1;
    }
    drop(conn_);
    conn_ = nullptr;
  }

 private:
  // A failed command on a connection whose stream libspeechd has closed:
  // the service went away.
  bool broken() {
    if (conn_->stream) return false;
    close();
    // A write to the closed socket left its SIGPIPE pending on this thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    timespec none{0, 0};
    while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
    }
    return true;
  }

  // libspeechd closes the socket but not its stream; the stream closes both
  // (and once only, also when libspeechd closed it already).
  static void drop(SPDConnection* c) {
    if (c->stream) std::fclose(c->stream);
    c->stream = nullptr;
    c->socket = -1;
    spd_close(c);
  }

  SpeechDispatcher::Shared& shared_;
  Address address_;
  const bool autospawn_;
  SPDConnection* conn_ = nullptr;
  // The language set on the connection, as an int of Language.
  static constexpr int kNoLanguage = -1;
  int language_ = kNoLanguage;
  bool said_ = false;  // a text went on this connection
  bool tried_ = false;
  Clock::time_point retryAt_;
};

void work(std::shared_ptr<SpeechDispatcher::Shared> shared, Address address, bool autospawn) {
  // Writing to a service that has gone raises SIGPIPE: on this thread it
  // stays pending instead of ending the program, and the write fails.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  {
    Link link(*shared, std::move(address), autospawn);
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
      shared->changed.wait(lock, [&] { return shared->quit || !shared->waiting.empty(); });
      if (shared->quit) break;
      SpeechDispatcher::Shared::Text text = std::move(shared->waiting.front());
      shared->waiting.pop_front();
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

SpeechDispatcher::SpeechDispatcher(bool autospawn)
    : autospawn_(autospawn),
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
  // The address (SPEECHD_ADDRESS, else the default socket) is read here, on
  // the window's thread, like every other look at the environment.
  char* error = nullptr;
  Address address(spd_get_default_address(&error));
  std::free(error);
  worker_ = std::thread(work, shared_, std::move(address), autospawn_);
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

void SpeechDispatcher::askScreenReader(std::function<void(bool running)> answer) {
  if (asker_.joinable()) return;  // asked once
  std::string bus = sessionBusAddress();
  asker_ = std::thread([asked = asked_, bus = std::move(bus), answer = std::move(answer)] {
    const bool running = screenReaderRunning(bus);
    std::lock_guard<std::mutex> lock(asked->mutex);
    if (asked->alive) answer(running);
    asked->done = true;
    asked->changed.notify_all();
  });
}

}  // namespace platform
