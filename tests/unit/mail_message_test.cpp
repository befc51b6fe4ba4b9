// The score e-mail: its three subject forms, its header, and its Subject
// written so that a real mail reader (Python's email package) gets back
// exactly the text that was built.
#include "scores/mail_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include "smtp_test_support.h"

namespace {

using smtp_test::TempDir;

const char kMailbox[] = "scores@quillon-games.example.org";

// What Python's email package reads from one message.
struct Decoded {
  // The defaults of defects, wholeCharacterWords and hasContentType are values the tests reject,
  // so a field that was not filled in cannot pass as a good result.
  std::string subject;
  long long timestamp = 0;
  long long utcOffset = 0;
  int defects = -1;
  bool wholeCharacterWords = false;
  std::string from;
  std::string to;
  std::string mimeVersion;
  bool hasContentType = true;
};

// Prints one line of nine blank-separated fields for each message, in the order decodeWithPython
// reads them; change both together. Texts go out as hex, so that blanks and control characters in
// them cannot split a field, and an empty text as "-", since >> would skip an empty field. The
// whole flag decodes each encoded word by itself: ž is C5 BE in UTF-8, so a word that ends after
// =C5 fails to decode and sets it to 0, even if the joined subject reads correctly.
const char kDecoder[] = R"PY(
import re, sys, email, email.policy, email.utils, email.quoprimime
def hexed(text):
    return text.encode('utf-8', 'surrogateescape').hex() or '-'
for path in sys.argv[1:]:
    raw = open(path, 'rb').read()
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    subject = msg['Subject']
    date = email.utils.parsedate_to_datetime(str(msg['Date']))
    defects = len(msg.defects) + len(subject.defects)
    whole = 1
    for word in re.findall(rb'=\?UTF-8\?Q\?(.*?)\?=', raw):
        try:
            email.quoprimime.header_decode(word.decode('ascii')).encode('latin-1').decode('utf-8')
        except Exception:
            whole = 0
    print(hexed(str(subject)), int(date.timestamp()), int(date.utcoffset().total_seconds()),
          defects, whole, hexed(str(msg['From'])), hexed(str(msg['To'])),
          hexed(str(msg['MIME-Version'])), int('Content-Type' in msg))
)PY";

// Undoes hexed() in the script: "-" gives the empty string and "c5be" the two bytes C5 BE. A last
// odd digit is dropped, and std::stoi throws on a pair that does not begin with a hex digit.
std::string unhex(const std::string& hex) {
  if (hex == "-") return "";
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Writes each message with CR LF line ends and lets Python read them all.
std::vector<Decoded> decodeWithPython(const std::vector<std::vector<std::string>>& messages) {
  // The early returns give an empty list, which the callers catch by comparing its size with the
  // number of messages before they index it.
  TempDir dir;
  if (!dir.ok()) return {};
  smtp_test::writeFile(dir.path() / "decode.py", kDecoder);
  std::vector<std::string> files;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    std::string bytes;
    // The line ends are added here only, so a composed line must hold none itself; the subject
    // test checks that.
    for (const auto& line : messages[i]) bytes += line + "\r\n";
    // File names follow the index and the script takes its arguments in order, so result i belongs
    // to message i.
    files.push_back((dir.path() / ("message" + std::to_string(i) + ".eml")).string());
    smtp_test::writeFile(files.back(), bytes);
  }
  const auto output = dir.path() / "decoded.txt";
  if (smtp_test::runPython(dir.path() / "decode.py", files, output) != 0) {
    // ADD_FAILURE and not a fatal assertion, because those can only be used in functions that
    // return void.
    ADD_FAILURE() << "python failed: " << smtp_test::readFile(output.string() + ".err");
    return {};
  }
  std::istringstream in(smtp_test::readFile(output));
  std::vector<Decoded> result;
  std::string subject, from, to, mime;
  Decoded d;
  int whole = 0, contentType = 0;
  // Stops at the first field that is absent or no number. A cut-off last line is dropped whole,
  // which leaves the result shorter than the input. One Decoded serves all passes, as each pass
  // overwrites its nine fields.
  while (in >> subject >> d.timestamp >> d.utcOffset >> d.defects >> whole >> from >> to >> mime >>
         contentType) {
    d.subject = unhex(subject);
    d.from = unhex(from);
    d.to = unhex(to);
    d.mimeVersion = unhex(mime);
    d.wholeCharacterWords = whole == 1;
    d.hasContentType = contentType == 1;
    result.push_back(d);
  }
  return result;
}

