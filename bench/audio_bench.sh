#!/usr/bin/env bash
# The audio's cost: the real game idle with and without its music, with
# hostile music files, and the audio alone with its switches.
#
#   bench/audio_bench.sh [path/to/tiberlund]        (default: build/tiberlund)
#   IDLE_SECONDS=10 RUNS=3 BUILD_DIR=build-audio-bench bench/audio_bench.sh
#
# Stage 1, the game: the real binary under an Xvfb of its own, in a copy of the
# game's files, left alone for IDLE_SECONDS after start-up (median of RUNS):
#   CPU          CPU time of all its threads per second (/proc/PID/task/*/schedstat)
#   wake-ups     context switches of all its threads per second (each wake-up
#                ends in one: /proc/PID/task/*/status, voluntary + involuntary)
#   peak memory  VmHWM after the idle period
#   click, quit  a click on the Cross icon: from the release reaching the game
#                to the next frame; a click on Quit: until the process has ended
# with SDL's dummy driver (with the music file, and without it), with no sound
# device at all (a driver that does not exist), with a PulseAudio server that
# the benchmark starts itself (a null sink at 48 kHz, a private runtime
# directory, stopped at the end), and with four hostile music files: a FIFO,
# the music followed by 256 MB of junk (a sparse file), the music with its
# rate patched to 1 Hz, and a one-frame stream.
#
# Stage 2, the audio alone: a probe that links the game's own platform::Audio,
# started as the window starts it, on the dummy driver and on the PulseAudio
# server. It idles with the music playing, with the music switched off, with
# the effects switched off, and with both off, and reports the same CPU and
# wake-up figures, the longest call the window's thread made into the audio,
# and the delay from an effect's request to the device's callback handing its
# first frame over (30 clicks at random moments over the music; the probe
# stands in for SDL_OpenAudioDevice and takes the music, decoded alongside,
# out of what the callback mixed).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
GAME=$(realpath -m "${1:-$ROOT/build/tiberlund}")
BUILD=${BUILD_DIR:-$ROOT/build-audio-bench}
IDLE=${IDLE_SECONDS:-10}
RUNS=${RUNS:-3}
PY=/usr/bin/python3
[[ -x $GAME ]] || { echo "no game binary at $GAME (build it first, or pass its path)" >&2; exit 2; }
for tool in Xvfb xdotool "$PY"; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
HAVE_PULSE=1
command -v pulseaudio >/dev/null || {
  HAVE_PULSE=0
  echo "note: no pulseaudio here; the PulseAudio rows are left out (apt-get install pulseaudio)" >&2
}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTIBERLUND_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target tiberlund_sound -j"$(nproc)" >/dev/null

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

cat >"$WORK/audio_probe.cpp" <<'EOF'
#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/audio.h"
#include "platform/sound/vorbis_loop.h"

using Clock = std::chrono::steady_clock;

namespace {

// What the game's callback mixed, seen from a wrapper around it.
SDL_AudioCallback gameCallback = nullptr;
std::atomic<long long> mixedBytes{0};
std::mutex seenLock;
std::unique_ptr<platform::VorbisLoop> shadow;  // the music, decoded alongside
bool musicSeen = false;
std::vector<std::int16_t> shadowBuf;
std::atomic<bool> effectWatch{false};
std::atomic<long long> effectSeenNs{0};

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void wrapped(void* userdata, Uint8* stream, int len) {
  gameCallback(userdata, stream, len);
  mixedBytes += len;
  std::lock_guard<std::mutex> lk(seenLock);
  auto* s = reinterpret_cast<std::int16_t*>(stream);
  const std::size_t n = std::size_t(len) / 2;
  bool any = std::any_of(s, s + n, [](std::int16_t v) { return v != 0; });
  bool effect = false;
  if (shadow && shadow->playable()) {
    if (!musicSeen && any) musicSeen = true;  // the music starts with a buffer of its own
    if (musicSeen) {
      shadowBuf.resize(n);
      shadow->read(shadowBuf.data(), n / std::size_t(shadow->channels()));
      for (std::size_t i = 0; i < n && !effect; ++i) effect = s[i] != shadowBuf[i];
    }
  } else {
    effect = any;
  }
  if (effect && effectWatch.exchange(false)) effectSeenNs = nowNs();
}

}  // namespace

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                                 const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes) {
  using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
  static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
  SDL_AudioSpec want = *desired;
  gameCallback = desired->callback;
  if (gameCallback) want.callback = wrapped;
  return real(device, iscapture, &want, obtained, allowed_changes);
}

