// The SMTP client: against a real server on loopback (aiosmtpd), against a
// scripted server for what real servers rarely do, and its pieces alone.
#include "scores/smtp_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "scores/mail_message.h"
#include "smtp_test_support.h"

namespace {

using namespace std::chrono_literals;
using scores::ReplyParser;
using scores::SmtpOptions;
using scores::SmtpOutcome;
using End = scores::SmtpOutcome::End;
// The code stays at its default here, and the scripted cases compare it too, so an accepted
// message must come back without a reply code of its own.
const SmtpOutcome kAccepted{End::Accepted};

// ---------------------------------------------------------------------------
// A scripted server: one thread, listening sockets on loopback, a reply
// script keyed by command, a record of what it received.

struct Step {
  // HangUp closes the connection after the chunks. Stall keeps it open but gives no further
  // answers. Flood goes on sending bytes without a line end, then closes.
  enum class Then { Continue, HangUp, Stall, Flood };
  std::vector<std::string> chunks;
  std::chrono::milliseconds pause{0};  // before each chunk after the first
  Then then = Then::Continue;
};

Step say(std::string bytes) { return {{std::move(bytes)}, 0ms, Step::Then::Continue}; }
// Several chunks let one reply arrive in pieces. They may split a line anywhere, as "250-scr" and
// "ipted\r\n" do.
Step drip(std::vector<std::string> chunks, std::chrono::milliseconds pause) {
  return {std::move(chunks), pause, Step::Then::Continue};
}
Step hangUpAfter(std::string bytes) { return {{std::move(bytes)}, 0ms, Step::Then::HangUp}; }
// With no chunks nothing is sent at all, so the client sees an open connection that stays silent.
Step stall() { return {{}, 0ms, Step::Then::Stall}; }
Step flood(std::string start) { return {{std::move(start)}, 0ms, Step::Then::Flood}; }

// Keys: "greeting", "body" (the reply after the final "."), and the verbs
// EHLO, HELO, MAIL, RCPT, DATA, QUIT.
using Script = std::map<std::string, Step>;

// A complete successful session. A test overrides just the steps it cares about. EHLO lists SIZE,
// so by default the client is expected to add SIZE= to MAIL.
const Script& defaultScript() {
  static const Script script = {
      {"greeting", say("220 scripted ESMTP\r\n")},
      {"EHLO", say("250-scripted\r\n250-SIZE 1000000\r\n250 8BITMIME\r\n")},
      {"HELO", say("250 scripted\r\n")},
      {"MAIL", say("250 sender ok\r\n")},
      {"RCPT", say("250 recipient ok\r\n")},
      {"DATA", say("354 go ahead\r\n")},
      {"body", say("250 queued\r\n")},
      {"QUIT", say("221 bye\r\n")},
  };
  return script;
}

// The listening sockets are opened in the constructor, so clients can connect as soon as it
// returns, even before the thread first polls. The thread serves one client at a time. The records
// it keeps are read through accessors that join it first.
class ScriptedServer {
 public:
  // Listens on every address of `addresses` ("127.0.0.1", "::1") with one port.
  explicit ScriptedServer(Script overrides, std::vector<std::string> addresses = {"127.0.0.1"})
      : script_(defaultScript()) {
    // An override replaces the whole step of its key; the keys not named keep their default
    // replies.
    for (auto& [key, step] : overrides) script_[key] = std::move(step);
    for (const auto& a : addresses) listenOn(a);
    // The thread starts last, when the script, the listeners and the port are settled; it reads
    // them without a lock.
    if (!listeners_.empty()) thread_ = std::thread([this] { run(); });
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;
  ~ScriptedServer() {
    // The thread polls these descriptors, so it has to be joined before they are closed.
    stop();
    for (const int fd : listeners_) ::close(fd);
  }

  // One working listener is enough: an address that cannot be parsed or bound is skipped by
  // listenOn() without an error.
  bool ok() const { return !listeners_.empty() && port_ != 0; }
  std::string portText() const { return std::to_string(port_); }

  // Stops the thread; connections still waiting in the backlog are counted.
  void stop() {
    // The waits in the thread time out after about 20 ms and check this flag, and pauses and sends
    // check it as well, so the join does not wait for a long drip or flood to finish.
    stopping_ = true;
    // After the first join the thread is no longer joinable, so the accessors and the destructor
    // may each call stop() again.
    if (thread_.joinable()) thread_.join();
  }
  // These stop the server first, so that everything received is recorded.
  const std::vector<std::string>& commands() { return stop(), commands_; }
  const std::string& data() { return stop(), data_; }
  int connections() { return stop(), connections_; }

 private:
  void listenOn(const std::string& address) {
    sockaddr_storage storage{};
    socklen_t length = 0;
    const bool v6 = address.find(':') != std::string::npos;
    if (v6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
      a->sin6_family = AF_INET6;
      // port_ is 0 for the first address, which lets the system pick a free port. Later addresses
      // ask for the port that was picked.
      a->sin6_port = htons(port_);
      if (::inet_pton(AF_INET6, address.c_str(), &a->sin6_addr) != 1) return;
      length = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&storage);
      a->sin_family = AF_INET;
      a->sin_port = htons(port_);
      if (::inet_pton(AF_INET, address.c_str(), &a->sin_addr) != 1) return;
      length = sizeof *a;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Limits the socket to IPv6, so it takes no IPv4 traffic in mapped form.
    if (v6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 8) != 0) {
      ::close(fd);
      return;
    }
    // Only the first socket that listens sets the port; getsockname() tells which one the system
    // chose.
    if (port_ == 0) {
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length);
      port_ = ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                       : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
    }
    listeners_.push_back(fd);
  }

