/*
 * Delivers one message to a mail server over TCP, with waits that end at a deadline or a cancel.
 * smtpSend checks the texts, looks the host up on a separate thread, connects a SocketTransport
 * and passes it to smtpExchange, which holds the dialogue of commands and replies. Conversation
 * stands between the two: it sends, feeds received bytes to ReplyParser and remembers why a stream
 * ended. Once broken it stays broken, and later sends and reads return at once. Two limits apply
 * throughout, one per line and one for the whole send, and the earlier one counts.
 */
#include "scores/smtp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace scores {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Only spaces and tabs go; a line break at either end stays, so that the later checks still see
// and refuse it. Text of blanks alone gives an empty string.
std::string trimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

using Clock = std::chrono::steady_clock;

// The cast cuts off fractions, so one is added: 2.4 ms left give 3, and poll does not wake before
// the deadline. Less than a whole millisecond gives 0, a poll that only looks. The cap is there
// because poll takes an int.
int pollMilliseconds(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return static_cast<int>(std::min<long long>(left.count() + 1, INT_MAX));
}

enum class Ready { Yes, TimedOut, Cancelled, Failed };

// Waits until `fd` is ready for `events`, the deadline passes or `cancelFd`
// (when not -1) becomes readable. Readiness includes hang-up and error: the
// next call on the descriptor tells.
Ready waitFor(int fd, short events, int cancelFd, Clock::time_point deadline) {
  // A signal restarts the wait with the time then left, so repeated signals cannot stretch it past
  // the deadline.
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
    const int ready = ::poll(p, cancelFd >= 0 ? 2 : 1, pollMilliseconds(deadline));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return Ready::Failed;
    }
    // Tested first, so a cancel wins when both descriptors are ready. Any event counts, hang-up
    // included, so closing the other end of a pipe cancels as well.
    if (cancelFd >= 0 && p[1].revents != 0) return Ready::Cancelled;
    // Tested before the deadline: data that came in at the last moment is still used.
    if (p[0].revents != 0) return Ready::Yes;
    if (ready == 0 || Clock::now() >= deadline) return Ready::TimedOut;
  }
}

// Whether the cancel descriptor (when not -1) is readable now.
bool cancelled(int cancelFd) {
  if (cancelFd < 0) return false;
  pollfd p{cancelFd, POLLIN, 0};
  // A zero timeout never blocks, and a failed poll counts as not cancelled. The descriptor is not
  // read, so it stays readable and every later check sees the same cancel.
  return ::poll(&p, 1, 0) > 0;
}

// What a lookup thread hands back. Whoever lets go of it last, the caller or
// an abandoned thread, frees what it holds.
struct Lookup {
  // Guards `done`, `result` and `found`, which the lookup thread writes and lookUp reads.
  std::mutex mutex;
  bool done = false;
  int result = EAI_FAIL;
  addrinfo* found = nullptr;
  int wake[2] = {-1, -1};  // the thread writes a byte here when done
  // `found` is null here when lookUp has handed the list to its caller, so the list is freed once.
  ~Lookup() {
    if (found != nullptr) ::freeaddrinfo(found);
    for (const int fd : wake) {
      if (fd >= 0) ::close(fd);
    }
  }
};

struct FreeAddresses {
  void operator()(addrinfo* a) const { ::freeaddrinfo(a); }
};
using Addresses = std::unique_ptr<addrinfo, FreeAddresses>;

