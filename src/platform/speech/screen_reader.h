#pragma once
// Whether the desktop says a screen reader runs: the property
// ScreenReaderEnabled of the interface org.a11y.Status on the object
// /org/a11y/bus of the session bus's name org.a11y.Bus.
#include <string>
#include <string_view>

namespace platform {

// A value of a D-Bus address (the path of "unix:path=..."): every byte but
// letters, digits and - _ / \ . * written as %XX.
std::string escapeBusAddressValue(std::string_view value);

// The session bus's address from the environment (DBUS_SESSION_BUS_ADDRESS,
// else the socket "bus" in XDG_RUNTIME_DIR); empty when there is none. No
// bus is ever started.
std::string sessionBusAddress();

// Asks the bus at that address; blocks for at most about `timeoutMs` for
// the greeting and as long again for the answer. False for no bus, no
// accessibility service (which is not started for the question) or any
// failure.
bool screenReaderRunning(const std::string& busAddress, int timeoutMs = 2000);

}  // namespace platform