namespace {

struct Usage {
  double cpuNs = 0;
  long long switches = 0;
};

Usage usage() {
  Usage u;
  DIR* d = opendir("/proc/self/task");
  if (!d) return u;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string base = std::string("/proc/self/task/") + e->d_name;
    double ns = 0;
    std::ifstream(base + "/schedstat") >> ns;
    u.cpuNs += ns;
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        u.switches += std::atoll(line.c_str() + line.find(':') + 1);
  }
  closedir(d);
  return u;
}

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

double longestCallMs = 0;
template <class F>
void timed(F f) {
  const auto t0 = Clock::now();
  f();
  longestCallMs = std::max(longestCallMs, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
}

// A one-frame stereo stream, written with libvorbisenc.
int writeOneFrame(const char* path) {
  std::FILE* out = std::fopen(path, "wb");
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, 2, 44100, 0.4f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 1);
  ogg_packet h[3];
  vorbis_analysis_headerout(&vd, &vc, &h[0], &h[1], &h[2]);
  for (auto& p : h) ogg_stream_packetin(&os, &p);
  ogg_page page;
  auto put = [&] {
    std::fwrite(page.header, 1, std::size_t(page.header_len), out);
    std::fwrite(page.body, 1, std::size_t(page.body_len), out);
  };
  while (ogg_stream_flush(&os, &page)) put();
  float** buf = vorbis_analysis_buffer(&vd, 1);
  buf[0][0] = 0.3f;
  buf[1][0] = -0.3f;
  vorbis_analysis_wrote(&vd, 1);
  vorbis_analysis_wrote(&vd, 0);
  while (vorbis_analysis_blockout(&vd, &vb) == 1) {
    vorbis_analysis(&vb, nullptr);
    vorbis_bitrate_addblock(&vb);
    ogg_packet op;
    while (vorbis_bitrate_flushpacket(&vd, &op)) {
      ogg_stream_packetin(&os, &op);
      while (ogg_stream_pageout(&os, &page)) put();
    }
  }
  while (ogg_stream_flush(&os, &page)) put();
  return std::fclose(out) == 0 ? 0 : 1;
}

// The music with its identification header's rate set to `rate`, checksum mended.
int patchRate(const char* in, const char* outPath, unsigned rate) {
  std::ifstream f(in, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(f)), {});
  if (s.size() < 58 || s.compare(28, 7, "\x01vorbis") != 0) return 1;
  for (int i = 0; i < 4; ++i) s[std::size_t(40 + i)] = char(rate >> (8 * i));
  ogg_page page;
  page.header = reinterpret_cast<unsigned char*>(&s[0]);
  page.header_len = 28;
  page.body = reinterpret_cast<unsigned char*>(&s[28]);
  page.body_len = static_cast<unsigned char>(s[27]);
  ogg_page_checksum_set(&page);
  std::ofstream(outPath, std::ios::binary) << s;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "music";
  if (mode == "one-frame") return writeOneFrame(argv[2]);
  if (mode == "patch-rate") return patchRate(argv[2], argv[3], unsigned(std::atol(argv[4])));
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
    return 1;
  }
  std::unique_ptr<platform::Audio> audio;
  timed([&] { audio = std::make_unique<platform::Audio>(); });
  timed([&] { audio->begin(); });
  timed([&] { audio->music().start(); });
  if (mode == "music-off" || mode == "both-off") timed([&] { audio->music().setEnabled(false); });
  if (mode == "effects-off" || mode == "both-off") timed([&] { audio->sound().setEnabled(false); });
  audio->settle(std::chrono::seconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // settle

  if (mode == "delay") {
    {
      std::lock_guard<std::mutex> lk(seenLock);
      shadow = std::make_unique<platform::VorbisLoop>("data/music.ogg");
      musicSeen = false;
    }
    // Clicks at random moments, each after the last click has sounded out.
    std::mt19937 random(1);
    std::vector<double> delays;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 30; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(150000 + random() % 200000));
      effectSeenNs = 0;
      effectWatch = true;
      const long long asked = nowNs();
      timed([&] { audio->sound().play("klik"); });
      for (int w = 0; w < 400 && effectSeenNs == 0; ++w)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (effectSeenNs) delays.push_back(double(effectSeenNs - asked) / 1e6);
    }
    double sum = 0, most = 0;
    for (double d : delays) {
      sum += d;
      most = std::max(most, d);
    }
    std::printf("mode=delay clicks=%zu heard=%zu mean_ms=%.1f max_ms=%.1f longest_call_ms=%.2f\n",
                std::size_t(30), delays.size(), delays.empty() ? 0 : sum / double(delays.size()),
                most, longestCallMs);
  } else {
    const Usage a = usage();
    const long long mixed0 = mixedBytes;
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    const Usage b = usage();
    std::printf("mode=%s cpu_ms_per_s=%.2f wakeups_per_s=%.1f hwm_kb=%ld mixed_frames_per_s=%.0f "
                "longest_call_ms=%.2f",
                mode.c_str(), (b.cpuNs - a.cpuNs) / 1e6 / wall, double(b.switches - a.switches) / wall,
                statusKb("VmHWM:"), double(mixedBytes - mixed0) / 4 / wall, longestCallMs);
  }
  const auto t0 = Clock::now();
  audio.reset();
  std::printf(" end_ms=%.1f\n",
              std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  SDL_Quit();
  return 0;
}
EOF