// Returns the Subject line and the folded lines after it, which are those that begin with a blank:
// from "Subject: a", " b", "To: c" it takes the first two. A line of any other kind ends the run,
// so the folded lines of a later field are not taken for the subject's.
std::vector<std::string> subjectLinesOf(const std::vector<std::string>& message) {
  std::vector<std::string> lines;
  bool inSubject = false;
  for (const auto& line : message) {
    if (line.rfind("Subject: ", 0) == 0) {
      inSubject = true;
    } else if (!inSubject || line.empty() || line[0] != ' ') {
      inSubject = false;
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

// Sets the process's time zone for one scope.
class ZoneScope {
 public:
  // Copies the old value, since the pointer from getenv may no longer hold after setenv. The tzset
  // call makes the C library take up the new zone.
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old, hadOld_ = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    // An unset TZ and an empty one are different settings, so hadOld_ and not the text decides
    // whether to restore the variable or remove it.
    if (hadOld_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string saved_;
  bool hadOld_ = false;
};

TEST(MailSubject, FormsFollowTheCheckBoxes) {
  struct Case {
    bool cross, triangle;
    // Empty when neither box is checked: there is then no subject at all, not an empty one.
    std::optional<std::string> expected;
  };
  // The fourth argument is Triangle's score and the fifth Cross's: with Cross alone the subject
  // takes 2550, with Triangle alone 1650, and with both it has 1650-2550 in that order.
  const Case cases[] = {
      {true, true, "tiberlund-pegfanoboji1650-2550-x"},
      {true, false, "tiberlund-pegfancross2550-x"},
      {false, true, "tiberlund-pegfantriangle1650-x"},
      {false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scores::scoreSubject(c.cross, c.triangle, "pegfan", "1650", "2550", "x"), c.expected)
        << c.cross << c.triangle;
  }
  // Hyphens in the texts make the subject ambiguous; it goes out unchanged.
  EXPECT_EQ(scores::scoreSubject(true, true, "peg-fan", "1650", "2550", "a-b"),
            "tiberlund-peg-fanoboji1650-2550-a-b");
}

TEST(MailMessage, SubjectsDecodeBackExactlyWithinLineLimits) {
  // Counts pieces, not characters: 43 times the seven characters of "pegfan " makes 301.
  auto repeat = [](const std::string& piece, std::size_t characters) {
    std::string s;
    for (std::size_t i = 0; i < characters; ++i) s += piece;
    return s;
  };
  struct Case {
    std::string name;
    std::string subject;
    bool encoded;
    bool withinSoftLimit;  // 78 characters; the hard 998 always holds
  };
  // The star on scoreSubject needs a subject to be there, so each case checks at least one box.
  // Plain ASCII stays unencoded while it can be folded at blanks or fits in 998 characters: 300
  // letters in a row go out as one line over 78, but 1200 would pass the hard limit and are
  // encoded. The text with its own =?UTF-8?Q?x?= must be encoded too, or a reader would decode
  // that part.
  const std::vector<Case> cases = {
      {"plain ascii", *scores::scoreSubject(true, false, "pegfan", "1650", "2550", "x"), false, true},
      {"initial address",
       *scores::scoreSubject(true, true, "pegfan", "1650", "2550", "váš e-mail"), true, true},
      {"czech nickname",
       *scores::scoreSubject(false, true, "Řehoř Ščučí", "1650", "2550", "rehor"), true, true},
      {"initial texts",
       *scores::scoreSubject(true, true, "přezdívka", "0", "0", "váš e-mail"), true, true},
      {"example server text",
       *scores::scoreSubject(true, false, "např. smtp.example.org", "0", "0", "x"), true, true},
      {"address with at and dot",
       *scores::scoreSubject(true, false, "pegfan", "0", "2550", "jan.novak@example.cz"), true,
       true},
      {"display name and brackets",
       *scores::scoreSubject(true, true, "jan", "1", "2", "Jan Novák <jan.novak@example.cz>"), true,
       true},
      {"every special and control character",
       *scores::scoreSubject(true, false, "\"(),./:;<>=?@[\\]_\t\x01\x7f=?UTF-8?Q?x?=", "1", "2",
                             "x"),
       true, true},
      {"blanks inside and at the end",
       *scores::scoreSubject(true, false, "peg   fan ", "1", "2", "x "), false, true},
      {"300 characters with blanks", *scores::scoreSubject(true, false, repeat("pegfan ", 43), "1",
                                                            "2", "x"),
       false, true},
      {"300 characters without blanks",
       *scores::scoreSubject(true, false, repeat("a", 300), "1", "2", "x"), false, false},
      {"300 czech characters and signs beyond the BMP",
       *scores::scoreSubject(true, true, repeat("žluťoučký 🎲", 25), "1", "2", "x"), true, true},
      {"1200 characters without blanks",
       *scores::scoreSubject(true, false, repeat("a", 1200), "1", "2", "x"), true, true},
  };

  std::vector<std::vector<std::string>> messages;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto message = scores::composeMessage(kMailbox, c.subject, 1700000000);
    messages.push_back(message);
    const auto subjectLines = subjectLinesOf(message);
    ASSERT_FALSE(subjectLines.empty());
    // Pins the exact line: a short plain subject is neither folded nor encoded.
    if (c.name == "plain ascii") {
      EXPECT_EQ(subjectLines, std::vector<std::string>{"Subject: " + c.subject});
    }
    for (const auto& line : message) {
      EXPECT_LE(line.size(), 998u);
      if (c.withinSoftLimit) {
        EXPECT_LE(line.size(), 78u) << line;
      }
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    }
    std::size_t words = 0;
    for (const auto& line : subjectLines) {
      // Steps through the encoded words of a line; at is set to the closing ?= at the end of each
      // pass, so the next search starts behind it.
      for (std::size_t at = line.find("=?"); at != std::string::npos; at = line.find("=?", at + 2)) {
        // Starts behind the ten characters of =?UTF-8?Q? because a text that begins with an
        // escape, as in ?Q?=C5, would otherwise show a false ?= there.
        const std::size_t end = line.find("?=", at + 10);
        ASSERT_NE(end, std::string::npos) << line;
        // The limit of 75 counts the whole word, with its opening and its closing ?=.
        EXPECT_LE(end + 2 - at, 75u) << line;
        EXPECT_EQ(line.compare(at, 10, "=?UTF-8?Q?"), 0) << line;
        for (std::size_t k = at + 10; k < end; ++k) {
          const auto ch = static_cast<unsigned char>(line[k]);
          // A blank or a question mark inside would break the word for a reader; they have to be
          // written in encoded form.
          EXPECT_TRUE(ch > 0x20 && ch < 0x7F && ch != '?') << line;
        }
        ++words;
        at = end;
      }
    }
    // Checks both ways: a subject that needs encoding has a word, and one that does not has none.
    EXPECT_EQ(words > 0, c.encoded);
  }

  // All messages go through one run of Python; the traces by case name tell which one failed.
  const auto decoded = decodeWithPython(messages);
  ASSERT_EQ(decoded.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(decoded[i].subject, cases[i].subject);
    EXPECT_EQ(decoded[i].defects, 0);
    EXPECT_TRUE(decoded[i].wholeCharacterWords);
  }
}

TEST(MailMessage, HeaderHasTheFieldsAndAnEmptyBody) {
  const auto message = scores::composeMessage(kMailbox, "tiberlund-pegfancross2550-x", 1700000000);
  // Fatal, because the indexes below rely on it: in a shorter list size() - 2 could wrap round.
  ASSERT_GE(message.size(), 7u);
  EXPECT_EQ(message[0], "From: mail");
  EXPECT_EQ(message[1], std::string("To: ") + kMailbox);
  // The header ends with the only empty line but one; the body is one empty line.
  EXPECT_EQ(message[message.size() - 1], "");
  EXPECT_EQ(message[message.size() - 2], "");
  for (std::size_t i = 0; i + 2 < message.size(); ++i) {
    EXPECT_FALSE(message[i].empty());
    // rfind from position 0 gives 0 only if the line starts with the text. It minds case, while
    // Python's lookup below does not.
    EXPECT_NE(message[i].rfind("Content-Type", 0), 0u);
  }
  const auto decoded = decodeWithPython({message});
  ASSERT_EQ(decoded.size(), 1u);
  EXPECT_EQ(decoded[0].from, "mail");
  EXPECT_EQ(decoded[0].to, kMailbox);
  EXPECT_EQ(decoded[0].mimeVersion, "1.0");
  EXPECT_FALSE(decoded[0].hasContentType);
  EXPECT_EQ(decoded[0].defects, 0);
}

TEST(MailMessage, DateIsInTheLocalZoneAndParses) {
  struct Case {
    const char* zone;
    std::time_t now;
    const char* expected;
    long long offset;
  };
  // In a TZ string the sign is turned round: CET-1 lies one hour east of UTC and gives +0100, and
  // 3:30 lies west and gives -0330, which is -(3 * 3600 + 30 * 60) = -12600 seconds. The two CET
  // rows fall on either side of the change to summer time.
  const Case cases[] = {
      {"UTC0", 1700000000, "Tue, 14 Nov 2023 22:13:20 +0000", 0},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1700000000, "Tue, 14 Nov 2023 23:13:20 +0100", 3600},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1688000000, "Thu, 29 Jun 2023 02:53:20 +0200", 7200},
      {"<-0330>3:30", 1700000000, "Tue, 14 Nov 2023 18:43:20 -0330", -12600},
      {"UTC0", 946684799, "Fri, 31 Dec 1999 23:59:59 +0000", 0},
  };
  std::vector<std::vector<std::string>> messages;
  for (const auto& c : cases) {
    // Lives for one pass, so both the date and the message must be made inside it. The decoding
    // after the loop needs no zone, as the offset is in the text.
    ZoneScope zone(c.zone);
    EXPECT_EQ(scores::rfc5322Date(c.now), c.expected) << c.zone;
    messages.push_back(scores::composeMessage(kMailbox, "tiberlund-x", c.now));
    EXPECT_NE(std::find(messages.back().begin(), messages.back().end(),
                        std::string("Date: ") + c.expected),
              messages.back().end());
  }
  const auto decoded = decodeWithPython(messages);
  ASSERT_EQ(decoded.size(), std::size(cases));
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    // The moment must come back the same whatever the zone; only the offset differs.
    EXPECT_EQ(decoded[i].timestamp, cases[i].now) << cases[i].zone;
    EXPECT_EQ(decoded[i].utcOffset, cases[i].offset) << cases[i].zone;
  }
}

}  // namespace