// Looks the host up on a thread of its own, so that a lookup that hangs can
// be left behind at the deadline or a cancel; null when it failed, took too
// long or was cancelled.
Addresses lookUp(const std::string& host, const std::string& port, const SmtpOptions& options,
                 Clock::time_point end) {
  // Shared with the thread, which may outlast this call by as long as the lookup hangs.
  auto state = std::make_shared<Lookup>();
  // Non-blocking, so the thread's write cannot hang; close-on-exec, so a program started meanwhile
  // does not inherit the pipe.
  if (::pipe2(state->wake, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  try {
    // Everything is captured by value: after a timeout or cancel the caller's strings and options
    // may be gone while the thread still runs.
    std::thread([state, host, port, lookup = options.lookup] {
      addrinfo hints{};
      hints.ai_family = AF_UNSPEC;
      hints.ai_socktype = SOCK_STREAM;
      hints.ai_protocol = IPPROTO_TCP;
      addrinfo* found = nullptr;
      const int result = lookup ? lookup(host.c_str(), port.c_str(), &hints, &found)
                                : ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
      {
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->found = found;
        state->result = result;
        state->done = true;
      }
      // Sends the terminating zero of the empty literal as the wake-up byte, after the results are
      // stored and the lock is released. The thread's share of the state keeps both pipe ends
      // open, so the write cannot hit a closed pipe.
      [[maybe_unused]] const ssize_t n = ::write(state->wake[1], "", 1);
    }).detach();
  } catch (const std::exception&) {
    return nullptr;  // no thread to be had
  }
  // Returning here leaves the thread running; its late result is freed with the last share of the
  // state.
  if (waitFor(state->wake[0], POLLIN, options.cancelFd, end) != Ready::Yes) return nullptr;
  const std::lock_guard<std::mutex> lock(state->mutex);
  if (!state->done || state->result != 0) return nullptr;
  // Ownership moves to the caller; the null left behind keeps ~Lookup from freeing the list again.
  return Addresses(std::exchange(state->found, nullptr));
}

// A TCP connection to the server; every wait also ends at a cancel.
class SocketTransport : public SmtpTransport {
 public:
  explicit SocketTransport(int cancelFd) : cancelFd_(cancelFd) {}
  SocketTransport(const SocketTransport&) = delete;
  // Two owners of one descriptor would close it twice. The cancel descriptor, by contrast, is
  // borrowed and not closed here.
  SocketTransport& operator=(const SocketTransport&) = delete;
  ~SocketTransport() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Tries the addresses in turn, each for at most the line timeout.
  bool connect(const addrinfo* addresses, std::chrono::milliseconds lineTimeout,
               Clock::time_point end) {
    // Stops at the first connection or at a cancel. With a line timeout of 30 s and 10 s left
    // overall, an address gets 10 s.
    for (const addrinfo* a = addresses; a != nullptr && fd_ < 0 && !cancelled_; a = a->ai_next) {
      fd_ = connectTo(*a, std::min(Clock::now() + lineTimeout, end));
    }
    return fd_ >= 0;
  }

  // Tries to send first and waits only when the socket buffer is full. A partial send drops what
  // was taken: 4096 of 10000 bytes leave 5904 for the next round.
  bool send(std::string_view bytes, Deadline deadline) override {
    while (!bytes.empty()) {
      // MSG_NOSIGNAL turns a connection closed by the server into an error code; the SIGPIPE
      // raised otherwise would by default end the whole program.
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ready(POLLOUT, deadline)) continue;
      return false;
    }
    return true;
  }

  // Zero stands alike for a closed connection, an error, a timeout and a cancel;
  // Conversation::breakOff works out which it was.
  std::size_t receive(char* buffer, std::size_t size, Deadline deadline) override {
    for (;;) {
      if (!ready(POLLIN, deadline)) return 0;
      const ssize_t n = ::recv(fd_, buffer, size, 0);
      // The socket is non-blocking and may have nothing to read even after poll reported it ready,
      // so this goes back to waiting.
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
  }

 private:
  bool ready(short events, Deadline deadline) {
    const Ready r = waitFor(fd_, events, cancelFd_, deadline);
    if (r == Ready::Cancelled) cancelled_ = true;
    return r == Ready::Yes;
  }

  int connectTo(const addrinfo& a, Clock::time_point deadline) {
    // Non-blocking, so that connect returns at once and the waiting is done in waitFor, where the
    // deadline and the cancel apply.
    const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
    if (fd < 0) return -1;
    if (::connect(fd, a.ai_addr, a.ai_addrlen) == 0) return fd;
    // A connect interrupted by a signal goes on in the background, so it is awaited like one in
    // progress.
    if (errno == EINPROGRESS || errno == EINTR) {
      const Ready r = waitFor(fd, POLLOUT, cancelFd_, deadline);
      if (r == Ready::Cancelled) cancelled_ = true;
      int error = 0;
      socklen_t length = sizeof error;
      // A writable socket only means that the attempt is over; SO_ERROR tells whether it
      // succeeded.
      if (r == Ready::Yes && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
          error == 0) {
        return fd;
      }
    }
    ::close(fd);
    return -1;
  }

  int fd_ = -1;
  int cancelFd_;
  // Keeps connect from trying the next address after a cancel.
  bool cancelled_ = false;
};

// The reply parser over a transport, with the time limits of the exchange.
class Conversation {
 public:
  using End = SmtpOutcome::End;
  // Holds a reference to the transport, which must outlive this object.
  Conversation(SmtpTransport& transport, const SmtpOptions& options, Clock::time_point end)
      : transport_(transport),
        lineTimeout_(options.lineTimeout),
        cancelFd_(options.cancelFd),
        end_(end),
        parser_(options.maxLineLength) {}

  // False when the stream broke or stalled; it is then of no further use.
  bool sendAll(std::string_view bytes) {
    if (broken_) return false;
    // One deadline covers all the bytes, so a long message block gets a single line timeout, not
    // one for each of its lines.
    const auto deadline = lineDeadline();
    if (!transport_.send(bytes, deadline)) breakOff(deadline);
    return !broken_;
  }

  // The command must hold no line break itself; smtpSend checks its texts for that, and another
  // caller of smtpExchange has to do the same.
  bool sendCommand(const std::string& command) { return sendAll(command + "\r\n"); }

  // The next reply, each of its lines awaited at most the line timeout and
  // all of it by the end of the exchange; nullopt when the stream broke,
  // stalled or carried no valid reply.
  std::optional<SmtpReply> readReply() {
    if (broken_) return std::nullopt;
    // The deadline is renewed only when this count changes, so a server that trickles bytes
    // without ending a line gains no time.
    std::size_t lines = parser_.linesSeen();
    auto deadline = lineDeadline();
    char buffer[4096];
    // One receive may bring several replies; those already parsed are handed out without waiting,
    // and before a later bad line is reported.
    while (!parser_.hasReply()) {
      if (parser_.failed()) {
        broken_ = true;
        why_ = End::Garbled;
        return std::nullopt;
      }
      const std::size_t n = transport_.receive(buffer, sizeof buffer, deadline);
      if (n == 0) {
        breakOff(deadline);
        return std::nullopt;
      }
      // The min keeps the view inside the buffer even if a transport reports more bytes than it
      // was given room for.
      parser_.feed(std::string_view(buffer, std::min(n, sizeof buffer)));
      if (parser_.linesSeen() != lines) {
        lines = parser_.linesSeen();
        deadline = lineDeadline();
      }
    }
    return parser_.takeReply();
  }

  bool broken() const { return broken_; }
  // Why the stream is of no further use (when broken()).
  End why() const { return why_; }

 private:
  Clock::time_point lineDeadline() const { return std::min(Clock::now() + lineTimeout_, end_); }
  // The stream gave up: cancelled, out of time, or ended by the server.
  void breakOff(Clock::time_point deadline) {
    broken_ = true;
    // Order matters: a cancel is asked for first, because it may come close to the deadline, and
    // what is neither cancel nor timeout is put down to the connection.
    if (cancelled(cancelFd_))
      why_ = End::Cancelled;
    else if (Clock::now() >= deadline)
      why_ = End::NoAnswer;
    else
      why_ = End::BrokenOff;
  }

  SmtpTransport& transport_;
  std::chrono::milliseconds lineTimeout_;
  int cancelFd_;
  Clock::time_point end_;
  ReplyParser parser_;
  bool broken_ = false;
  End why_ = End::BrokenOff;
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
  // One byte fewer than the buffer is offered, so the name ends in a zero even if gethostname cuts
  // it off without one.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isLetDig(char c) { return isAlpha(c) || isDigit(c); }

bool isAtext(char c) {
  return isLetDig(c) || std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Dot-string: atoms of atext joined by single dots.
bool isDotString(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '.') {
      // Stays in range: the text does not end in a dot, so a dot has a character after it.
      if (text[i + 1] == '.') return false;
    } else if (!isAtext(text[i])) {
      return false;
    }
  }
  return true;
}

// Quoted-string: printable ASCII between double quotes; a backslash quotes
// the character after it.
bool isQuotedString(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
      // The index limit keeps a backslash from quoting the closing quote: a quote, "a", a
      // backslash and a quote are refused.
      if (i + 1 >= text.size() || text[i] < 32 || text[i] > 126) return false;
    } else if (c < 32 || c > 126 || c == '"') {
      return false;
    }
  }
  return true;
}

