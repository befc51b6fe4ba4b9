#pragma once
// The form that e-mails the best scores, and its help link.
#include <functional>
#include <string>
#include <vector>

#include "core/context.h"
#include "scores/smtp_client.h"

namespace scores {

// Hands one message to an SMTP server; returns whether it was accepted.
using MailSend = std::function<bool(const std::string& sender, const std::string& recipients,
                                    const std::string& server,
                                    const std::vector<std::string>& lines)>;

// The same with the descriptor that becomes readable when the send is to
// stop (-1: never), telling how the exchange ended.
using CancellableMailSend = std::function<SmtpOutcome(
    const std::string& sender, const std::string& recipients, const std::string& server,
    const std::vector<std::string>& lines, int cancelFd)>;

// The sample texts the e-mail and the server boxes start with.
inline constexpr const char* kMailSample = "váš e-mail";
std::string serverSample();

// Why the scores did not go out, as the note after a send tells it.
enum class NotSent {
  Stopped,        // the player stopped the send (Escape, the form's close picture)
  Failed,         // an error while the message was made or sent
  NothingChosen,  // both boxes unchecked
  SampleAddress,  // the e-mail box still holds its sample text
  SampleServer,   // the server box still holds its sample text
  BadAddress,
  BadServer,
  Unreachable,
  Refused,  // with the server's reply code, when it gave one
  NoAnswer,
  HungUp,
  Garbled,
};

// The note after a send that did not go out: "Scores not sent" and, but for a
// stopped or failed send, a line with the reason.
std::string notSentNote(NotSent why, int code, bool czech);

// The send runs through the form's LongWork service: the window goes on
// painting meanwhile; closing the window drops the send, and so do Escape
// and a click on the form's close picture. While it runs a note says so and
// the busy cursor shows; when the panels have closed a note tells whether
// the server took the message, and if not, why.
class SendScores {
 public:
  static constexpr const char* kSendingCzech = "Odesílám…";
  static constexpr const char* kSendingEnglish = "Sending…";
  static constexpr const char* kSentCzech = "Skóre odesláno";
  static constexpr const char* kSentEnglish = "Scores sent";
  static constexpr const char* kNotSentCzech = "Skóre se nepodařilo odeslat";
  static constexpr const char* kNotSentEnglish = "Scores not sent";

  SendScores(core::Context ctx, MailSend send);
  SendScores(core::Context ctx, CancellableMailSend send);
  explicit SendScores(core::Context ctx);  // sends over SMTP

  void sendClick();
  void Image28Click();
  void Image27Click();

 private:
  core::Context ctx_;
  CancellableMailSend send_;
};

// "file://" followed by the absolute, percent-encoded path of a file in the
// working directory.
std::string fileAddress(const std::string& relativePath);

}  // namespace scores