read -r -a LIBS <<<"$(pkg-config --libs sdl2 vorbisfile vorbisenc vorbis ogg)"
g++ -std=c++20 -O2 -I"$ROOT/src" $(pkg-config --cflags sdl2) "$WORK/audio_probe.cpp" \
  "$BUILD/libtiberlund_sound.a" "$BUILD/libtiberlund_assets.a" "$BUILD/libtiberlund_ui.a" \
  "${LIBS[@]}" -ldl -lpthread -o "$WORK/audio_probe"

# The music files.
MUSIC=$ROOT/data/music.ogg
mkdir -p "$WORK/files"
"$WORK/audio_probe" one-frame "$WORK/files/one-frame.ogg"
"$WORK/audio_probe" patch-rate "$MUSIC" "$WORK/files/rate-1hz.ogg" 1

# A PulseAudio server of our own.
PULSE_ENV=()
if ((HAVE_PULSE)); then
  mkdir -p "$WORK/pulse/runtime" "$WORK/pulse/home"
  chmod 700 "$WORK/pulse/runtime"
  XDG_RUNTIME_DIR=$WORK/pulse/runtime HOME=$WORK/pulse/home pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 --log-target=file:"$WORK/pulse/log" \
    -L "module-null-sink sink_name=bench rate=48000" -L module-native-protocol-unix \
    2>/dev/null &
  PIDS+=($!)
  for _ in $(seq 100); do [[ -S $WORK/pulse/runtime/pulse/native ]] && break; sleep 0.05; done
  PULSE_ENV=(SDL_AUDIODRIVER=pulseaudio "PULSE_SERVER=unix:$WORK/pulse/runtime/pulse/native"
             "XDG_RUNTIME_DIR=$WORK/pulse/runtime" "HOME=$WORK/pulse/home")
fi

# Stage 2 first: no X server needed.
echo "== the audio alone (platform::Audio in a probe), ${IDLE} s idle each"
probe() {  # name, then env assignments, then probe arguments
  local name=$1; shift
  local dir=$WORK/probe-$name
  rm -rf "$dir"; mkdir -p "$dir/data"
  cp "$MUSIC" "$dir/data/music.ogg"
  (cd "$dir" && env SDL_VIDEODRIVER=dummy "$@") | sed "s/^/$name: /"
}
for mode in music music-off effects-off both-off delay; do
  probe "dummy" SDL_AUDIODRIVER=dummy "$WORK/audio_probe" "$mode" "$IDLE"
  if ((HAVE_PULSE)); then probe "pulse" "${PULSE_ENV[@]}" "$WORK/audio_probe" "$mode" "$IDLE"; fi
done

# Stage 1: the game.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
PIDS+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s $WORK/display ]] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$WORK/display")"

echo "== the game ($GAME), ${IDLE} s idle, median of $RUNS runs"
"$PY" - "$GAME" "$ROOT" "$WORK" "$IDLE" "$RUNS" "$HAVE_PULSE" "${PULSE_ENV[@]}" <<'EOF'
import os, shutil, signal, statistics, subprocess, sys, time

game, root, work, idle, runs, have_pulse = sys.argv[1:7]
pulse_env = dict(kv.split("=", 1) for kv in sys.argv[7:])
idle, runs = float(idle), int(runs)
CROSS = (26 + 348 + 15, 21 + 135 + 15)
QUIT = (411 + 52, 76 + 21 * 4 + 10)


def usage(pid):
    cpu = switches = 0
    for t in os.listdir(f"/proc/{pid}/task"):
        try:
            cpu += int(open(f"/proc/{pid}/task/{t}/schedstat").read().split()[0])
            for line in open(f"/proc/{pid}/task/{t}/status"):
                if "ctxt_switches" in line:
                    switches += int(line.split()[1])
        except OSError:
            pass
    return cpu, switches