  void run() {
    std::vector<pollfd> fds;
    for (const int fd : listeners_) fds.push_back({fd, POLLIN, 0});
    while (!stopping_) {
      // The timeout lets the loop look at stopping_ again even when nobody connects. An
      // interrupted poll just goes round once more.
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (const auto& p : fds) {
        if ((p.revents & POLLIN) == 0) continue;
        // A non-blocking client socket keeps a full send buffer from trapping the thread in
        // send(); sendAll() can then notice a stop.
        const int client = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) continue;
        ++connections_;
        serve(client);
        ::close(client);
      }
    }
    // The kernel completes connections before accept, so a client may have connected without being
    // served. Counting these here makes an expected count of 0 mean that nobody connected. The
    // listeners become non-blocking first, or the accept on an empty backlog would wait forever.
    for (const int fd : listeners_) {  // connections nobody accepted yet
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      for (int client; (client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
        ++connections_;
        ::close(client);
      }
    }
  }

  // True only when every byte was handed to the kernel; a stop in the middle or a closed
  // connection gives false.
  bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty() && !stopping_) {
      // MSG_NOSIGNAL turns a write to a connection the client has closed into an error. Without it
      // SIGPIPE would end the whole test program.
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        // The client is not reading fast enough. Wait briefly for room, then look at stopping_
        // again.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 20);
      } else {
        return false;
      }
    }
    return bytes.empty();
  }

  // Sleeps in 5 ms slices so that a stop cuts a long pause short.
  void pauseFor(std::chrono::milliseconds pause) {
    const auto until = std::chrono::steady_clock::now() + pause;
    while (!stopping_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  }

  // False when the session ends here.
  bool perform(int fd, const Step& step) {
    for (std::size_t i = 0; i < step.chunks.size(); ++i) {
      // The pause lies between chunks, so four chunks at 600 ms take 1.8 s, not 2.4 s.
      if (i > 0) pauseFor(step.pause);
      if (!sendAll(fd, step.chunks[i])) return false;
    }
    switch (step.then) {
      case Step::Then::Continue:
        return true;
      case Step::Then::HangUp:
        return false;
      case Step::Then::Stall:
        // The session goes on after this: serve() keeps reading, so the connection stays open
        // until the client closes it or the server stops.
        stalled_ = true;
        return true;
      case Step::Then::Flood: {
        const std::string block(65536, 'A');
        // At most 256 blocks of 64 KiB, 16 MiB in all. It ends sooner when the client closes the
        // connection and a send fails.
        for (int i = 0; i < 256 && sendAll(fd, block); ++i) {
        }
        return false;
      }
    }
    return false;
  }

  // Runs one session on a connected socket and leaves closing it to run(). Received bytes collect
  // in `buffer`, are cut into lines, and each line is either body text or a command, depending on
  // inData.
  void serve(int fd) {
    // Reset for each connection, since one server may serve several in turn.
    stalled_ = false;
    if (!perform(fd, script_.at("greeting"))) return;
    std::string buffer;
    bool inData = false;
    char chunk[4096];
    while (!stopping_) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return;  // the client closed
      buffer.append(chunk, static_cast<std::size_t>(n));
      // One recv() may bring several lines or only part of one. Whole lines are taken out here; an
      // unfinished one stays in the buffer for the next round.
      for (std::size_t end; (end = buffer.find('\n')) != std::string::npos;) {
        const std::string raw = buffer.substr(0, end + 1);
        buffer.erase(0, end + 1);
        // While stalled, lines are taken off the buffer but neither answered nor recorded.
        if (stalled_) continue;
        if (inData) {
          data_ += raw;
          // The body is recorded exactly as sent, with its line ends, doubled dots and the closing
          // dot line. A text line holding a single dot arrives as "..\r\n", so it does not end the
          // body here.
          if (raw == ".\r\n") {
            inData = false;
            if (!perform(fd, script_.at("body"))) return;
          }
          continue;
        }
        // For a line made only of CR and LF the search gives npos, and npos + 1 wraps to 0, so the
        // command becomes an empty string.
        std::string command = raw.substr(0, raw.find_last_not_of("\r\n") + 1);
        commands_.push_back(command);
        // The verb is matched in upper case. The keys "greeting" and "body" are lower case, so no
        // command from a client can select them.
        std::string verb = command.substr(0, 4);
        for (auto& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto found = script_.find(verb);
        const Step step = found != script_.end() ? found->second : say("500 unknown\r\n");
        if (!perform(fd, step)) return;
        // Only a 354 switches to body mode. After a scripted "554 no" the next line is still a
        // command, which is how the QUIT after it gets recorded. Setting the flag after the reply
        // is early enough, because this same thread reads the body.
        if (verb == "DATA" && !step.chunks.empty() && step.chunks[0].rfind("354", 0) == 0) {
          inData = true;
        }
        if (verb == "QUIT") return;
      }
    }
  }

  Script script_;
  std::vector<int> listeners_;
  std::uint16_t port_ = 0;
  std::thread thread_;
  // The one member both threads use while the server runs, hence atomic. The records below are
  // written by the server thread and read after it is joined.
  std::atomic<bool> stopping_{false};
  bool stalled_ = false;
  std::vector<std::string> commands_;
  std::string data_;
  int connections_ = 0;
};

