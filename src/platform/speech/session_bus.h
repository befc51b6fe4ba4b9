#pragma once
// The desktop's message buses (the session bus and the system bus), met with
// a deadline. SDL connects to both while it starts and waits on them without
// one: a bus that accepts and never answers, or answers garbage, would hold
// the game's start for ever. So each bus is tried first, briefly, and SDL
// starts without the one that did not answer in time.
#include <dbus/dbus.h>

#include <chrono>
#include <optional>
#include <string>

namespace platform {

// Connects to the bus at `address` and says hello to it; nullptr when that
// fails or takes longer than `deadline` (the connection is cut then, so
// nothing is left waiting). The caller closes and unrefs the connection.
DBusConnection* openBus(const std::string& address, std::chrono::milliseconds deadline);

// How long a bus may take to answer the start's hello. A bus answers it
// within a millisecond or two; one that misses the deadline costs SDL only
// what it does over the bus (its input method over the bus), and the screen
// reader question asks that bus with a deadline of its own.
inline constexpr std::chrono::milliseconds kBusStartDeadline{100};

// The address libdbus takes for the system bus: DBUS_SYSTEM_BUS_ADDRESS, else
// its standard socket.
std::string systemBusAddress();

// While it lives, SDL is kept off every bus that did not answer within
// kBusStartDeadline: the bus's address in the environment names no bus
// ("disabled:"), so SDL's connection fails at once and SDL goes on without
// the bus (it does not try again later). Put back as it was at the end.
class BusesForSdl {
 public:
  BusesForSdl();
  ~BusesForSdl();
  BusesForSdl(const BusesForSdl&) = delete;
  BusesForSdl& operator=(const BusesForSdl&) = delete;
  // Which buses SDL starts without.
  bool sessionOff() const { return session_.off; }
  bool systemOff() const { return system_.off; }

 private:
  struct Kept {
    bool off = false;
    std::optional<std::string> value;  // the variable's value before
  };
  static void keepOff(const char* variable, Kept& kept);
  static void putBack(const char* variable, const Kept& kept);
  Kept session_, system_;
};

}  // namespace platform