def hwm(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return 0


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True).stdout


def prepare(kind, gdir):
    music = os.path.join(gdir, "data", "music.ogg")
    if kind == "no music file":
        os.remove(music)
    elif kind == "FIFO":
        os.remove(music)
        os.mkfifo(music)
    elif kind == "256 MB of junk":
        os.truncate(music, os.path.getsize(music) + (256 << 20))
    elif kind == "rate 1 Hz":
        shutil.copy(os.path.join(work, "files", "rate-1hz.ogg"), music)
    elif kind == "one frame":
        shutil.copy(os.path.join(work, "files", "one-frame.ogg"), music)


def one_run(kind, env_extra):
    gdir = os.path.join(work, "game")
    shutil.rmtree(gdir, ignore_errors=True)
    shutil.copytree(os.path.join(root, "data"), os.path.join(gdir, "data"))
    for name in ("cursor.cur", "Manual.html"):
        shutil.copy(os.path.join(root, name), gdir)
    prepare(kind, gdir)
    env = dict(os.environ, TIBERLUND_TRACE_FRAMES="1")
    env.update(env_extra)
    trace = os.path.join(work, "trace")
    xdotool("mousemove", "0", "0")
    with open(trace, "w") as err:
        p = subprocess.Popen([game], cwd=gdir, env=env, stderr=err, stdout=subprocess.DEVNULL)
    try:
        for _ in range(300):
            if "tiberlund-trace frame" in open(trace).read():
                break
            time.sleep(0.01)
        time.sleep(1.5)  # start-up, the activation, the audio's start
        c0, s0 = usage(p.pid)
        t0 = time.monotonic()
        time.sleep(idle)
        c1, s1 = usage(p.pid)
        wall = time.monotonic() - t0
        peak = hwm(p.pid)
        threads = len(os.listdir(f"/proc/{p.pid}/task"))
        wid = xdotool("search", "--onlyvisible", "--name", "^Tiberlund$").split()[0]
        geo = dict(l.split("=") for l in xdotool("getwindowgeometry", "--shell", wid).split())
        x, y = int(geo["X"]), int(geo["Y"])
        frames_before = open(trace).read().count("tiberlund-trace frame")
        xdotool("mousemove", "--sync", str(x + CROSS[0]), str(y + CROSS[1]), "click", "1")
        click = float("nan")
        for _ in range(300):
            lines = open(trace).read().splitlines()
            rel = [float(l.split()[3]) for l in lines if l.startswith("tiberlund-trace release")]
            frames = [float(l.split()[3]) for l in lines if l.startswith("tiberlund-trace frame")]
            later = [f for f in frames[frames_before:] if rel and f >= rel[0]]
            if later:
                click = (later[0] - rel[0]) * 1000
                break
            time.sleep(0.01)
        time.sleep(0.3)
        q0 = time.monotonic()
        xdotool("mousemove", "--sync", str(x + QUIT[0]), str(y + QUIT[1]), "click", "1")
        try:
            p.wait(timeout=20)
            quit_ms = (time.monotonic() - q0) * 1000
        except subprocess.TimeoutExpired:
            quit_ms = float("inf")
        return [(c1 - c0) / 1e6 / wall, (s1 - s0) / wall, peak / 1024, click, quit_ms, threads]
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()


rows = [("dummy, music", {"SDL_AUDIODRIVER": "dummy"}, "music"),
        ("dummy, no music file", {"SDL_AUDIODRIVER": "dummy"}, "no music file"),
        ("no sound device", {"SDL_AUDIODRIVER": "no-such-driver"}, "music")]
if have_pulse == "1":
    rows += [("PulseAudio, music", pulse_env, "music"),
             ("PulseAudio, no music file", pulse_env, "no music file")]
rows += [(f"dummy, {k}", {"SDL_AUDIODRIVER": "dummy"}, k)
         for k in ("FIFO", "256 MB of junk", "rate 1 Hz", "one frame")]
print(f"{'':30s} {'CPU ms/s':>9s} {'wake-ups/s':>10s} {'peak MB':>8s} {'click ms':>9s} "
      f"{'quit ms':>8s} {'threads':>7s}")
for name, env_extra, kind in rows:
    got = [one_run(kind, env_extra) for _ in range(runs)]
    med = [statistics.median(col) for col in zip(*got)]
    print(f"{name:30s} {med[0]:9.2f} {med[1]:10.1f} {med[2]:8.1f} {med[3]:9.2f} {med[4]:8.0f} "
          f"{med[5]:7.0f}", flush=True)
EOF