// Chosen for the dot rules: a lone dot, a line with one leading dot, one with two, and empty lines
// both in the middle and at the end.
const std::vector<std::string> kLines = {"From: mail", "Subject: x", "",     ".",
                                         ".hidden",    "..two",      "body", ""};
// kLines as sent: the three lines that begin with a dot get one more, and the dot line closes the
// block.
const char kStuffed[] =
    "From: mail\r\nSubject: x\r\n\r\n..\r\n..hidden\r\n...two\r\nbody\r\n\r\n.\r\n";

// A fixed local host name makes the expected EHLO and HELO lines the same on every machine.
SmtpOptions testOptions(std::chrono::milliseconds lineTimeout = 10s) {
  SmtpOptions options;
  options.lineTimeout = lineTimeout;
  options.localHostName = "tester.example";
  return options;
}

// Each case gives the replies that differ from the default and the outcome, commands and body they
// must lead to. The addresses are passed with display names in places, while the expected commands
// hold the bare addresses.
TEST(SmtpClient, FollowsTheScriptedServer) {
  const std::string ehlo = "EHLO tester.example";
  const std::string helo = "HELO tester.example";
  const std::string mailSized = "MAIL FROM:<peg@example.org> SIZE=53";
  const std::string mail = "MAIL FROM:<peg@example.org>";
  const std::string rcptA = "RCPT TO:<a@example.org>";
  const std::string rcptB = "RCPT TO:<b@example.org>";
  struct Case {
    std::string name;
    Script script;
    SmtpOutcome outcome;
    std::vector<std::string> commands;
    // Empty unless the client gets as far as sending the body. Even a message refused after the
    // final dot has its body recorded.
    std::string data = "";
    // The slow case needs 1.8 s for its EHLO reply, but no line takes longer than 600 ms. With a
    // limit of 1.5 s it passes only if the limit starts again for each line.
    std::chrono::milliseconds lineTimeout = 10s;
  };
  const std::string longLine = "250-" + std::string(5000, 'x') + "\r\n250 ok\r\n";
  const std::vector<Case> cases = {
      {"whole exchange, two recipients, dot-stuffed body",
       {},
       kAccepted,
       {ehlo, mailSized, rcptA, rcptB, "DATA", "QUIT"},
       kStuffed},
      {"EHLO refused, HELO accepted, no SIZE without EHLO",
       {{"EHLO", say("502 not here\r\n")}},
       kAccepted,
       {ehlo, helo, mail, rcptA, rcptB, "DATA", "QUIT"},
       kStuffed},
      {"EHLO and HELO refused: no QUIT",
       {{"EHLO", say("502 not here\r\n")}, {"HELO", say("550 go away\r\n")}},
       {End::Refused, 550},
       {ehlo, helo}},
      {"SIZE not listed",
       {{"EHLO", say("250-scripted\r\n250-8BITMIME\r\n250 HELP\r\n")}},
       kAccepted,
       {ehlo, mail, rcptA, rcptB, "DATA", "QUIT"},
       kStuffed},
      {"multi-line replies everywhere, EHLO 259, size keyword in lower case",
       {{"greeting", say("220-one\r\n220-two\r\n220 three\r\n")},
        {"EHLO", say("259-scripted\r\n259 size 100\r\n")},
        {"MAIL", say("250-fine\r\n250 really\r\n")},
        {"body", say("250-taken\r\n250 queued\r\n")}},
       kAccepted,
       {ehlo, mailSized, rcptA, rcptB, "DATA", "QUIT"},
       kStuffed},
      {"MAIL refused: QUIT still sent",
       {{"MAIL", say("451 try later\r\n")}},
       {End::Refused, 451},
       {ehlo, mailSized, "QUIT"}},
      {"first RCPT refused: no second RCPT, QUIT still sent",
       {{"RCPT", say("550 no such user\r\n")}},
       {End::Refused, 550},
       {ehlo, mailSized, rcptA, "QUIT"}},
      {"DATA refused: no body, QUIT still sent",
       {{"DATA", say("554 no\r\n")}},
       {End::Refused, 554},
       {ehlo, mailSized, rcptA, rcptB, "DATA", "QUIT"}},
      {"message refused after the final dot",
       {{"body", say("552 too big\r\n")}},
       {End::Refused, 552},
       {ehlo, mailSized, rcptA, rcptB, "DATA", "QUIT"},
       kStuffed},
      {"greeting other than 220: nothing sent",
       {{"greeting", say("554 busy\r\n")}},
       {End::Refused, 554},
       {}},
      {"reply lines arrive slowly, each within the limit",
       {{"EHLO", drip({"250-scr", "ipted\r\n", "250-SIZE 100\r\n", "250 HELP\r\n"}, 600ms)}},
       kAccepted,
       {ehlo, mailSized, rcptA, rcptB, "DATA", "QUIT"},
       kStuffed,
       1500ms},
      {"reply never comes: no HELO, no QUIT",
       {{"EHLO", stall()}},
       {End::NoAnswer},
       {ehlo},
       "",
       200ms},
      {"connection dropped mid-reply",
       {{"MAIL", hangUpAfter("250-first line\r\n250-sec")}},
       {End::BrokenOff},
       {ehlo, mailSized}},
      {"flood of bytes without a line end", {{"greeting", flood("220 ")}}, {End::Garbled}, {}},
      {"reply line longer than the limit", {{"EHLO", say(longLine)}}, {End::Garbled}, {ehlo}},
      {"garbage instead of a reply: no HELO",
       {{"EHLO", say("hello there\r\n")}},
       {End::Garbled},
       {ehlo}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so the records and the port belong to this case alone.
    ScriptedServer server(c.script);
    ASSERT_TRUE(server.ok());
    const SmtpOutcome outcome =
        scores::smtpSend("Pegfan <peg@example.org>", "a@example.org, Boss <b@example.org>",
                         "127.0.0.1:" + server.portText(), kLines, testOptions(c.lineTimeout));
    EXPECT_EQ(outcome.end, c.outcome.end);
    EXPECT_EQ(outcome.code, c.outcome.code);
    EXPECT_EQ(server.commands(), c.commands);
    EXPECT_EQ(server.data(), c.data);
    // Whatever went wrong, the client must not have tried a second connection.
    EXPECT_EQ(server.connections(), 1);
  }
}

TEST(SmtpClient, RefusesUnsafeTextsWithoutConnecting) {
  ScriptedServer server({});
  ASSERT_TRUE(server.ok());
  const std::string at = "127.0.0.1:" + server.portText();
  struct Case {
    std::string sender, recipients, serverText, localName;
    // Most cases fault an address, so that is the default outcome. The others name badServer,
    // which also covers a bad local host name.
    End end = End::BadAddress;  // or the server text (or the local name) is at fault
  };
  const End badServer = End::BadServer;
  const Case cases[] = {
      {"peg@example.org\r\nRSET", "a@example.org", at, "tester"},
      {"Peg <peg@example.org\r\nRSET>", "a@example.org", at, "tester"},
      {"peg@example.org\n", "a@example.org", at, "tester"},
      {"peg\x7f@example.org", "a@example.org", at, "tester"},
      {"peg@example.org", "a@example.org\r\nDATA", at, "tester"},
      {"peg@example.org", "a@example.org, b@exa\tmple.org", at, "tester"},
      {"peg@example.org", "", at, "tester"},
      {"peg@example.org", "a@example.org", "127.0.0.1\r\nEHLO x:" + server.portText(), "tester",
       badServer},
      {"peg@example.org", "a@example.org", "127.0.0.1\r\n:" + server.portText(), "tester",
       badServer},
      {"peg@example.org", "a@example.org", ":" + server.portText(), "tester", badServer},
      {"peg@example.org", "a@example.org", at, "tester\r\nMAIL FROM:<x>", badServer},
      {"peg@example.org", "a@example.org", "127.0.0.1:0", "tester", badServer},
      {"peg@example.org", "a@example.org", "127.0.0.1:70000", "tester", badServer},
      {"peg@example.org", "a@example.org", "127.0.0.1:abc", "tester", badServer},
      {"peg@example.org", "a@example.org", "127.0.0.1:-25", "tester", badServer},
      {"peg@example.org", "a@example.org", "127.0.0.1:" + server.portText() + "x", "tester",
       badServer},
      // ESMTP parameters smuggled in through the address.
      {"a@b.c> BODY=8BITMIME NOTIFY=NEVER", "a@example.org", at, "tester"},
      {"Peg <a@b.c SIZE=1>", "a@example.org", at, "tester"},
      {"peg@example.org", "a@b.c> NOTIFY=NEVER", at, "tester"},
      {"váš e-mail", "a@example.org", at, "tester"},
      {"peg", "a@example.org", at, "tester"},
  };
  for (const auto& c : cases) {
    SmtpOptions options = testOptions();
    options.localHostName = c.localName;
    EXPECT_EQ(scores::smtpSend(c.sender, c.recipients, c.serverText, kLines, options).end, c.end)
        << c.sender << " | " << c.recipients << " | " << c.serverText;
  }
  // One server stands behind all the cases, and its backlog is counted as well, so a single
  // connection from any of them would show here.
  EXPECT_EQ(server.connections(), 0);
}

TEST(SmtpEnvelope, AcceptsOnlyAddressesOfRfc5321) {
  for (const char* good :
       {"peg@example.org", "a@b.c", "first.last+tag@mail.example.cz", "o'neil@example.ie",
        "!#$%&'*+-/=?^_`{|}~@example.org", "\"john doe\"@example.org", "\"a\\\"b\"@example.org",
        "peg@[192.0.2.1]", "peg@[IPv6:2001:db8::1]", "peg@localhost", "peg@a-b.example"}) {
    EXPECT_TRUE(scores::isEnvelopeAddress(good)) << good;
  }
  // An angle bracket is refused even inside a quoted local part, so an accepted address cannot
  // close the brackets of MAIL FROM:<...> early. Addresses with letters outside ASCII are refused
  // on both sides of the "@".
  for (const char* bad : {"",
                          "peg",
                          "@example.org",
                          "peg@",
                          "a@b.c> BODY=8BITMIME NOTIFY=NEVER",
                          "a@b.c>",
                          "<a@b.c",
                          "john doe@example.org",
                          "peg@exam ple.org",
                          "peg\t@example.org",
                          "peg@example.org\r\n",
                          "\"a>b\"@example.org",
                          "\"a<b\"@example.org",
                          ".peg@example.org",
                          "peg.@example.org",
                          "pe..g@example.org",
                          "peg@example..org",
                          "peg@-example.org",
                          "peg@example-.org",
                          "peg@exa_mple.org",
                          "p(e)g@example.org",
                          "pég@example.cz",
                          "peg@příklad.cz",
                          "\"unclosed@example.org",
                          "peg@[192.0.2.1",
                          "peg@[300.0.2.1]",
                          "peg@[a[b]",
                          "\"a\x7f\"@example.org"}) {
    EXPECT_FALSE(scores::isEnvelopeAddress(bad)) << bad;
  }
}

// The time one call of `op` takes.
template <typename Op>
std::chrono::milliseconds timeOf(Op op) {
  // The steady clock is unaffected by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  op();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start);
}

TEST(SmtpClient, TheWholeExchangeEndsAtItsBound) {
  // Each reply line comes well within the line limit, but the reply would
  // take 8 s; the exchange gives up at its bound of 0.5 s, without QUIT.
  std::vector<std::string> lines(40, "250-scripted\r\n");
  lines.push_back("250 HELP\r\n");
  ScriptedServer server({{"EHLO", drip(lines, 200ms)}});
  ASSERT_TRUE(server.ok());
  SmtpOptions options = testOptions(2s);
  options.totalTimeout = 500ms;
  SmtpOutcome outcome;
  const auto took = timeOf([&] {
    outcome = scores::smtpSend("peg@example.org", "a@example.org", "127.0.0.1:" + server.portText(),
                               kLines, options);
  });
  EXPECT_EQ(outcome.end, End::NoAnswer);
  // Well above the bound of 0.5 s to allow for a loaded machine, yet half of the 8 s that waiting
  // for the whole reply would take.
  EXPECT_LT(took, 4s);
  EXPECT_EQ(server.commands(), std::vector<std::string>{"EHLO tester.example"});
}

TEST(SmtpClient, AHostNameLookupThatHangsIsLeftAtTheBound) {
  // The lookup waits until the test lets it go; the exchange does not wait for it.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    bool returned = false;
  };
  // The lookup may still be running when smtpSend() returns, so it shares ownership of the gate
  // instead of pointing into this test's stack.
  auto gate = std::make_shared<Gate>();
  SmtpOptions options = testOptions();
  options.totalTimeout = 300ms;
  options.lookup = [gate](const char*, const char*, const addrinfo*, addrinfo** found) {
    *found = nullptr;
    std::unique_lock<std::mutex> lock(gate->mutex);
    // The limit of 30 s keeps a failing test from leaving the lookup waiting for good; the
    // predicate guards against spurious wake-ups.
    gate->changed.wait_for(lock, 30s, [&] { return gate->open; });
    gate->returned = true;
    gate->changed.notify_all();
    return EAI_AGAIN;
  };
  SmtpOutcome outcome;
  const auto took = timeOf([&] {
    outcome =
        scores::smtpSend("peg@example.org", "a@example.org", "slow.example:25", kLines, options);
  });
  // No address was ever found, so the outcome is Unreachable, not the NoAnswer of a server that
  // connected and then fell silent.
  EXPECT_EQ(outcome.end, End::Unreachable);
  EXPECT_LT(took, 10s);
  // Let the abandoned lookup finish before the test ends.
  std::unique_lock<std::mutex> lock(gate->mutex);
  // Still false under the lock: smtpSend() came back while the lookup was waiting, or before it
  // had begun.
  EXPECT_FALSE(gate->returned);
  gate->open = true;
  gate->changed.notify_all();
  // Waiting releases the mutex, which the lookup needs before it can see `open` and set
  // `returned`.
  EXPECT_TRUE(gate->changed.wait_for(lock, 30s, [&] { return gate->returned; }));
}

