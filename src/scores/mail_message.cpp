#include "scores/mail_message.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace scores {

namespace {

constexpr std::size_t kSoftLineLimit = 78;   // RFC 5322: lines SHOULD stay within
constexpr std::size_t kHardLineLimit = 998;  // RFC 5322: lines MUST stay within
constexpr std::size_t kMaxEncodedWord = 75;  // RFC 2047
constexpr std::string_view kWordStart = "=?UTF-8?Q?";
constexpr std::string_view kWordEnd = "?=";
constexpr std::string_view kSubjectName = "Subject: ";

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool isSpecial(unsigned char c) {
  return std::string_view("\"(),./:;<>=?@[\\]_").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

// Bytes that stay as they are inside a "Q" word (the safe set of RFC 2047
// for words in any position); a space becomes "_", everything else "=XX".
bool isQLiteral(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '!' ||
         c == '*' || c == '+' || c == '-';
}

void appendQ(std::string& out, unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  if (isQLiteral(c)) {
    out += static_cast<char>(c);
  } else if (c == ' ') {
    out += '_';
  } else {
    out += '=';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
  }
}

// Length of the character that starts at `i`: a UTF-8 lead byte with its
// continuation bytes (at most four bytes); any other byte stands alone.
std::size_t characterLength(const std::string& text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t want = 1;
  if (lead >= 0xF0 && lead <= 0xF7) {
    want = 4;
  } else if (lead >= 0xE0) {
    want = lead <= 0xEF ? 3 : 1;
  } else if (lead >= 0xC0) {
    want = 2;
  }
  std::size_t n = 1;
  while (n < want && i + n < text.size() &&
         (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) {
    ++n;
  }
  return n;
}

std::vector<std::string> encodedSubjectLines(const std::string& subject) {
  std::vector<std::string> lines;
  std::string line(kSubjectName);
  std::string payload;
  // The first line carries the field name, so its word is shorter.
  std::size_t room = kSoftLineLimit - kSubjectName.size() - kWordStart.size() - kWordEnd.size();
  auto flush = [&] {
    line.append(kWordStart).append(payload).append(kWordEnd);
    lines.push_back(line);
    line = " ";
    payload.clear();
    room = std::min(kSoftLineLimit - 1, kMaxEncodedWord) - kWordStart.size() - kWordEnd.size();
  };
  std::size_t i = 0;
  while (i < subject.size()) {
    const std::size_t n = characterLength(subject, i);
    std::string encoded;
    for (std::size_t k = 0; k < n; ++k) appendQ(encoded, static_cast<unsigned char>(subject[i + k]));
    if (!payload.empty() && payload.size() + encoded.size() > room) flush();
    payload += encoded;
    i += n;
  }
  if (!payload.empty() || lines.empty()) flush();
  return lines;
}

// Folds "Subject: <text>" before blanks so that lines keep within the soft
// limit where a blank allows it; empty when some line would pass the hard one.
std::vector<std::string> plainSubjectLines(const std::string& subject) {
  const std::string field = std::string(kSubjectName) + subject;
  // A fold goes before a blank that is followed by a non-blank, so that no
  // line is made of blanks only.
  std::vector<std::size_t> folds;
  for (std::size_t i = kSubjectName.size(); i + 1 < field.size(); ++i) {
    if (field[i] == ' ' && field[i + 1] != ' ') folds.push_back(i);
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t next = 0;  // first fold candidate after `start`
  while (field.size() - start > kSoftLineLimit) {
    while (next < folds.size() && folds[next] <= start) ++next;
    std::size_t chosen = std::string::npos;
    for (std::size_t k = next; k < folds.size() && folds[k] - start <= kSoftLineLimit; ++k) {
      chosen = folds[k];
    }
    if (chosen == std::string::npos) {
      if (next == folds.size()) break;  // no blank left: the rest stays on one line
      chosen = folds[next];             // the shortest line this text allows
    }
    lines.push_back(field.substr(start, chosen - start));
    start = chosen;
  }
  lines.push_back(field.substr(start));
  for (const auto& line : lines) {
    if (line.size() > kHardLineLimit) return {};
  }
  return lines;
}

}  // namespace

std::optional<std::string> scoreSubject(bool crossChecked, bool triangleChecked,
                                        const std::string& nickname,
                                        const std::string& triangleScore,
                                        const std::string& crossScore,
                                        const std::string& address) {
  const std::string start = "tiberlund-" + nickname;
  if (crossChecked && triangleChecked) {
    return start + "oboji" + triangleScore + "-" + crossScore + "-" + address;
  }
  if (crossChecked) return start + "cross" + crossScore + "-" + address;
  if (triangleChecked) return start + "triangle" + triangleScore + "-" + address;
  return std::nullopt;
}

bool subjectNeedsEncoding(const std::string& subject) {
  for (const char ch : subject) {
    const auto c = static_cast<unsigned char>(ch);
    if (isControl(c) || c > 127 || isSpecial(c)) return true;
  }
  return false;
}

std::vector<std::string> subjectFieldLines(const std::string& subject) {
  if (!subjectNeedsEncoding(subject)) {
    auto lines = plainSubjectLines(subject);
    if (!lines.empty()) return lines;
    // A run of more than 998 characters without a blank cannot be folded;
    // encoded words carry the same text within the limits.
  }
  return encodedSubjectLines(subject);
}

std::string rfc5322Date(std::time_t now) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) {
    std::time_t zero = 0;
    gmtime_r(&zero, &local);
  }
  const long offsetMinutes = local.tm_gmtoff / 60;
  const long absolute = std::labs(offsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                kDays[local.tm_wday % 7], local.tm_mday, kMonths[local.tm_mon % 12],
                local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                offsetMinutes < 0 ? '-' : '+', absolute / 60, absolute % 60);
  return text;
}

std::vector<std::string> composeMessage(const std::string& recipient, const std::string& subject,
                                        std::time_t now) {
  std::vector<std::string> lines;
  lines.push_back("From: mail");
  lines.push_back("To: " + recipient);
  for (auto& line : subjectFieldLines(subject)) lines.push_back(std::move(line));
  lines.push_back("Date: " + rfc5322Date(now));
  lines.push_back("MIME-Version: 1.0");
  lines.push_back("X-Mailer: Tiberlund");
  lines.push_back("");  // end of the header
  lines.push_back("");  // the empty body
  return lines;
}

}  // namespace scores
