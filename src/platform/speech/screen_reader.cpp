/*
 * Finds the session bus through the environment and asks it over D-Bus whether a screen reader is
 * on. The address that sessionBusAddress builds is what screenReaderRunning takes, and an empty
 * one ends the question before any connection. Every failure gives false, so a caller cannot tell
 * it from a reader that is off. The small structs release the libdbus objects on each return path.
 */
#include "platform/speech/screen_reader.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "platform/speech/session_bus.h"

namespace platform {

std::string escapeBusAddressValue(std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char ch : value) {
    bool plain = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                 ch == '-' || ch == '_' || ch == '/' || ch == '\\' || ch == '.' || ch == '*';
    if (plain) {
      out += static_cast<char>(ch);
    } else {
      out += '%';
      // The byte is unsigned, so both indexes stay within 0 to 15: a colon, 0x3a, becomes %3a.
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    }
  }
  return out;
}

namespace {

struct Connection {
  DBusConnection* c = nullptr;
  ~Connection() {
    if (!c) return;
    // openBus hands over a private connection, which libdbus requires to be closed before its last
    // reference goes.
    dbus_connection_close(c);
    dbus_connection_unref(c);
  }
};

struct Message {
  DBusMessage* m = nullptr;
  ~Message() {
    if (m) dbus_message_unref(m);
  }
};

struct Error {
  DBusError e;
  Error() { dbus_error_init(&e); }
  ~Error() { dbus_error_free(&e); }
};

}  // namespace

std::string sessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return "";
  const std::string bus = std::string(runtime) + "/bus";
  struct stat st {};
  if (::stat(bus.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return "";
  return "unix:path=" + escapeBusAddressValue(bus);
}

bool screenReaderRunning(const std::string& busAddress, int timeoutMs) {
  if (busAddress.empty()) return false;
  Error error;
  Connection bus;
  // A bus that accepts and never answers, or answers garbage, is cut at the
  // deadline like one that does not answer the question.
  bus.c = openBus(busAddress, std::chrono::milliseconds(timeoutMs));
  if (!bus.c) return false;

  Message call;
  call.m = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                        "org.freedesktop.DBus.Properties", "Get");
  if (!call.m) return false;
  const char* interface = "org.a11y.Status";
  const char* property = "ScreenReaderEnabled";
  // libdbus takes the address of each string pointer, hence the two locals.
  if (!dbus_message_append_args(call.m, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                DBUS_TYPE_INVALID))
    return false;
  // No accessibility service runs: none is started for the question.
  dbus_message_set_auto_start(call.m, FALSE);
  Message reply;
  reply.m = dbus_connection_send_with_reply_and_block(bus.c, call.m, timeoutMs, &error.e);
  if (!reply.m) return false;

  DBusMessageIter args, value;
  if (!dbus_message_iter_init(reply.m, &args) ||
      dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_VARIANT)
    return false;
  dbus_message_iter_recurse(&args, &value);
  // dbus_message_iter_get_basic writes as many bytes as the value's own type has, so only a
  // boolean may reach the dbus_bool_t below.
  if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN) return false;
  dbus_bool_t on = FALSE;
  dbus_message_iter_get_basic(&value, &on);
  return on != FALSE;
}

}  // namespace platform
