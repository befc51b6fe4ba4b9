#include "platform/vorbis_loop.h"

#include <vorbis/vorbisfile.h>

namespace platform {

struct VorbisLoop::File {
  OggVorbis_File vf;
};

VorbisLoop::VorbisLoop(const std::string& path) {
  auto f = std::make_unique<File>();
  if (ov_fopen(path.c_str(), &f->vf) != 0) return;  // ov_fopen cleans up after itself
  file_ = std::move(f);
  vorbis_info* info = ov_info(&file_->vf, -1);
  // Looping needs the stream's start again: only a seekable file will do.
  if (info == nullptr || info->channels < 1 || info->rate < 1 || !ov_seekable(&file_->vf)) {
    close();
    return;
  }
  channels_ = info->channels;
  rate_ = info->rate;
}

VorbisLoop::~VorbisLoop() { close(); }

void VorbisLoop::close() {
  if (file_) ov_clear(&file_->vf);
  file_.reset();
}

std::size_t VorbisLoop::read(std::int16_t* out, std::size_t frames) {
  std::size_t done = 0;
  int failures = 0;
  while (file_ && done < frames) {
    const std::size_t frameBytes = std::size_t(channels_) * 2;
    std::size_t want = (frames - done) * frameBytes;
    if (want > 65536) want = 65536 - 65536 % frameBytes;
    int link = 0;
    long got = ov_read(&file_->vf, reinterpret_cast<char*>(out + done * channels_), int(want),
                       /*bigendian=*/0, /*word=*/2, /*sgned=*/1, &link);
    if (got > 0) {
      vorbis_info* info = ov_info(&file_->vf, link);
      if (info == nullptr || info->channels != channels_ || info->rate != rate_) {
        close();  // a chained file whose format changes midway: not ours to play
        break;
      }
      done += std::size_t(got) / frameBytes;
      samplesSinceStart_ = true;
      failures = 0;
    } else if (got == 0) {
      // End of the stream: go on from the first sample, so the join is exact.
      // A pass with no sample at all means there is nothing to loop.
      if (!samplesSinceStart_ || ov_pcm_seek(&file_->vf, 0) != 0) close();
      samplesSinceStart_ = false;
    } else if (got == OV_HOLE && ++failures < 16) {
      continue;  // a gap in the data: the decoder resynchronises by itself
    } else {
      close();
    }
  }
  return done;
}

}  // namespace platform
