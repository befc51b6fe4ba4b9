#pragma once
// A small SMTP client over plain TCP: one message, no login, no encryption.
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct addrinfo;

namespace scores {

struct SmtpOptions {
  std::chrono::milliseconds lineTimeout{std::chrono::seconds(300)};  // per reply line
  // The whole exchange, the host-name lookup and the connection included.
  std::chrono::milliseconds totalTimeout{std::chrono::seconds(300)};
  std::size_t maxLineLength = 4096;  // longer reply lines end the exchange
  std::string localHostName;         // empty: gethostname()
  // A descriptor that becomes readable when the exchange is to stop: it then
  // ends at once, without another byte sent. -1: never.
  int cancelFd = -1;
  // The host-name lookup, in the form of getaddrinfo (which it is when
  // empty). It runs on a thread of its own and is abandoned at the deadline.
  std::function<int(const char* host, const char* port, const addrinfo* hints, addrinfo** found)>
      lookup;
};

// How one exchange ended.
struct SmtpOutcome {
  enum class End {
    Accepted,     // the server took the message (250 after the final ".")
    BadAddress,   // the sender or a recipient is no address: nothing sent
    BadServer,    // the server text gives no host, or no port: nothing sent
    Unreachable,  // the host was not found, or took no connection
    Refused,      // a reply with an unexpected code (in `code`)
    NoAnswer,     // a reply did not come in time
    BrokenOff,    // the server closed the connection before the end
    Garbled,      // a reply that is no SMTP reply (or too long a line)
    Cancelled,    // the cancel descriptor became readable
  };
  End end = End::NoAnswer;
  int code = 0;  // the code of the reply that refused (End::Refused)
  bool accepted() const { return end == End::Accepted; }
  friend bool operator==(const SmtpOutcome&, const SmtpOutcome&) = default;
};

// Runs one SMTP exchange: the 220 greeting, EHLO (or HELO) with the local host
// name, MAIL FROM (with SIZE when the server lists it), RCPT TO for each
// recipient, DATA with the dot-stuffed lines, QUIT. Accepted when the server
// took the message (250 after the final "."); otherwise the first step that
// failed tells how. `recipientsText` holds addresses separated by commas.
// Nothing is sent, and no connection is made, when the sender or a recipient
// is not an address that RFC 5321 allows (see isEnvelopeAddress; the sender
// may be empty), the host holds a control character, or the port is not a
// number from 1 to 65535. Each reply line is awaited at most
// options.lineTimeout, and the whole exchange ends at options.totalTimeout or
// when options.cancelFd becomes readable. No login is attempted. Never
// throws; writes nothing to stdout or stderr.
SmtpOutcome smtpSend(const std::string& senderText, const std::string& recipientsText,
                     const std::string& serverText, const std::vector<std::string>& lines,
                     const SmtpOptions& options = {});

// The byte stream an exchange runs over: a TCP connection in the game, a
// scripted stream in tests and fuzzing.
class SmtpTransport {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  virtual ~SmtpTransport() = default;
  // Sends every byte by the deadline; false when the stream broke, stalled
  // or was cancelled.
  virtual bool send(std::string_view bytes, Deadline deadline) = 0;
  // Waits at most until the deadline for bytes and takes up to `size` of
  // them; 0 when the stream ended, stalled or was cancelled.
  virtual std::size_t receive(char* buffer, std::size_t size, Deadline deadline) = 0;
};

// The exchange of smtpSend from the greeting on, over a connected stream,
// ending by `end` at the latest. The sender, recipients and HELO name are
// used as they are given.
SmtpOutcome smtpExchange(SmtpTransport& transport, const std::string& sender,
                         const std::vector<std::string>& recipients,
                         const std::vector<std::string>& lines, const std::string& heloName,
                         const SmtpOptions& options, SmtpTransport::Deadline end);

// An envelope address as RFC 5321 writes one between "<" and ">": a local
// part (dot-separated atoms, or a quoted string) then "@" and a domain (host
// name labels, or an address literal in square brackets), in ASCII. Refused
// are above all "<", ">", a blank outside the quotes and control characters,
// which would change the command the address goes into.
bool isEnvelopeAddress(std::string_view text);

struct ServerAddress {
  std::string host;
  std::string port;  // "25" when the text gives none
};

// The host is the text before the first ":", the port the text after it, both
// with blanks trimmed; an empty or missing port is "25".
ServerAddress splitServer(const std::string& serverText);

// The part between "<" and the following ">" when the text has both, else the
// whole text; blanks trimmed.
std::string envelopeAddress(const std::string& text);

// The addresses of a comma-separated list, each reduced by envelopeAddress;
// empty items are left out.
std::vector<std::string> envelopeRecipients(const std::string& text);

// True when the text holds a byte below 0x20 or the byte 0x7F.
bool hasControlCharacter(std::string_view text);

// True for a decimal port number from 1 to 65535, digits only.
bool isValidPort(std::string_view port);

// The bytes of the message as sent after DATA: every line with CR LF, a line
// that begins with "." sent with a second "." in front, then ".\r\n".
std::string dataBlock(const std::vector<std::string>& lines);

// The size of the message for the SIZE parameter: every line with CR LF.
std::size_t messageSize(const std::vector<std::string>& lines);

// One server reply: the code of its first line and the text of each line
// (what follows the code and the "-" or " " after it).
struct SmtpReply {
  int code = 0;
  std::vector<std::string> lines;
};

// Incremental reply parser: feed it the bytes as they arrive and take the
// complete replies. Lines end with LF (a CR before it is dropped). A line that
// does not start with three digits followed by "-", " " or the line end, a
// line longer than maxLineLength, or a reply of more than maxReplyLines lines
// puts the parser into the failed state, where it ignores further input. The
// memory it holds stays bounded by those limits and the input of one feed.
class ReplyParser {
 public:
  explicit ReplyParser(std::size_t maxLineLength = 4096, std::size_t maxReplyLines = 512);

  void feed(std::string_view bytes);
  bool hasReply() const { return !replies_.empty(); }
  SmtpReply takeReply();  // the oldest complete reply; requires hasReply()
  bool failed() const { return failed_; }
  // Count of complete lines seen so far (the client restarts its per-line
  // timer whenever it grows).
  std::size_t linesSeen() const { return linesSeen_; }
  // Bytes of the line that has not ended yet.
  std::size_t pendingBytes() const { return partial_.size(); }

 private:
  void finishLine();

  std::size_t maxLineLength_;
  std::size_t maxReplyLines_;
  std::string partial_;
  SmtpReply current_;
  bool inReply_ = false;
  std::deque<SmtpReply> replies_;
  std::size_t linesSeen_ = 0;
  bool failed_ = false;
};

}  // namespace scores
