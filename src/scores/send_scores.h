#pragma once
// The form that e-mails the best scores, and its help link.
#include <functional>
#include <string>
#include <vector>

#include "core/context.h"

namespace scores {

// Hands one message to an SMTP server; returns whether it was accepted.
using MailSend = std::function<bool(const std::string& sender, const std::string& recipients,
                                    const std::string& server,
                                    const std::vector<std::string>& lines)>;

// The same with the descriptor that becomes readable when the send is to
// stop (-1: never).
using CancellableMailSend = std::function<bool(
    const std::string& sender, const std::string& recipients, const std::string& server,
    const std::vector<std::string>& lines, int cancelFd)>;

// The send runs through the form's LongWork service: the window goes on
// painting meanwhile, and closing the window drops the send. While it runs
// a note says so and the busy cursor shows; when the panels have closed a
// note tells whether the server took the message.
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
