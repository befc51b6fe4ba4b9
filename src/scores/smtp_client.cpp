#include "scores/smtp_client.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

namespace scores {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

using Clock = std::chrono::steady_clock;

int pollMilliseconds(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count() + 1, INT_MAX));
}

// One TCP connection to the server with the reply parser on top.
class Connection {
 public:
  explicit Connection(const SmtpOptions& options)
      : timeout_(options.lineTimeout), parser_(options.maxLineLength) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool open(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr) {
      return false;
    }
    for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
      fd_ = connectTo(*a);
    }
    ::freeaddrinfo(found);
    return fd_ >= 0;
  }

  // False when the connection broke or stalled; it is then of no further use.
  bool sendAll(std::string_view bytes) {
    if (broken_) return false;
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
          waitFor(POLLOUT, Clock::now() + timeout_)) {
        continue;
      }
      broken_ = true;
      return false;
    }
    return true;
  }

  bool sendCommand(const std::string& command) { return sendAll(command + "\r\n"); }

  // The next reply, each of its lines awaited at most the line timeout;
  // nullopt when the connection broke, stalled or carried no valid reply.
  std::optional<SmtpReply> readReply() {
    if (broken_) return std::nullopt;
    std::size_t lines = parser_.linesSeen();
    auto deadline = Clock::now() + timeout_;
    char buffer[4096];
    while (!parser_.hasReply()) {
      if (parser_.failed() || !waitFor(POLLIN, deadline)) {
        broken_ = true;
        return std::nullopt;
      }
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) {
        broken_ = true;
        return std::nullopt;
      }
      parser_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (parser_.linesSeen() != lines) {
        lines = parser_.linesSeen();
        deadline = Clock::now() + timeout_;
      }
    }
    return parser_.takeReply();
  }

  bool broken() const { return broken_; }

 private:
  int connectTo(const addrinfo& a) {
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) return -1;
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return fd;
    if (errno == EINPROGRESS || errno == EINTR) {
      pollfd p{fd, POLLOUT, 0};
      const auto deadline = Clock::now() + timeout_;
      int ready;
      do {
        ready = ::poll(&p, 1, pollMilliseconds(deadline));
      } while (ready < 0 && errno == EINTR);
      int error = 0;
      socklen_t length = sizeof error;
      if (ready > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) {
        return fd;
      }
    }
    ::close(fd);
    return -1;
  }

  // True when the socket is ready for `events` before the deadline.
  bool waitFor(short events, Clock::time_point deadline) {
    for (;;) {
      pollfd p{fd_, events, 0};
      const int ready = ::poll(&p, 1, pollMilliseconds(deadline));
      if (ready > 0) return true;  // readiness, hang-up or error: the next call tells
      if (ready == 0) return false;
      if (errno != EINTR) return false;
    }
  }

  int fd_ = -1;
  std::chrono::milliseconds timeout_;
  ReplyParser parser_;
  bool broken_ = false;
};

bool isSuccess(const std::optional<SmtpReply>& reply, int low, int high) {
  return reply && reply->code >= low && reply->code <= high;
}

bool listsSize(const SmtpReply& ehlo) {
  for (std::size_t i = 1; i < ehlo.lines.size(); ++i) {
    std::string keyword = ehlo.lines[i].substr(0, ehlo.lines[i].find(' '));
    std::transform(keyword.begin(), keyword.end(), keyword.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (keyword == "SIZE") return true;
  }
  return false;
}

std::string localHostName(const SmtpOptions& options) {
  if (!options.localHostName.empty()) return options.localHostName;
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

bool exchange(const std::string& sender, const std::vector<std::string>& recipients,
              const ServerAddress& server, const std::vector<std::string>& lines,
              const std::string& heloName, const SmtpOptions& options) {
  Connection connection(options);
  if (!connection.open(server.host, server.port)) return false;
  if (!isSuccess(connection.readReply(), 220, 220)) return false;

  bool sizeListed = false;
  connection.sendCommand("EHLO " + heloName);
  auto hello = connection.readReply();
  if (isSuccess(hello, 250, 259)) {
    sizeListed = listsSize(*hello);
  } else {
    if (connection.broken()) return false;
    connection.sendCommand("HELO " + heloName);
    if (!isSuccess(connection.readReply(), 250, 259)) return false;
  }

  bool accepted = false;
  std::string mailFrom = "MAIL FROM:<" + sender + ">";
  if (sizeListed) mailFrom += " SIZE=" + std::to_string(messageSize(lines));
  connection.sendCommand(mailFrom);
  bool ok = isSuccess(connection.readReply(), 250, 250);
  for (std::size_t i = 0; ok && i < recipients.size(); ++i) {
    connection.sendCommand("RCPT TO:<" + recipients[i] + ">");
    ok = isSuccess(connection.readReply(), 250, 250);
  }
  if (ok) {
    connection.sendCommand("DATA");
    if (isSuccess(connection.readReply(), 354, 354)) {
      connection.sendAll(dataBlock(lines));
      accepted = isSuccess(connection.readReply(), 250, 250);
    }
  }
  // A connection that broke or stalled gets no QUIT: nobody would answer it.
  if (!connection.broken() && connection.sendCommand("QUIT")) connection.readReply();
  return accepted;
}

}  // namespace

ServerAddress splitServer(const std::string& serverText) {
  const std::size_t colon = serverText.find(':');
  ServerAddress result;
  result.host = trimBlanks(std::string_view(serverText).substr(0, colon));
  if (colon != std::string::npos) {
    result.port = trimBlanks(std::string_view(serverText).substr(colon + 1));
  }
  if (result.port.empty()) result.port = "25";
  return result;
}

std::string envelopeAddress(const std::string& text) {
  const std::size_t open = text.find('<');
  if (open != std::string::npos) {
    const std::size_t close = text.find('>', open + 1);
    if (close != std::string::npos) {
      return trimBlanks(std::string_view(text).substr(open + 1, close - open - 1));
    }
  }
  return trimBlanks(text);
}

std::vector<std::string> envelopeRecipients(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    std::string address = envelopeAddress(text.substr(start, comma - start));
    if (!address.empty()) result.push_back(std::move(address));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return result;
}

bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
  });
}

