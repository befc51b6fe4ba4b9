// Starts a program and tells, from outside and the same way for any X
// program, when its window first showed its finished first picture.
//
//   frame_watch [--quiet-ms N] [--limit-ms N] -- PROGRAM [ARG ...]
//
// It watches every top-level window made after the start with the X DAMAGE
// extension and, after each batch of drawing, takes the picture of the
// program's own window (found by _NET_WM_PID) with MIT-SHM. When no drawing
// has come for --quiet-ms (default 700) the last picture is the window's
// settled look; the first frame is the time of the last drawing before the
// first picture that already looked like it. The program goes on running.
//
// Prints to stdout, one line each: "pid N" at once, then after settling
// "start <realtime s>", "mapped <ms>", "first-damage <ms>",
// "first-frame <ms>", "grabs <n>", "size <w>x<h>", "done". Times are from
// just before fork().
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

#define MAX_TOP 64
#define MAX_GRABS 4096

static Display* dpy;
static Atom pid_atom;
static pid_t child;
static Window client;
static int client_w, client_h;
static XImage* image;
static XShmSegmentInfo shm;

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static pid_t window_pid(Window w) {
  Atom type;
  int format;
  unsigned long n = 0, after = 0;
  unsigned char* data = NULL;
  pid_t pid = 0;
  if (XGetWindowProperty(dpy, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                         &data) == Success &&
      data && n == 1 && format == 32)
    pid = (pid_t)(*(unsigned long*)data);
  if (data) XFree(data);
  return pid;
}

static int viewable(Window w, int* width, int* height);

static int is_client(Window w) {
  int width, height;
  return window_pid(w) == child && viewable(w, &width, &height);
}

// The program's shown window among the top-level windows and their
// children (a toolkit's hidden leader window carries the pid too).
static Window find_client(Window* tops, int ntops) {
  for (int i = 0; i < ntops; ++i) {
    if (is_client(tops[i])) return tops[i];
    Window root, parent, *kids = NULL;
    unsigned int nk = 0;
    if (XQueryTree(dpy, tops[i], &root, &parent, &kids, &nk)) {
      for (unsigned int k = 0; k < nk; ++k)
        if (is_client(kids[k])) {
          Window w = kids[k];
          XFree(kids);
          return w;
        }
      if (kids) XFree(kids);
    }
  }
  return 0;
}

static int viewable(Window w, int* width, int* height) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a)) return 0;
  *width = a.width;
  *height = a.height;
  return a.map_state == IsViewable;
}

static uint64_t grab(void) {
  int w = 0, h = 0;
  if (!viewable(client, &w, &h)) return 0;
  if (!image || w != client_w || h != client_h) {
    if (image) {
      XShmDetach(dpy, &shm);
      XDestroyImage(image);
      shmdt(shm.shmaddr);
      shmctl(shm.shmid, IPC_RMID, NULL);
    }
    int screen = DefaultScreen(dpy);
    image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap,
                            NULL, &shm, w, h);
    shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * h, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(dpy, &shm);
    client_w = w;
    client_h = h;
  }
  if (!XShmGetImage(dpy, client, image, 0, 0, AllPlanes)) return 0;
  uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = (const uint32_t*)(image->data + (size_t)y * image->bytes_per_line);
    for (int x = 0; x < w; ++x) hash = (hash ^ (row[x] & 0xFFFFFFu)) * 1099511628211ull;
  }
  return hash | 1;  // never 0: 0 means "no picture"
}

