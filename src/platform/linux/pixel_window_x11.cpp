// Xlib form of the pixel window: _MOTIF_WM_HINTS without decorations, XPutImage of the frame,
// a poll loop over the X connection, an eventfd for wake-ups and a timerfd for the timer.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/pixel_window.h"

namespace platform {
namespace {

// Closes its descriptor when the last holder goes; the waker holds one too.
struct OwnedFd {
  // -1 means no descriptor; open() assigns timer_fd's descriptor after the Impl has been
  // constructed.
  int fd = -1;
  explicit OwnedFd(int f) : fd(f) {}
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
};

// Empties an eventfd or a timerfd: each 8-byte read returns the counter and resets it. The
// descriptors are non-blocking, so the loop ends as soon as nothing is left.
void drain_fd(int fd) {
  std::uint64_t value = 0;
  while (::read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value)) {
  }
}

// Xft.dpi from the resource string, else nothing.
float dpi_of(Display* display) {
  const char* resources = XResourceManagerString(display);
  if (resources == nullptr) return 0;
  const std::string text(resources);
  const std::size_t at = text.find("Xft.dpi:");
  if (at == std::string::npos) return 0;
  // Parses the number just after the 8-character key, and strtof skips leading blanks, so
  // "Xft.dpi:\t144" gives 144. Text that does not parse gives 0, which scale() treats as unknown.
  return std::strtof(text.c_str() + at + 8, nullptr);
}

}  // namespace

// State behind PixelWindow: the X connection, the window and its cursors, and the descriptors that
// run() polls. The destructor frees the X resources before closing the display, because they all
// belong to that connection.
struct PixelWindow::Impl {
  Display* display = nullptr;
  Window window = 0;
  Atom delete_atom = 0;
  Cursor hand = 0;
  Cursor arrow = 0;
  int width = 0;
  int height = 0;
  // Pointer position in root coordinates from the latest motion event or left press; begin_drag
  // passes it to the window manager as the start of the move.
  int last_root_x = 0;
  int last_root_y = 0;
  // Cleared by close() or by an accepted close request; run() checks it between events and after
  // each wake-up.
  bool running = false;
  // Starts true, so run() paints once before its first wait; Expose events and repaint() set it
  // again.
  bool dirty = true;
  // Shared so the eventfd stays open as long as any closure returned by waker() holds it, even
  // after the window itself is gone.
  std::shared_ptr<OwnedFd> wake_fd;
  OwnedFd timer_fd{-1};

  ~Impl() {
    if (display == nullptr) return;
    if (hand != 0) XFreeCursor(display, hand);
    if (arrow != 0) XFreeCursor(display, arrow);
    if (window != 0) XDestroyWindow(display, window);
    XCloseDisplay(display);
  }

  Atom atom(const char* name) const { return XInternAtom(display, name, False); }