bool isValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) {
    return false;
  }
  const long value = std::stol(std::string(port));
  return value >= 1 && value <= 65535;
}

std::size_t messageSize(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  return size;
}

std::string dataBlock(const std::vector<std::string>& lines) {
  std::string block;
  block.reserve(messageSize(lines) + 8);
  for (const auto& line : lines) {
    if (!line.empty() && line[0] == '.') block += '.';
    block += line;
    block += "\r\n";
  }
  block += ".\r\n";
  return block;
}

bool smtpSend(const std::string& senderText, const std::string& recipientsText,
              const std::string& serverText, const std::vector<std::string>& lines,
              const std::string& user, const std::string& password, const SmtpOptions& options) {
  // No login is attempted, so the user name and the password go nowhere.
  static_cast<void>(user);
  static_cast<void>(password);
  try {
    const std::string sender = envelopeAddress(senderText);
    const std::vector<std::string> recipients = envelopeRecipients(recipientsText);
    const ServerAddress server = splitServer(serverText);
    const std::string heloName = localHostName(options);
    // These texts come from the player and end up in commands: refuse rather
    // than let a line break start a command of its own.
    if (hasControlCharacter(sender) || hasControlCharacter(server.host) ||
        hasControlCharacter(heloName) || server.host.empty() || !isValidPort(server.port) ||
        recipients.empty()) {
      return false;
    }
    for (const auto& r : recipients) {
      if (hasControlCharacter(r)) return false;
    }
    return exchange(sender, recipients, server, lines, heloName, options);
  } catch (...) {
    return false;
  }
}

ReplyParser::ReplyParser(std::size_t maxLineLength, std::size_t maxReplyLines)
    : maxLineLength_(maxLineLength), maxReplyLines_(std::max<std::size_t>(maxReplyLines, 1)) {}

void ReplyParser::feed(std::string_view bytes) {
  while (!failed_ && !bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // The line's text may carry one CR more than the limit: the one before LF.
    if (partial_.size() + piece.size() > maxLineLength_ + 1) {
      failed_ = true;
      partial_.clear();
      partial_.shrink_to_fit();
      return;
    }
    partial_.append(piece);
    if (end == std::string_view::npos) return;
    bytes.remove_prefix(end + 1);
    finishLine();
  }
}

void ReplyParser::finishLine() {
  std::string line = std::move(partial_);
  partial_.clear();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++linesSeen_;
  const bool codeOk = line.size() >= 3 && isDigit(line[0]) && isDigit(line[1]) && isDigit(line[2]);
  const char separator = line.size() > 3 ? line[3] : ' ';
  if (!codeOk || line.size() > maxLineLength_ || (separator != ' ' && separator != '-')) {
    failed_ = true;
    return;
  }
  if (!inReply_) {
    current_ = SmtpReply{};
    current_.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    inReply_ = true;
  }
  if (current_.lines.size() >= maxReplyLines_) {
    failed_ = true;
    return;
  }
  current_.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
  if (separator == ' ') {
    replies_.push_back(std::move(current_));
    current_ = SmtpReply{};
    inReply_ = false;
  }
}

SmtpReply ReplyParser::takeReply() {
  SmtpReply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

}  // namespace scores
