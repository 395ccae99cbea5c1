// SPDX-License-Identifier: GPL-3.0-or-later
// The eye of the step-latency benchmark: finds where a viewer shows a
// picture's flat centre, then presses a key through XTest and watches that
// place on the X screen until the next picture's colour is there.  The same
// probe serves every viewer, so each is timed from the same key event to the
// same pixels, whatever toolkit draws them.
//
//   step_probe window TIMEOUT_MS
//       Waits for a top-level window of at least 200 x 200 to be shown and
//       prints the largest one's id and size "ID W H".  The benchmark runs
//       one viewer at a time on its own server, so that is the viewer's.
//   step_probe find R,G,B TIMEOUT_MS
//       Waits until a large area of that colour is on the screen and stays
//       put; prints its box "X Y W H".
//   step_probe step X,Y,W,H KEYSYM COUNT GAP_MS R,G,B TIMEOUT_MS
//       Presses KEYSYM COUNT times, GAP_MS apart, and prints the
//       milliseconds from the first press until the box shows R,G,B.
//   step_probe appear R,G,B TIMEOUT_MS
//       Prints "ready" once it watches the screen, then waits until a large
//       area of that colour is on the screen with its centre whole, and
//       prints when it was drawn, in milliseconds on CLOCK_MONOTONIC (what
//       Python's time.monotonic() reads): the caller starts a viewer after
//       "ready" and times its start-up from its own clock.  The screen is
//       looked at whenever something is drawn on it (XDamage on the root
//       window), so the probe costs nothing while the viewer starts.
//
// The key goes to whichever window has the input focus; the script gives it
// to the viewer.  Exit 0 done, 1 timed out, 2 bad command line or no display.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A flat JPEG area decodes within a few levels of its colour, and scaling a
// flat area keeps it; the texture around it is far from every test colour.
constexpr int kTolerance = 24;
// A shown picture is one whose watched pixels all but agree; the slack
// lets a stray caret or an overlay's corner pass.
constexpr double kAgreement = 0.97;
// Polling every millisecond keeps the probe's own load small next to a
// decode on a two-core machine, at a millisecond's resolution.
constexpr auto kPollPause = std::chrono::milliseconds(1);

struct Rgb {
  int r, g, b;
};

struct Box {
  int x, y, w, h;
};

bool ParseInts(const char* text, int* out, int count) {
  for (int i = 0; i < count; ++i) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) return false;
    out[i] = static_cast<int>(value);
    if (i + 1 < count) {
      if (*end != ',') return false;
      text = end + 1;
    } else if (*end != '\0') {
      return false;
    }
  }
  return true;
}

int ChannelShift(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

class Screen {
 public:
  explicit Screen(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root_, &attributes);
    width_ = attributes.width;
    height_ = attributes.height;
  }

  int width() const { return width_; }
  int height() const { return height_; }

  // Pixels of a rectangle, row by row.
  std::vector<Rgb> Grab(int x, int y, int w, int h) const {
    std::vector<Rgb> pixels;
    XImage* image =
        XGetImage(display_, root_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    const int rs = ChannelShift(image->red_mask), gs = ChannelShift(image->green_mask),
              bs = ChannelShift(image->blue_mask);
    pixels.reserve(static_cast<size_t>(w) * h);
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        const unsigned long p = XGetPixel(image, i, j);
        pixels.push_back({static_cast<int>((p & image->red_mask) >> rs),
                          static_cast<int>((p & image->green_mask) >> gs),
                          static_cast<int>((p & image->blue_mask) >> bs)});
      }
    }
    XDestroyImage(image);
    return pixels;
  }

 private:
  Display* display_;
  Window root_;
  int width_ = 0, height_ = 0;
};

bool Near(const Rgb& p, const Rgb& c) {
  return std::abs(p.r - c.r) <= kTolerance && std::abs(p.g - c.g) <= kTolerance && std::abs(p.b - c.b) <= kTolerance;
}