  // Clears dirty first, so a failed draw is not retried until something sets it again. The frame
  // must hold at least width*height*4 bytes (400x300 needs 480000); a shorter frame is not drawn.
  // The bytes are handed to the default visual as 32-bit pixels without conversion.
  void paint(Handler& handler) {
    dirty = false;
    if (!handler.frame) return;
    const std::vector<std::uint8_t>& pixels = handler.frame();
    if (pixels.size() < static_cast<std::size_t>(width) * height * 4) return;
    const int screen = DefaultScreen(display);
    XImage* picture = XCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                                   ZPixmap, 0, reinterpret_cast<char*>(const_cast<std::uint8_t*>(pixels.data())),
                                   static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (picture == nullptr) return;
    XPutImage(display, window, DefaultGC(display, screen), picture, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    // XDestroyImage would otherwise free this pointer together with the image.
    picture->data = nullptr;  // the frame's own buffer
    XDestroyImage(picture);
    XFlush(display);
  }

  void handle(XEvent& event, Handler& handler) {
    switch (event.type) {
      case Expose: dirty = true; break;
      case MotionNotify:
        last_root_x = event.xmotion.x_root;
        last_root_y = event.xmotion.y_root;
        if (handler.mouse_move) handler.mouse_move(event.xmotion.x, event.xmotion.y);
        break;
      case ButtonPress:
        // Only the left button is reported; other buttons do not update the stored drag position.
        if (event.xbutton.button != Button1) break;
        last_root_x = event.xbutton.x_root;
        last_root_y = event.xbutton.y_root;
        if (handler.left_press) handler.left_press(event.xbutton.x, event.xbutton.y);
        break;
      case ClientMessage:
        // The window closes on the manager's delete message unless close_requested is set and
        // returns false.
        if (static_cast<Atom>(event.xclient.data.l[0]) == delete_atom &&
            (!handler.close_requested || handler.close_requested()))
          running = false;
        break;
      default: break;
    }
  }
};

PixelWindow::PixelWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PixelWindow::~PixelWindow() = default;

// Returns null when no X display can be opened; no window exists until open() is called.
std::unique_ptr<PixelWindow> PixelWindow::connect() {
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(nullptr);
  if (impl->display == nullptr) return nullptr;
  return std::unique_ptr<PixelWindow>(new PixelWindow(std::move(impl)));
}

float PixelWindow::scale() const {
  const float dpi = dpi_of(impl_->display);
  if (!(dpi > 0)) return 1;
  // 96 dpi counts as 1: Xft.dpi 144 gives 1.5, while 72 is raised to 1 and 384 is capped at 3.
  return std::clamp(dpi / 96.0f, 1.0f, 3.0f);
}

bool PixelWindow::open(std::string_view title, std::string_view class_name, int width, int height) {
  Impl& w = *impl_;
  Display* d = w.display;
  const int screen = DefaultScreen(d);
  // Centred on the default screen and clamped to 0, so a window larger than the screen starts at
  // its top-left corner.
  const int x = std::max((DisplayWidth(d, screen) - width) / 2, 0);
  const int y = std::max((DisplayHeight(d, screen) - height) / 2, 0);
  XSetWindowAttributes attributes{};
  // With no background pixmap the server does not clear the window before each Expose, so the old
  // contents stay until paint() runs.
  attributes.background_pixmap = None;
  attributes.event_mask = ExposureMask | ButtonPressMask | PointerMotionMask | StructureNotifyMask;
  w.window = XCreateWindow(d, RootWindow(d, screen), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                           0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
  if (w.window == 0) return false;
  w.width = width;
  w.height = height;

  const std::string title_text(title), class_text(class_name);
  XStoreName(d, w.window, title_text.c_str());
  XChangeProperty(d, w.window, w.atom("_NET_WM_NAME"), w.atom("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(title_text.data()), static_cast<int>(title_text.size()));
  XClassHint class_hint{const_cast<char*>(class_text.c_str()), const_cast<char*>(class_text.c_str())};
  XSetClassHint(d, w.window, &class_hint);
  // flags = decorations given, decorations = none.
  const long motif[5] = {2, 0, 0, 0, 0};
  const Atom motif_atom = w.atom("_MOTIF_WM_HINTS");
  XChangeProperty(d, w.window, motif_atom, motif_atom, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(motif),
                  5);
  // Equal minimum and maximum sizes keep the window at a fixed size; PPosition passes the centred
  // position to the manager.
  XSizeHints* size = XAllocSizeHints();
  if (size != nullptr) {
    size->flags = PPosition | PMinSize | PMaxSize;
    size->x = x;
    size->y = y;
    size->min_width = size->max_width = width;
    size->min_height = size->max_height = height;
    XSetWMNormalHints(d, w.window, size);
    XFree(size);
  }
  w.delete_atom = w.atom("WM_DELETE_WINDOW");
  XSetWMProtocols(d, w.window, &w.delete_atom, 1);
  w.hand = XCreateFontCursor(d, XC_hand2);
  w.arrow = XCreateFontCursor(d, XC_left_ptr);
  XDefineCursor(d, w.window, w.arrow);

  // If either call fails its descriptor is -1, and poll skips entries with a negative descriptor.
  w.wake_fd = std::make_shared<OwnedFd>(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  w.timer_fd.fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  XMapWindow(d, w.window);
  // Sets the position again after mapping, since the manager may place a newly mapped window on
  // its own.
  XMoveWindow(d, w.window, x, y);
  XFlush(d);
  return true;
}

void PixelWindow::set_icon(const std::vector<Icon>& sizes) {
  // _NET_WM_ICON: for each picture its width, its height, then one ARGB value per pixel (as longs).
  std::vector<unsigned long> data;
  for (const Icon& icon : sizes) {
    const std::size_t count = static_cast<std::size_t>(icon.size) * static_cast<std::size_t>(icon.size);
    // A size whose data is not exactly size*size*4 bytes is skipped; a 16-pixel icon needs 1024
    // bytes.
    if (icon.size <= 0 || icon.rgba.size() != count * 4) continue;
    data.push_back(static_cast<unsigned long>(icon.size));
    data.push_back(static_cast<unsigned long>(icon.size));
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* p = &icon.rgba[i * 4];
      // Repacks RGBA bytes as ARGB: bytes 0x11, 0x22, 0x33, 0xff give 0xff112233. Each value sits
      // in an unsigned long, which Xlib expects for format-32 properties even where long is 64
      // bits.
      data.push_back(static_cast<unsigned long>(p[3]) << 24 | static_cast<unsigned long>(p[0]) << 16 |
                     static_cast<unsigned long>(p[1]) << 8 | p[2]);
    }
  }
  if (data.empty()) return;
  Impl& w = *impl_;
  XChangeProperty(w.display, w.window, w.atom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  XFlush(w.display);
}

std::uintptr_t PixelWindow::native_id() const { return static_cast<std::uintptr_t>(impl_->window); }

// Handles every event Xlib already holds before painting or blocking, because poll sees only the
// socket and would miss events that are already queued. Then it waits with no timeout on the X
// socket, the wake eventfd and the timer. The woken and tick callbacks run on this thread.
void PixelWindow::run(Handler& handler) {
  Impl& w = *impl_;
  w.running = true;
  while (w.running) {
    while (w.running && XPending(w.display) > 0) {
      XEvent event;
      XNextEvent(w.display, &event);
      w.handle(event, handler);
    }
    if (!w.running) break;
    if (w.dirty) {
      // A large XPutImage can read events into Xlib's queue, where poll would not see them.
      w.paint(handler);
      continue;
    }
    pollfd fds[3] = {{ConnectionNumber(w.display), POLLIN, 0}, {w.wake_fd->fd, POLLIN, 0}, {w.timer_fd.fd, POLLIN, 0}};
    // An interrupted or failed poll simply starts another pass.
    if (::poll(fds, 3, -1) < 0) continue;
    if ((fds[1].revents & POLLIN) != 0) {
      drain_fd(w.wake_fd->fd);
      if (handler.woken) handler.woken();
    }
    if ((fds[2].revents & POLLIN) != 0) {
      drain_fd(w.timer_fd.fd);
      if (handler.tick) handler.tick();
    }
  }
  // The window is only unmapped here; it is destroyed together with Impl.
  XUnmapWindow(w.display, w.window);
  XFlush(w.display);
}

void PixelWindow::repaint() { impl_->dirty = true; }

void PixelWindow::minimise() { XIconifyWindow(impl_->display, impl_->window, DefaultScreen(impl_->display)); }

// Hands the move to the window manager through _NET_WM_MOVERESIZE. The implicit grab from the
// button press is released first, because the manager cannot take the pointer while this client
// holds it. The start point is the root position that handle() stored last.
void PixelWindow::begin_drag() {
  Impl& w = *impl_;
  XUngrabPointer(w.display, CurrentTime);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w.window;
  event.xclient.message_type = w.atom("_NET_WM_MOVERESIZE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = w.last_root_x;
  event.xclient.data.l[1] = w.last_root_y;
  event.xclient.data.l[2] = 8;  // move
  event.xclient.data.l[3] = Button1;
  event.xclient.data.l[4] = 1;  // a normal application
  // Sent to the root window with the substructure masks, the way the manager expects client
  // messages of this kind.
  XSendEvent(w.display, DefaultRootWindow(w.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(w.display);
}

// Takes effect at run()'s next check; while run() is blocked in poll, an event, a wake-up or a
// timer tick is needed before it returns.
void PixelWindow::close() { impl_->running = false; }

void PixelWindow::set_hand_cursor(bool hand) {
  XDefineCursor(impl_->display, impl_->window, hand ? impl_->hand : impl_->arrow);
}

// Periodic, with the first expiry equal to the interval: 1500 ms gives 1 s plus 500000000 ns. Zero
// gives an all-zero spec, which disarms the timer like stop_timer().
void PixelWindow::start_timer(int milliseconds) {
  const long ns = static_cast<long>(milliseconds) * 1000000L;
  itimerspec spec{};
  spec.it_interval.tv_sec = ns / 1000000000L;
  spec.it_interval.tv_nsec = ns % 1000000000L;
  spec.it_value = spec.it_interval;
  timerfd_settime(impl_->timer_fd.fd, 0, &spec, nullptr);
}

void PixelWindow::stop_timer() {
  itimerspec spec{};
  timerfd_settime(impl_->timer_fd.fd, 0, &spec, nullptr);
}

// The returned callback may be called from other threads. Each call adds 1 to the eventfd, so
// run()'s poll returns; any number of writes since the last drain leads to a single woken call.
std::function<void()> PixelWindow::waker() {
  return [fd = impl_->wake_fd] {
    const std::uint64_t one = 1;
    if (fd && fd->fd >= 0) (void)!::write(fd->fd, &one, sizeof one);
  };
}

}  // namespace platform
