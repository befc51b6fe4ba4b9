// The score file: line splitting and joining, the integer rule, and reading
// and writing "data/score.dat" in a real temporary directory.
#include "scores/score_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ui/error.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using namespace std::string_literals;

// ---------------------------------------------------------------- lines

TEST(ScoreText, SplitsByTheLineBreakRules) {
  struct Case {
    // A std::string and not a char pointer, so that the rows with the s suffix can carry a NUL in
    // the middle.
    std::string bytes;
    Lines lines;
  };
  // CR LF, a lone LF and a lone CR each count as one break. In "1650\r\r\n2550" the first CR ends
  // "1650" and the CR LF after it ends an empty line, which gives three lines.
  const Case cases[] = {
      {"", {}},
      {"1650", {"1650"}},
      {"1650\r\n2550\r\n", {"1650", "2550"}},
      {"1650\n2550\n", {"1650", "2550"}},
      {"1650\r2550\r", {"1650", "2550"}},
      {"1650\r\n2550", {"1650", "2550"}},
      {"1650\n\r2550", {"1650", "", "2550"}},      // LF CR is two breaks
      {"1650\r\r\n2550", {"1650", "", "2550"}},
      {"1650\r\n2550\r\n\r\n", {"1650", "2550", ""}},  // only the last break adds no line
      {"1650\n2550\n\n", {"1650", "2550", ""}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"1650\r\n2550\r\nthird line\r\n", {"1650", "2550", "third line"}},
      {" 1500 \r\n\t2550", {" 1500 ", "\t2550"}},  // blanks belong to the line
      {"16\0"s "50\r\n2550\r\n", {"16"}},          // a NUL ends the text
      {"\0"s "1650\r\n", {}},
      {"1650\r\n2550\r\n\0"s "junk\r\nmore", {"1650", "2550"}},
      {"\xff\x80\x01\r\n", {"\xff\x80\x01"}},
  };
  for (const Case& c : cases) {
    // PrintToString escapes control bytes, so a failing row can be told apart in the output.
    EXPECT_EQ(scores::splitScoreText(c.bytes), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(ScoreText, JoinEndsEveryLineWithCrLf) {
  EXPECT_EQ(scores::joinScoreLines({}), "");
  // One empty line must not look like no lines at all: it becomes a lone CR LF, which splits back
  // into one empty line.
  EXPECT_EQ(scores::joinScoreLines({""}), "\r\n");
  EXPECT_EQ(scores::joinScoreLines({"1650", "2550", "", "x"}), "1650\r\n2550\r\n\r\nx\r\n");
  // Bare line feeds come back as CR LF; splitting the joined text gives the lines again.
  const Lines lines = scores::splitScoreText("1650\n2550\n\nthird\n");
  EXPECT_EQ(scores::joinScoreLines(lines), "1650\r\n2550\r\n\r\nthird\r\n");
  // Holds because every line gets its own break, the last included; without the final CR LF a
  // trailing empty line would be lost.
  EXPECT_EQ(scores::splitScoreText(scores::joinScoreLines(lines)), lines);
}

// ---------------------------------------------------------------- integers

TEST(ScoreInteger, FollowsTheIntegerRule) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> value;
  };
  // An empty optional marks a refused text, so that 0 stays an ordinary value.
  const std::optional<std::int32_t> bad;
  // Blanks may lead, then one sign, then decimal digits or hexadecimal ones after $, x or 0x.
  // Decimal values are checked against the range with their sign, since -2147483648 fits and
  // 2147483648 does not. Hexadecimal takes up to eight digits as a 32-bit pattern, so $FFFFFFFF is
  // -1 and a minus turns it into 1. -$80000000 wraps to INT32_MIN again, a negation that plain
  // signed arithmetic could not do without overflow.
  const Case cases[] = {
      {"0", 0},
      {"1650", 1650},
      {"-5", -5},
      {"+5", 5},
      {"007", 7},
      {"000000000000000000001", 1},
      {" 1500", 1500},
      {"   -1500", -1500},
      {"\t1500", 1500},  // control bytes count as blanks before the number
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", bad},
      {"-2147483649", bad},
      {"99999999999999999999", bad},
      {"$10", 16},
      {"x1f", 31},
      {"X1F", 31},
      {"0x7fffffff", 2147483647},
      {"0XaBcD", 0xabcd},
      {"-$10", -16},
      {"+0x10", 16},
      {" $ff", 255},
      {"$FFFFFFFF", -1},
      {"$80000000", INT32_MIN},
      {"-$80000000", INT32_MIN},
      {"-$FFFFFFFF", 1},
      {"$000000001", bad},  // more than eight hexadecimal digits
      {"$100000000", bad},
      {"$", bad},
      {"0x", bad},
      {"x", bad},
      {"-$", bad},
      {"$g", bad},
      {"$-10", bad},
      {"0x1g", bad},
      {"00x10", bad},
      {"", bad},
      {" ", bad},
      {"-", bad},
      {"+", bad},
      {"+-5", bad},
      {"- 5", bad},
      {"1500 ", bad},  // a trailing blank is an error
      {"1500\t", bad},
      {"15 00", bad},
      {"1500x", bad},
      {"1.5", bad},
      {"1,500", bad},
      {"1e3", bad},
      {"\xd9\xa1", bad},
      {"1\0"s "2", bad},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scores::tryScoreToInt(c.text), c.value) << testing::PrintToString(c.text);
  }
}

