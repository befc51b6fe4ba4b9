/*
 * Builds the audio tests' input: it synthesizes interleaved 16-bit samples, encodes them to Ogg
 * Vorbis, and moves whole files in and out of strings so that a test can cut or patch them.
 * Samples usually go from the sine generator to the encoder, which writes to a path inside a
 * scratch directory. That directory is deleted with its object, so the object has to outlive every
 * use of the files. The functions share no state.
 */
#pragma once
// Small sound files that the audio tests make for themselves: Ogg Vorbis
// music written with libvorbisenc, and a scratch directory to keep them in.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ogg_pages.h"

namespace audio_test {

// `samples` are interleaved, `channels` per frame, full scale ±32767.
inline bool writeOgg(const std::filesystem::path& path, int channels, int rate,
                     const std::vector<std::int16_t>& samples) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, 0.6f) != 0) {
    vorbis_info_clear(&vi);
    std::fclose(out);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page page;
  // Flushing forces the headers out even though they do not fill a page, so the audio packets
  // start on a fresh page, as Vorbis in Ogg requires.
  while (ogg_stream_flush(&os, &page) != 0) {
    std::fwrite(page.header, 1, std::size_t(page.header_len), out);
    std::fwrite(page.body, 1, std::size_t(page.body_len), out);
  }
  const std::size_t frames = samples.size() / std::size_t(channels);
  std::size_t pos = 0;
  bool eos = false;
  while (!eos) {
    // 5513 frames go in as five chunks of 1024 and one of 393. The next pass gets n == 0, which
    // tells the encoder that the input has ended; it then marks its last packet as end of stream,
    // and only that page ends the outer loop.
    const std::size_t n = std::min<std::size_t>(1024, frames - pos);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, int(n));
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buf[c][i] = float(samples[(pos + i) * std::size_t(channels) + std::size_t(c)]) / 32768.0f;
      vorbis_analysis_wrote(&vd, int(n));
      pos += n;
    }
    // One chunk may complete no block or several, so drain them all before submitting more.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &page) != 0) {
          std::fwrite(page.header, 1, std::size_t(page.header_len), out);
          std::fwrite(page.body, 1, std::size_t(page.body_len), out);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return std::fclose(out) == 0;
}

// A sine of `hz` at `amplitude` (0..1), the same on every channel, phase
// shifted by a quarter turn per channel so the channels differ.
inline std::vector<std::int16_t> sine(int channels, int rate, int frames, double hz,
                                      double amplitude) {
  std::vector<std::int16_t> s(std::size_t(frames) * std::size_t(channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[std::size_t(i) * std::size_t(channels) + std::size_t(c)] = std::int16_t(
          std::lround(32767.0 * amplitude * std::sin(2 * M_PI * hz * i / rate + c * M_PI / 2)));
  return s;
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tiberlund-audio-XXXXXX").string();
    // mkdtemp fills in the X's inside tmpl itself. On failure the path stays empty, and the
    // destructor then removes nothing.
    path_ = mkdtemp(tmpl.data()) ? std::filesystem::path(tmpl) : std::filesystem::path();
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes can be read back on
  // return.
  std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace audio_test