TEST(SmtpClient, ACancelEndsTheExchangeAtOnce) {
  // The server never answers EHLO; the cancel descriptor becomes readable
  // after 200 ms, long before the line limit of 20 s.
  ScriptedServer server({{"EHLO", stall()}});
  ASSERT_TRUE(server.ok());
  // An eventfd becomes readable once a non-zero count is written to it, and stays so until
  // somebody reads it. The test never reads it, and the second exchange below depends on that.
  const int cancel = ::eventfd(0, EFD_CLOEXEC);
  ASSERT_GE(cancel, 0);
  SmtpOptions options = testOptions(20s);
  options.cancelFd = cancel;
  std::thread canceller([cancel] {
    std::this_thread::sleep_for(200ms);
    // An eventfd takes writes of eight bytes, hence the 64-bit type.
    const std::uint64_t one = 1;
    EXPECT_EQ(::write(cancel, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  });
  SmtpOutcome outcome;
  const auto took = timeOf([&] {
    outcome = scores::smtpSend("peg@example.org", "a@example.org", "127.0.0.1:" + server.portText(),
                               kLines, options);
  });
  // Joined before the descriptor is used again and closed, so the write cannot hit a closed or
  // reused number.
  canceller.join();
  EXPECT_EQ(outcome.end, End::Cancelled);
  EXPECT_LT(took, 10s);
  EXPECT_EQ(server.commands(), std::vector<std::string>{"EHLO tester.example"});  // no QUIT

  // Cancelled before it starts: no connection at all.
  ScriptedServer untouched({});
  ASSERT_TRUE(untouched.ok());
  EXPECT_EQ(scores::smtpSend("peg@example.org", "a@example.org",
                             "127.0.0.1:" + untouched.portText(), kLines, options)
                .end,
            End::Cancelled);
  EXPECT_EQ(untouched.connections(), 0);
  ::close(cancel);
}

TEST(SmtpClient, FailsWhenNobodyListens) {
  int port = 0;
  {
    // This server exists only to obtain a port number. At the end of the scope its socket is
    // closed and nobody listens there any more.
    ScriptedServer closed({});
    ASSERT_TRUE(closed.ok());
    port = std::stoi(closed.portText());
  }
  EXPECT_EQ(scores::smtpSend("peg@example.org", "a@example.org",
                             "127.0.0.1:" + std::to_string(port), kLines, testOptions())
                .end,
            End::Unreachable);
}

TEST(SmtpClient, ReachesAnIpv6OnlyServerThroughAHostName) {
  // The server text splits at its first ":", so an IPv6 literal cannot carry
  // a port: IPv6 is reached through a name that resolves to ::1.
  std::string name;
  // Which name maps to ::1 differs between systems, so the usual ones are tried in turn and the
  // first that works is kept.
  for (const char* candidate : {"localhost", "ip6-localhost", "ip6-loopback", "localhost6"}) {
    addrinfo hints{};
    // Asking for IPv6 only makes the cast to sockaddr_in6 below valid for every result.
    hints.ai_family = AF_INET6;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(candidate, "25", &hints, &found) == 0) {
      for (addrinfo* a = found; a != nullptr && name.empty(); a = a->ai_next) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
        if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) name = candidate;
      }
      ::freeaddrinfo(found);
    }
    if (!name.empty()) break;
  }
  if (name.empty()) GTEST_SKIP() << "no host name resolves to ::1 here";
  ScriptedServer server({}, {"::1"});
  if (!server.ok()) GTEST_SKIP() << "cannot listen on ::1 here";
  EXPECT_TRUE(scores::smtpSend("peg@example.org", "a@example.org", name + ":" + server.portText(),
                               kLines, testOptions())
                  .accepted());
  EXPECT_EQ(server.data(), kStuffed);
}

