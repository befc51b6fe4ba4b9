#include "platform/speech/session_bus.h"

#include <sys/socket.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/speech/screen_reader.h"

namespace platform {

namespace {

struct Error {
  DBusError e;
  Error() { dbus_error_init(&e); }
  ~Error() { dbus_error_free(&e); }
};

void drop(DBusConnection* c) {
  dbus_connection_close(c);
  dbus_connection_unref(c);
}

// Cuts the socket when the deadline passes before done() is called: a call
// blocked on it then fails at once.
class Watchdog {
 public:
  Watchdog(int fd, std::chrono::milliseconds deadline)
      : thread_([this, fd, deadline] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!changed_.wait_for(lock, deadline, [this] { return done_; })) {
            late_ = true;
            ::shutdown(fd, SHUT_RDWR);
          }
        }) {}
  ~Watchdog() { done(); }
  // Whether the deadline had passed.
  bool done() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    return late_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  bool late_ = false;
  std::thread thread_;
};

}  // namespace

DBusConnection* openBus(const std::string& address, std::chrono::milliseconds deadline) {
  if (address.empty()) return nullptr;
  Error error;
  // Parses the address and connects; the greeting (authentication and
  // hello) comes in the registration below.
  DBusConnection* c = dbus_connection_open_private(address.c_str(), &error.e);
  if (!c) return nullptr;
  dbus_connection_set_exit_on_disconnect(c, FALSE);
  int fd = -1;
  if (!dbus_connection_get_socket(c, &fd) || fd < 0) {
    drop(c);
    return nullptr;
  }
  Watchdog watchdog(fd, deadline);
  const bool registered = dbus_bus_register(c, &error.e);
  const bool late = watchdog.done();
  if (!registered || late) {
    drop(c);
    return nullptr;
  }
  return c;
}

std::string systemBusAddress() {
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  if (address && *address) return address;
  return "unix:path=/var/run/dbus/system_bus_socket";
}

namespace {

bool answers(const std::string& address) {
  DBusConnection* c = openBus(address, kBusStartDeadline);
  if (!c) return false;
  drop(c);
  return true;
}

}  // namespace

BusesForSdl::BusesForSdl() {
  // Without a session bus SDL starts without one anyway (and the system bus
  // is not tried then).
  const std::string session = sessionBusAddress();
  if (session.empty()) return;
  // Both buses are greeted at once, each on a thread of its own. A greeting
  // that is not even connected by the deadline (a network address that
  // swallows the connection) is not waited for: its thread is left to end
  // by itself, with what it holds.
  struct Greetings {
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    bool session = false, system = false;  // answered
  };
  // libdbus sets up its locks at its first call: made here, before two
  // threads make their first calls at once.
  dbus_threads_init_default();
  auto g = std::make_shared<Greetings>();
  const auto greet = [g](std::string address, bool Greetings::*answered) {
    std::thread([g, address = std::move(address), answered] {
      const bool ok = answers(address);
      std::lock_guard<std::mutex> lock(g->mutex);
      (*g).*answered = ok;
      ++g->done;
      g->changed.notify_all();
    }).detach();
  };
  greet(session, &Greetings::session);
  greet(systemBusAddress(), &Greetings::system);
  bool sessionAnswers, systemAnswers;
  {
    std::unique_lock<std::mutex> lock(g->mutex);
    g->changed.wait_for(lock, kBusStartDeadline * 2, [&] { return g->done == 2; });
    sessionAnswers = g->session;
    systemAnswers = g->system;
  }
  if (!sessionAnswers) keepOff("DBUS_SESSION_BUS_ADDRESS", session_);
  if (!systemAnswers) keepOff("DBUS_SYSTEM_BUS_ADDRESS", system_);
}

BusesForSdl::~BusesForSdl() {
  putBack("DBUS_SYSTEM_BUS_ADDRESS", system_);
  putBack("DBUS_SESSION_BUS_ADDRESS", session_);
}

void BusesForSdl::keepOff(const char* variable, Kept& kept) {
  const char* value = std::getenv(variable);
  if (value) kept.value = value;
  kept.off = true;
  ::setenv(variable, "disabled:", 1);
}

void BusesForSdl::putBack(const char* variable, const Kept& kept) {
  if (!kept.off) return;
  if (kept.value)
    ::setenv(variable, kept.value->c_str(), 1);
  else
    ::unsetenv(variable);
}

}  // namespace platform
