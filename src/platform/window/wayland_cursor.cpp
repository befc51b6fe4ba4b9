/*
 * Keeps one cursor surface and one current buffer, drawn from a picture or taken from a cursor
 * theme, and gives them to the compositor whenever the pointer is inside. The compositor's enter
 * and leave events arrive while globals_ dispatches; they only record the serial and flags, and
 * update() then calls set(), which does the protocol work. The show functions choose a buffer and
 * call set() at once. An empty buffer_ means that no cursor of ours is set.
 */
#include "platform/window/wayland_cursor.h"

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace platform {

namespace {

WaylandCursor* of(void* data) { return static_cast<WaylandCursor*>(data); }

void pointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
  of(data)->entered(serial);
}
void pointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) { of(data)->left(); }
void pointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void pointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void pointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
// The events of a pointer of version 3, the version the seat is bound at;
// the later ones never come.
const wl_pointer_listener kPointerListener{pointerEnter, pointerLeave, pointerMotion, pointerButton,
                                           pointerAxis,  nullptr,      nullptr,       nullptr,
                                           nullptr,      nullptr};

struct Seat {
  uint32_t capabilities = 0;
};
void seatCapabilities(void* data, wl_seat*, uint32_t caps) {
  if (data) static_cast<Seat*>(data)->capabilities = caps;  // none after the start
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{seatCapabilities, seatName};

// The theme's size at factor 1: XCURSOR_SIZE, as SDL and the toolkits read it.
int themeSize() {
  const char* size = std::getenv("XCURSOR_SIZE");
  const int n = size ? std::atoi(size) : 0;
  // atoi gives 0 for text that is no number, so that falls back to 24 like an unset variable or a
  // size above 256.
  return n > 0 && n <= 256 ? n : 24;
}

}  // namespace

std::unique_ptr<WaylandCursor> WaylandCursor::make(SDL_Window* window) {
  wl_display* display = nullptr;
  wl_surface* surface = nullptr;
  if (!waylandSurfaceOf(window, display, surface)) return nullptr;
  std::unique_ptr<WaylandCursor> c(new WaylandCursor);
  c->globals_ = WaylandGlobals::make(display, false, true);
  if (!c->globals_ || !c->globals_->seat) return nullptr;
  Seat seat;
  wl_seat_add_listener(c->globals_->seat, &kSeatListener, &seat);
  c->globals_->dispatch(true);  // what the seat has
  // `seat` is a local of this function, so a capabilities event that comes later must find null
  // here, not the address of a dead object.
  wl_proxy_set_user_data(reinterpret_cast<wl_proxy*>(c->globals_->seat), nullptr);
  if (!(seat.capabilities & WL_SEAT_CAPABILITY_POINTER)) return nullptr;
  c->pointer_ = wl_seat_get_pointer(c->globals_->seat);
  // The listener holds the object's address, which stays the same when the unique_ptr is returned.
  wl_pointer_add_listener(c->pointer_, &kPointerListener, c.get());
  c->surface_ = wl_compositor_create_surface(c->globals_->compositor);
  wl_display_flush(display);
  return c;
}

WaylandCursor::~WaylandCursor() {
  // The members' own destructors run after this body, so globals_ outlives the objects that were
  // made through it.
  picture_.reset();
  if (theme_) wl_cursor_theme_destroy(theme_);
  if (surface_) wl_surface_destroy(surface_);
  if (pointer_) {
    // The release request exists from version 3 of the pointer on; for an older one only the
    // client's side can be destroyed.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(pointer_)) >= 3)
      wl_pointer_release(pointer_);
    else
      wl_pointer_destroy(pointer_);
  }
}

