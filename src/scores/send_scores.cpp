/*
 * Sends the chosen best scores by e-mail and tells the player how it went. A click reads the
 * form's boxes, has a subject and message built, and passes them to `send_`, through the LongWork
 * service when there is one and directly otherwise. The outcome becomes a NotSent reason and then
 * a Czech or English note, shown once the panels are hidden. The constructors for a yes/no send
 * and for SMTP both delegate to the one taking a cancellable send, so the click handles a single
 * kind of function.
 */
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

// The cancel descriptor is dropped here, so a send given this way cannot be stopped through it.
// Code 0 makes the note leave out the number.
SendScores::SendScores(core::Context ctx, MailSend send)
    : SendScores(ctx, [send = std::move(send)](
                          const std::string& sender, const std::string& recipients,
                          const std::string& server, const std::vector<std::string>& lines, int) {
        // A refusal of unknown code is all a yes or no tells.
        return send(sender, recipients, server, lines) ? SmtpOutcome{SmtpOutcome::End::Accepted, 0}
                                                       : SmtpOutcome{SmtpOutcome::End::Refused, 0};
      }) {}

SendScores::SendScores(core::Context ctx)
    : SendScores(
          ctx, [](const std::string& sender, const std::string& recipients,
                  const std::string& server, const std::vector<std::string>& lines, int cancelFd) {
            SmtpOptions options;
            options.cancelFd = cancelFd;
            return smtpSend(sender, recipients, server, lines, options);
          }) {}

namespace {

// While the exchange runs: the note that says so and the busy cursor.
class Sending {
 public:
  // Cursor and overlay may each be absent. The destructor puts back the cursor alone; the held
  // note is left to the showNote call that ends sendClick.
  explicit Sending(const core::Context& ctx) : cursors_(ctx.services().cursors) {
    if (ui::Overlay* overlay = ctx.services().overlay)
      overlay->holdNote(ctx.czech() ? SendScores::kSendingCzech : SendScores::kSendingEnglish);
    if (cursors_) cursors_->setBusy(true);
  }
  ~Sending() {
    if (cursors_) cursors_->setBusy(false);
  }
  // A copy's destructor would end the busy cursor while the exchange still runs.
  Sending(const Sending&) = delete;
  Sending& operator=(const Sending&) = delete;

 private:
  ui::CursorService* cursors_;
};

// Why a send of that outcome did not go out; `mailSample` and
// `serverSample`: whether those boxes still hold their sample texts.
NotSent whyNotSent(const SmtpOutcome& outcome, bool mailSample, bool serverSample) {
  using End = SmtpOutcome::End;
  // The samples are told apart only after a failure, so a box is never refused just for holding
  // its sample. The sample e-mail has no "@" and fails as BadAddress. The sample server has no
  // such certain mark and may fail only at the lookup, hence the test under Unreachable too.
  switch (outcome.end) {
    case End::BadAddress:
      return mailSample ? NotSent::SampleAddress : NotSent::BadAddress;
    case End::BadServer:
      return serverSample ? NotSent::SampleServer : NotSent::BadServer;
    case End::Unreachable:
      return serverSample ? NotSent::SampleServer : NotSent::Unreachable;
    case End::Refused:
      return NotSent::Refused;
    case End::NoAnswer:
      return NotSent::NoAnswer;
    case End::BrokenOff:
      return NotSent::HungUp;
    case End::Garbled:
      return NotSent::Garbled;
    // Accepted falls through to Stopped as well, but sendClick asks outcome.accepted() first and
    // then ignores the reason.
    case End::Cancelled:
    case End::Accepted:
      break;
  }
  return NotSent::Stopped;
}

}  // namespace

std::string serverSample() { return std::string("např. ") + settings::smtpHostExample; }