TEST(ScoreInteger, ErrorNamesTheText) {
  EXPECT_EQ(scores::scoreToInt(" 1500"), 1500);
  // Three different reasons for refusal, a trailing blank, no digits and a value out of range,
  // share one message. The text is quoted unchanged, so the blank of "1500 " stands inside the
  // quotes.
  for (const std::string text : {"1500 ", "", "2147483648"}) {
    try {
      scores::scoreToInt(text);
      ADD_FAILURE() << "no error for '" << text << "'";
    } catch (const ui::Error& e) {
      EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

TEST(ScoreLine, MissingPositionIsAnError) {
  const Lines body = {"1650"};
  EXPECT_EQ(scores::scoreLine(body, 0), "1650");
  struct Case {
    Lines body;
    // Signed, so that -1 can be asked for and must be named as -1 in the message, not as a huge
    // unsigned position.
    int index;
    const char* message;
  };
  const Case cases[] = {
      {{}, 0, "List index out of bounds (0)"},
      {{"1650"}, 1, "List index out of bounds (1)"},
      {{"1650", "2550"}, -1, "List index out of bounds (-1)"},
  };
  for (const Case& c : cases) {
    try {
      scores::scoreLine(c.body, c.index);
      ADD_FAILURE() << "no error for position " << c.index;
    } catch (const ui::Error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// ---------------------------------------------------------------- the file

// Runs each test in a fresh working directory holding an empty "data".
class ScoreFileTest : public testing::Test {
 protected:
  // The tests use relative paths such as "data/score.dat", so the working directory has to change.
  // It belongs to the whole process: forked children inherit it, and tests of this fixture cannot
  // run side by side in threads.
  void SetUp() override {
    old_ = fs::current_path();
    // A writable array, because mkdtemp puts the final name in place of the X characters.
    char name[] = "/tmp/tiberlund-scores-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    fs::create_directory(dir_ / "data");
    fs::current_path(dir_);
  }
  // Leaves the directory before deleting it. "data" gets its write bit back first, because some
  // tests set it to 0555 and an ordinary user could then not remove its entries.
  void TearDown() override {
    fs::current_path(old_);
    ::chmod((dir_ / "data").c_str(), 0755);
    fs::remove_all(dir_);
  }

  static void writeRaw(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the file is closed, and its bytes written out, by the end of
    // this statement. An existing file is cut to nothing first.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string readRaw(const std::string& path) {
    // Binary mode keeps CR LF visible to the checks. A file that cannot be opened reads as an
    // empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The names in "data", so a test can see that no temporary file is left.
  static std::set<std::string> dataEntries() {
    // A set, because a directory lists its entries in no fixed order.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator("data")) names.insert(e.path().filename().string());
    return names;
  }
  static mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits together with set-user-ID,
    // set-group-ID and sticky. stat follows links, so a link gives the mode of its target.
    return st.st_mode & 07777;
  }

  // Expects `op` to throw ui::Error with exactly `message`.
  template <typename Op>
  static void expectError(Op op, const std::string& message) {
    // Only ui::Error is caught here; an exception of another type goes on to the test framework,
    // which fails the test.
    try {
      op();
      ADD_FAILURE() << "no error, expected: " << message;
    } catch (const ui::Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }

  fs::path old_;
  fs::path dir_;
};

TEST_F(ScoreFileTest, ReadsTheLinesOfTheFile) {
  writeRaw("data/score.dat", "1650\n2550\nthird\n");
  // Filled beforehand, to show that reading replaces the lines and does not append to them.
  Lines body = {"old"};
  scores::readScoreFile("data/score.dat", body);
  EXPECT_EQ(body, (Lines{"1650", "2550", "third"}));

  writeRaw("data/score.dat", "");
  // An empty file is a valid one with no lines, unlike a file that is missing.
  scores::readScoreFile("data/score.dat", body);
  EXPECT_TRUE(body.empty());
}

TEST_F(ScoreFileTest, FileThatCannotBeReadLeavesBodyAsItWas) {
  const Lines before = {"1650", "2550"};
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas may capture nothing and reach only static members
    // of the fixture. An ASSERT inside one leaves that lambda, not the test.
    void (*prepare)();
  };
  // Opening a FIFO to read waits for a writer unless the open is non-blocking, and a directory can
  // be opened but not read as a file. The long file has one byte over the limit and no NUL that
  // could end the text earlier.
  const Case cases[] = {
      {"missing", [] {}},
      {"a directory", [] { fs::create_directory("data/score.dat"); }},
      {"a FIFO (must not block)", [] { ASSERT_EQ(::mkfifo("data/score.dat", 0644), 0); }},
      {"longer than any score file",
       [] { writeRaw("data/score.dat", std::string(scores::kMaxScoreTextBytes + 1, '7')); }},
      {"missing directory", [] { fs::remove_all("data"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("data");
    fs::create_directory("data");
    c.prepare();
    Lines body = before;
    // The causes differ but the message is the same, with the path as the caller gave it.
    expectError([&] { scores::readScoreFile("data/score.dat", body); }, "Cannot open file data/score.dat");
    EXPECT_EQ(body, before);
  }
}

TEST_F(ScoreFileTest, HugeFileAfterANulIsNotRead) {
  // 64 GiB of sparse zeros after two lines: the NUL ends the text at once.
  writeRaw("data/score.dat", "1650\r\n2550\r\n");
  // Growing a file this way leaves a hole that takes almost no disk space. The size alone must not
  // be a reason to refuse it: the reader has to stop at the first NUL, right after the 12 bytes of
  // text.
  ASSERT_EQ(::truncate("data/score.dat", 64LL << 30), 0);
  Lines body;
  scores::readScoreFile("data/score.dat", body);
  EXPECT_EQ(body, (Lines{"1650", "2550"}));
}

TEST_F(ScoreFileTest, SaveKeepsOtherLinesAndWritesCrLf) {
  // Bare line feeds and a third line, read, a Cross score put in, written back.
  writeRaw("data/score.dat", "1650\n900\nkept as it is\n");
  Lines body;
  scores::readScoreFile("data/score.dat", body);
  // Index 1 is the Cross line. The caller changes one entry and hands all the lines back, which is
  // how the third one survives.
  body[1] = "2550";
  scores::writeScoreFile("data/score.dat", body);
  EXPECT_EQ(readRaw("data/score.dat"), "1650\r\n2550\r\nkept as it is\r\n");
  EXPECT_EQ(dataEntries(), (std::set<std::string>{"score.dat"}));
}

TEST_F(ScoreFileTest, SaveKeepsPermissionBitsAndCreatesMissingFile) {
  writeRaw("data/score.dat", "0\r\n0\r\n");
  // Bits that a new file would not usually get, so finding them after the save shows that they
  // were carried over.
  ASSERT_EQ(::chmod("data/score.dat", 0640), 0);
  scores::writeScoreFile("data/score.dat", {"5", "6"});
  EXPECT_EQ(modeOf("data/score.dat"), 0640u);

  // A new file gets 0666 less the mask: with 027 that is 0640. A temporary file from mkstemp
  // starts as 0600, so its mode has to be set. The mask is process-wide and is put back right
  // after the save.
  const mode_t mask = ::umask(027);
  scores::writeScoreFile("data/new.dat", {"1", "2"});
  ::umask(mask);
  EXPECT_EQ(readRaw("data/new.dat"), "1\r\n2\r\n");
  EXPECT_EQ(modeOf("data/new.dat"), 0640u);
}

TEST_F(ScoreFileTest, SaveThroughASymbolicLinkKeepsTheLink) {
  writeRaw("data/real.dat", "0\r\n0\r\n");
  // A relative target counts from the directory of the link, so this leads to data/real.dat.
  fs::create_symlink("real.dat", "data/score.dat");
  scores::writeScoreFile("data/score.dat", {"7", "8"});
  // Renaming a new file onto the link's own name would replace the link, so the target has to be
  // found first.
  EXPECT_TRUE(fs::is_symlink("data/score.dat"));
  EXPECT_EQ(readRaw("data/real.dat"), "7\r\n8\r\n");
}

TEST_F(ScoreFileTest, FailedSaveLeavesTheOldFileAndNoTemporaryFile) {
  struct Case {
    const char* what;
    const char* path;
    void (*prepare)();
  };
  // Renaming over a file needs write permission only on its directory, so a read-only score file
  // must be refused by a check of its own. The refusal is expected from root too, whom the system
  // would let write, so the permission bits themselves have to count.
  const Case cases[] = {
      {"read-only score file", "data/score.dat", [] { ASSERT_EQ(::chmod("data/score.dat", 0444), 0); }},
      {"score file path is a directory", "data/dir.dat", [] { fs::create_directory("data/dir.dat"); }},
      {"directory does not exist", "data/nowhere/score.dat", [] {}},
      {"parent is a file", "data/score.dat/x", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("data");
    fs::create_directory("data");
    writeRaw("data/score.dat", "1650\r\n2550\r\n");
    c.prepare();
    // Taken after prepare(), which may add an entry of its own; anything beyond this set was left
    // by the save.
    const std::set<std::string> entries = dataEntries();
    const Lines body = {"9999", "9999"};
    expectError([&] { scores::writeScoreFile(c.path, body); }, "Cannot create file "s + c.path);
    EXPECT_EQ(readRaw("data/score.dat"), "1650\r\n2550\r\n");
    EXPECT_EQ(dataEntries(), entries);
  }
}

// ------------------------------------------------- saves of an ordinary player

// The user a test runs the save as: nobody (65534) when the tests run as root,
// who could write anywhere, else the user running them.
uid_t playerUid() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }
// Depends on the same test for root as the user, so both identities change together or not at all.
gid_t playerGid() { return ::geteuid() == 0 ? 65534 : ::getegid(); }

// Gives a file or directory to that user (only root needs to).
void giveToPlayer(const std::string& path) {
  // lchown changes a link itself and not its target. A failed ASSERT here only leaves this
  // function; the calling test goes on with the failure recorded.
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown(path.c_str(), playerUid(), playerGid()), 0) << path;
  }
}

// Runs `op` in a child process as the player and returns what it reports:
// empty for success, else the error's message.
template <typename Op>
std::string runAsPlayer(Op op) {
  // The child writes its report to one end and the parent reads from the other. Each closes the
  // end it does not use: while the parent held the writing end open, its read loop would never see
  // the end of the data.
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string report;
    // The order matters: groups first, then group, then user, because after setuid the process may
    // no longer change the other two. Root's extra groups would otherwise stay and could grant
    // access the player lacks.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(playerGid()) != 0 ||
                             ::setuid(playerUid()) != 0)) {
      report = "cannot become the player";
    } else {
      // No exception may leave this block. It would unwind into the child's copy of the test
      // runner, which would then carry on with the tests a second time.
      try {
        op();
      } catch (const ui::Error& e) {
        report = e.what();
      } catch (...) {
        report = "unexpected exception";
      }
    }
    // The reports are short enough for the pipe to take in one write. The child then leaves by
    // _exit, which skips exit handlers and does not flush output buffers copied from the parent.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string report;
  char buffer[256];
  // Reads until the child has closed its end, and only then waits for it, so a child with more to
  // say could not block on a full pipe.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Tells a crash or a kill from a silent success, which would both give an empty report.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child died";
  return report;
}

class PlayerSaveTest : public ScoreFileTest {
 protected:
  void SetUp() override {
    ScoreFileTest::SetUp();
    // mkdtemp makes the directory 0700. When root runs the tests, the player could not even pass
    // through it to "data".
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    giveToPlayer("data");
  }
  // A save by renaming gives the name a new inode, one in place keeps the old, so the number tells
  // which way was taken.
  static ino_t inodeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
  }
};

TEST_F(PlayerSaveTest, SaveInAnUnwritableDirectoryWritesTheFileInPlace) {
  // A shared game directory: the player may write the score file, not the directory.
  writeRaw("data/score.dat", "1650\r\n900\r\nthird line, long enough to be cut away\r\n");
  giveToPlayer("data/score.dat");
  ASSERT_EQ(::chmod("data/score.dat", 0640), 0);
  // Set last, after the file exists: from here on the player can neither create a temporary file
  // in "data" nor rename over an entry.
  ASSERT_EQ(::chmod("data", 0555), 0);
  const ino_t before = inodeOf("data/score.dat");
  EXPECT_EQ(runAsPlayer([] { scores::writeScoreFile("data/score.dat", {"1650", "2550"}); }), "");
  // The new text is 12 bytes and the old one was longer, so writing in place must also cut the
  // file, or the tail of the third line would remain.
  EXPECT_EQ(readRaw("data/score.dat"), "1650\r\n2550\r\n");
  EXPECT_EQ(inodeOf("data/score.dat"), before);
  EXPECT_EQ(modeOf("data/score.dat"), 0640u);
  EXPECT_EQ(dataEntries(), (std::set<std::string>{"score.dat"}));
}

TEST_F(PlayerSaveTest, FailedSaveInUnwritableDirectory) {
  struct Case {
    const char* what;
    const char* path;
    void (*prepare)();
  };
  // Writing in place needs an existing file that the player may write. The first case has no such
  // file and the second only a read-only one, so neither way of saving is left.
  const Case cases[] = {
      {"no score file to write in place", "data/new.dat", [] {}},
      {"read-only score file", "data/score.dat",
       [] { ASSERT_EQ(::chmod("data/score.dat", 0444), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before left "data" at 0555, in which an ordinary user could not delete or create
    // the files below.
    ASSERT_EQ(::chmod("data", 0755), 0);
    fs::remove_all("data/score.dat");
    fs::remove_all("data/new.dat");
    writeRaw("data/score.dat", "1650\r\n2550\r\n");
    giveToPlayer("data/score.dat");
    c.prepare();
    ASSERT_EQ(::chmod("data", 0555), 0);
    const std::string report =
        runAsPlayer([&c] { scores::writeScoreFile(c.path, {"1", "2"}); });
    EXPECT_EQ(report, "Cannot create file "s + c.path);
    EXPECT_EQ(readRaw("data/score.dat"), "1650\r\n2550\r\n");
    EXPECT_EQ(dataEntries(), (std::set<std::string>{"score.dat"}));
  }
}

TEST_F(PlayerSaveTest, SharedScoreFileOfAnotherOwnerKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user, which only root can make";
  // A writable directory, the score file root's and writable for everyone:
  // replacing it would give it to the player, so it is written in place.
  writeRaw("data/score.dat", "1650\r\n900\r\n");
  ASSERT_EQ(::chmod("data/score.dat", 0666), 0);
  ASSERT_EQ(::chmod("data", 0777), 0);
  // SetUp gave "data" to the player; it goes back to root here, so that the mode 0777 alone lets
  // the player create files in it.
  ASSERT_EQ(::chown("data", 0, 0), 0);
  EXPECT_EQ(runAsPlayer([] { scores::writeScoreFile("data/score.dat", {"1650", "2550"}); }), "");
  EXPECT_EQ(readRaw("data/score.dat"), "1650\r\n2550\r\n");
  struct stat st {};
  ASSERT_EQ(::stat("data/score.dat", &st), 0);
  // A file made by the player and renamed into place would belong to user 65534 here.
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(dataEntries(), (std::set<std::string>{"score.dat"}));
}

// ------------------------------------------------- links and leftovers

TEST_F(ScoreFileTest, SaveOfAHardLinkedFileReachesEveryLink) {
  writeRaw("data/score.dat", "1650\r\n900\r\n");
  fs::create_directory("shared");
  fs::create_hard_link("data/score.dat", "shared/score.dat");
  // A rename would move only data/score.dat to the new text and leave the old one under shared/,
  // so a file with several links has to be written in place.
  scores::writeScoreFile("data/score.dat", {"1650", "2550"});
  EXPECT_EQ(readRaw("data/score.dat"), "1650\r\n2550\r\n");
  EXPECT_EQ(readRaw("shared/score.dat"), "1650\r\n2550\r\n");
  EXPECT_EQ(fs::hard_link_count("data/score.dat"), 2u);
  EXPECT_EQ(dataEntries(), (std::set<std::string>{"score.dat"}));
}

TEST_F(ScoreFileTest, SaveThroughLinksWritesWhereTheyLead) {
  struct Case {
    const char* what;
    void (*prepare)();
    // Checked by its own path as well as through the link, which shows that the text went to the
    // target and did not land in a new file at the link's place.
    const char* written;  // the file that gets the text
  };
  const Case cases[] = {
      {"a link to a file in another directory",
       [] {
         fs::create_directory("elsewhere");
         writeRaw("elsewhere/real.dat", "0\r\n0\r\n");
         // The ".." counts from "data", where the link is, and not from the working directory.
         // Resolving it from the wrong place would lead outside the test directory.
         fs::create_symlink("../elsewhere/real.dat", "data/score.dat");
       },
       "elsewhere/real.dat"},
      {"a link to a link",
       [] {
         writeRaw("data/real.dat", "0\r\n0\r\n");
         fs::create_symlink("real.dat", "data/middle.dat");
         fs::create_symlink("middle.dat", "data/score.dat");
       },
       "data/real.dat"},
      {"a dangling link: its target is made",
       [] { fs::create_symlink("real.dat", "data/score.dat"); }, "data/real.dat"},
      {"a dangling link into another directory",
       [] {
         fs::create_directory("elsewhere");
         // An absolute target, which must be used as it stands and not be joined to the link's
         // directory.
         fs::create_symlink(fs::absolute("elsewhere/new.dat"), "data/score.dat");
       },
       "elsewhere/new.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("data");
    fs::remove_all("elsewhere");
    fs::create_directory("data");
    c.prepare();
    const std::set<std::string> entries = dataEntries();
    scores::writeScoreFile("data/score.dat", {"7", "8"});
    EXPECT_TRUE(fs::is_symlink("data/score.dat"));
    EXPECT_EQ(readRaw(c.written), "7\r\n8\r\n");
    EXPECT_EQ(readRaw("data/score.dat"), "7\r\n8\r\n");
    std::set<std::string> now = dataEntries();
    // A dangling link gets its target made by the save, so real.dat may be new. It is left out of
    // both sets, and any other new name still fails the check.
    now.erase("real.dat");
    std::set<std::string> expected = entries;
    expected.erase("real.dat");
    EXPECT_EQ(now, expected);
  }
}

// The two links name each other, so following them must come to an end and be reported like other
// failures, with the path that was asked for.
TEST_F(ScoreFileTest, LinksInACircleAreAnError) {
  fs::create_symlink("b.dat", "data/score.dat");
  fs::create_symlink("score.dat", "data/b.dat");
  expectError([] { scores::writeScoreFile("data/score.dat", {"1", "2"}); },
              "Cannot create file data/score.dat");
}

TEST_F(ScoreFileTest, SaveRemovesTheTemporaryFilesOfKilledSaves) {
  writeRaw("data/score.dat", "1650\r\n900\r\n");
  writeRaw("data/.score.dat.saving-Ab3dE9", "1650\r\n12");   // left by a killed save
  writeRaw("data/.score.dat.saving-000000", "");               // and another
  // Matches the name pattern just as the two leftovers do; only the lock taken below marks it as
  // in use.
  writeRaw("data/.score.dat.saving-busy00", "16");             // a save still writing it
  writeRaw("data/.score.dat.saving-short", "");                // not of the pattern
  writeRaw("data/.other.dat.saving-Ab3dE9", "");               // another file's
  writeRaw("data/keep.txt", "mine");
  writeRaw("victim.txt", "not the game's");
  fs::create_symlink("../victim.txt", "data/.score.dat.saving-link00");  // never followed
  fs::create_directory("data/.score.dat.saving-dir000");

  // A flock lock belongs to the open file, not to the process, so the save meets this one even
  // though both run in the same process. Reading access is enough to take it.
  const int busy = ::open("data/.score.dat.saving-busy00", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  // The lock is held during the whole call, so the save may only try for it: waiting would hang
  // the test.
  scores::writeScoreFile("data/score.dat", {"1650", "2550"});
  ::close(busy);

  EXPECT_EQ(readRaw("data/score.dat"), "1650\r\n2550\r\n");
  // Just the two unlocked leftovers are gone. The link and the directory have matching names but
  // are not regular files, and "short" has five characters after the dash where the pattern has
  // six.
  EXPECT_EQ(dataEntries(),
            (std::set<std::string>{"score.dat", ".score.dat.saving-busy00", ".score.dat.saving-short",
                                   ".other.dat.saving-Ab3dE9", "keep.txt",
                                   ".score.dat.saving-link00", ".score.dat.saving-dir000"}));
  EXPECT_EQ(readRaw("victim.txt"), "not the game's");
}

TEST_F(ScoreFileTest, KilledSavesLeaveTheFileWholeAndTheNextSaveClearsUp) {
  // Saves killed at random moments: the score file is always one of the two
  // texts, and one more save leaves nothing of them behind.
  const Lines a = {"1650", "2550"};
  // Long, so that writing it takes some time and a kill has a fair chance of landing in the
  // middle.
  const Lines b = {std::string(200000, '7'), "1"};
  scores::writeScoreFile("data/score.dat", a);
  // Even rounds write b and odd ones a, so each round begins by changing the text left by the
  // other. The wait before the kill grows from 1 ms to 14.3 ms, which spreads the kills over
  // different stages of a save.
  for (int i = 0; i < 20; ++i) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        // Ends only by the kill or by an exception; the handler then leaves by _exit, so the child
        // never returns into the test runner.
        for (;;) scores::writeScoreFile("data/score.dat", (i % 2) != 0 ? a : b);
      } catch (...) {
        ::_exit(1);
      }
    }
    ::usleep(static_cast<useconds_t>(1000 + 700 * i));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // Read after waitpid, when the child is certainly gone and can no longer change the file.
    const std::string text = readRaw("data/score.dat");
    EXPECT_TRUE(text == scores::joinScoreLines(a) || text == scores::joinScoreLines(b));
  }
  // The locks of a killed process go with it, so this save can tell the leftovers from files in
  // use and remove them.
  scores::writeScoreFile("data/score.dat", a);
  EXPECT_EQ(dataEntries(), (std::set<std::string>{"score.dat"}));
}

TEST_F(ScoreFileTest, SaveThatFailsHalfWayLeavesTheOldFile) {
  // The disk "fills" after 10 bytes: a file size limit makes the write fail
  // part way through. Done in a child so the limit stays there.
  writeRaw("data/score.dat", "1650\r\n2550\r\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Applies to each file the child writes, the temporary one included. With SIGXFSZ ignored, a
    // write past 10 bytes fails with an error where the signal would have killed the child.
    const rlimit limit{10, 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The exit code is the child's only report: 0 for the expected message, 1 when the save threw
    // nothing, 2 for another message.
    int code = 1;
    try {
      // The joined text is 102 + 6 = 108 bytes, well over the limit, so it cannot be written
      // whole.
      scores::writeScoreFile("data/score.dat", {std::string(100, '9'), "2550"});
    } catch (const ui::Error& e) {
      code = std::string(e.what()) == "Cannot create file data/score.dat" ? 0 : 2;
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The old text is 12 bytes, itself over the limit, so a save that had begun to overwrite the
  // file could not have put it back.
  EXPECT_EQ(readRaw("data/score.dat"), "1650\r\n2550\r\n");
  EXPECT_EQ(dataEntries(), (std::set<std::string>{"score.dat"}));
}

}  // namespace

namespace {

// ---------------------------------------------- a save killed at each step

const char* killAt = nullptr;  // the step at which the child kills itself

void killAtStep(const char* step) {
  if (killAt != nullptr && std::string(step) == killAt) ::raise(SIGKILL);
}

// A save of a hard-linked file, killed at each of its steps (in a child):
// up to the side copy's naming the old text stays whole, from then on the
// next reading, or the next save, finishes the new one; the file is never
// left torn, and nothing of the save stays behind.
TEST_F(ScoreFileTest, ASaveOfAHardLinkedFileKilledAtEachStepIsFinishedNextTime) {
  // The new text is shorter than the old: a save cut short before its cut
  // would show the old text's tail after the new lines.
  const Lines before = {"16500", "25500", "kept by an older game"};
  const Lines after = {"1650", "2550"};
  const char* const steps[] = {"side copy made",  "side copy written", "side copy synced",
                               "side copy named", "written in place",  "cut in place",
                               "synced in place", "side copy removed"};
  const std::size_t named = 3;  // from this step on the new text is kept
  for (const bool nextIsASave : {false, true}) {
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      SCOPED_TRACE(std::string(steps[i]) + (nextIsASave ? ", then a save" : ", then a reading"));
      fs::remove_all("data");
      fs::remove_all("shared");
      fs::create_directory("data");
      fs::create_directory("shared");
      writeRaw("data/score.dat", scores::joinScoreLines(before));
      fs::create_hard_link("data/score.dat", "shared/score.dat");

      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        killAt = steps[i];
        scores::setSaveStepHook(killAtStep);
        try {
          scores::writeScoreFile("data/score.dat", after);
        } catch (...) {
        }
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the step never came";

      const Lines& kept = i >= named ? after : before;
      if (nextIsASave) {
        const Lines later = {"1", "2"};
        scores::writeScoreFile("data/score.dat", later);
        EXPECT_EQ(readRaw("shared/score.dat"), scores::joinScoreLines(later));
      } else {
        Lines body = {"untouched"};
        scores::readScoreFile("data/score.dat", body);
        EXPECT_EQ(body, kept);
        EXPECT_EQ(readRaw("shared/score.dat"), scores::joinScoreLines(kept));
        scores::writeScoreFile("data/score.dat", kept);  // clears up what the killed save left
      }
      EXPECT_EQ(fs::hard_link_count("data/score.dat"), 2u);
      EXPECT_EQ(dataEntries(), (std::set<std::string>{"score.dat"}));
    }
  }
}

// Where the directory takes no new file, the save is in place alone, and a
// kill between its write and its cut leaves the new lines followed by the old
// text's end (the README says so): this shows what is left there.
TEST_F(PlayerSaveTest, AKilledSaveInAnUnwritableDirectoryCanLeaveTheOldTail) {
  writeRaw("data/score.dat", "16500\r\n25500\r\n");
  giveToPlayer("data/score.dat");
  ASSERT_EQ(::chmod("data", 0555), 0);
  const std::string report = runAsPlayer([] {
    killAt = "written in place";
    scores::setSaveStepHook(killAtStep);
    scores::writeScoreFile("data/score.dat", {"1650", "2550"});
  });
  EXPECT_EQ(report, "the child died");
  EXPECT_EQ(readRaw("data/score.dat"), "1650\r\n2550\r\n\r\n");
  EXPECT_EQ(dataEntries(), (std::set<std::string>{"score.dat"}));
}

}  // namespace
