// Fuzzes the addresses the game takes from the environment: SPEECHD_ADDRESS
// with XDG_RUNTIME_DIR, XDG_CACHE_HOME and HOME (where speech-dispatcher
// listens), and a path made into a value of a D-Bus address (the session
// bus's socket in XDG_RUNTIME_DIR). The input is split at NUL bytes into the
// variables (a part may be missing: that variable is not set). A speech
// address names a socket path that fits a Unix socket, or a host and a port
// in range, or nothing; an escaped path holds only the bytes D-Bus takes
// plainly, and libdbus reads the very path back from "unix:path=...".
#include <dbus/dbus.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/speech/screen_reader.h"
#include "platform/speech/ssip.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool plainInBusAddress(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '/' || c == '\\' || c == '.' || c == '*' || c == '%';
}

void checkBusPath(const std::string& path) {
  const std::string value = platform::escapeBusAddressValue(path);
  for (char c : value) check(plainInBusAddress(c));
  const std::string address = "unix:path=" + value;
  DBusAddressEntry** entries = nullptr;
  int count = 0;
  DBusError error;
  dbus_error_init(&error);
  check(dbus_parse_address(address.c_str(), &entries, &count, &error));
  check(count == 1);
  const char* got = dbus_address_entry_get_value(entries[0], "path");
  check(got != nullptr && path == got);
  check(std::string(dbus_address_entry_get_method(entries[0])) == "unix");
  dbus_address_entries_free(entries);
  dbus_error_free(&error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
    parts.emplace_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  const auto part = [&](std::size_t i) { return i < parts.size() ? parts[i].c_str() : nullptr; };

  const std::optional<platform::SpeechAddress> a =
      platform::speechAddress(part(0), part(1), part(2), part(3));
  if (a) {
    if (a->kind == platform::SpeechAddress::Kind::UnixSocket) {
      check(!a->path.empty() && a->path.size() < 108);
      check(a->path.find('\0') == std::string::npos);
    } else {
      check(!a->host.empty() && a->host.find('\0') == std::string::npos);
      check(a->port >= 1 && a->port <= 65535);
    }
  } else if (part(0) == nullptr && part(1) != nullptr && *part(1) != '\0') {
    // The default socket in the runtime folder: none only when too long.
    check(std::string(part(1)).size() + std::string("/speech-dispatcher/speechd.sock").size() >=
          108);
  }

  // Each part as a runtime folder: its bus socket's address.
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    checkBusPath(p + "/bus");
  }
  return 0;
}
