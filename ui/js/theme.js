// Theme, fonts and backdrop: palette, fonts, font scale, wallpaper, parallax, particles.

import { $, readStoredJson, showToast, sizedImage, windowPictureWidth, writeStoredJson } from './core.js';
import { fontStack, getActivePalette, paletteKey, writePaletteTokens } from './palette.js';
import { saveSettings } from './settings.js';
import { getActiveVersionBanner } from './versions.js';

/* ======================================================================
 * 3. Theme, fonts and backdrop
 * ====================================================================== */

export const ZARNO_DEFAULT_ACCENT = '#38bdf8';
export const ZARNO_DEFAULT_FONT = 'Shantell Sans';

const ZARNO_SUPPORTED_FONTS = {
  'Shantell Sans': 'El Yazısı • Doğal & Dinamik',
  'Inter': 'UI Standardı • Ultra Net',
  'Outfit': 'Geometrik • Modern Başlık',
  'Plus Jakarta Sans': 'Modern • Yumuşak Okuma',
  'Space Grotesk': 'Fütüristik • Tekno Arayüz',
  'Rubik': 'Yuvarlak • Dengeli & Güçlü',
  'Montserrat': 'Klasik • Belirgin Karakter',
  'JetBrains Mono': 'Geliştirici • Monospace Kod',
};

const ZARNO_WALLPAPER_LABELS = {
  'default': 'Sürüm Varsayılanı',
  'wallpaper-pop.jpg': 'Zarno Pop Sanat',
  'assets/versions/3.png': 'Gece Vadisi',
  'assets/versions/6.png': 'Zümrüt Orman',
  'assets/versions/8.png': 'Mistik Ufuk',
  'assets/versions/9.png': 'Gökyüzü Kalesi',
  'assets/versions/11.png': 'Alev Vadisi',
  'assets/versions/2.png': 'Karanlık Kristal',
};

const ZARNO_WALLPAPER_GRADIENTS = {
  space: 'radial-gradient(circle at 22% 18%, rgba(56, 189, 248, 0.35), transparent 42%), '
    + 'radial-gradient(circle at 78% 72%, rgba(99, 102, 241, 0.38), transparent 46%), '
    + 'linear-gradient(135deg, #0b1026 0%, #1e1b4b 100%)',
  lofi: 'radial-gradient(circle at 70% 30%, rgba(244, 114, 182, 0.38), transparent 45%), '
    + 'linear-gradient(135deg, #3b0764 0%, #881337 100%)',
  shaders: 'radial-gradient(circle at 30% 25%, rgba(56, 189, 248, 0.4), transparent 45%), '
    + 'linear-gradient(135deg, #0c1a3d 0%, #172554 100%)',
};

// The backdrop's parallax and particles are installed once.
export const backdropState = { parallaxBound: false, particlesStarted: false };

// Text selectors scaled by the font-scale setting, with their base sizes in px.
const ZARNO_FONT_SCALE_RULES = [
  ['#play-btn .play-label', 16],
  ['#launch-status', 11],
  ['input, select, textarea', 12],
  ['.home-hero__desc', 13],
  ['.home-hero__greeting', 13],
  ['.news-card-title', 14],
  ['.news-card-desc', 12],
  ['.friend-name', 13],
  ['.chat-msg-text', 12],
  ['.shoutbox-msg-text', 12],
  ['.zarno-card-row__label', 13],
  ['.zarno-card-row__hint', 11],
  ['.zarno-set-item span', 13],
  ['.rail-btn__label', 9],
  ['.live-terminal', 12],
  ['.custom-toast__text', 13],
];

function saveSettingsIfPresent() { saveSettings(); }