// sub-domain: a letter or digit, then letters, digits and hyphens, ending in
// a letter or digit.
bool isSubDomain(std::string_view label) {
  if (label.empty() || !isLetDig(label.front()) || !isLetDig(label.back())) return false;
  return std::all_of(label.begin(), label.end(), [](char c) { return isLetDig(c) || c == '-'; });
}

// Checks label by label. An empty label fails, so "a..b" and "host." are refused, while a single
// label such as "localhost" passes.
bool isDomain(std::string_view text) {
  for (;;) {
    const std::size_t dot = text.find('.');
    if (!isSubDomain(text.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

bool isIpv4(std::string_view text) {
  for (int part = 0; part < 4; ++part) {
    std::size_t digits = 0;
    int value = 0;
    // Reads at most three digits, so `value` cannot exceed 999; in "1234.1.1.1" the fourth digit
    // stands where a dot is needed and the text is refused.
    while (digits < text.size() && isDigit(text[digits]) && digits < 3) {
      value = value * 10 + (text[digits] - '0');
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    text.remove_prefix(digits);
    if (part < 3) {
      if (text.empty() || text.front() != '.') return false;
      text.remove_prefix(1);
    }
  }
  return text.empty();
}

// address-literal: "[" and an IPv4 address, or a tag (such as "IPv6"), ":"
// and printable characters other than "[", "\" and "]", then "]".
bool isAddressLiteral(std::string_view text) {
  if (text.size() < 3 || text.front() != '[' || text.back() != ']') return false;
  text = text.substr(1, text.size() - 2);
  if (isIpv4(text)) return true;
  // The first colon ends the tag and the content may hold more: "[IPv6:::1]" has the tag "IPv6"
  // and the content "::1".
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) return false;
  const std::string_view tag = text.substr(0, colon);
  if (tag.empty() || !isLetDig(tag.back()) ||
      !std::all_of(tag.begin(), tag.end(), [](char c) { return isLetDig(c) || c == '-'; })) {
    return false;
  }
  const std::string_view content = text.substr(colon + 1);
  return std::all_of(content.begin(), content.end(),
                     [](char c) { return c >= 33 && c <= 126 && c != '[' && c != '\\' && c != ']'; });
}

}  // namespace

bool isEnvelopeAddress(std::string_view text) {
  // "<", ">" and control characters never, quoted or not.
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // From 0x7F up everything is refused, so addresses with accented letters in UTF-8 do not pass.
    if (c < 0x20 || c >= 0x7F || c == '<' || c == '>') return false;
  }
  // The last "@" divides the address, because a quoted local part may hold one too: "a@b" in
  // quotes before "@host" has the domain "host".
  const std::size_t at = text.rfind('@');
  if (at == std::string_view::npos) return false;
  const std::string_view local = text.substr(0, at);
  const std::string_view domain = text.substr(at + 1);
  return (isDotString(local) || isQuotedString(local)) &&
         (isDomain(domain) || isAddressLiteral(domain));
}

SmtpOutcome smtpExchange(SmtpTransport& transport, const std::string& sender,
                         const std::vector<std::string>& recipients,
                         const std::vector<std::string>& lines, const std::string& heloName,
                         const SmtpOptions& options, SmtpTransport::Deadline end) {
  using End = SmtpOutcome::End;
  // Results of sendCommand and sendAll need no check below: after a failed send readReply returns
  // nothing at once, and the outcome takes its reason from why().
  Conversation connection(transport, options, end);
  SmtpOutcome outcome;
  // Whether the next reply has a code from `low` to `high`; when not, the
  // outcome says how it failed.
  const auto expect = [&](int low, int high) {
    const std::optional<SmtpReply> reply = connection.readReply();
    if (isSuccess(reply, low, high)) return true;
    outcome = reply ? SmtpOutcome{End::Refused, reply->code} : SmtpOutcome{connection.why(), 0};
    return false;
  };
  // Works like `expect` but hands the reply back, since the lines of the EHLO answer are needed.
  const auto replyOf = [&](int low, int high) -> std::optional<SmtpReply> {
    std::optional<SmtpReply> reply = connection.readReply();
    if (isSuccess(reply, low, high)) return reply;
    outcome = reply ? SmtpOutcome{End::Refused, reply->code} : SmtpOutcome{connection.why(), 0};
    return std::nullopt;
  };
  // The server speaks first; nothing is sent before its 220 greeting.
  if (!expect(220, 220)) return outcome;

  bool sizeListed = false;
  connection.sendCommand("EHLO " + heloName);
  if (const auto hello = replyOf(250, 259)) {
    sizeListed = listsSize(*hello);
  } else {
    // A server that refuses EHLO is asked again with the older HELO; a broken stream can carry
    // neither. The refusal stored in `outcome` does not last, as each way on from HELO sets it
    // anew.
    if (connection.broken()) return outcome;
    connection.sendCommand("HELO " + heloName);
    if (!expect(250, 259)) return outcome;
  }

  std::string mailFrom = "MAIL FROM:<" + sender + ">";
  if (sizeListed) mailFrom += " SIZE=" + std::to_string(messageSize(lines));
  connection.sendCommand(mailFrom);
  bool ok = expect(250, 250);
  // The first refused recipient ends the loop and DATA is not sent, so the message goes to all
  // recipients or to none.
  for (std::size_t i = 0; ok && i < recipients.size(); ++i) {
    connection.sendCommand("RCPT TO:<" + recipients[i] + ">");
    ok = expect(250, 250);
  }
  if (ok) {
    connection.sendCommand("DATA");
    if (expect(354, 354)) {
      connection.sendAll(dataBlock(lines));
      // Acceptance counts from this reply to the closing dot, not from the 354 that merely invites
      // the text.
      if (expect(250, 250)) outcome = SmtpOutcome{End::Accepted, 0};
    }
  }
  // A stream that broke, stalled or was cancelled gets no QUIT: nobody
  // would answer it.
  if (!connection.broken() && connection.sendCommand("QUIT")) connection.readReply();
  // Set before QUIT, so a missing or odd answer to QUIT does not turn an accepted message into a
  // failure.
  return outcome;
}

// Splits at the first colon: "host : 587" gives "host" and "587", while "host" and "host:" both
// get port 25. Nothing is checked here; smtpSend refuses an empty host or a bad port.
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

// "Jan <jan@host>" gives "jan@host", and "<>" gives empty text. A "<" without a later ">" leaves
// the text whole, and isEnvelopeAddress then refuses it.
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
    // For the last part `comma` is npos and the length huge; substr stops at the end of the text.
    // Empty parts are dropped, so "a@x, ,b@y" gives two addresses.
    std::string address = envelopeAddress(text.substr(start, comma - start));
    if (!address.empty()) result.push_back(std::move(address));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return result;
}

// Bytes from 0x80 up pass here, unlike in isEnvelopeAddress, so a server name with accented
// letters gets as far as the lookup.
bool hasControlCharacter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
  });
}

