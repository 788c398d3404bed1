/*
 * Renders the splash card in software and shows it in a splash window. spawn_splash derives a
 * Layout from the screen dpi and renders the backdrop once: the glow, the border and the optional
 * logo. It then gives the window a paint callback that copies the backdrop and draws the bar and
 * two text lines for each frame number. SplashHandle shares its State with the close task posted
 * to the UI thread. The atomic flag lets close act only once, and the window is destroyed only on
 * the UI thread.
 */
#include "app/splash.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/assets.h"
#include "platform/splash_window.h"
#include "platform/ui_loop.h"

namespace splash {

namespace {

int round_half_away(double v) { return static_cast<int>(std::lround(v)); }

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); }

// Pixels are RGBA, 4 bytes each, row by row. There is no bounds check, so callers must stay inside
// the picture.
std::uint8_t* pixel(image::Rgba& picture, int x, int y) {
  return &picture.pixels[(static_cast<std::size_t>(y) * picture.width + x) * 4];
}

// The logo is scaled to 88 x 88 px times the scale, centred across the card with its top at 44 px
// times the scale. It is alpha-blended over the colour channels only. Near-transparent pixels
// (alpha 0.005 or less) are skipped, and the backdrop's alpha stays 255.
void blend_logo(image::Rgba& backdrop, const Layout& layout, const image::Rgba& logo) {
  int side = round_half_away(88 * layout.scale);
  if (side <= 0 || logo.width <= 0 || logo.height <= 0) return;
  image::Rgba scaled = image::resize_lanczos3(logo, side, side);
  int left = (layout.width - side) / 2;
  int top = round_half_away(44 * layout.scale);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      int bx = left + x, by = top + y;
      if (bx < 0 || by < 0 || bx >= layout.width || by >= layout.height) continue;
      const std::uint8_t* src = &scaled.pixels[(static_cast<std::size_t>(y) * side + x) * 4];
      double a = src[3] / 255.0;
      if (a <= 0.005) continue;
      std::uint8_t* dst = pixel(backdrop, bx, by);
      for (int c = 0; c < 3; ++c) dst[c] = channel(src[c] * a + dst[c] * (1 - a));
    }
  }
}

void draw_bar(image::Rgba& frame, const Layout& layout, std::uint32_t f) {
  int bar_width = round_half_away(232 * layout.scale);
  int bar_height = std::max(4, round_half_away(6 * layout.scale));
  int top = round_half_away(200 * layout.scale);
  int left = std::max(0, (layout.width - bar_width) / 2);
  // The bar is drawn only when it fits wholly inside the frame. At scale 1 it is 232 x 6 px, at
  // left 94 and top 200.
  if (!(top + bar_height < layout.height && left + bar_width < layout.width && bar_width > 0)) return;
  double fill = progress_at(f) * bar_width;
  // phase repeats about every 22 frames (1 / 0.045). The highlight sweeps from -0.2 to 1.2 times
  // the filled width, so it enters and leaves off the fill.
  double phase = 0.045 * f - std::floor(0.045 * f);
  double highlight = (1.4 * phase - 0.2) * fill;
  double r = bar_height / 2.0;
  double reach = 0.26 * bar_width;
  for (int i = 0; i < bar_width; ++i) {
    double d = std::min(i, bar_width - 1 - i);
    // s fades the fill in over its last 1.5 px. u is a smoothstep bump around the highlight,
    // reaching 26 % of the bar's width to each side.
    double s = std::clamp(fill - i, 0.0, 1.5) / 1.5;
    double u = 0;
    if (s > 0.01 && std::abs(i - highlight) < reach) {
      double t = 1 - std::abs(i - highlight) / reach;
      u = t * t * (3 - 2 * t);
    }
    for (int j = 0; j < bar_height; ++j) {
      // Pixels outside a circle of radius r at either end are skipped, which rounds the bar's
      // ends.
      if (d < r && std::pow(r - (d + 0.5), 2) + std::pow(j + 0.5 - r, 2) > r * r) continue;  // rounded ends
      std::uint8_t* px = pixel(frame, left + i, top + j);
      // The unfilled track is the backdrop lightened toward a fixed grey. Filled pixels shift from
      // blue toward a lighter tint as u rises.
      auto mix = [&](double filled, std::uint8_t old) { return channel(filled * s + (0.89 * old + 28.05) * (1 - s)); };
      px[0] = mix(55 * u + 37, px[0]);
      px[1] = mix(96 * u + 99, px[1]);
      px[2] = mix(20 * u + 235, px[2]);
    }
  }
}

}  // namespace

// Example: dpi 144 with scale factor 2 gives scale 1.5, a card of 630 x 414 px and a window of 315
// x 207 units.
Layout layout_for_dpi(double dpi, int scale_factor) {
  Layout layout;
  layout.scale = std::clamp((dpi > 0 ? dpi : 96.0) / 96.0, 1.0, 2.25);
  layout.width = round_half_away(420 * layout.scale);
  layout.height = round_half_away(276 * layout.scale);
  const int factor = std::max(1, scale_factor);
  layout.window_width = (layout.width + factor - 1) / factor;
  layout.window_height = (layout.height + factor - 1) / factor;
  return layout;
}