// `code` matters for Refused alone: Refused with 550 in English gives "Scores not sent:", a line
// break and "the server refused (code 550)".
std::string notSentNote(NotSent why, int code, bool czech) {
  const std::string head = czech ? SendScores::kNotSentCzech : SendScores::kNotSentEnglish;
  const std::string number = std::to_string(code);
  std::string reason;
  switch (why) {
    case NotSent::Stopped:
    case NotSent::Failed:
      return head;
    case NotSent::NothingChosen:
      reason = czech ? "nic není vybráno" : "nothing chosen to send";
      break;
    case NotSent::SampleAddress:
      reason = czech ? "e-mail je jen ukázka" : "the e-mail is the sample";
      break;
    case NotSent::SampleServer:
      reason = czech ? "server je jen ukázka" : "the server is the sample";
      break;
    case NotSent::BadAddress:
      reason = czech ? "neplatná e-mailová adresa" : "not a valid e-mail address";
      break;
    case NotSent::BadServer:
      reason = czech ? "neplatný server" : "not a valid server";
      break;
    case NotSent::Unreachable:
      reason = czech ? "server je nedostupný" : "the server cannot be reached";
      break;
    case NotSent::Refused:
      if (code > 0)
        reason = czech ? "server odmítl (kód " + number + ")"
                       : "the server refused (code " + number + ")";
      else
        reason = czech ? "server zprávu odmítl" : "the server refused it";
      break;
    case NotSent::NoAnswer:
      reason = czech ? "server neodpověděl včas" : "no answer in time";
      break;
    case NotSent::HungUp:
      reason = czech ? "server ukončil spojení" : "the server hung up";
      break;
    case NotSent::Garbled:
      reason = czech ? "nesrozumitelná odpověď" : "a reply that makes no sense";
      break;
  }
  return head + ":\n" + reason;
}

void SendScores::sendClick() {
  const bool cross = ctx_.get<ui::CheckBox>("crosscheck").checked();
  const bool triangle = ctx_.get<ui::CheckBox>("trianglecheck").checked();
  const ui::EditBox& mail = ctx_.get<ui::EditBox>("mail");
  const ui::EditBox& smtp = ctx_.get<ui::EditBox>("smtp");
  SmtpOutcome outcome;
  // Stands when scoreSubject returns no subject; nothing is composed or sent then.
  NotSent why = NotSent::NothingChosen;
  try {
    const std::string address = mail.text();
    std::optional<std::string> subject = scoreSubject(
        cross, triangle, ctx_.get<ui::EditBox>("name").text(),
        ctx_.get<ui::Label>("besttr").caption(), ctx_.get<ui::Label>("bestcr").caption(), address);
    if (subject) {
      const std::vector<std::string> lines =
          composeMessage(settings::scoreMailbox, *subject, std::time(nullptr));
      const std::string server = smtp.text();
      // The exchange may take minutes: the window goes on meanwhile. The
      // work reads only these copies.
      const auto work = [&](int cancelFd) {
        outcome = send_(address, settings::scoreMailbox, server, lines, cancelFd);
      };
      // Lives to the end of this block, so the busy cursor is gone before the closing note, also
      // when an exception leaves the block.
      const Sending sending(ctx_);
      if (ui::LongWork* longWork = ctx_.services().longWork) {
        // Escape or the form's close picture stop it.
        longWork->run(work, &ctx_.control("Image26"));
      } else {
        // Without the service the exchange runs right here, with no descriptor to cancel it.
        work(-1);
      }
      // Compares the copies that were sent, not the boxes, whose text may have changed during the
      // exchange.
      why = whyNotSent(outcome, address == kMailSample, server == serverSample());
    }
  } catch (const std::exception&) {
    // A send that fails is one that did not go out: the note says so.
    outcome = SmtpOutcome{};
    // `work` may have stored an outcome before the exception came, so both values are set anew.
    why = NotSent::Failed;
  }
  // Reached on every outcome, even when nothing was chosen, so the panels close before the note
  // appears.
  ctx_.control("sendonline").hide();
  ctx_.control("best").hide();
  if (ui::Overlay* overlay = ctx_.services().overlay) {
    if (outcome.accepted())
      overlay->showNote(ctx_.czech() ? kSentCzech : kSentEnglish);
    else
      overlay->showNote(notSentNote(why, outcome.code, ctx_.czech()));
  }
}

void SendScores::Image28Click() { ctx_.control("sendonline").hide(); }

// The manual is found relative to the working directory; fileAddress makes the absolute address
// that openAddress gets.
void SendScores::Image27Click() {
  ctx_.openAddress(fileAddress("Manual.html"));
}

}  // namespace scores