bool isValidPort(std::string_view port) {
  // Five digits at most, so stol cannot overflow; 99999 still converts and then fails the range.
  if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit)) {
    return false;
  }
  const long value = std::stol(std::string(port));
  return value >= 1 && value <= 65535;
}

// Counts CR LF for each line but not the dots that dataBlock adds: "ab" and an empty line make 4 +
// 2 = 6.
std::size_t messageSize(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  return size;
}

std::string dataBlock(const std::vector<std::string>& lines) {
  std::string block;
  block.reserve(messageSize(lines) + 8);
  for (const auto& line : lines) {
    // A line that is just "." would end the message early, so a leading dot is doubled and the
    // receiver takes one off. Only the start of each element is looked at, so an element must be a
    // single line.
    if (!line.empty() && line[0] == '.') block += '.';
    block += line;
    block += "\r\n";
  }
  block += ".\r\n";
  return block;
}

SmtpOutcome smtpSend(const std::string& senderText, const std::string& recipientsText,
                     const std::string& serverText, const std::vector<std::string>& lines,
                     const SmtpOptions& options) {
  using End = SmtpOutcome::End;
  // The total time starts before the lookup, so lookup, connecting and dialogue share it.
  const auto end = Clock::now() + options.totalTimeout;
  // Cancelled meanwhile, or else `otherwise`.
  const auto failed = [&](End otherwise) {
    // Asks the descriptor again, because lookUp and connect report a cancel in the same way as any
    // other failure.
    return SmtpOutcome{cancelled(options.cancelFd) ? End::Cancelled : otherwise, 0};
  };
  try {
    const std::string sender = envelopeAddress(senderText);
    const std::vector<std::string> recipients = envelopeRecipients(recipientsText);
    const ServerAddress server = splitServer(serverText);
    const std::string heloName = localHostName(options);
    // These texts come from the player and end up in commands: refuse rather
    // than let a line break start a command of its own, or a ">" add
    // parameters to one. An empty sender is the null reverse-path "<>".
    if ((!sender.empty() && !isEnvelopeAddress(sender)) || recipients.empty() ||
        !std::all_of(recipients.begin(), recipients.end(),
                     [](const std::string& r) { return isEnvelopeAddress(r); })) {
      return SmtpOutcome{End::BadAddress, 0};
    }
    // All checks come before the lookup, so bad input causes no network traffic.
    if (hasControlCharacter(server.host) || hasControlCharacter(heloName) || server.host.empty() ||
        !isValidPort(server.port)) {
      return SmtpOutcome{End::BadServer, 0};
    }
    const Addresses addresses = lookUp(server.host, server.port, options, end);
    if (!addresses) return failed(End::Unreachable);
    SocketTransport transport(options.cancelFd);
    if (!transport.connect(addresses.get(), options.lineTimeout, end))
      return failed(End::Unreachable);
    return smtpExchange(transport, sender, recipients, lines, heloName, options, end);
  } catch (...) {
    // No exception gets past this point; one such as a lack of memory is reported as a broken-off
    // exchange.
    return failed(End::BrokenOff);
  }
}