// Longest run of indices whose count is at least half the largest count.
void DenseRun(const std::vector<int>& counts, int* first, int* last) {
  const int peak = *std::max_element(counts.begin(), counts.end());
  int best_first = 0, best_last = -1, run_first = -1;
  for (int i = 0; i <= static_cast<int>(counts.size()); ++i) {
    const bool dense = i < static_cast<int>(counts.size()) && peak > 0 && counts[i] * 2 >= peak;
    if (dense && run_first < 0) run_first = i;
    if (!dense && run_first >= 0) {
      if (i - 1 - run_first > best_last - best_first) {
        best_first = run_first;
        best_last = i - 1;
      }
      run_first = -1;
    }
  }
  *first = best_first;
  *last = best_last;
}

// The box of the largest flat area of colour c on the screen, or an empty
// box when there is too little of it to be a picture's centre.
Box FindArea(const Screen& screen, const Rgb& c) {
  const int w = screen.width(), h = screen.height();
  const std::vector<Rgb> pixels = screen.Grab(0, 0, w, h);
  if (pixels.empty()) return {0, 0, 0, 0};
  std::vector<int> rows(static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[y] += Near(pixels[static_cast<size_t>(y) * w + x], c);
  int y0, y1;
  DenseRun(rows, &y0, &y1);
  if (y1 < y0) return {0, 0, 0, 0};
  std::vector<int> columns(static_cast<size_t>(w), 0);
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < w; ++x) columns[x] += Near(pixels[static_cast<size_t>(y) * w + x], c);
  int x0, x1;
  DenseRun(columns, &x0, &x1);
  const Box box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  if (box.w < 40 || box.h < 40) return {0, 0, 0, 0};
  return box;
}

// Watches a cross through the box, inset by a tenth on each side, so a
// picture drawn band by band counts only once its centre is whole.
class Watcher {
 public:
  Watcher(const Screen& screen, const Box& box) : screen_(screen) {
    hx_ = box.x + box.w / 10;
    hw_ = box.w - 2 * (box.w / 10);
    hy_ = box.y + box.h / 2;
    vx_ = box.x + box.w / 2;
    vy_ = box.y + box.h / 10;
    vh_ = box.h - 2 * (box.h / 10);
  }

  bool Shows(const Rgb& c) const {
    const std::vector<Rgb> across = screen_.Grab(hx_, hy_, hw_, 1);
    const std::vector<Rgb> down = screen_.Grab(vx_, vy_, 1, vh_);
    if (across.empty() || down.empty()) return false;
    size_t agree = 0;
    for (const Rgb& p : across) agree += Near(p, c);
    for (const Rgb& p : down) agree += Near(p, c);
    return agree >= kAgreement * static_cast<double>(across.size() + down.size());
  }

 private:
  const Screen& screen_;
  int hx_, hy_, hw_, vx_, vy_, vh_;
};

void PressKey(Display* display, KeyCode code) {
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
}

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Find(Display* display, const Rgb& colour, int timeout_ms) {
  const Screen screen(display);
  const auto start = Clock::now();
  Box last{0, 0, 0, 0};
  // The box must hold still for two looks in a row: a window that is still
  // being sized or drawn would give a box the next step cannot use.
  while (MillisecondsSince(start) < timeout_ms) {
    const Box box = FindArea(screen, colour);
    if (box.w > 0 && box.x == last.x && box.y == last.y && box.w == last.w && box.h == last.h) {
      std::printf("%d %d %d %d\n", box.x, box.y, box.w, box.h);
      return 0;
    }
    last = box;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "step_probe: colour %d,%d,%d not shown within %d ms\n", colour.r, colour.g, colour.b,
               timeout_ms);
  return 1;
}

int Step(Display* display, const Box& box, KeyCode key, int count, int gap_ms, const Rgb& colour, int timeout_ms) {
  const Screen screen(display);
  const Watcher watcher(screen, box);
  const auto start = Clock::now();
  PressKey(display, key);
  int pressed = 1;
  while (true) {
    const double elapsed = MillisecondsSince(start);
    if (pressed < count && elapsed >= static_cast<double>(pressed) * gap_ms) {
      PressKey(display, key);
      ++pressed;
    }
    // Only the last press's picture counts: an earlier one is not what
    // the user asked for.
    if (pressed == count && watcher.Shows(colour)) {
      std::printf("%.1f\n", MillisecondsSince(start));
      return 0;
    }
    if (elapsed > timeout_ms) {
      std::fprintf(stderr, "step_probe: colour %d,%d,%d not shown within %d ms\n", colour.r, colour.g, colour.b,
                   timeout_ms);
      return 1;
    }
    std::this_thread::sleep_for(kPollPause);
  }
}

