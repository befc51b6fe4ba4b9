#include "scores/send_scores.h"

#include <unistd.h>

#include <ctime>
#include <optional>

#include "scores/mail_message.h"
#include "scores/smtp_client.h"
#include "settings.h"

namespace scores {

SendScores::SendScores(core::Context ctx, CancellableMailSend send)
    : ctx_(ctx), send_(std::move(send)) {}

SendScores::SendScores(core::Context ctx, MailSend send)
    : SendScores(ctx, [send = std::move(send)](const std::string& sender,
                                               const std::string& recipients,
                                               const std::string& server,
                                               const std::vector<std::string>& lines, int) {
        return send(sender, recipients, server, lines);
      }) {}

SendScores::SendScores(core::Context ctx)
    : SendScores(ctx, [](const std::string& sender, const std::string& recipients,
                         const std::string& server, const std::vector<std::string>& lines,
                         int cancelFd) {
        SmtpOptions options;
        options.cancelFd = cancelFd;
        return smtpSend(sender, recipients, server, lines, "", "", options);
      }) {}

namespace {

// While the exchange runs: the note that says so and the busy cursor.
class Sending {
 public:
  explicit Sending(const core::Context& ctx) : cursors_(ctx.services().cursors) {
    if (ui::Overlay* overlay = ctx.services().overlay)
      overlay->holdNote(ctx.czech() ? SendScores::kSendingCzech : SendScores::kSendingEnglish);
    if (cursors_) cursors_->setBusy(true);
  }
  ~Sending() {
    if (cursors_) cursors_->setBusy(false);
  }
  Sending(const Sending&) = delete;
  Sending& operator=(const Sending&) = delete;

 private:
  ui::CursorService* cursors_;
};

}  // namespace

void SendScores::sendClick() {
  const bool cross = ctx_.get<ui::CheckBox>("crosscheck").checked();
  const bool triangle = ctx_.get<ui::CheckBox>("trianglecheck").checked();
  bool sent = false;
  try {
    const std::string address = ctx_.get<ui::EditBox>("mail").text();
    std::optional<std::string> subject =
        scoreSubject(cross, triangle, ctx_.get<ui::EditBox>("name").text(),
                     ctx_.get<ui::Label>("besttr").caption(), ctx_.get<ui::Label>("bestcr").caption(),
                     address);
    if (subject) {
      const std::vector<std::string> lines =
          composeMessage(settings::scoreMailbox, *subject, std::time(nullptr));
      const std::string server = ctx_.get<ui::EditBox>("smtp").text();
      // The exchange may take minutes: the window goes on meanwhile. The
      // work reads only these copies.
      const auto work = [&](int cancelFd) {
        sent = send_(address, settings::scoreMailbox, server, lines, cancelFd);
      };
      const Sending sending(ctx_);
      if (ui::LongWork* longWork = ctx_.services().longWork) {
        longWork->run(work);
      } else {
        work(-1);
      }
    }
  } catch (const std::exception&) {
    // A send that fails is one that did not go out: the note says so.
    sent = false;
  }
  ctx_.control("sendonline").hide();
  ctx_.control("best").hide();
  if (ui::Overlay* overlay = ctx_.services().overlay) {
    if (sent)
      overlay->showNote(ctx_.czech() ? kSentCzech : kSentEnglish);
    else
      overlay->showNote(ctx_.czech() ? kNotSentCzech : kNotSentEnglish);
  }
}

void SendScores::Image28Click() { ctx_.control("sendonline").hide(); }

void SendScores::Image27Click() {
  if (auto* opener = ctx_.services().opener) opener->open(fileAddress("Manual.html"));
}

}  // namespace scores
