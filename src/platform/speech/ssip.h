#pragma once
// The few pieces of SSIP, speech-dispatcher's text protocol, that the game
// speaks: where the service listens (from the environment, as its clients
// read it), the text of a message as it goes over the wire, and a reader of
// the service's replies that holds a bounded amount of them and calls
// anything it does not expect a broken service.
//
// A command is one line ended by CR LF; its reply is one or more lines of a
// three-digit code and a text, "NNN-..." for every line but the last and
// "NNN ..." for the last; codes 2xx say yes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct SpeechAddress {
  enum class Kind { UnixSocket, InetSocket };
  Kind kind = Kind::UnixSocket;
  std::string path;  // UnixSocket
  std::string host;  // InetSocket
  int port = 0;      // InetSocket
};

// The port of speech-dispatcher's inet socket when SPEECHD_ADDRESS names none.
inline constexpr int kSpeechDefaultPort = 6560;

// Where the service listens, from the environment's values (null for a
// variable that is not set): SPEECHD_ADDRESS "unix_socket:/path" or
// "inet_socket:host:port" (host 127.0.0.1 and port 6560 when left out; a
// bare "unix_socket" is the default socket); without it the default socket,
// speech-dispatcher/speechd.sock in XDG_RUNTIME_DIR, else in the cache folder
// (XDG_CACHE_HOME, else ~/.cache). Nullopt for an address that names nothing
// the game can use (another method, a bad port, a path too long for a socket,
// no folder to find the default socket in).
std::optional<SpeechAddress> speechAddress(const char* speechdAddress, const char* runtimeDir,
                                           const char* cacheHome, const char* home);

// The lines of a message after SPEAK, its end included: every line break of
// the text (CR, LF or CR LF) becomes CR LF, a line that starts with a dot gets
// another one, NUL bytes are left out, and a line of a single dot ends it.
std::string ssipMessage(std::string_view text);

// Reads one reply at a time from the bytes that come.
class SsipReplyReader {
 public:
  // A reply line longer than this, or more lines than kMaxLines in one
  // reply, is no reply of speech-dispatcher: the service is broken.
  static constexpr std::size_t kMaxLine = 1024;
  static constexpr int kMaxLines = 64;

  enum class State { More, Done, Broken };
  // Takes bytes of the reply; sets `used` to how many of them it took (what
  // follows a finished reply is not taken). Done: code() is the reply's
  // code; Broken: a line too short, too long or not of the reply's form, or
  // too many lines. Once Done or Broken it takes nothing until reset().
  State take(std::string_view bytes, std::size_t& used);
  int code() const { return code_; }
  void reset();

 private:
  State line();  // the line in line_ is complete
  std::string line_;
  int lines_ = 0;
  int code_ = 0;
  State state_ = State::More;
};

}  // namespace platform
