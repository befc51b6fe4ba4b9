// What the game keeps open is never handed on to the programs it starts:
// every file it opens is closed on exec.
#include <SDL_ttf.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/draw/fonts.h"
#include "platform/sound/vorbis_loop.h"

namespace {

// The process's descriptors above the standard streams, with what each names.
std::map<int, std::string> openDescriptors() {
  std::map<int, std::string> out;
  DIR* d = opendir("/proc/self/fd");
  if (!d) return out;
  const int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    if (fd <= 2 || fd == own) continue;
    std::error_code ec;
    out[fd] = std::filesystem::read_symlink(std::string("/proc/self/fd/") + e->d_name, ec).string();
  }
  closedir(d);
  return out;
}

TEST(Descriptors, TheMusicAndTheFontsAreClosedOnExec) {
  const std::string source = TIBERLUND_SOURCE_DIR;
  const std::string counterFont = source + "/data/thorazin.ttf", music = source + "/data/music.ogg";
  for (const std::string& f : {counterFont, music})
    if (!std::filesystem::exists(f)) GTEST_SKIP() << f << " does not exist";
  ASSERT_EQ(TTF_Init(), 0);
  const auto before = openDescriptors();
  {
    platform::FontLibrary fonts;
    ASSERT_TRUE(fonts.addFontFile(counterFont));
    ASSERT_NE(fonts.font("thorazin", 16, true), nullptr);
    // The sans serif that fontconfig finds, plain and bold.
    ASSERT_NE(fonts.font("", 11, false), nullptr);
    ASSERT_NE(fonts.font("", 11, true), nullptr);
    platform::VorbisLoop loop(music);
    ASSERT_TRUE(loop.playable());

    int named = 0;
    for (const auto& [fd, target] : openDescriptors()) {
      if (before.count(fd)) continue;
      named += target == std::filesystem::canonical(counterFont).string() ||
               target == std::filesystem::canonical(music).string();
      const int flags = fcntl(fd, F_GETFD);
      EXPECT_TRUE(flags >= 0 && (flags & FD_CLOEXEC)) << "descriptor " << fd << " of " << target;
    }
    EXPECT_EQ(named, 2) << "the counter font and the music are open";
  }
  TTF_Quit();
}

}  // namespace