export function setLauncherAccentColor(hexColor, glowColor, themeName) {
  if (!hexColor) return null;
  const palette = writePaletteTokens(hexColor, themeName || '');
  const glow = glowColor || palette.glow;
  const name = themeName || palette.name || 'Özel Renk';

  const hexInput = $('custom-accent-hex-input');
  if (hexInput && document.activeElement !== hexInput) hexInput.value = palette.key.toUpperCase();
  const picker = $('accent-color-picker');
  if (picker && /^#[0-9a-f]{6}$/.test(palette.key)) picker.value = palette.key;
  const hexText = $('accent-color-hex-text');
  if (hexText) hexText.textContent = hexInput ? 'Seç' : palette.key.toUpperCase();
  const pill = $('accent-picker-pill');
  if (pill) pill.style.boxShadow = '0 0 0 1px ' + palette.border + ', 0 6px 20px ' + glow;

  localStorage.setItem('zarno-selected-accent', palette.key);
  localStorage.setItem('zarno-selected-glow', glow);
  localStorage.setItem('zarno-selected-theme-name', name);
  const settings = readStoredJson('zarno-settings', null);
  if (settings && typeof settings === 'object' && settings.accentColor !== palette.key) {
    settings.accentColor = palette.key;
    writeStoredJson('zarno-settings', settings);
  }
  return palette;
}

export function applyTheme(themeName) {
  const name = String(themeName ?? '').trim();
  const usesStored = name === '' || ['pop', 'cyberpunk', 'default'].includes(name.toLowerCase());
  const color = usesStored ? (localStorage.getItem('zarno-selected-accent') || ZARNO_DEFAULT_ACCENT) : name;
  return setLauncherAccentColor(color, null, localStorage.getItem('zarno-selected-theme-name') || '');
}

function markActiveThemeCard(key) {
  document.querySelectorAll('.theme-preview-card').forEach((card) => {
    const active = paletteKey(card.dataset.accent || '') === key;
    card.classList.toggle('active', active);
    let check = card.querySelector('.theme-preview-card__check');
    if (active && !check) {
      check = document.createElement('span');
      check.className = 'theme-preview-card__check';
      check.textContent = '✓';
      card.appendChild(check);
    } else if (!active && check) {
      check.remove();
    }
  });
}

function applyCustomAccent(value) {
  const palette = setLauncherAccentColor(value, null, 'Özel Renk');
  if (palette) markActiveThemeCard(palette.key);
}

function initThemeControls() {
  document.querySelectorAll('.theme-preview-card').forEach((card) => {
    card.addEventListener('click', () => {
      const palette = setLauncherAccentColor(card.dataset.accent, card.dataset.glow, card.dataset.name);
      if (!palette) return;
      markActiveThemeCard(palette.key);
      showToast('Tema uygulandı: ' + (card.dataset.name || palette.name) + ' ✨');
    });
  });
  const picker = $('accent-color-picker');
  if (picker) picker.addEventListener('input', () => applyCustomAccent(picker.value));
  const hexInput = $('custom-accent-hex-input');
  if (hexInput) {
    hexInput.addEventListener('input', () => {
      const value = hexInput.value.trim();
      if (/^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.test(value)) applyCustomAccent(value);
    });
    hexInput.addEventListener('blur', () => {
      const active = getActivePalette();
      if (active) hexInput.value = active.key.toUpperCase();
    });
  }
  const reset = $('theme-reset-btn');
  if (reset) {
    reset.addEventListener('click', () => {
      const palette = setLauncherAccentColor(ZARNO_DEFAULT_ACCENT, null, 'Gökyüzü Mavisi');
      markActiveThemeCard(palette.key);
      showToast('Varsayılan tema (Gökyüzü Mavisi) geri yüklendi.');
    });
  }
  const settings = readStoredJson('zarno-settings', {}) || {};
  const stored = localStorage.getItem('zarno-selected-accent') || settings.accentColor || ZARNO_DEFAULT_ACCENT;
  const palette = setLauncherAccentColor(stored, localStorage.getItem('zarno-selected-glow'), localStorage.getItem('zarno-selected-theme-name'));
  if (palette) markActiveThemeCard(palette.key);
}

function knownFontName(name) {
  return isKnownFont(name) ? name : ZARNO_DEFAULT_FONT;
}

function isKnownFont(name) {
  return Object.prototype.hasOwnProperty.call(ZARNO_SUPPORTED_FONTS, name);
}

// The stored font, else the settings object's (the same order as the boot script).
export function getActiveUiFontName() {
  const stored = localStorage.getItem('zarno-ui-font');
  if (isKnownFont(stored)) return stored;
  const settings = readStoredJson('zarno-settings', {}) || {};
  return knownFontName(settings.uiFont);
}

function showFontPreview(name) {
  const stack = fontStack(name);
  const nameLabel = $('active-font-name-label');
  if (nameLabel) nameLabel.textContent = name;
  const tagLabel = $('active-font-tag-label');
  if (tagLabel) tagLabel.textContent = ZARNO_SUPPORTED_FONTS[name];
  for (const id of ['font-preview-headline', 'font-preview-sample']) {
    const el = $(id);
    if (el) el.style.fontFamily = stack;
  }
}

export function applyUiFont(fontName, persist) {
  const name = knownFontName(fontName);
  document.documentElement.style.setProperty('--zarno-ui-font', fontStack(name));
  document.querySelectorAll('.font-choice-card').forEach((card) => card.classList.toggle('active', card.dataset.font === name));
  showFontPreview(name);
  if (persist) localStorage.setItem('zarno-ui-font', name);
  return name;
}

export function applyFontScale(scale) {
  const value = Number.isFinite(Number.parseFloat(scale)) ? Number.parseFloat(scale) : 1.0;
  let style = $('dynamic-font-scale-style');
  if (!style) {
    style = document.createElement('style');
    style.id = 'dynamic-font-scale-style';
    document.head.appendChild(style);
  }
  style.textContent = value === 1
    ? ''
    : ZARNO_FONT_SCALE_RULES.map(([selector, base]) => selector + ' { font-size: calc(' + base + 'px * ' + value + ') !important; }').join('\n');
  return value;
}

export function markFontScaleButton(scale) {
  document.querySelectorAll('.font-scale-btn').forEach((btn) => {
    btn.classList.toggle('active', Number.parseFloat(btn.dataset.scale) === Number.parseFloat(scale));
  });
}

function initFontControls() {
  document.querySelectorAll('.font-choice-card').forEach((card) => {
    card.addEventListener('click', () => {
      const name = applyUiFont(card.dataset.font, true);
      saveSettingsIfPresent();
      showToast('Yazı tipi uygulandı: ' + name + ' ✨');
    });
    card.addEventListener('mouseenter', () => showFontPreview(knownFontName(card.dataset.font)));
    card.addEventListener('mouseleave', () => showFontPreview(getActiveUiFontName()));
  });
  document.querySelectorAll('.font-scale-btn').forEach((btn) => {
    btn.addEventListener('click', () => {
      const select = $('set-font-scale');
      if (select) select.value = btn.dataset.scale;
      markFontScaleButton(btn.dataset.scale);
      applyFontScale(btn.dataset.scale);
      saveSettingsIfPresent();
    });
  });
  applyUiFont(getActiveUiFontName(), false);
  const settings = readStoredJson('zarno-settings', {}) || {};
  const scale = (settings && settings.fontScale) || '1.0';
  const select = $('set-font-scale');
  if (select) select.value = scale;
  markFontScaleButton(scale);
  applyFontScale(scale);
}

export function clampNumber(value, lo, hi, fallback) {
  const n = Number(value);
  return Number.isFinite(n) ? Math.min(hi, Math.max(lo, n)) : fallback;
}

function storedOr(arg, key, fallback) {
  if (arg !== undefined && arg !== null && arg !== '') return arg;
  const stored = localStorage.getItem(key);
  return stored !== null && stored !== '' ? stored : fallback;
}

function wallpaperFilter(blur, brightness) {
  const level = (brightness / 100).toFixed(2);
  if (blur > 0) return 'blur(' + blur + 'px) brightness(' + level + ')';
  return Math.abs(brightness - 100) <= 4 ? 'none' : 'brightness(' + level + ')';
}

export function cssUrl(address) {
  return 'url("' + String(address).replace(/["\\\n\r]/g, (c) => '\\' + c.charCodeAt(0).toString(16) + ' ') + '")';
}

// The backdrop and the home hero show the copy of their picture that covers the window; a resize
// that needs another copy swaps it (initWallpaperControls).
export function setWindowPicture(el, address) {
  el.dataset.picture = address;
  const image = cssUrl(sizedImage(address, windowPictureWidth()));
  if (el.style.backgroundImage !== image) el.style.backgroundImage = image;
}

function refreshWindowPictures() {
  document.querySelectorAll('.horizon-bg-canvas[data-picture], .bento-hero-bg[data-picture]')
    .forEach((el) => setWindowPicture(el, el.dataset.picture));
}

export function applyWallpaper(wallpaper, bgBlur, bgBrightness) {
  let mode = String(storedOr(wallpaper, 'zarno-wallpaper-pref', 'default'));
  if (mode === 'custom') mode = 'default';
  localStorage.setItem('zarno-wallpaper-pref', mode);
  localStorage.removeItem('zarno-custom-wallpaper-url');
  localStorage.removeItem('zarno-custom-wallpaper-name');

  const blur = clampNumber(storedOr(bgBlur, 'zarno-bg-blur', 0), 0, 14, 0);
  const brightness = clampNumber(storedOr(bgBrightness, 'zarno-bg-brightness', 96), 40, 115, 96);
  const filter = wallpaperFilter(blur, brightness);

  const gradient = Object.prototype.hasOwnProperty.call(ZARNO_WALLPAPER_GRADIENTS, mode) ? ZARNO_WALLPAPER_GRADIENTS[mode] : '';
  const picture = mode === 'default' ? getActiveVersionBanner() || 'assets/versions/1.png' : mode;

  document.querySelectorAll('.horizon-bg-canvas').forEach((el) => {
    if (gradient) {
      delete el.dataset.picture;
      el.style.backgroundImage = gradient;
    } else {
      setWindowPicture(el, picture);
    }
    el.style.backgroundSize = 'cover';
    el.style.backgroundPosition = 'center';
    el.style.filter = filter;
  });
  // The hero's own art would cover a chosen wallpaper everywhere but the gutters.
  document.body.classList.toggle('has-wallpaper', mode !== 'default');
  return { mode, blur, brightness, filter };
}

export function markWallpaperCard(mode) {
  document.querySelectorAll('.wallpaper-preset-card').forEach((card) => card.classList.toggle('active', card.dataset.wallpaper === mode));
}

export function syncWallpaperSliders(blur, brightness) {
  const blurInput = $('set-bg-blur');
  if (blurInput) blurInput.value = String(blur);
  const brightInput = $('set-bg-brightness');
  if (brightInput) brightInput.value = String(brightness);
  const blurLabel = $('bg-blur-value');
  if (blurLabel) blurLabel.textContent = blur + ' px';
  const brightLabel = $('bg-brightness-value');
  if (brightLabel) brightLabel.textContent = '%' + brightness;
}

function initWallpaperControls() {
  const select = $('settings-wallpaper');
  const choose = (mode, announce) => {
    if (select) select.value = mode;
    markWallpaperCard(mode);
    applyWallpaper(mode);
    saveSettingsIfPresent();
    if (announce) showToast('Arka plan değiştirildi: ' + (ZARNO_WALLPAPER_LABELS[mode] || mode));
  };
  document.querySelectorAll('.wallpaper-preset-card').forEach((card) => {
    card.addEventListener('click', () => choose(card.dataset.wallpaper || 'default', true));
  });
  if (select) select.addEventListener('change', () => choose(select.value, false));

  const blurInput = $('set-bg-blur');
  const brightInput = $('set-bg-brightness');
  const onSlide = () => {
    const blur = clampNumber(blurInput ? blurInput.value : 0, 0, 14, 0);
    const brightness = clampNumber(brightInput ? brightInput.value : 96, 40, 115, 96);
    localStorage.setItem('zarno-bg-blur', String(blur));
    localStorage.setItem('zarno-bg-brightness', String(brightness));
    syncWallpaperSliders(blur, brightness);
    applyWallpaper(null, blur, brightness);
  };
  for (const input of [blurInput, brightInput]) {
    if (!input) continue;
    input.addEventListener('input', onSlide);
    input.addEventListener('change', saveSettingsIfPresent);
  }

  window.addEventListener('resize', refreshWindowPictures);
  const applied = applyWallpaper();
  if (select && ZARNO_WALLPAPER_LABELS[applied.mode]) select.value = applied.mode;
  markWallpaperCard(applied.mode);
  syncWallpaperSliders(applied.blur, applied.brightness);
}

// Mouse parallax of the backdrop on the home view (installed once).
function initParallax() {
  if (backdropState.parallaxBound) return;
  backdropState.parallaxBound = true;
  let size = { w: window.innerWidth || 1, h: window.innerHeight || 1 };
  let pending = false;
  let shifted = false;
  let last = { x: 0, y: 0 };
  window.addEventListener('resize', () => { size = { w: window.innerWidth || 1, h: window.innerHeight || 1 }; });
  document.addEventListener('mousemove', (e) => {
    const toggle = $('set-parallax-bg');
    const home = $('view-home');
    const on = !!(toggle && toggle.checked && home && home.classList.contains('active'));
    const backdrop = document.querySelector('.horizon-bg-canvas');
    if (!backdrop) return;
    if (!on) {
      if (shifted) { backdrop.style.transform = ''; shifted = false; }
      return;
    }
    last = { x: e.clientX, y: e.clientY };
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      const dx = ((last.x / size.w - 0.5) * -10).toFixed(1);
      const dy = ((last.y / size.h - 0.5) * -7).toFixed(1);
      backdrop.style.transform = 'scale(1.025) translate3d(' + dx + 'px, ' + dy + 'px, 0)';
      shifted = true;
    });
  });
}

