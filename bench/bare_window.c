// The floor for the window benchmark: a bare SDL2 window of the game's size
// and colour (at a factor: bare_window 2), drawn once with the software
// renderer, then waiting for events until it is closed. Prints "bare-trace
// frame 1 <realtime s>" to stderr after the first present, like the game's
// frame trace.
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char** argv) {
  int k = argc > 1 ? atoi(argv[1]) : 1;
  if (k < 1 || k > 4) k = 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 592 * k,
                                   460 * k, SDL_WINDOW_BORDERLESS);
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE) : NULL;
  if (!r) {
    fprintf(stderr, "bare_window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetRenderDrawColor(r, 0, 85, 125, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  fprintf(stderr, "bare-trace frame 1 %ld.%06ld\n", (long)ts.tv_sec, ts.tv_nsec / 1000);
  for (SDL_Event ev; SDL_WaitEvent(&ev);) {
    if (ev.type == SDL_QUIT) break;
    if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_EXPOSED) {
      SDL_RenderClear(r);
      SDL_RenderPresent(r);
    }
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
