// Fuzzes the background music: the bytes as the music file, opened through
// the game's own bounded reader, looped by VorbisLoop and converted for the
// device by MusicFeed. Each whole Ogg page's checksum is set to match its
// bytes first, so the decoder looks past the checksums at what they guard.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/platform/ogg_pages.h"
#include "platform/sound/audio_feed.h"
#include "platform/sound/vorbis_loop.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// libvorbisfile 1.3.7 itself loses a few bytes (its list of stream serial
// numbers) when opening some broken streams fails; that is the library's,
// once per open, and not what this target looks for.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string file(reinterpret_cast<const char*>(data), size);
  setPageChecksums(file);
  const int fd = memfd_create("music.ogg", MFD_CLOEXEC);
  if (fd < 0) return 0;
  for (std::size_t done = 0; done < file.size();) {
    const ssize_t n = write(fd, file.data() + done, file.size() - done);
    if (n <= 0) break;
    done += std::size_t(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  // The loop alone: whole reads while playable, then nothing.
  {
    platform::VorbisLoop loop(path);
    if (loop.playable()) {
      check((loop.channels() == 1 || loop.channels() == 2) &&
            loop.rate() >= platform::VorbisLoop::kMinRate &&
            loop.rate() <= platform::VorbisLoop::kMaxRate);
    }
    std::vector<std::int16_t> out(3000 * 2);
    for (int i = 0; i < 6; ++i) {
      const bool playable = loop.playable();
      const std::size_t got = loop.read(out.data(), 3000);
      check(got <= 3000 && (playable || got == 0));
    }
  }
  // Through the feed, at the file's rate and at another, with the fades.
  for (int rate : {0, 48000}) {
    auto loop = std::make_unique<platform::VorbisLoop>(path);
    const int deviceRate = rate ? rate : (loop->playable() ? loop->rate() : 44100);
    platform::MusicFeed feed(std::move(loop), AUDIO_S16SYS, 2, deviceRate);
    std::vector<std::uint8_t> buffer(8192);
    for (int i = 0; i < 6; ++i) {
      if (i == 2) feed.fadeOut(300);
      if (i == 4) feed.fadeIn(300);
      feed.fill(buffer.data(), int(buffer.size()));
    }
  }
  close(fd);
  return 0;
}
