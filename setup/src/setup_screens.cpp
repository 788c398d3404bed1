// What each screen of the setup window draws, in logical pixels of the 580 x 440 design.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/text.h"
#include "setup_ui.h"

namespace setup_ui {
namespace {

using canvas::hex;
using canvas::PaintFrame;
using canvas::TextAlign;

// Only appears inside texts on these screens.
constexpr std::string_view kDataRoot = "~/.morvadi";

// Opaque palette colours; hex puts full opacity in the top byte.
constexpr canvas::Colour kWhite = hex(0xF8FAFC);
constexpr canvas::Colour kSlate = hex(0x94A3B8);
constexpr canvas::Colour kLight = hex(0xE2E8F0);
constexpr canvas::Colour kSoft = hex(0xCBD5E1);
constexpr canvas::Colour kDim = hex(0x64748B);
constexpr canvas::Colour kSky = hex(0x38BDF8);
constexpr canvas::Colour kBlue = hex(0x2563EB);

// Queues text through push_text_aligned, with Left as the default alignment. Texts are only queued
// here; paint_screen draws them after every shape.
void write(PaintFrame& f, std::string_view s, float x, float y, float w, float h, float size, bool bold,
          canvas::Colour colour, TextAlign align = TextAlign::Left) {
  canvas::push_text_aligned(f, s, x, y, w, h, size, bold, colour, align);
}

// A rounded panel with radius 12 and a one-pixel outline drawn over the fill.
void card(PaintFrame& f, float x, float y, float w, float h, canvas::Colour fill, canvas::Colour outline) {
  canvas::fill_rounded_rect(f, x, y, w, h, 12, fill);
  canvas::stroke_rounded_rect(f, x, y, w, h, 12, 1, outline);
}

// On these screens the close button is drawn dimmed and ignores hover.
bool busy(SetupScreen screen) { return screen == SetupScreen::Installing || screen == SetupScreen::Uninstalling; }

// Picks the header subtitle. Error counts as the install side, whichever flow failed.
bool uninstall_side(SetupScreen screen) {
  return screen == SetupScreen::UninstallConfirm || screen == SetupScreen::Uninstalling ||
         screen == SetupScreen::Uninstalled;
}

// The minimise and close buttons are 30 x 26 rounded boxes at x 498 and 534. Their bar and cross
// are drawn as lines, and a faint rule at y 48 ends the header.
void draw_header(PaintFrame& f, const SetupWindowState& s) {
  canvas::draw_logo(f, 20, 10);
  write(f, "ZARNO NETWORK", 56, 8, 220, 20, 13, true, kWhite);
  write(f, uninstall_side(s.screen) ? "Kaldırma Sihirbazı" : "Kurulum Sihirbazı", 56, 26, 220, 14, 10, false, kSlate);
  canvas::fill_rounded_rect(f, 498, 12, 30, 26, 7,
                            s.hover == HitId::MinimizeButton ? hex(0x334155, 220) : hex(0x1E293B, 130));
  canvas::draw_line(f, 508, 25, 518, 25, 1.6f, kSoft);
  const bool dim = busy(s.screen);
  canvas::fill_rounded_rect(f, 534, 12, 30, 26, 7,
                            !dim && s.hover == HitId::CloseButton ? hex(0xDC2626, 220) : hex(0x1E293B, 130));
  const canvas::Colour cross = dim ? kDim : kLight;
  canvas::draw_line(f, 544, 20, 554, 30, 1.6f, cross);
  canvas::draw_line(f, 554, 20, 544, 30, 1.6f, cross);
  canvas::fill_rect(f, 0, 48, 580, 1, hex(0x38BDF8, 35));
}

// The wording changes when an existing install was found. The version chip at x 112 and the
// runtime chip at x 282 share row y 175; each is filled, outlined and given a centred label.
void draw_welcome(PaintFrame& f, const SetupWindowState& s) {
  const std::string version(kVersion);
  canvas::fill_circle(f, 290, 86, 33, hex(0x38BDF8, 32));
  canvas::stroke_rounded_rect(f, 257, 53, 66, 66, 33, 1.2f, hex(0x38BDF8, 85));
  canvas::draw_logo_centered(f, 290, 86);
  write(f, s.existing_install ? "Zarno Launcher Güncelleme" : "Zarno Launcher Kurulumu", 30, 122, 520, 28, 21, true,
       kWhite, TextAlign::Center);
  write(f,
       s.existing_install ? "Mevcut kurulum bulundu — v" + version + " sürümüne güncellenecek"
                          : std::string("Zarno Network resmi Minecraft başlatıcısını kurun"),
       30, 148, 520, 20, 12, false, kSlate, TextAlign::Center);
  canvas::fill_rounded_rect(f, 112, 175, 162, 24, 12, hex(0x0E7490, 48));
  canvas::stroke_rounded_rect(f, 112, 175, 162, 24, 12, 1, hex(0x38BDF8, 90));
  canvas::push_text(f, "v" + version + "   •   " + s.size_label, 112, 175, 162, 24, 10.5f, hex(0x7DD3FC),
                    TextAlign::Center);
  // Green when the web view runtime was found, amber otherwise. The install still runs its own
  // check and fails there.
  canvas::fill_rounded_rect(f, 282, 175, 186, 24, 12, s.webview_present ? hex(0x10B981, 36) : hex(0xF59E0B, 36));
  canvas::stroke_rounded_rect(f, 282, 175, 186, 24, 12, 1, s.webview_present ? hex(0x34D399, 95) : hex(0xFBBF24, 100));
  canvas::push_text(f, s.webview_present ? "✓  WebKitGTK hazır" : "!  WebKitGTK paketi gerekli", 282, 175, 186, 24,
                    10.5f, s.webview_present ? hex(0x6EE7B7) : hex(0xFDE047), TextAlign::Center);
  card(f, 28, 210, 524, 74, hex(0x0F172A, 215), hex(0x334155, 180));
  write(f, "KURULUM KONUMU", 42, 218, 220, 16, 9.5f, true, kSlate);
  canvas::push_text(f, s.existing_install ? "Mevcut kurulum klasörü algılandı" : "Yönetici izni gerektirmez", 260, 218,
                    276, 16, 9.5f, s.existing_install ? kSky : kDim, TextAlign::Right);
  canvas::fill_rounded_rect(f, 40, 239, 406, 32, 8, hex(0x020617, 210));
  canvas::stroke_rounded_rect(f, 40, 239, 406, 32, 8, 1, hex(0x334155, 160));
  // shorten_path cuts the path to 52 characters. If the result is still too wide, the single-line
  // box cuts it again with an ellipsis.
  write(f, shorten_path(s.install_dir, 52), 50, 239, 386, 32, 11, false, kLight);
  const bool browse_hot = s.hover == HitId::BrowseButton;
  canvas::fill_rounded_rect(f, 454, 239, 84, 32, 8, browse_hot ? hex(0x1E3A8A, 180) : hex(0x1E293B, 210));
  canvas::stroke_rounded_rect(f, 454, 239, 84, 32, 8, 1, browse_hot ? hex(0x38BDF8, 220) : hex(0x475569, 190));
  canvas::push_text(f, "Gözat...", 454, 239, 84, 32, 11, kLight, TextAlign::Center);
  draw_checkbox_row(f, 32, 296, 245, 26, s.desktop_shortcut, "Masaüstüne kısayol oluştur",
                    s.hover == HitId::DesktopShortcutBox);
  draw_checkbox_row(f, 298, 296, 245, 26, s.start_menu_shortcut, "Uygulamalar menüsüne ekle",
                    s.hover == HitId::StartMenuShortcutBox);
  draw_checkbox_row(f, 32, 326, 380, 26, s.launch_after_install, "Kurulum tamamlandığında Zarno Launcher'ı başlat",
                    s.hover == HitId::LaunchAfterInstallBox);
  draw_footer_buttons(f, s.hover, std::string(kDataRoot) + " verileriniz korunur", "Vazgeç",
                      s.existing_install ? "GÜNCELLE & KUR  →" : "KURULUMA BAŞLA  →", false);
}

// A right-aligned "%N" in a 24-high box, where N is the shown percent rounded and clamped to
// 0..100.
void draw_progress_numbers(PaintFrame& f, const SetupWindowState& s, float x, float y, float w, float size,
                           canvas::Colour colour) {
  write(f, "%" + std::to_string(percent_number(s.shown_percent)), x, y, w, 24, size, true, colour, TextAlign::Right);
}

// The fill never goes below 12, twice the bar's corner radius, so both rounded ends stay whole. On
// a 488 track, 0% gives 12, 50% gives 244, and anything over 100% stops at 488.
float bar_width(float shown_percent, float track) { return std::clamp(shown_percent / 100.0f * track, 12.0f, track); }

// Rows below step are done, the row equal to step is current, and later rows are pending; a step
// of 6 or more shows all six done. Rows are 28 apart starting at y 178, and each circle is centred
// 10 below its row top.
void draw_step_list(PaintFrame& f, unsigned step) {
  static constexpr std::string_view labels[] = {
      "Açık Zarno Launcher kontrolü",           "WebKitGTK doğrulama",
      "Launcher çekirdeği ve simgesi çıkarılıyor", "Kaldırıcı (uninstall) hazırlanıyor",
      "Masaüstü ve menü kısayolları",           "Program kaydı ve zarno:// protokolü",
  };
  for (unsigned i = 0; i < 6; ++i) {
    const float y = 178.0f + 28.0f * static_cast<float>(i), c = y + 10;
    if (i < step) {
      canvas::fill_circle(f, 56, c, 8.5f, hex(0x10B981, 220));
      // The tick is two lines meeting at a fixed offset from the circle centre.
      canvas::draw_line(f, 53.2375f, c + 0.17f, 55.405f, c + 2.21f, 1.615f, hex(0xFFFFFF));
      canvas::draw_line(f, 55.405f, c + 2.21f, 59.06f, c - 1.87f, 1.615f, hex(0xFFFFFF));
      write(f, labels[i], 76, y, 445, 20, 11, false, kSoft);
    } else if (i == step) {
      canvas::fill_circle(f, 56, c, 8.5f, hex(0x38BDF8, 55));
      canvas::stroke_rounded_rect(f, 47.5f, c - 8.5f, 17, 17, 8.5f, 1.5f, kSky);
      canvas::fill_circle(f, 56, c, 3.5f, kSky);
      // The current row's label is regular weight and white.
      canvas::push_text(f, labels[i], 76, y, 445, 20, 11, kWhite, TextAlign::Left);
    } else {
      canvas::stroke_rounded_rect(f, 47.5f, c - 8.5f, 17, 17, 8.5f, 1.2f, hex(0x475569, 190));
      write(f, labels[i], 76, y, 445, 20, 11, false, kDim);
    }
  }
}

void draw_installing(PaintFrame& f, const SetupWindowState& s) {
  write(f, s.existing_install ? "Zarno Launcher Güncelleniyor..." : "Zarno Launcher Kuruluyor...", 28, 68, 524, 28, 19,
       true, kWhite);
  card(f, 28, 106, 524, 256, hex(0x0F172A, 220), hex(0x334155, 180));
  // The message box is 415 wide and cuts long messages with an ellipsis. The percent sits to its
  // right at x 460.
  canvas::push_text(f, s.progress_text, 46, 120, 415, 22, 11.5f, kLight, TextAlign::Left);
  draw_progress_numbers(f, s, 460, 118, 74, 14.5f, kSky);
  canvas::fill_rounded_rect(f, 46, 148, 488, 12, 6, hex(0x020617, 230));
  canvas::stroke_rounded_rect(f, 46, 148, 488, 12, 6, 1, hex(0x334155, 140));
  // The gradient fill covers bar_width of the 488 track, from sky on the left to blue.
  canvas::fill_rounded_rect_gradient(f, 46, 148, bar_width(s.shown_percent, 488), 12, 6, kSky, kBlue);
  draw_step_list(f, s.step);
  canvas::fill_rect(f, 0, 368, 580, 1, hex(0x94A3B8, 24));
  write(f, "Kurulum devam ederken lütfen bekleyin — dosyalar kopyalanıyor...", 28, 384, 524, 24, 10.5f, false, kSlate,
       TextAlign::Center);
}

// One of four texts, chosen by which shortcuts exist.
std::string shortcut_line(bool desktop, bool menu) {
  if (desktop && menu) return "Masaüstü ve menü kısayolları eklendi";
  if (desktop) return "Masaüstü kısayolu eklendi";
  if (menu) return "Uygulamalar menüsü kısayolu eklendi";
  return "Kısayol oluşturulmadı (kurulum kaydı yazıldı)";
}

// Success screen: a check in two green circles, a title and version line, then a card of four
// label and value rows.
void draw_install_done(PaintFrame& f, const SetupWindowState& s) {
  canvas::fill_circle(f, 290, 96, 26, hex(0x10B981, 45));
  canvas::fill_circle(f, 290, 96, 20, hex(0x10B981));
  canvas::draw_check_mark(f, 290, 96, 18, hex(0xFFFFFF));
  write(f, "Kurulum Tamamlandı!", 30, 130, 520, 30, 21, true, kWhite, TextAlign::Center);
  write(f, "Zarno Launcher v" + std::string(kVersion) + " kullanıma hazır.", 30, 160, 520, 20, 12, false, kSlate,
       TextAlign::Center);
  card(f, 32, 196, 516, 152, hex(0x0F172A, 220), hex(0x334155, 180));
  // With a summary from the install, the shortcuts actually written are shown; without one, the
  // checkbox choices are shown.
  const bool desktop = s.summary ? s.summary->desktop_shortcut.has_value() : s.desktop_shortcut;
  const bool menu = s.summary ? s.summary->start_menu_shortcut.has_value() : s.start_menu_shortcut;
  const struct {
    std::string_view label;
    std::string value;
    canvas::Colour colour;
  } rows[] = {
      {"Kurulum Klasörü", shorten_path(s.summary ? s.summary->install_dir : s.install_dir, 46), kLight},
      {"Kurulan Paket", "zarno-launcher, zarno-launcher.png, uninstall", kSoft},
      {"Kısayollar", shortcut_line(desktop, menu), kSoft},
      {"Oyun Verileri", std::string(kDataRoot) + " (korundu / ilk açılışta hazırlanır)", hex(0x6EE7B7)},
  };
  // Rows are 32 apart from y 212, so the fourth ends at 330, inside the card that ends at 348.
  float y = 212;
  for (const auto& row : rows) {
    write(f, row.label, 48, y, 130, 22, 10.5f, true, kSlate);
    write(f, row.value, 182, y, 350, 22, 10.5f, false, row.colour);
    y += 32;
  }
  draw_footer_buttons(f, s.hover, "İyi oyunlar dileriz!", "Kapat",
                      s.launch_after_install ? "BAŞLAT VE BİTİR  →" : "KURULUMU BİTİR", false);
}

// The confirm screen uses the danger footer, so its primary button is red.
void draw_uninstall_confirm(PaintFrame& f, const SetupWindowState& s) {
  canvas::fill_circle(f, 290, 96, 26, hex(0xEF4444, 45));
  canvas::stroke_rounded_rect(f, 264, 70, 52, 52, 26, 1.6f, hex(0xF87171, 190));
  write(f, "!", 264, 70, 52, 52, 24, true, hex(0xF87171), TextAlign::Center);
  write(f, "Zarno Launcher Kaldırılsın mı?", 30, 132, 520, 28, 20, true, kWhite, TextAlign::Center);
  write(f, "Konum: " + shorten_path(s.install_dir, 52), 30, 162, 520, 20, 11, false, kSlate, TextAlign::Center);
  card(f, 36, 200, 508, 136, hex(0x0F172A, 220), hex(0x334155, 180));
  // Two bullet paragraphs are split at the line feed and each is wrapped to 472 pixels. The
  // 44-high box clips anything below it.
  write(f,
       "• zarno-launcher, simgesi ve kısayollar kaldırılır.\n"
       "• Uygulamalar menüsü girdileri, kurulum kaydı ve zarno:// protokolü temizlenir.",
       54, 214, 472, 44, 11, false, kSoft, TextAlign::WrapLeft);
  canvas::fill_rounded_rect(f, 52, 270, 476, 50, 10, hex(0x10B981, 32));
  canvas::stroke_rounded_rect(f, 52, 270, 476, 50, 10, 1, hex(0x34D399, 95));
  // Wrapped in a 38-high box inside the green notice, with the same clipping.
  write(f,
       "GÜVENDE: " + std::string(kDataRoot) +
           " içindeki dünyalarınız, modlarınız, ekran görüntüleriniz ve ayarlarınız SİLİNMEZ.",
       64, 277, 452, 38, 10.5f, false, hex(0x6EE7B7), TextAlign::WrapLeft);
  draw_footer_buttons(f, s.hover, "Sadece uygulama dosyaları kaldırılır", "Vazgeç", "KALDIRMAYI BAŞLAT", true);
}

// No step list here, only the message, a red percent and a red-to-dark-red bar on a 464 track.
void draw_uninstalling(PaintFrame& f, const SetupWindowState& s) {
  write(f, "Zarno Launcher Kaldırılıyor...", 30, 104, 520, 28, 19, true, kWhite, TextAlign::Center);
  card(f, 40, 162, 500, 110, hex(0x0F172A, 220), hex(0x334155, 180));
  canvas::push_text(f, s.progress_text, 58, 184, 390, 22, 11.5f, kLight, TextAlign::Left);
  draw_progress_numbers(f, s, 450, 182, 72, 14, hex(0xF87171));
  canvas::fill_rounded_rect(f, 58, 220, 464, 12, 6, hex(0x020617, 230));
  canvas::fill_rounded_rect_gradient(f, 58, 220, bar_width(s.shown_percent, 464), 12, 6, hex(0xF87171),
                                     hex(0xDC2626));
}

// A single button, drawn here rather than with draw_footer_buttons, whose left colour lightens on
// hover.
void draw_uninstalled(PaintFrame& f, const SetupWindowState& s) {
  canvas::fill_circle(f, 290, 112, 26, hex(0x38BDF8, 42));
  canvas::fill_circle(f, 290, 112, 20, kBlue);
  canvas::draw_check_mark(f, 290, 112, 18, hex(0xFFFFFF));
  write(f, "Zarno Launcher Kaldırıldı", 30, 152, 520, 28, 20, true, kWhite, TextAlign::Center);
  write(f,
       "Uygulama dosyaları ve kısayollar kaldırıldı. Oyun verileriniz (" + std::string(kDataRoot) + ") korundu.", 60,
       194, 460, 46, 12, false, kSlate, TextAlign::WrapCenter);
  canvas::fill_rect(f, 0, 368, 580, 1, hex(0x94A3B8, 28));
  canvas::fill_rounded_rect_gradient(f, 398, 380, 154, 36, 9, s.hover == HitId::PrimaryButton ? hex(0x60A5FA) : kSky,
                                     kBlue);
  write(f, "KAPAT", 398, 380, 154, 36, 11.5f, true, hex(0xFFFFFF), TextAlign::Center);
}

// The error text wraps in a box 114 high; longer messages are clipped at its bottom edge.
void draw_error(PaintFrame& f, const SetupWindowState& s) {
  canvas::fill_circle(f, 290, 96, 26, hex(0xEF4444, 45));
  canvas::fill_circle(f, 290, 96, 20, hex(0xDC2626));
  canvas::draw_line(f, 283, 89, 297, 103, 2.5f, hex(0xFFFFFF));
  canvas::draw_line(f, 297, 89, 283, 103, 2.5f, hex(0xFFFFFF));
  write(f, "İşlem Tamamlanamadı", 30, 134, 520, 28, 20, true, kWhite, TextAlign::Center);
  card(f, 36, 180, 508, 150, hex(0x450A0A, 170), hex(0xF87171, 140));
  write(f, s.error_text, 54, 198, 472, 114, 11.5f, false, hex(0xFECACA), TextAlign::WrapLeft);
  draw_footer_buttons(f, s.hover, "Lütfen kontrol edip tekrar deneyin", "Geri Dön", "KAPAT", true);
}

}  // namespace

// Starts from a copy of the prepared background, then draws the header, the current screen and the
// border. Queued texts are rendered last, so every text lies above every shape, including the
// border. The returned frame is complete.
canvas::PaintFrame paint_screen(const SetupWindowState& state) {
  PaintFrame frame = canvas::copy_background(state.canvas);
  draw_header(frame, state);
  switch (state.screen) {
    case SetupScreen::Welcome: draw_welcome(frame, state); break;
    case SetupScreen::Installing: draw_installing(frame, state); break;
    case SetupScreen::InstallDone: draw_install_done(frame, state); break;
    case SetupScreen::UninstallConfirm: draw_uninstall_confirm(frame, state); break;
    case SetupScreen::Uninstalling: draw_uninstalling(frame, state); break;
    case SetupScreen::Uninstalled: draw_uninstalled(frame, state); break;
    case SetupScreen::Error: draw_error(frame, state); break;
  }
  canvas::draw_border(frame);
  canvas::render_texts(frame);
  return frame;
}

// A rule at y 368, a note on the left, an 84-wide secondary button at x 304 and a 154-wide primary
// gradient button at x 398. danger swaps the primary's sky-to-blue gradient for reds; each is
// lighter when hovered.
void draw_footer_buttons(PaintFrame& f, HitId hover, std::string_view note, std::string_view secondary,
                         std::string_view primary, bool danger) {
  canvas::fill_rect(f, 0, 368, 580, 1, hex(0x94A3B8, 28));
  write(f, note, 28, 384, 266, 28, 9.8f, false, kDim);
  canvas::fill_rounded_rect(f, 304, 380, 84, 36, 9,
                            hover == HitId::SecondaryButton ? hex(0x334155, 220) : hex(0x1E293B, 190));
  canvas::stroke_rounded_rect(f, 304, 380, 84, 36, 9, 1, hex(0x475569, 180));
  canvas::push_text(f, secondary, 304, 380, 84, 36, 11, kLight, TextAlign::Center);
  const bool hot = hover == HitId::PrimaryButton;
  const canvas::Colour left = danger ? (hot ? hex(0xF87171) : hex(0xEF4444)) : (hot ? hex(0x67E8F9) : kSky);
  const canvas::Colour right = danger ? (hot ? hex(0xDC2626) : hex(0xB91C1C)) : (hot ? hex(0x3B82F6) : kBlue);
  canvas::fill_rounded_rect_gradient(f, 398, 380, 154, 36, 9, left, right);
  write(f, primary, 398, 380, 154, 36, 11.5f, true, hex(0xFFFFFF), TextAlign::Center);
}

// The 18 x 18 box sits 4 below the row top, and cx, cy is its centre, from which the tick is
// placed. Hover changes the unchecked outline and the label colour.
void draw_checkbox_row(PaintFrame& f, float x, float y, float w, float h, bool checked, std::string_view label,
                       bool hovered) {
  const float cx = x + 9, cy = y + 13;
  if (checked) {
    canvas::fill_rounded_rect_gradient(f, x, y + 4, 18, 18, 5, kSky, kBlue);
    canvas::draw_line(f, cx - 3.25f, cy + 0.2f, cx - 0.7f, cy + 2.6f, 1.9f, hex(0xFFFFFF));
    canvas::draw_line(f, cx - 0.7f, cy + 2.6f, cx + 3.6f, cy - 2.2f, 1.9f, hex(0xFFFFFF));
  } else {
    canvas::fill_rounded_rect(f, x, y + 4, 18, 18, 5, hex(0x0F172A, 210));
    canvas::stroke_rounded_rect(f, x, y + 4, 18, 18, 5, 1.2f, hovered ? kSky : hex(0x475569));
  }
  write(f, label, x + 26, y, w - 26, h, 11, false, hovered ? kWhite : kSoft);
}

// Counts characters by UTF-8 lead bytes after repair. It keeps up to 10 leading characters, then
// "...", then enough trailing characters to make max in total. For example, max 52 on a
// 70-character path gives head min(17, 10) = 10 and tail 52 - 10 - 3 = 39: 52 characters in all.
std::string shorten_path(const fs::path& path, std::size_t max) {
  const std::string whole = text::to_valid_utf8(path.string());
  std::vector<std::size_t> starts;  // byte offset of each character
  for (std::size_t i = 0; i < whole.size(); ++i)
    if ((static_cast<unsigned char>(whole[i]) & 0xC0) != 0x80) starts.push_back(i);
  const std::size_t n = starts.size();
  // Paths that fit are returned whole, and so is everything when max is below 12.
  if (max < 12 || n <= max) return whole;
  const std::size_t head = std::min<std::size_t>(max / 3, 10);
  // With max at least 12, tail is always positive; for example, max 12 gives head 4 and tail 5.
  const std::size_t tail = max > head + 3 ? max - head - 3 : 0;
  // starts[head] is in range because n > max > head.
  const std::size_t head_end = starts[head];
  const std::size_t tail_start = tail == 0 ? whole.size() : starts[n - tail];
  return whole.substr(0, head_end) + "..." + whole.substr(tail_start);
}

// For example, 99.5 shows 100, and anything below -0.5 shows 0.
int percent_number(float shown_percent) {
  return static_cast<int>(std::clamp(std::round(shown_percent), 0.0f, 100.0f));
}

}  // namespace setup_ui