// The whole screen through shared memory: a look costs the server one copy
// and no transfer, cheap enough to take after every drawing.
class SharedScreen {
 public:
  explicit SharedScreen(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, root_, &attributes);
    const int screen = DefaultScreen(display_);
    image_ = XShmCreateImage(display_, DefaultVisual(display_, screen),
                             static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, nullptr, &info_,
                             static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height));
    if (image_ == nullptr) return;
    info_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (info_.shmid < 0) return;
    info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
    info_.readOnly = False;
    attached_ = XShmAttach(display_, &info_) != 0;
    XSync(display_, False);
    // Gone with the last detach, however the probe ends.
    shmctl(info_.shmid, IPC_RMID, nullptr);
    rs_ = ChannelShift(image_->red_mask);
    gs_ = ChannelShift(image_->green_mask);
    bs_ = ChannelShift(image_->blue_mask);
  }
  ~SharedScreen() {
    if (attached_) XShmDetach(display_, &info_);
    if (image_ != nullptr) {
      if (info_.shmaddr != nullptr) shmdt(info_.shmaddr);
      image_->data = nullptr;
      XDestroyImage(image_);
    }
  }
  SharedScreen(const SharedScreen&) = delete;
  SharedScreen& operator=(const SharedScreen&) = delete;

  bool Ready() const { return attached_ && image_->bits_per_pixel == 32; }
  int width() const { return image_->width; }
  int height() const { return image_->height; }
  bool Grab() { return XShmGetImage(display_, root_, image_, 0, 0, AllPlanes) != 0; }
  Rgb At(int x, int y) const {
    const auto p = *reinterpret_cast<const std::uint32_t*>(
        image_->data + static_cast<size_t>(y) * image_->bytes_per_line + static_cast<size_t>(x) * 4);
    return {static_cast<int>((p & image_->red_mask) >> rs_), static_cast<int>((p & image_->green_mask) >> gs_),
            static_cast<int>((p & image_->blue_mask) >> bs_)};
  }

 private:
  Display* display_;
  Window root_;
  XImage* image_ = nullptr;
  XShmSegmentInfo info_{};
  bool attached_ = false;
  int rs_ = 0, gs_ = 0, bs_ = 0;
};

// Whether the screen shows a large area of colour c with its centre whole:
// the area found on every fourth pixel as FindArea finds it, then the
// Watcher's cross through it checked pixel by pixel.
bool ShowsWhole(const SharedScreen& screen, const Rgb& c) {
  constexpr int kEvery = 4;
  const int w = screen.width() / kEvery, h = screen.height() / kEvery;
  std::vector<int> rows(static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rows[y] += Near(screen.At(x * kEvery, y * kEvery), c);
  int y0, y1;
  DenseRun(rows, &y0, &y1);
  if (y1 < y0) return false;
  std::vector<int> columns(static_cast<size_t>(w), 0);
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < w; ++x) columns[x] += Near(screen.At(x * kEvery, y * kEvery), c);
  int x0, x1;
  DenseRun(columns, &x0, &x1);
  const Box box{x0 * kEvery, y0 * kEvery, (x1 - x0 + 1) * kEvery, (y1 - y0 + 1) * kEvery};
  if (box.w < 40 || box.h < 40) return false;
  size_t agree = 0, looked = 0;
  for (int x = box.x + box.w / 10; x < box.x + box.w - box.w / 10; ++x, ++looked)
    agree += Near(screen.At(x, box.y + box.h / 2), c);
  for (int y = box.y + box.h / 10; y < box.y + box.h - box.h / 10; ++y, ++looked)
    agree += Near(screen.At(box.x + box.w / 2, y), c);
  return looked > 0 && agree >= kAgreement * static_cast<double>(looked);
}

double MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int Appear(Display* display, const Rgb& colour, int timeout_ms) {
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "step_probe: the X server has no DAMAGE extension\n");
    return 2;
  }
  SharedScreen screen(display);
  if (!screen.Ready()) {
    std::fprintf(stderr, "step_probe: no shared-memory look at a 32-bit screen\n");
    return 2;
  }
  const Damage damage = XDamageCreate(display, DefaultRootWindow(display), XDamageReportNonEmpty);
  XSync(display, False);
  std::printf("ready\n");
  std::fflush(stdout);
  const double start = MonotonicMilliseconds();
  // Without an event for this long the screen is looked at anyway, in case
  // some drawing went unreported.
  constexpr int kQuietLook = 50;
  while (MonotonicMilliseconds() - start < timeout_ms) {
    if (XPending(display) == 0) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      poll(&fd, 1, kQuietLook);
    }
    // The moment of the drawing: the picture was there by now at the latest.
    const double seen = MonotonicMilliseconds();
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    XDamageSubtract(display, damage, None, None);
    if (screen.Grab() && ShowsWhole(screen, colour)) {
      std::printf("%.1f\n", seen);
      XDamageDestroy(display, damage);
      return 0;
    }
  }
  XDamageDestroy(display, damage);
  std::fprintf(stderr, "step_probe: colour %d,%d,%d not shown within %d ms\n", colour.r, colour.g, colour.b,
               timeout_ms);
  return 1;
}

int FindWindow(Display* display, int timeout_ms) {
  const auto start = Clock::now();
  while (MillisecondsSince(start) < timeout_ms) {
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned count = 0;
    Window best = 0;
    int best_w = 0, best_h = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children, &count)) {
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
          continue;
        if (a.width >= 200 && a.height >= 200 && a.width * a.height > best_w * best_h) {
          best = children[i];
          best_w = a.width;
          best_h = a.height;
        }
      }
      if (children != nullptr) XFree(children);
    }
    if (best != 0) {
      std::printf("%lu %d %d\n", best, best_w, best_h);
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "step_probe: no window shown within %d ms\n", timeout_ms);
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: step_probe window TIMEOUT_MS\n"
               "       step_probe find R,G,B TIMEOUT_MS\n"
               "       step_probe step X,Y,W,H KEYSYM COUNT GAP_MS R,G,B TIMEOUT_MS\n"
               "       step_probe appear R,G,B TIMEOUT_MS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "step_probe: cannot open the X display\n");
    return 2;
  }
  int ignored;
  if (!XTestQueryExtension(display, &ignored, &ignored, &ignored, &ignored)) {
    std::fprintf(stderr, "step_probe: the X server has no XTest extension\n");
    return 2;
  }
  int rgb[3];
  int result = 2;
  if (std::strcmp(argv[1], "window") == 0 && argc == 3) {
    result = FindWindow(display, std::atoi(argv[2]));
  } else if (std::strcmp(argv[1], "find") == 0 && argc == 4 && ParseInts(argv[2], rgb, 3)) {
    result = Find(display, {rgb[0], rgb[1], rgb[2]}, std::atoi(argv[3]));
  } else if (std::strcmp(argv[1], "appear") == 0 && argc == 4 && ParseInts(argv[2], rgb, 3)) {
    result = Appear(display, {rgb[0], rgb[1], rgb[2]}, std::atoi(argv[3]));
  } else if (std::strcmp(argv[1], "step") == 0 && argc == 8) {
    int b[4];
    const KeySym sym = XStringToKeysym(argv[3]);
    const KeyCode key = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    const int count = std::atoi(argv[4]);
    if (ParseInts(argv[2], b, 4) && key != 0 && count >= 1 && ParseInts(argv[6], rgb, 3)) {
      result = Step(display, {b[0], b[1], b[2], b[3]}, key, count, std::atoi(argv[5]), {rgb[0], rgb[1], rgb[2]},
                    std::atoi(argv[7]));
    } else {
      Usage();
    }
  } else {
    Usage();
  }
  XCloseDisplay(display);
  return result;
}
