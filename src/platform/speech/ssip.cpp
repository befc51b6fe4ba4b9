/*
 * Turns environment values into a socket address, a text into the body of a message, and incoming
 * bytes into reply codes, without opening a socket or reading the environment itself. The address
 * and message functions keep no state. The reply reader does: take() gathers bytes in line_ across
 * calls, hands a completed line to line(), and stops at Done or Broken until reset() readies it
 * for the next reply.
 */
#include "platform/speech/ssip.h"

#include <sys/un.h>

#include <charconv>

namespace platform {

namespace {

// The length must stay below the size of sun_path, so that the closing NUL still fits.
bool fitsSocket(const std::string& path) {
  return !path.empty() && path.size() < sizeof(sockaddr_un{}.sun_path) &&
         path.find('\0') == std::string::npos;
}

std::optional<std::string> defaultSocket(const char* runtimeDir, const char* cacheHome,
                                         const char* home) {
  std::string folder;
  // An empty value counts as unset. A relative cacheHome is passed over too, as it would depend on
  // the working directory.
  if (runtimeDir && *runtimeDir)
    folder = runtimeDir;
  else if (cacheHome && *cacheHome == '/')
    folder = cacheHome;
  else if (home && *home)
    folder = std::string(home) + "/.cache";
  else
    return std::nullopt;
  std::string path = folder + "/speech-dispatcher/speechd.sock";
  if (!fitsSocket(path)) return std::nullopt;
  return path;
}

}  // namespace

std::optional<SpeechAddress> speechAddress(const char* speechdAddress, const char* runtimeDir,
                                           const char* cacheHome, const char* home) {
  SpeechAddress a;
  if (!speechdAddress) {
    std::optional<std::string> path = defaultSocket(runtimeDir, cacheHome, home);
    if (!path) return std::nullopt;
    a.path = std::move(*path);
    return a;
  }
  const std::string_view value(speechdAddress);
  const std::size_t colon = value.find(':');
  const std::string_view method = value.substr(0, colon);
  const std::string_view rest =
      colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
  // An empty method counts as a unix socket: ":/tmp/s" gives the path /tmp/s, while "" and
  // "unix_socket:" give the default one.
  if (method == "unix_socket" || method.empty()) {
    if (colon == std::string_view::npos || rest.empty()) {
      std::optional<std::string> path = defaultSocket(runtimeDir, cacheHome, home);
      if (!path) return std::nullopt;
      a.path = std::move(*path);
    } else {
      a.path = std::string(rest);
      if (!fitsSocket(a.path)) return std::nullopt;
    }
    return a;
  }
  if (method != "inet_socket") return std::nullopt;
  a.kind = SpeechAddress::Kind::InetSocket;
  a.host = "127.0.0.1";
  a.port = kSpeechDefaultPort;
  // A bare "inet_socket" keeps both defaults, but "inet_socket:" names an empty host and is
  // refused below.
  if (colon == std::string_view::npos) return a;
  const std::size_t portColon = rest.find(':');
  a.host = std::string(rest.substr(0, portColon));
  if (a.host.empty() || a.host.find('\0') != std::string::npos) return std::nullopt;
  if (portColon == std::string_view::npos) return a;
  const std::string_view port = rest.substr(portColon + 1);
  int n = 0;
  const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), n);
  // from_chars stops at the first character that is no digit, so the check of `end` refuses "65x".
  if (error != std::errc() || end != port.data() + port.size() || n < 1 || n > 65535)
    return std::nullopt;
  a.port = n;
  return a;
}

std::string ssipMessage(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  bool lineStart = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') continue;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
      lineStart = true;
      continue;
    }
    // A lone dot would end the message early, hence the doubling: "a\n.b" goes out as "a", "..b"
    // and the closing ".".
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = false;
  }
  out += "\r\n.\r\n";
  return out;
}

SsipReplyReader::State SsipReplyReader::take(std::string_view bytes, std::size_t& used) {
  used = 0;
  while (state_ == State::More && used < bytes.size()) {
    const char c = bytes[used++];
    if (c == '\n') {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      state_ = line();
      line_.clear();
      continue;
    }
    // Checked before the byte is added, so line_ never grows past kMaxLine even if no line end
    // comes.
    if (line_.size() >= kMaxLine) return state_ = State::Broken;
    line_ += c;
  }
  return state_;
}

SsipReplyReader::State SsipReplyReader::line() {
  if (++lines_ > kMaxLines) return State::Broken;
  if (line_.size() < 4) return State::Broken;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    const char d = line_[static_cast<std::size_t>(i)];
    if (d < '0' || d > '9') return State::Broken;
    code = code * 10 + (d - '0');
  }
  // A continuation line's code must be digits but is not kept; code() comes from the last line.
  if (line_[3] == '-') return State::More;
  if (line_[3] != ' ') return State::Broken;
  code_ = code;
  return State::Done;
}

void SsipReplyReader::reset() {
  line_.clear();
  lines_ = 0;
  code_ = 0;
  state_ = State::More;
}

}  // namespace platform
