#include "platform/sound/vorbis_loop.h"

#include <fcntl.h>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// Junk (bytes that are no page of the stream) the music may hold in one
// stretch; more ends the music where the stretch begins.
constexpr std::int64_t kMaxJunkBytes = 64 << 10;
// Chained streams (several tracks one after the other) kept, at most.
constexpr int kMaxLinks = 8;
// What the decoder may read to open the stream, and in each pass beyond a
// generous share per frame it decodes (a 500 kbit/s mono stream at 8 kHz
// needs under 8 bytes a frame).
constexpr std::uint64_t kOpenBudget = 16u << 20;
constexpr std::uint64_t kPassSlack = 1u << 20;
constexpr std::uint64_t kBytesPerFrame = 64;
constexpr long kScanChunk = 64 << 10;

// The file as the decoder sees it: [0, end) of an open descriptor.
struct Reader {
  int fd = -1;
  std::int64_t end = 0;
  std::int64_t pos = 0;
  std::uint64_t bytesRead = 0;
  std::uint64_t allowance = 0;  // bytesRead may grow to this, no further
  const std::atomic<bool>* stop = nullptr;

  bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

std::size_t readMusic(void* ptr, std::size_t size, std::size_t nmemb, void* source) {
  auto* r = static_cast<Reader*>(source);
  if (size == 0 || nmemb == 0) return 0;
  if (r->stopped()) {
    errno = EINTR;  // an error, not the end of the stream
    return 0;
  }
  std::uint64_t want = std::uint64_t(size) * nmemb;
  if (r->pos >= r->end) return 0;
  want = std::min<std::uint64_t>(want, std::uint64_t(r->end - r->pos));
  if (r->bytesRead >= r->allowance) {
    errno = EFBIG;  // the decoder has read far more than music of this length needs
    return 0;
  }
  want = std::min(want, r->allowance - r->bytesRead);
  ssize_t n;
  do {
    n = ::pread(r->fd, ptr, std::size_t(want), r->pos);
  } while (n < 0 && errno == EINTR && !r->stopped());
  if (n <= 0) {
    if (n == 0) errno = EIO;  // the file shrank under us
    return 0;
  }
  r->pos += n;
  r->bytesRead += std::uint64_t(n);
  return std::size_t(n) / size;
}

int seekMusic(void* source, ogg_int64_t offset, int whence) {
  auto* r = static_cast<Reader*>(source);
  if (r->stopped()) return -1;
  std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? r->pos : r->end;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  std::int64_t to = base + offset;
  if (to < 0 || to > r->end) return -1;
  r->pos = to;
  return 0;
}

long tellMusic(void* source) { return long(static_cast<Reader*>(source)->pos); }

// Where the music of the file ends: after the last whole page of the
// stream's own pages, before trailing junk, before a stretch of more than
// kMaxJunkBytes of junk, before a link beyond kMaxLinks, and at about
// kMaxMusicBytes at most. 0 when there is no page at all, or when stopped.
std::int64_t musicEnd(int fd, std::int64_t size, const std::atomic<bool>* stop,
                      std::uint64_t& scanned) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  std::int64_t readPos = 0, pagePos = 0, end = 0, junk = 0;
  int links = 0;
  long serial = 0;
  for (;;) {
    ogg_page page;
    const long got = ogg_sync_pageseek(&sync, &page);
    if (got > 0) {
      if (ogg_page_bos(&page)) {
        if (++links > kMaxLinks) break;
        serial = ogg_page_serialno(&page);
      }
      if (links > 0 && ogg_page_serialno(&page) == serial) {
        end = pagePos + got;
        junk = 0;
      } else {
        junk += got;  // a page of another stream: not music
      }
      pagePos += got;
    } else if (got < 0) {
      junk -= got;
      pagePos -= got;
    } else {
      if (stop && stop->load(std::memory_order_relaxed)) {
        end = 0;
        break;
      }
      if (readPos >= size || readPos >= VorbisLoop::kMaxMusicBytes) break;
      char* buffer = ogg_sync_buffer(&sync, kScanChunk);
      if (!buffer) break;
      ssize_t n = ::pread(fd, buffer,
                          std::size_t(std::min<std::int64_t>(kScanChunk, size - readPos)), readPos);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      ogg_sync_wrote(&sync, long(n));
      readPos += n;
      scanned += std::uint64_t(n);
    }
    if (junk > kMaxJunkBytes) break;
  }
  ogg_sync_clear(&sync);
  return end;
}

bool isMusicFormat(const vorbis_info* info) {
  return info && (info->channels == 1 || info->channels == 2) &&
         info->rate >= VorbisLoop::kMinRate && info->rate <= VorbisLoop::kMaxRate;
}

}  // namespace

struct VorbisLoop::File {
  Reader reader;
  OggVorbis_File vf{};
  bool open = false;

  ~File() {
    if (open) ov_clear(&vf);
    if (reader.fd >= 0) ::close(reader.fd);
  }
};