// A limit of zero lines would refuse every reply, so it is raised to one.
ReplyParser::ReplyParser(std::size_t maxLineLength, std::size_t maxReplyLines)
    : maxLineLength_(maxLineLength), maxReplyLines_(std::max<std::size_t>(maxReplyLines, 1)) {}

// Bytes may be cut anywhere: "25" and then "0 OK" with a line end make one line, the unfinished
// part waiting in `partial_`. One call may also finish several lines.
void ReplyParser::feed(std::string_view bytes) {
  while (!failed_ && !bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // The line's text may carry one CR more than the limit: the one before LF.
    if (partial_.size() + piece.size() > maxLineLength_ + 1) {
      // Final: later feeds are ignored. Testing before the append keeps a line without end from
      // filling memory.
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
  // A bare "250" counts as if a space followed, so it ends the reply with an empty text.
  const char separator = line.size() > 3 ? line[3] : ' ';
  // The length is tested again without the CR, because feed lets one extra byte through that may
  // not have been a CR.
  if (!codeOk || line.size() > maxLineLength_ || (separator != ' ' && separator != '-')) {
    failed_ = true;
    return;
  }
  if (!inReply_) {
    current_ = SmtpReply{};
    // The reply's code is that of its first line.
    current_.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    inReply_ = true;
  }
  if (current_.lines.size() >= maxReplyLines_) {
    failed_ = true;
    return;
  }
  current_.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
  // A hyphen after the code announces more lines and a space marks the last: "250-host" then "250
  // SIZE" give one reply with two lines.
  if (separator == ' ') {
    replies_.push_back(std::move(current_));
    current_ = SmtpReply{};
    inReply_ = false;
  }
}

// Call only when hasReply() is true; taking from an empty queue is undefined. Replies come out in
// the order they arrived.
SmtpReply ReplyParser::takeReply() {
  SmtpReply reply = std::move(replies_.front());
  replies_.pop_front();
  return reply;
}

}  // namespace scores