// ---------------------------------------------------------------------------
// A real SMTP server: Python's aiosmtpd on a free loopback port.

using smtp_test::RecordingServer;

TEST(SmtpClient, DeliversOneMessageToARealServer) {
  smtp_test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  RecordingServer server(dir.path());
  // An empty port means the server never reported that it was listening; its log goes into the
  // failure message.
  ASSERT_FALSE(server.port().empty()) << server.log();

  const std::string subject =
      *scores::scoreSubject(true, true, "Řehoř", "1650", "2550", "Řehoř <rehor@example.cz>");
  const auto lines =
      scores::composeMessage("scores@quillon-games.example.org", subject, 1700000000);
  // The message as the server should hand it over: every line with CR LF, without the closing dot
  // line. Its length is also the SIZE the client must announce.
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";

  SmtpOptions options;  // the local host name from the system
  options.lineTimeout = 30s;
  EXPECT_TRUE(scores::smtpSend("Řehoř <rehor@example.cz>", "scores@quillon-games.example.org",
                               " 127.0.0.1 : " + server.port() + " ", lines, options)
                  .accepted());
  // stop() waits for the server process to exit, so the record is complete before it is read.
  server.stop();

  const auto messages = server.messages();
  ASSERT_EQ(messages.size(), 1u) << server.log();
  const auto& m = messages[0];
  // Zero-filled, with one byte held back from gethostname(), so the name ends in a null even if it
  // is cut off.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  EXPECT_EQ(m.at("helo"), host);
  EXPECT_EQ(m.at("from"), "rehor@example.cz");
  EXPECT_EQ(m.at("rcpt"), "scores@quillon-games.example.org");
  // The options are recorded joined by spaces, so equality also shows that MAIL carried no other
  // parameter.
  EXPECT_EQ(m.at("options"), "SIZE=" + std::to_string(bytes.size()));
  EXPECT_EQ(m.at("content"), bytes);
}

