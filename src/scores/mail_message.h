#pragma once
// The e-mail that carries the best scores: its subject and its text lines.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace scores {

// Builds the Subject text for the two check boxes, tested in this order: both
// checked, only the Cross box, only the Triangle box; nullopt when both are
// unchecked (no message goes out).
std::optional<std::string> scoreSubject(bool crossChecked, bool triangleChecked,
                                        const std::string& nickname,
                                        const std::string& triangleScore,
                                        const std::string& crossScore,
                                        const std::string& address);

// The message as text lines without line ends: From "mail", To <recipient>,
// Subject, Date (local time zone, from `now`), MIME-Version "1.0" and X-Mailer;
// no Content-Type; then the empty line that ends the header and one empty
// body line. A folded header field takes several lines (each continuation line
// starts with a space); every line keeps within 78 characters where the text
// allows it and always within 998.
std::vector<std::string> composeMessage(const std::string& recipient,
                                        const std::string& subject,
                                        std::time_t now);

// True when the subject must be written in encoded words: it holds a control
// character, a byte above 127 or one of  " ( ) , . / : ; < > = ? @ [ \ ] _
bool subjectNeedsEncoding(const std::string& subject);

// The Subject field's lines ("Subject: ..." and its continuation lines).
// Encoded subjects become RFC 2047 "Q" encoded words in UTF-8, each of at most
// 75 characters and each holding whole characters; plain ones are folded at
// blanks.
std::vector<std::string> subjectFieldLines(const std::string& subject);

// The RFC 5322 date-time of `now` in the local time zone, e.g.
// "Tue, 04 Mar 2025 14:05:09 +0100".
std::string rfc5322Date(std::time_t now);

}  // namespace scores