int main(int argc, char** argv) {
  double quiet_ms = 700, limit_ms = 10000;
  int first = 1;
  for (; first < argc; ++first) {
    if (!strcmp(argv[first], "--")) {
      ++first;
      break;
    } else if (!strcmp(argv[first], "--quiet-ms") && first + 1 < argc) {
      quiet_ms = atof(argv[++first]);
    } else if (!strcmp(argv[first], "--limit-ms") && first + 1 < argc) {
      limit_ms = atof(argv[++first]);
    } else {
      fprintf(stderr, "usage: frame_watch [--quiet-ms N] [--limit-ms N] -- PROGRAM [ARG ...]\n");
      return 2;
    }
  }
  if (first >= argc) {
    fprintf(stderr, "frame_watch: no program\n");
    return 2;
  }
  dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "frame_watch: cannot open the display\n");
    return 2;
  }
  int dmg_event = 0, dmg_error = 0;
  if (!XDamageQueryExtension(dpy, &dmg_event, &dmg_error) || !XShmQueryExtension(dpy)) {
    fprintf(stderr, "frame_watch: the X server lacks DAMAGE or MIT-SHM\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  pid_atom = XInternAtom(dpy, "_NET_WM_PID", False);
  Window root = DefaultRootWindow(dpy);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  struct timespec real;
  clock_gettime(CLOCK_REALTIME, &real);
  double t0 = now_ms();
  child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    close(ConnectionNumber(dpy));
    execvp(argv[first], argv + first);
    _exit(127);
  }
  printf("pid %d\n", (int)child);
  fflush(stdout);

  Window tops[MAX_TOP];
  int ntops = 0;
  double mapped = -1, first_damage = -1, last_damage = -1;
  static double grab_after[MAX_GRABS];  // time of the last drawing before each picture
  static uint64_t grab_hash[MAX_GRABS];
  int ngrabs = 0;
  for (;;) {
    double t = now_ms() - t0;
    if (t > limit_ms) break;
    if (last_damage >= 0 && t - last_damage > quiet_ms) break;
    if (!XPending(dpy)) {
      struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
      poll(&p, 1, 20);
      continue;
    }
    int drawn = 0;
    double drawn_at = 0;
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      double at = now_ms() - t0;
      if (ev.type == CreateNotify && ev.xcreatewindow.parent == root && ntops < MAX_TOP) {
        tops[ntops++] = ev.xcreatewindow.window;
        XDamageCreate(dpy, ev.xcreatewindow.window, XDamageReportNonEmpty);
      } else if (ev.type == MapNotify && client && ev.xmap.window == client && mapped < 0) {
        mapped = at;
      } else if (ev.type == dmg_event + XDamageNotify) {
        XDamageNotifyEvent* d = (XDamageNotifyEvent*)&ev;
        XDamageSubtract(dpy, d->damage, None, None);
        drawn = 1;
        drawn_at = at;
      }
    }
    if (!drawn) continue;
    if (!client) {
      client = find_client(tops, ntops);
      if (client) {
        XSelectInput(dpy, client, StructureNotifyMask);
        int w, h;
        if (viewable(client, &w, &h) && mapped < 0) mapped = drawn_at;
      }
    }
    if (!client) continue;
    uint64_t h = grab();
    if (!h) continue;
    if (first_damage < 0) first_damage = drawn_at;
    last_damage = drawn_at;
    if (ngrabs < MAX_GRABS) {
      grab_after[ngrabs] = drawn_at;
      grab_hash[ngrabs] = h;
      ++ngrabs;
    }
  }
  double frame = -1;
  if (ngrabs > 0) {
    uint64_t settled = grab();
    if (!settled) settled = grab_hash[ngrabs - 1];
    for (int i = 0; i < ngrabs; ++i)
      if (grab_hash[i] == settled) {
        frame = grab_after[i];
        break;
      }
  }
  printf("start %ld.%06ld\n", (long)real.tv_sec, real.tv_nsec / 1000);
  printf("mapped %.1f\nfirst-damage %.1f\nfirst-frame %.1f\ngrabs %d\nsize %dx%d\ndone\n", mapped,
         first_damage, frame, ngrabs, client_w, client_h);
  fflush(stdout);
  if (image) {
    XShmDetach(dpy, &shm);
    XDestroyImage(image);
    shmdt(shm.shmaddr);
    shmctl(shm.shmid, IPC_RMID, NULL);
  }
  XCloseDisplay(dpy);
  return frame >= 0 ? 0 : 1;
}