// ---------------------------------------------------------------------------
// The pieces alone.

TEST(SmtpServerText, SplitsAtTheFirstColon) {
  struct Case {
    std::string text, host, port;
  };
  // The text is cut at the first colon, both sides are trimmed, and an empty port becomes "25". So
  // "  smtp.example.org :  587 " gives "smtp.example.org" and "587". Splitting does not judge the
  // result: "a:b:c" yields the port "b:c".
  const Case cases[] = {
      {"smtp.example.org", "smtp.example.org", "25"},
      {"smtp.example.org:2525", "smtp.example.org", "2525"},
      {"smtp.example.org:", "smtp.example.org", "25"},
      {"  smtp.example.org :  587 ", "smtp.example.org", "587"},
      {"10.0.0.1:", "10.0.0.1", "25"},
      {"::1", "", ":1"},
      {"a:b:c", "a", "b:c"},
      {"např. smtp.example.org", "např. smtp.example.org", "25"},
      {"", "", "25"},
  };
  for (const auto& c : cases) {
    const auto server = scores::splitServer(c.text);
    EXPECT_EQ(server.host, c.host) << c.text;
    EXPECT_EQ(server.port, c.port) << c.text;
  }
}

TEST(SmtpEnvelope, TakesTheAddressInsideBracketsElseTheTrimmedText) {
  struct Case {
    std::string text, address;
  };
  // The first "<" with a ">" after it wins, and what lies between is trimmed. Without the closing
  // bracket the whole text is returned as it stands, which isEnvelopeAddress() then has to judge.
  const Case cases[] = {
      {"peg@example.org", "peg@example.org"},
      {"  peg@example.org\t", "peg@example.org"},
      {"Jan Novák <jan@example.cz>", "jan@example.cz"},
      {"<  jan@example.cz > and more <x@y>", "jan@example.cz"},
      {"open <bracket only", "open <bracket only"},
      {"váš e-mail", "váš e-mail"},
      {"<>", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(scores::envelopeAddress(c.text), c.address) << c.text;
  // The commas make five pieces; the empty one and the one holding just a space are dropped
  // instead of becoming empty recipients.
  EXPECT_EQ(scores::envelopeRecipients("a@x.org, Boss <b@x.org>,, ,c@x.org"),
            (std::vector<std::string>{"a@x.org", "b@x.org", "c@x.org"}));
}

TEST(SmtpPort, AcceptsOnlyDecimalNumbersFrom1To65535) {
  // Leading zeros are allowed, so "025" passes, while "00000" below is still zero and fails.
  for (const char* good : {"1", "25", "025", "2525", "65535"}) {
    EXPECT_TRUE(scores::isValidPort(good)) << good;
  }
  // Signs, inner spaces, trailing letters and the hexadecimal form are here because a lenient
  // number parser would take some of them or stop reading halfway.
  for (const char* bad :
       {"", "0", "00000", "65536", "70000", "123456", "abc", "-25", "+25", "2 5", "25x", "0x19"}) {
    EXPECT_FALSE(scores::isValidPort(bad)) << bad;
  }
}

TEST(SmtpData, DoublesLeadingDotsAndEndsWithADotLine) {
  EXPECT_EQ(scores::dataBlock(kLines), kStuffed);
  // With CR LF counted, the lines take 12 + 12 + 2 + 3 + 9 + 7 + 6 + 2 = 53 bytes. The block sent
  // has 59: three added dots and the three bytes of the closing line.
  EXPECT_EQ(scores::messageSize(kLines), 53u);  // before the dots are doubled
  // With no lines at all the closing dot line is still there, since the server waits for it.
  EXPECT_EQ(scores::dataBlock({}), ".\r\n");
}

// Takes replies out after every chunk, in a loop because one large chunk can complete several of
// them.
std::vector<scores::SmtpReply> feedInChunks(ReplyParser& parser, const std::string& bytes,
                                            std::size_t chunk) {
  std::vector<scores::SmtpReply> replies;
  for (std::size_t i = 0; i < bytes.size(); i += chunk) {
    parser.feed(std::string_view(bytes).substr(i, chunk));
    while (parser.hasReply()) replies.push_back(parser.takeReply());
  }
  return replies;
}

TEST(ReplyParser, SplitsRepliesTheSameWayWhateverTheChunks) {
  const std::string bytes =
      "220 ready\r\n250-first\r\n550-code of the first line counts\r\n250 last\r\n354\r\n"
      "221 bare line feed\n250-\r\n250 \r\n";
  // Chunks of 1 byte separate every CR from its LF; 1000 is more than the whole input, so
  // everything arrives in a single feed.
  for (const std::size_t chunk : {1u, 2u, 3u, 7u, 1000u}) {
    SCOPED_TRACE(chunk);
    ReplyParser parser;
    const auto replies = feedInChunks(parser, bytes, chunk);
    EXPECT_FALSE(parser.failed());
    ASSERT_EQ(replies.size(), 5u);
    EXPECT_EQ(replies[0].code, 220);
    EXPECT_EQ(replies[0].lines, std::vector<std::string>{"ready"});
    EXPECT_EQ(replies[1].code, 250);
    // The second line began with 550, but the reply keeps the 250 of its first line and only the
    // text of the later ones.
    EXPECT_EQ(replies[1].lines,
              (std::vector<std::string>{"first", "code of the first line counts", "last"}));
    EXPECT_EQ(replies[2].code, 354);
    // A bare code with no text still counts as one line, an empty one.
    EXPECT_EQ(replies[2].lines, std::vector<std::string>{""});
    EXPECT_EQ(replies[3].code, 221);
    EXPECT_EQ(replies[3].lines, std::vector<std::string>{"bare line feed"});
    EXPECT_EQ(replies[4].lines, (std::vector<std::string>{"", ""}));
    // Counted over the parser's whole life, not per reply: 1 + 3 + 1 + 1 + 2 = 8.
    EXPECT_EQ(parser.linesSeen(), 8u);
  }
}

TEST(ReplyParser, FailsOnGarbageAndStaysBounded) {
  // A code needs exactly three digits and then a space, a hyphen or the line end. The last input
  // starts well, but the bad second line spoils the whole reply, so nothing may be handed out for
  // it.
  for (const std::string garbage : {"hello\r\n", "25 short\r\n", "2500 ok\r\n", "250x ok\r\n",
                                    "\r\n", "250-ok\r\nnonsense\r\n"}) {
    ReplyParser parser;
    parser.feed(garbage);
    EXPECT_TRUE(parser.failed()) << garbage;
    EXPECT_FALSE(parser.hasReply()) << garbage;
  }
  // A line exactly at the limit passes; one byte more fails, however it arrives.
  {
    // The limit counts the line without its CR LF: 4 + 12 = 16 bytes pass, 4 + 13 = 17 do not.
    ReplyParser parser(16);
    parser.feed("250 " + std::string(12, 'x') + "\r\n");
    EXPECT_TRUE(parser.hasReply());
    EXPECT_FALSE(parser.failed());
    parser.feed("250 " + std::string(13, 'x'));
    parser.feed("\r\n");
    EXPECT_TRUE(parser.failed());
  }
  // A flood without a line end never holds more than one line's worth.
  {
    ReplyParser parser(4096);
    const std::string block(65536, 'A');
    // Starts like a proper greeting, so it is the length and not the form of the line that has to
    // stop the parser.
    parser.feed("220 ");
    for (int i = 0; i < 64 && !parser.failed(); ++i) {
      parser.feed(block);
      // Checked after each block of 65536 bytes: the parser may keep one byte more than its limit,
      // not the block it was given.
      EXPECT_LE(parser.pendingBytes(), 4097u);
    }
    EXPECT_TRUE(parser.failed());
    EXPECT_EQ(parser.pendingBytes(), 0u);
    // Failure is final: a correct reply fed afterwards is not accepted.
    parser.feed("250 ok\r\n");
    EXPECT_FALSE(parser.hasReply());
  }
  // Endless continuation lines end at the line count limit.
  {
    ReplyParser parser(4096, 100);
    // Each line is well formed and short, so only the limit of 100 lines can stop this. The bound
    // of 1000 merely ends the loop if the parser does not.
    for (int i = 0; i < 1000 && !parser.failed(); ++i) parser.feed("250-more\r\n");
    EXPECT_TRUE(parser.failed());
    EXPECT_LE(parser.linesSeen(), 101u);
  }
}

}  // namespace