// Particle backdrop on #bg-canvas; skipped while the style sheet hides the canvas.
export function initBackgroundParticles() {
  if (backdropState.particlesStarted) return;
  const canvas = $('bg-canvas');
  if (!canvas || getComputedStyle(canvas).display === 'none' || !canvas.getContext) return;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  backdropState.particlesStarted = true;

  const FRAME_MS = 33;
  const REPEL_RADIUS = 140;
  const LINK_DISTANCE = 90;
  const mouse = { x: -9999, y: -9999 };
  let width = 0;
  let height = 0;
  const resize = () => {
    width = canvas.width = window.innerWidth;
    height = canvas.height = window.innerHeight;
  };
  resize();
  window.addEventListener('resize', resize);
  document.addEventListener('mousemove', (e) => { mouse.x = e.clientX; mouse.y = e.clientY; });

  const rand = (lo, hi) => lo + Math.random() * (hi - lo);
  const particles = Array.from({ length: 32 }, (_, i) => ({
    x: rand(0, width), y: rand(0, height), r: rand(0.8, 2.8),
    vx: rand(-0.175, 0.175), vy: rand(-0.175, 0.175), face: i % 2 === 0,
  }));

  let lastFrame = 0;
  let running = false;
  const step = (now) => {
    if (document.hidden) { running = false; return; }
    requestAnimationFrame(step);
    if (now - lastFrame < FRAME_MS) return;
    lastFrame = now;
    const palette = getActivePalette() || { rgb: '56, 189, 248', lightRgb: '125, 211, 252' };
    ctx.clearRect(0, 0, width, height);
    for (const p of particles) {
      const dx = p.x - mouse.x;
      const dy = p.y - mouse.y;
      const dist = Math.hypot(dx, dy);
      if (dist < REPEL_RADIUS) {
        const push = 0.015 * (REPEL_RADIUS - dist) / REPEL_RADIUS;
        p.x += dx * push;
        p.y += dy * push;
      }
      p.x = (p.x + p.vx + width) % width;
      p.y = (p.y + p.vy + height) % height;
      ctx.beginPath();
      ctx.fillStyle = p.face ? 'rgba(' + palette.rgb + ', 0.32)' : 'rgba(' + palette.lightRgb + ', 0.28)';
      ctx.arc(p.x, p.y, p.r, 0, Math.PI * 2);
      ctx.fill();
    }
    ctx.lineWidth = 0.7;
    for (let i = 0; i < particles.length; i++) {
      for (let j = i + 1; j < particles.length; j++) {
        const d = Math.hypot(particles[i].x - particles[j].x, particles[i].y - particles[j].y);
        if (d >= LINK_DISTANCE) continue;
        ctx.strokeStyle = 'rgba(' + palette.rgb + ', ' + ((LINK_DISTANCE - d) / LINK_DISTANCE * 0.1).toFixed(3) + ')';
        ctx.beginPath();
        ctx.moveTo(particles[i].x, particles[i].y);
        ctx.lineTo(particles[j].x, particles[j].y);
        ctx.stroke();
      }
    }
  };
  const start = () => {
    if (running || document.hidden) return;
    running = true;
    requestAnimationFrame(step);
  };
  document.addEventListener('visibilitychange', start);
  start();
}

export function scheduleBackgroundParticles() {
  if (typeof window.requestIdleCallback === 'function') {
    window.requestIdleCallback(() => initBackgroundParticles(), { timeout: 700 });
  } else {
    setTimeout(initBackgroundParticles, 120);
  }
}

export function initAppearance() {
  initThemeControls();
  initFontControls();
  initWallpaperControls();
  initParallax();
}
