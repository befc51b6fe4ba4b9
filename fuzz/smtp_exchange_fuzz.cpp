// Fuzzes the SMTP exchange above the reply parser: the fuzzer's bytes are
// what the server says (greeting, EHLO lines, SIZE, every reply), handed out
// in chunks of varying size by a scripted stream that ends when they run
// out. What the client sends, byte for byte, and whether it takes the
// message as accepted must be what the steps of the exchange give for those
// replies: EHLO, HELO when EHLO is refused, MAIL FROM with SIZE when listed,
// RCPT TO for each recipient while they are taken, DATA with the dot-stuffed
// message, QUIT unless the stream ended or broke. The same bytes also go
// through the envelope address rule.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "scores/smtp_client.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

class ScriptedStream : public scores::SmtpTransport {
 public:
  ScriptedStream(std::string_view server, std::uint32_t seed) : server_(server), state_(seed) {}

  bool send(std::string_view bytes, Deadline) override {
    // The client speaks only after the server said something.
    check(given_ > 0);
    sent_.append(bytes);
    return true;
  }
  std::size_t receive(char* buffer, std::size_t size, Deadline) override {
    if (given_ == server_.size()) return 0;  // the server went quiet
    state_ = state_ * 1103515245u + 12345u;
    std::size_t n = 1 + (state_ >> 16) % 300;
    n = std::min({n, size, server_.size() - given_});
    std::memcpy(buffer, server_.data() + given_, n);
    given_ += n;
    return n;
  }
  const std::string& sent() const { return sent_; }

 private:
  std::string_view server_;
  std::uint32_t state_;
  std::size_t given_ = 0;
  std::string sent_;
};

const std::vector<std::string> kRecipients = {"a@example.org", "b@example.org"};
const std::vector<std::string> kLines = {"From: mail", "Subject: x", "", ".", ".hidden", "body", ""};

bool listsSize(const scores::SmtpReply& ehlo) {
  for (std::size_t i = 1; i < ehlo.lines.size(); ++i) {
    std::string keyword = ehlo.lines[i].substr(0, ehlo.lines[i].find(' '));
    for (char& c : keyword) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (keyword == "SIZE") return true;
  }
  return false;
}

// What the client must send, and whether the message is accepted, for the
// server's replies in order (read whole by the reply parser, which has a
// fuzz target of its own): the steps of the exchange written out once more.
struct Expected {
  std::string sent;
  bool accepted = false;
};

Expected model(std::string_view server, std::size_t maxLineLength) {
  scores::ReplyParser parser(maxLineLength);
  parser.feed(server);
  std::vector<scores::SmtpReply> replies;
  while (parser.hasReply()) replies.push_back(parser.takeReply());
  std::size_t next = 0;
  bool broken = false;
  Expected e;
  // The next reply's code, or 0 when there is none: the stream ended or
  // the parser failed, and nothing more is sent.
  const auto reply = [&](scores::SmtpReply* out = nullptr) {
    if (broken || next == replies.size()) {
      broken = true;
      return 0;
    }
    if (out != nullptr) *out = replies[next];
    return replies[next++].code;
  };
  const auto say = [&](const std::string& command) {
    if (!broken) e.sent += command + "\r\n";
  };
  if (reply() != 220) return e;
  say("EHLO tester.example");
  scores::SmtpReply hello;
  const int ehlo = reply(&hello);
  bool sized = false;
  if (ehlo >= 250 && ehlo <= 259) {
    sized = listsSize(hello);
  } else {
    if (broken) return e;
    say("HELO tester.example");
    const int helo = reply();
    if (helo < 250 || helo > 259) return e;
  }
  std::string mail = "MAIL FROM:<peg@example.org>";
  if (sized) mail += " SIZE=" + std::to_string(scores::messageSize(kLines));
  say(mail);
  bool ok = reply() == 250;
  for (std::size_t i = 0; ok && i < kRecipients.size(); ++i) {
    say("RCPT TO:<" + kRecipients[i] + ">");
    ok = reply() == 250;
  }
  if (ok) {
    say("DATA");
    if (reply() == 354) {
      if (!broken) e.sent += scores::dataBlock(kLines);
      e.accepted = reply() == 250;
    }
  }
  if (!broken) {
    say("QUIT");
    reply();
  }
  return e;
}

void checkAddressRule(std::string_view text) {
  if (!scores::isEnvelopeAddress(text)) return;
  check(text.find('@') != std::string_view::npos);
  // A space is only taken inside a quoted local part, where a backslash
  // takes the next character as it stands (an escaped quote ends nothing).
  bool quoted = false;
  bool escaped = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    check(c >= 0x20 && c < 0x7F && c != '<' && c != '>');
    if (escaped) {
      escaped = false;
    } else if (quoted && c == '\\') {
      escaped = true;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ' ') {
      check(quoted);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view server(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The first byte picks the chunk sizes and, now and then, a small line limit.
  scores::SmtpOptions options;
  if ((data[0] & 0x80) != 0) options.maxLineLength = 8 + (data[0] & 0x3F);
  ScriptedStream stream(server, data[0]);
  const bool accepted =
      scores::smtpExchange(stream, "peg@example.org", kRecipients, kLines, "tester.example", options,
                           scores::SmtpTransport::Deadline::max())
          .accepted();
  const Expected expected = model(server, options.maxLineLength);
  check(stream.sent() == expected.sent);
  check(accepted == expected.accepted);
  checkAddressRule(server);
  return 0;
}