image::Rgba render_backdrop(const Layout& layout, const std::optional<image::Rgba>& logo) {
  image::Rgba backdrop{layout.width, layout.height, {}};
  if (layout.width <= 0 || layout.height <= 0) return backdrop;
  backdrop.pixels.resize(static_cast<std::size_t>(layout.width) * layout.height * 4);
  double cx = 0.5 * layout.width, cy = 0.34 * layout.height;
  double rx = 0.58 * layout.width, ry = 0.85 * rx;
  for (int y = 0; y < layout.height; ++y) {
    for (int x = 0; x < layout.width; ++x) {
      // A Gaussian glow centred at half the width and 34 % of the height, wider than it is tall.
      // It adds most to blue.
      double g = std::exp(-2.1 * (std::pow((x - cx) / rx, 2) + std::pow((y - cy) / ry, 2)));
      double blue = std::min(255.0, 72 * g + 22), green = std::min(255.0, 34 * g + 14), red = std::min(255.0, 18 * g + 10);
      // The outermost ring of pixels is pulled toward a fixed colour to draw a 1 px border.
      bool border = x == 0 || y == 0 || x == layout.width - 1 || y == layout.height - 1;
      if (border) {
        blue = 0.7 * blue + 25.2;
        green = 0.7 * green + 15.6;
        red = 0.7 * red + 10.8;
      }
      std::uint8_t* px = pixel(backdrop, x, y);
      px[0] = channel(red);
      px[1] = channel(green);
      px[2] = channel(blue);
      px[3] = 255;
    }
  }
  if (logo) blend_logo(backdrop, layout, *logo);
  return backdrop;
}

// Frames 0-17 show the first text, frames 18-41 the second, and later frames the third.
const char* status_text(std::uint32_t frame) {
  if (frame < 18) return "Başlatılıyor...";
  if (frame < 42) return "Arayüz ve modüller yükleniyor...";
  return "Neredeyse hazır...";
}

// Example: frame 27 gives 27 / 55 x 0.74 + 0.2 ≈ 0.56. The value reaches 0.94 at frame 55 and
// stays there.
double progress_at(std::uint32_t frame) { return std::clamp(frame / 55.0 * 0.74 + 0.2, 0.2, 0.94); }

image::Rgba render_frame(const image::Rgba& backdrop, const Layout& layout, std::uint32_t frame,
                         const platform::TextDrawer& draw_text) {
  image::Rgba out = backdrop;
  // An empty backdrop is returned as it is, so nothing is drawn into zero pixels.
  if (out.pixels.empty()) return out;
  draw_bar(out, layout, frame);
  const char* families = "Segoe UI, sans-serif";
  double s = layout.scale;
  // Text sizes scale but never drop below 16 px for the title and 11 px for the status line.
  draw_text(out, platform::TextSpec{"ZARNO CLIENT", families, 700, std::max(round_half_away(22 * s), 16), 248, 248,
                                    252, static_cast<int>(152 * s), static_cast<int>(184 * s)});
  draw_text(out, platform::TextSpec{status_text(frame), families, 500, std::max(round_half_away(13 * s), 11), 148, 163,
                                    184, static_cast<int>(224 * s), static_cast<int>(252 * s)});
  return out;
}

// Shared so that the posted close task keeps the window alive until the UI thread runs it.
struct SplashHandle::State {
  std::atomic<bool> closed{false};
  std::unique_ptr<platform::SplashWindow> window;  // UI thread only
};

// The splash this handle already owns is closed before the other handle's splash is taken over.
SplashHandle& SplashHandle::operator=(SplashHandle&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

SplashHandle::~SplashHandle() { close(); }

void SplashHandle::close() {
  // exchange makes every call after the first do nothing, even when calls come from several
  // threads.
  if (!state_ || state_->closed.exchange(true)) return;
  platform::post_to_ui_thread([state = state_] { state->window.reset(); });
}

bool SplashHandle::closed() const { return !state_ || state_->closed.load(); }

// A missing or undecodable logo only leaves the card without it. If the window cannot be created,
// the handle still works, and closing it just posts an empty reset.
SplashHandle spawn_splash() {
  SplashHandle handle;
  handle.state_ = std::make_shared<SplashHandle::State>();
  const int scale_factor = platform::screen_scale_factor();
  Layout layout = layout_for_dpi(platform::screen_dpi(), scale_factor);
  std::optional<image::Rgba> logo;
  if (auto bytes = assets::load_ui_asset("header-logo.png")) {
    if (auto decoded = image::decode_png(bytes->bytes)) logo = std::move(*decoded);
  }
  // Held const and shared, so each paint call copies a pointer, not the picture.
  auto backdrop = std::make_shared<const image::Rgba>(render_backdrop(layout, logo));
  platform::SplashWindowSpec spec;
  spec.title = "Zarno Client Yükleniyor";
  spec.width = layout.window_width;
  spec.height = layout.window_height;
  spec.scale_factor = scale_factor;
  spec.paint = [backdrop, layout](std::uint32_t frame) {
    return render_frame(*backdrop, layout, frame, platform::draw_text);
  };
  if (auto window = platform::create_splash_window(std::move(spec))) handle.state_->window = std::move(*window);
  return handle;
}

}  // namespace splash