bool WaylandCursor::showPicture(const ui::CursorImage& picture, int scale) {
  // Cleared first, so that a failure below leaves no cursor of ours to set, as after off().
  buffer_ = nullptr;
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() < static_cast<std::size_t>(picture.width) * picture.height * 4)
    return false;
  scale_ = std::max(1, scale);
  // Whole window pixels: the buffer's size is a multiple of its scale.
  const int w = (picture.width + scale_ - 1) / scale_ * scale_;
  // Rounds up: a height of 33 at scale 2 gives 34, and the extra row stays transparent.
  const int h = (picture.height + scale_ - 1) / scale_ * scale_;
  std::unique_ptr<WaylandBuffer> made = WaylandBuffer::make(globals_->shm, w, h);
  if (!made) return false;
  // Premultiplied ARGB, nothing where the picture does not reach.
  auto* px = static_cast<std::uint32_t*>(made->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t v = 0;
      if (x < picture.width && y < picture.height) {
        const std::uint8_t* p =
            &picture.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4];
        const std::uint32_t a = p[3];
        // Adding 127 rounds the division to the nearest value: 201 at alpha 128 gives 25855 / 255
        // = 101, where plain division would give 100.
        v = a << 24 | (p[0] * a + 127) / 255 << 16 | (p[1] * a + 127) / 255 << 8 |
            (p[2] * a + 127) / 255;
      }
      px[static_cast<std::size_t>(y) * w + x] = v;
    }
  buffer_ = made->buffer;
  w_ = w;
  h_ = h;
  // Clamped into the picture before it is scaled down, so the hotspot lies on the cursor: 60 in a
  // picture 48 wide becomes 47, and at scale 2 that is 23.
  hotX_ = std::clamp(picture.hotspotX, 0, picture.width - 1) / scale_;
  hotY_ = std::clamp(picture.hotspotY, 0, picture.height - 1) / scale_;
  std::ostringstream what;
  what << "picture:" << w << "x" << h << "@" << scale_;
  what_ = what.str();
  set();
  picture_ = std::move(made);  // the one shown before goes once this one is set
  return true;
}

bool WaylandCursor::showThemed(const char* names, int scale) {
  scale_ = std::max(1, scale);
  // A theme owns its images' buffers, so the pointer must be dropped before the theme may be
  // destroyed below.
  buffer_ = nullptr;
  if (!theme_ || themeScale_ != scale_) {
    if (theme_) wl_cursor_theme_destroy(theme_);
    theme_ =
        wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), themeSize() * scale_, globals_->shm);
    themeScale_ = scale_;
  }
  if (!theme_) return false;
  std::istringstream in(names);
  std::string name;
  while (in >> name) {
    wl_cursor* cursor = wl_cursor_theme_get_cursor(theme_, name.c_str());
    // A name the theme lacks leads on to the next one, while an unusable size or buffer further
    // down ends the search.
    if (!cursor || cursor->image_count == 0) continue;
    // Only the first image is used, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    // A theme without the size asked for gives its nearest, which may be
    // no multiple of the scale: the compositor refuses such a buffer.
    if (image->width % scale_ || image->height % scale_) return false;
    buffer_ = wl_cursor_image_get_buffer(image);
    if (!buffer_) return false;
    w_ = static_cast<int>(image->width);
    h_ = static_cast<int>(image->height);
    hotX_ = static_cast<int>(image->hotspot_x) / scale_;
    hotY_ = static_cast<int>(image->hotspot_y) / scale_;
    std::ostringstream what;
    what << "theme:" << name << ":" << w_ << "x" << h_ << "@" << scale_;
    what_ = what.str();
    set();
    picture_.reset();
    return true;
  }
  return false;
}

void WaylandCursor::update() {
  globals_->dispatch(false);
  // fresh_ is raised by entered() during the dispatch above, so the cursor is set once for an
  // entry and not on each update.
  if (fresh_) set();
}

void WaylandCursor::again() {
  globals_->dispatch(false);
  set();
}

void WaylandCursor::entered(std::uint32_t serial) {
  // wl_pointer_set_cursor must name the serial of the latest enter event; with an older one the
  // compositor ignores the request.
  serial_ = serial;
  inside_ = true;
  fresh_ = true;
}

void WaylandCursor::left() { inside_ = false; }

void WaylandCursor::set() {
  // Lowered even when nothing can be set. An entry without a buffer needs no memory of its own,
  // since a later show call comes here itself and inside_ still holds.
  fresh_ = false;
  if (!inside_ || !buffer_) return;
  wl_surface_set_buffer_scale(surface_, scale_);
  wl_surface_attach(surface_, buffer_, 0, 0);
  // Scale, buffer and damage take effect together at the commit. Damage is in surface coordinates:
  // a buffer 48 pixels wide at scale 2 covers 24.
  wl_surface_damage(surface_, 0, 0, w_ / scale_, h_ / scale_);
  wl_surface_commit(surface_);
  wl_pointer_set_cursor(pointer_, serial_, surface_, hotX_, hotY_);
  wl_display_flush(globals_->display);
}

}  // namespace platform
