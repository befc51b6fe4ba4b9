// Fuzzes what an SMTP server sends us: the reply parser fed in chunks of
// varying size must give the same replies as when fed at once, keep its
// limits, and never hold more than one line's worth of pending bytes. The
// same bytes also go through the server text and address helpers and the
// message composer, whose lines must stay printable and within 998.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "scores/mail_message.h"
#include "scores/smtp_client.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool sameReplies(const std::vector<scores::SmtpReply>& a, const std::vector<scores::SmtpReply>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].code != b[i].code || a[i].lines != b[i].lines) return false;
  }
  return true;
}

void checkReply(const scores::SmtpReply& reply, std::size_t maxLine, std::size_t maxLines) {
  check(reply.code >= 0 && reply.code <= 999);
  check(!reply.lines.empty() && reply.lines.size() <= maxLines);
  for (const auto& line : reply.lines) {
    check(line.empty() || line.size() + 4 <= maxLine);
    check(line.find('\n') == std::string::npos);
  }
}

void fuzzParser(std::uint8_t config, std::string_view bytes) {
  // The first byte picks the limits: small ones reach the error paths often.
  const std::size_t maxLine = (config & 0x80) ? 8 + (config & 0x3F) : 4096;
  const std::size_t maxLines = (config & 0x40) ? 1 + (config & 0x0F) : 512;

  scores::ReplyParser whole(maxLine, maxLines);
  whole.feed(bytes);
  std::vector<scores::SmtpReply> expected;
  while (whole.hasReply()) expected.push_back(whole.takeReply());

  scores::ReplyParser chunked(maxLine, maxLines);
  std::vector<scores::SmtpReply> got;
  std::uint32_t state = 2166136261u ^ config ^ static_cast<std::uint32_t>(bytes.size());
  std::size_t lastLines = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t size = 1 + (state >> 16) % 97;
    chunked.feed(bytes.substr(at, size));
    at += size;
    check(chunked.pendingBytes() <= maxLine + 1);
    check(chunked.linesSeen() >= lastLines);
    lastLines = chunked.linesSeen();
    // Take the replies as they complete, as the client does.
    while (chunked.hasReply()) got.push_back(chunked.takeReply());
  }
  check(sameReplies(expected, got));
  check(whole.failed() == chunked.failed());
  check(whole.linesSeen() == chunked.linesSeen());
  for (const auto& reply : got) checkReply(reply, maxLine, maxLines);
  if (chunked.failed()) {
    chunked.feed("250 ok\r\n");
    check(!chunked.hasReply());
  }
}

void fuzzTexts(const std::string& text) {
  const auto server = scores::splitServer(text);
  check(server.host.find(':') == std::string::npos);
  check(!server.port.empty());
  if (scores::isValidPort(server.port)) {
    const long port = std::stol(server.port);
    check(port >= 1 && port <= 65535);
  }
  const std::string address = scores::envelopeAddress(text);
  check(address.size() <= text.size());
  check(text.find(address) != std::string::npos);
  for (const auto& r : scores::envelopeRecipients(text)) {
    check(!r.empty() && r.find(',') == std::string::npos);
  }

  const auto lines = scores::composeMessage("scores@example.org", text, 0);
  const bool encoded = scores::subjectNeedsEncoding(text);
  for (const auto& line : lines) {
    check(line.size() <= 998);
    for (const char ch : line) {
      const auto c = static_cast<unsigned char>(ch);
      check(c >= 0x20 && c < 0x7F);
    }
    if (encoded) check(line.size() <= 78);
  }
  const std::string block = scores::dataBlock(lines);
  check(block.size() >= scores::messageSize(lines) + 3);
  check(block.compare(block.size() - 5, 5, "\r\n.\r\n") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  fuzzParser(data[0], bytes);
  fuzzTexts(std::string(bytes));
  return 0;
}