VorbisLoop::VorbisLoop(const std::string& path, const std::atomic<bool>* stop) {
  // Only a regular file is music: opening a FIFO would wait for a writer,
  // and a device is nothing to read music from.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  auto f = std::make_unique<File>();
  f->reader.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (f->reader.fd < 0) return;
  if (::fstat(f->reader.fd, &st) != 0 || !S_ISREG(st.st_mode)) return;  // swapped meanwhile
  f->reader.stop = stop;
  f->reader.end = musicEnd(f->reader.fd, std::int64_t(st.st_size), stop, f->reader.bytesRead);
  if (f->reader.end <= 0) return;
  f->reader.allowance = f->reader.bytesRead + kOpenBudget;
  const ov_callbacks callbacks{readMusic, seekMusic, nullptr, tellMusic};
  if (ov_open_callbacks(&f->reader, &f->vf, nullptr, 0, callbacks) != 0) return;
  f->open = true;
  // Looping needs the stream's start again: only a seekable stream will do.
  // Every link must be music, and all of one format.
  vorbis_info* info = ov_info(&f->vf, 0);
  if (!ov_seekable(&f->vf) || !isMusicFormat(info)) return;
  for (long link = 1; link < ov_streams(&f->vf); ++link) {
    const vorbis_info* other = ov_info(&f->vf, int(link));
    if (!other || other->channels != info->channels || other->rate != info->rate) return;
  }
  channels_ = info->channels;
  rate_ = info->rate;
  f->reader.allowance = f->reader.bytesRead + kPassSlack;
  file_ = std::move(f);
}

VorbisLoop::~VorbisLoop() { close(); }

void VorbisLoop::close() {
  if (file_) bytesReadBeforeMemory_ = file_->reader.bytesRead;
  file_.reset();
}

std::uint64_t VorbisLoop::bytesRead() const {
  return file_ ? file_->reader.bytesRead : bytesReadBeforeMemory_;
}

// At the end of the stream: go on from its first sample, so the join is
// exact. A pass with no sample at all means there is nothing to loop; a
// short one is kept and looped from memory from now on.
bool VorbisLoop::endOfPass() {
  if (passFrames_ == 0) {
    close();
    return false;
  }
  if (passFrames_ < kShortPassFrames) {
    memory_ = std::move(head_);
    memoryPos_ = 0;
    close();
    return true;
  }
  passFrames_ = 0;
  head_.clear();
  Reader& r = file_->reader;
  r.allowance = r.bytesRead + kPassSlack;
  ++decoderCalls_;
  if (ov_pcm_seek(&file_->vf, 0) != 0) {
    close();
    return false;
  }
  r.allowance = r.bytesRead + kPassSlack;
  return true;
}

std::size_t VorbisLoop::read(std::int16_t* out, std::size_t frames) {
  const std::size_t ch = std::size_t(channels_);
  if (!memory_.empty()) {
    for (std::size_t done = 0, want = frames * ch; done < want;) {
      const std::size_t n = std::min(want - done, memory_.size() - memoryPos_);
      std::memcpy(out + done, memory_.data() + memoryPos_, n * sizeof(std::int16_t));
      done += n;
      memoryPos_ = (memoryPos_ + n) % memory_.size();
    }
    return frames;
  }
  constexpr int kBigEndian = std::endian::native == std::endian::big ? 1 : 0;
  std::size_t done = 0;
  int failures = 0;
  while (file_ && done < frames) {
    const std::size_t frameBytes = ch * 2;
    std::size_t want = (frames - done) * frameBytes;
    if (want > 65536) want = 65536 - 65536 % frameBytes;
    int link = 0;
    ++decoderCalls_;
    std::int16_t* at = out + done * ch;
    long got = ov_read(&file_->vf, reinterpret_cast<char*>(at), int(want), kBigEndian,
                       /*word=*/2, /*sgned=*/1, &link);
    if (got > 0) {
      vorbis_info* info = ov_info(&file_->vf, link);
      if (info == nullptr || info->channels != channels_ || info->rate != rate_) {
        close();  // a chained file whose format changes midway: not ours to play
        break;
      }
      const std::size_t n = std::size_t(got) / frameBytes;
      if (passFrames_ < kShortPassFrames) {
        const std::size_t keep = std::min(n, kShortPassFrames - passFrames_);
        head_.insert(head_.end(), at, at + keep * ch);
      }
      done += n;
      passFrames_ += n;
      Reader& r = file_->reader;
      r.allowance = std::max(r.allowance, r.bytesRead) + n * kBytesPerFrame;
      failures = 0;
    } else if (got == 0) {
      if (!endOfPass()) break;
      if (!memory_.empty()) return done + read(out + done * ch, frames - done);
    } else if (got == OV_HOLE && ++failures < 16) {
      continue;  // a gap in the data: the decoder resynchronises by itself
    } else {
      close();
    }
  }
  return done;
}

}  // namespace platform
