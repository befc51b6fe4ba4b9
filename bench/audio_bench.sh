#!/usr/bin/env bash
# The audio's cost while the music plays and the game is idle.
#
#   bench/audio_bench.sh [music.ogg]      (default: data/music.ogg)
#   DURATION=30 BUILD_DIR=build-audio-bench SDL_AUDIODRIVER=dummy bench/audio_bench.sh
#
# Builds the platform library, then a small probe that links the game's own
# audio code and runs it three ways, each for DURATION seconds of idling:
#   none     SDL video up, no audio at all: the silent game's baseline;
#   effects  the audio device open and the four effects decoded, no music;
#   music    the same with the music started.
# The probe counts what the game's mixer hands the device by standing in for
# SDL_OpenAudioDevice and wrapping the callback it is given.
# It reports the CPU time of the audio thread (target: at most 1 % of one
# core) and the resident memory beyond "none" (target: at most 4 MB). SDL's
# "dummy" audio driver pulls samples at the device's real rate, so the
# thread decodes, converts and mixes exactly as it would on a sound card.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD_DIR:-$ROOT/build-audio-bench}
DURATION=${DURATION:-30}
MUSIC=${1:-$ROOT/data/music.ogg}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy}

[[ -f "$MUSIC" ]] || { echo "no music file at $MUSIC" >&2; exit 1; }

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTIBERLUND_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target tiberlund_platform -j"$(nproc)" >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/game/data"
cp "$MUSIC" "$WORK/game/data/music.ogg"

cat >"$WORK/audio_probe.cpp" <<'EOF'
#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/audio.h"
#include "platform/vorbis_loop.h"

namespace {

std::atomic<long long> mixedBytes{0};
SDL_AudioSpec opened{};
bool deviceOpen = false;
SDL_AudioCallback gameCallback = nullptr;
void countMixed(void* userdata, Uint8* stream, int len) {
  gameCallback(userdata, stream, len);
  mixedBytes += len;
}

}  // namespace

// Stands in for SDL's own function (the game's audio code, linked statically,
// resolves to this one): counts what the game's callback mixes, then opens the
// device with SDL as usual.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                                 const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes) {
  using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
  static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
  SDL_AudioSpec want = *desired;
  gameCallback = desired->callback;
  if (gameCallback) want.callback = countMixed;
  SDL_AudioDeviceID id = real(device, iscapture, &want, obtained, allowed_changes);
  if (id) {
    deviceOpen = true;
    opened = allowed_changes == 0 || !obtained ? *desired : *obtained;
  }
  return id;
}

namespace {

// CPU time of each thread of this process, in seconds, by thread name.
std::map<std::string, double> threadCpu() {
  std::map<std::string, double> out;
  DIR* d = opendir("/proc/self/task");
  if (!d) return out;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string base = std::string("/proc/self/task/") + e->d_name;
    std::string name;
    std::getline(std::ifstream(base + "/comm"), name);
    double ns = 0;
    std::ifstream(base + "/schedstat") >> ns;  // first field: time on a CPU, ns
    out[name + "#" + e->d_name] = ns / 1e9;
  }
  closedir(d);
  return out;
}

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "music";
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
    return 1;
  }
  std::unique_ptr<platform::Audio> audio;
  if (mode != "none") {
    audio = std::make_unique<platform::Audio>();
  }
  if (mode == "music") audio->music().start();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // settle

  const auto before = threadCpu();
  const long long mixedBefore = mixedBytes;
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto after = threadCpu();

  double audioCpu = 0, otherCpu = 0;
  for (const auto& [name, cpu] : after) {
    double used = cpu - (before.count(name) ? before.at(name) : 0.0);
    (name.rfind("SDLAudio", 0) == 0 ? audioCpu : otherCpu) += used;
  }
  const bool open = audio && deviceOpen;
  const int rate = opened.freq, channels = opened.channels;
  const SDL_AudioFormat format = opened.format;
  const double frameBytes = open ? channels * (SDL_AUDIO_BITSIZE(format) / 8) : 1;
  std::printf("mode=%s seconds=%.1f audio_thread_cpu_s=%.4f audio_thread_pct=%.3f "
              "other_threads_cpu_s=%.4f rss_kb=%ld hwm_kb=%ld device=%s",
              mode.c_str(), wall, audioCpu, 100.0 * audioCpu / wall, otherCpu,
              statusKb("VmRSS:"), statusKb("VmHWM:"), open ? "open" : "none");
  if (open)
    std::printf(" device_rate=%d device_channels=%d mixed_frames_per_s=%.0f", rate, channels,
                double(mixedBytes - mixedBefore) / frameBytes / wall);
  std::printf("\n");
  audio.reset();
  SDL_Quit();
  return 0;
}
EOF

# The music file as the decoder sees it.
cat >"$WORK/music_info.cpp" <<'EOF'
#include <vorbis/vorbisfile.h>
#include <cstdio>
int main(int, char** argv) {
  OggVorbis_File vf;
  if (ov_fopen(argv[1], &vf) != 0) { std::printf("unreadable\n"); return 1; }
  vorbis_info* vi = ov_info(&vf, -1);
  std::printf("%d channel(s), %ld Hz, %.1f s, %.0f kbit/s nominal\n", vi->channels, vi->rate,
              ov_time_total(&vf, -1), vi->bitrate_nominal / 1000.0);
  ov_clear(&vf);
  return 0;
}
EOF

read -r -a LIBS <<<"$(pkg-config --libs sdl2 SDL2_ttf SDL2_image vorbisfile fontconfig x11 xext)"
g++ -std=c++20 -O2 -I"$ROOT/src" $(pkg-config --cflags sdl2) "$WORK/audio_probe.cpp" \
  "$BUILD/libtiberlund_platform.a" "$BUILD/libtiberlund_assets.a" "$BUILD/libtiberlund_ui.a" \
  "${LIBS[@]}" -ldl -lpthread -o "$WORK/audio_probe"
g++ -O2 "$WORK/music_info.cpp" $(pkg-config --libs vorbisfile) -o "$WORK/music_info"

echo "music: $MUSIC: $("$WORK/music_info" "$MUSIC")"
echo "cpu: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), driver $SDL_AUDIODRIVER, ${DURATION} s each"
cd "$WORK/game"
declare -A RSS
for mode in none effects music; do
  line=$("$WORK/audio_probe" "$mode" "$DURATION")
  echo "$line"
  RSS[$mode]=$(sed -n 's/.*rss_kb=\([0-9]*\).*/\1/p' <<<"$line")
  [[ $mode == music ]] && PCT=$(sed -n 's/.*audio_thread_pct=\([0-9.]*\).*/\1/p' <<<"$line")
done
EXTRA=$((RSS[music] - RSS[none]))
echo "summary: audio thread ${PCT} % of one core with the music playing (target <= 1 %);" \
  "memory beyond the silent program $((EXTRA / 1024)).$(((EXTRA % 1024) * 10 / 1024)) MB (${EXTRA} kB, target <= 4 MB)"
