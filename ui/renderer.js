/* Zarno Launcher page script: global functions and start-up statements.
 *
 * Sections (each feature looks its elements up by id and does nothing when one is missing):
 *   1. Configuration             network values, overridden by config.json
 *   2. Page-wide helpers         escaping and safe rendering, toast, confirmation, storage, session writer
 *   3. Theme, fonts and backdrop palette, fonts, font scale, wallpaper, parallax, particles
 *   4. Views, drawers, overlays  tab switching, drawer exclusion, Escape chain, window controls
 *   5. Splash hand-off, EULA gate, version label, log console dialog
 *   9. Start-up                  the ordered start-up steps (keep this section last)
 */
'use strict';

/* ======================================================================
 * 1. Configuration
 * ====================================================================== */

// Build-time network values reach the page through config.json ("network"); these placeholders
// hold until it has been read.
const ZARNO_CONFIG = {
  gameHost: 'play.morvadi.example',
  webOrigin: 'https://morvadi.example',
  authUrl: 'http://play.morvadi.example:8080',
  mapHost: 'map.morvadi.example',
  avatarBase: 'https://minotar.net/',
  socials: {},
};

const zarnoConfigReady = fetch('config.json', { cache: 'no-store' })
  .then((res) => (res.ok ? res.json() : {}))
  .then((json) => {
    const network = json && typeof json.network === 'object' && json.network ? json.network : {};
    for (const key of ['gameHost', 'webOrigin', 'authUrl', 'mapHost', 'avatarBase']) {
      if (typeof network[key] === 'string' && network[key].trim()) ZARNO_CONFIG[key] = network[key].trim();
    }
    if (json && typeof json.socials === 'object' && json.socials) ZARNO_CONFIG.socials = json.socials;
    return ZARNO_CONFIG;
  })
  .catch(() => ZARNO_CONFIG);

function getNetworkGameHost() { return ZARNO_CONFIG.gameHost; }

// Address of an image of the public avatar service, e.g. avatarUrl('helm', name, 100).
function avatarUrl(kind, name, size) {
  const who = encodeURIComponent(String(name || 'MHF_Steve'));
  return ZARNO_CONFIG.avatarBase + kind + '/' + who + (size ? '/' + size : '');
}

/* ======================================================================
 * 2. Page-wide helpers
 * ====================================================================== */

function $(id) { return document.getElementById(id); }

// Calls a global function of another feature when that feature is present.
function callIfDefined(name, ...args) {
  const fn = globalThis[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
}

function escapeHtml(text) {
  if (text === null || text === undefined) return '';
  return String(text)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#039;');
}

// Markup that is already safe. Only html`` and rawHtml() make one.
class SafeHtml {
  constructor(value) { this.value = value; }
  toString() { return this.value; }
}

// Trusted, fixed markup (icons, layout). Never pass text from users, files or the network.
function rawHtml(markup) { return new SafeHtml(String(markup)); }

function renderHtmlValue(value) {
  if (value instanceof SafeHtml) return value.value;
  if (Array.isArray(value)) return value.map(renderHtmlValue).join('');
  if (value === null || value === undefined || value === false) return '';
  return escapeHtml(value);
}

// Template tag that escapes every interpolated value unless it is SafeHtml (or an array of them):
//   el.innerHTML = html`<b>${user.name}</b>`;
function html(strings, ...values) {
  let out = strings[0];
  values.forEach((value, i) => { out += renderHtmlValue(value) + strings[i + 1]; });
  return new SafeHtml(out);
}

// Sets an element's markup; plain text is escaped.
function setHtml(el, content) {
  if (el) el.innerHTML = renderHtmlValue(content);
}

// Image and link addresses from outside: only http(s), data images and page-relative paths pass.
function safeUrl(url, fallback = '') {
  const text = String(url ?? '').trim();
  if (!text) return fallback;
  if (/^data:image\/(png|jpe?g|gif|webp);base64,[a-z0-9+/=\s]+$/i.test(text)) return text;
  try {
    const parsed = new URL(text, location.href);
    if (parsed.protocol === 'http:' || parsed.protocol === 'https:' || parsed.protocol === location.protocol) return parsed.href;
  } catch (e) { /* unparsable */ }
  return fallback;
}

function readStoredJson(key, fallback) {
  try {
    const raw = localStorage.getItem(key);
    if (raw === null) return fallback;
    const value = JSON.parse(raw);
    return value === null || value === undefined ? fallback : value;
  } catch (e) {
    return fallback;
  }
}

function writeStoredJson(key, value) {
  localStorage.setItem(key, JSON.stringify(value));
}

// Interface sounds are switched off; callers may call this freely.
function playSound(type) { void type; }

const TOAST_VISIBLE_MS = 2500;
const TOAST_FADE_MS = 400;
const toastTimers = { hide: 0, remove: 0 };

function ensureToastElement() {
  let toast = $('custom-toast');
  if (toast) return toast;
  toast = document.createElement('div');
  toast.id = 'custom-toast';
  toast.className = 'custom-toast';
  toast.setAttribute('role', 'status');
  toast.innerHTML = '<span class="custom-toast__icon"></span><span class="custom-toast__text"></span>';
  document.body.appendChild(toast);
  return toast;
}

// One toast at a time; a new one replaces the text and restarts the shared timer.
// The message is set as text: messages often carry names and answers from outside.
function showToast(message, type = 'success') {
  const toast = ensureToastElement();
  const success = type === 'success';
  toast.classList.toggle('is-error', !success);
  toast.dataset.type = String(type);
  const icon = toast.querySelector('.custom-toast__icon');
  if (icon) icon.textContent = success ? '✓' : '!';
  const text = toast.querySelector('.custom-toast__text');
  if (text) text.textContent = message === null || message === undefined ? '' : String(message);
  clearTimeout(toastTimers.hide);
  clearTimeout(toastTimers.remove);
  toast.style.display = 'flex';
  void toast.offsetWidth; // restart the fade-in transition
  toast.classList.add('is-visible');
  toastTimers.hide = setTimeout(() => {
    toast.classList.remove('is-visible');
    toastTimers.remove = setTimeout(() => { toast.style.display = 'none'; }, TOAST_FADE_MS);
  }, TOAST_VISIBLE_MS);
}

function showConfirm(message, title = 'ONAY', opts = {}) {
  const overlay = $('confirm-overlay');
  const okBtn = $('confirm-ok-btn');
  const cancelBtn = $('confirm-cancel-btn');
  if (!overlay || !okBtn || !cancelBtn) {
    return Promise.resolve(window.confirm(String(message ?? '')));
  }
  const titleEl = $('confirm-title');
  const textEl = $('confirm-text');
  const closeBtn = $('close-confirm-modal');
  const saved = { ok: okBtn.textContent, okWidth: okBtn.style.width, okFlex: okBtn.style.flex, cancelDisplay: cancelBtn.style.display };

  if (titleEl) titleEl.textContent = String(title ?? 'ONAY');
  if (textEl) textEl.textContent = String(message ?? '');
  okBtn.textContent = opts.okText || (opts.alertOnly ? 'TAMAM' : 'ONAYLA');
  if (opts.alertOnly) {
    cancelBtn.style.display = 'none';
    okBtn.style.width = '100%';
    okBtn.style.flex = '1 1 100%';
  }
  overlay.style.display = 'flex';

  return new Promise((resolve) => {
    const finish = (answer) => {
      okBtn.removeEventListener('click', onOk);
      cancelBtn.removeEventListener('click', onCancel);
      if (closeBtn) closeBtn.removeEventListener('click', onCancel);
      overlay.style.display = 'none';
      okBtn.textContent = saved.ok;
      okBtn.style.width = saved.okWidth;
      okBtn.style.flex = saved.okFlex;
      cancelBtn.style.display = saved.cancelDisplay;
      resolve(answer);
    };
    const onOk = () => finish(true);
    const onCancel = () => finish(false);
    okBtn.addEventListener('click', onOk);
    cancelBtn.addEventListener('click', onCancel);
    if (closeBtn) closeBtn.addEventListener('click', onCancel);
  });
}

// True for a stored session without a token or marked offline; no session is not offline.
function isOfflineSession() {
  const raw = localStorage.getItem('zarno-session');
  if (!raw) return false;
  try {
    const session = JSON.parse(raw);
    if (!session || typeof session !== 'object') return false;
    return session.token === '' || session.isOffline === true;
  } catch (e) {
    return false;
  }
}

function getStoredSession() {
  const session = readStoredJson('zarno-session', null);
  return session && typeof session === 'object' ? session : null;
}

function sameName(a, b) {
  return String(a ?? '').trim().toLowerCase() === String(b ?? '').trim().toLowerCase();
}

// Session writer: stores an online session and its saved-account entry, then lets the features
// that depend on the session refresh. A record without a token is refused.
function saveSession(data) {
  data = data && typeof data === 'object' ? data : {};
  const saved = readStoredJson('zarno-saved-accounts', []);
  const accounts = Array.isArray(saved) ? saved : [];
  const target = String(data.username ?? '').trim();
  const entry = accounts.find((acc) => acc && sameName(acc.username, target));
  const hasToken = Object.prototype.hasOwnProperty.call(data, 'token');

  const token = hasToken ? String(data.token ?? '') : String(entry?.token ?? '');
  const credits = data.credits !== undefined && data.credits !== null ? String(data.credits) : String(entry?.credits ?? '0');
  if (!token || data.isOffline === true) {
    showToast('Çevrimdışı oturum desteklenmiyor. Lütfen Zarno Web veya SSO ile giriş yapın.', 'warning');
    return null;
  }

  const session = {
    username: entry && !hasToken ? String(entry.username) : target,
    token,
    credits,
    isOffline: false,
  };
  writeStoredJson('zarno-session', session);
  localStorage.setItem('zarno-session-timestamp', String(Date.now()));
  writeStoredJson('zarno-saved-accounts', accounts.filter((acc) => !(acc && sameName(acc.username, session.username))).concat([session]));

  callIfDefined('updateUIWithSession', session);
  callIfDefined('initHomeSkinShowcase');
  callIfDefined('refreshAllAccountUIs');
  Promise.resolve(callIfDefined('syncSavedAccountsToDisk')).catch(() => {}).then(() => {
    if (isOfflineSession() || !getStoredSession()) return;
    callIfDefined('loadFriends');
    callIfDefined('syncProfileAccess', true);
  });
  callIfDefined('startOstrelHeartbeat', session.username, session.token);
  if (window.electronAPI?.setDiscordActivity) window.electronAPI.setDiscordActivity(session.username, 'Menüde Bekliyor');
  return session;
}

/* ======================================================================
 * 3. Theme, fonts and backdrop
 * ====================================================================== */

const ZARNO_DEFAULT_ACCENT = '#38bdf8';
const ZARNO_DEFAULT_FONT = 'Shantell Sans';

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

function saveSettingsIfPresent() { callIfDefined('saveSettings'); }

function setLauncherAccentColor(hexColor, glowColor, themeName) {
  if (!hexColor) return null;
  const palette = window.__zarevUvolyPaletteTokens(hexColor, themeName || '');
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

function applyTheme(themeName) {
  const name = String(themeName ?? '').trim();
  const usesStored = name === '' || ['pop', 'cyberpunk', 'default'].includes(name.toLowerCase());
  const color = usesStored ? (localStorage.getItem('zarno-selected-accent') || ZARNO_DEFAULT_ACCENT) : name;
  return setLauncherAccentColor(color, null, localStorage.getItem('zarno-selected-theme-name') || '');
}

function markActiveThemeCard(key) {
  document.querySelectorAll('.theme-preview-card').forEach((card) => {
    const active = window.__zarnoNormalizeAccent(card.dataset.accent || '') === key;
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
      const active = window.__zarnoActivePalette;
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
function getActiveUiFontName() {
  const stored = localStorage.getItem('zarno-ui-font');
  if (isKnownFont(stored)) return stored;
  const settings = readStoredJson('zarno-settings', {}) || {};
  return knownFontName(settings.uiFont);
}

function showFontPreview(name) {
  const stack = window.__zarnoFontStack(name);
  const nameLabel = $('active-font-name-label');
  if (nameLabel) nameLabel.textContent = name;
  const tagLabel = $('active-font-tag-label');
  if (tagLabel) tagLabel.textContent = ZARNO_SUPPORTED_FONTS[name];
  for (const id of ['font-preview-headline', 'font-preview-sample']) {
    const el = $(id);
    if (el) el.style.fontFamily = stack;
  }
}

function applyUiFont(fontName, persist) {
  const name = knownFontName(fontName);
  document.documentElement.style.setProperty('--zarno-ui-font', window.__zarnoFontStack(name));
  document.querySelectorAll('.font-choice-card').forEach((card) => card.classList.toggle('active', card.dataset.font === name));
  showFontPreview(name);
  if (persist) localStorage.setItem('zarno-ui-font', name);
  return name;
}

function applyFontScale(scale) {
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

function markFontScaleButton(scale) {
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

function clampNumber(value, lo, hi, fallback) {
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

function cssUrl(address) {
  return 'url("' + String(address).replace(/["\\\n\r]/g, (c) => '\\' + c.charCodeAt(0).toString(16) + ' ') + '")';
}

function applyWallpaper(wallpaper, bgBlur, bgBrightness) {
  let mode = String(storedOr(wallpaper, 'zarno-wallpaper-pref', 'default'));
  if (mode === 'custom') mode = 'default';
  localStorage.setItem('zarno-wallpaper-pref', mode);
  localStorage.removeItem('zarno-custom-wallpaper-url');
  localStorage.removeItem('zarno-custom-wallpaper-name');

  const blur = clampNumber(storedOr(bgBlur, 'zarno-bg-blur', 0), 0, 14, 0);
  const brightness = clampNumber(storedOr(bgBrightness, 'zarno-bg-brightness', 96), 40, 115, 96);
  const filter = wallpaperFilter(blur, brightness);

  let image;
  if (mode === 'default') image = cssUrl(window.__zarnoActiveVersionBanner || 'assets/versions/1.png');
  else if (Object.prototype.hasOwnProperty.call(ZARNO_WALLPAPER_GRADIENTS, mode)) image = ZARNO_WALLPAPER_GRADIENTS[mode];
  else image = cssUrl(mode);

  document.querySelectorAll('.horizon-bg-canvas').forEach((el) => {
    el.style.backgroundImage = image;
    el.style.backgroundSize = 'cover';
    el.style.backgroundPosition = 'center';
    el.style.filter = filter;
  });
  return { mode, blur, brightness, filter };
}

function markWallpaperCard(mode) {
  document.querySelectorAll('.wallpaper-preset-card').forEach((card) => card.classList.toggle('active', card.dataset.wallpaper === mode));
}

function syncWallpaperSliders(blur, brightness) {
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

  const applied = applyWallpaper();
  if (select && ZARNO_WALLPAPER_LABELS[applied.mode]) select.value = applied.mode;
  markWallpaperCard(applied.mode);
  syncWallpaperSliders(applied.blur, applied.brightness);
}

// Mouse parallax of the backdrop on the home view (installed once).
function initParallax() {
  if (window.__zarnoParallaxBound) return;
  window.__zarnoParallaxBound = true;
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
function initBackgroundParticles() {
  if (window.__zarnoBgParticlesStarted) return;
  const canvas = $('bg-canvas');
  if (!canvas || getComputedStyle(canvas).display === 'none' || !canvas.getContext) return;
  const ctx = canvas.getContext('2d');
  if (!ctx) return;
  window.__zarnoBgParticlesStarted = true;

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
    const palette = window.__zarnoActivePalette || { rgb: '56, 189, 248', lightRgb: '125, 211, 252' };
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

function scheduleBackgroundParticles() {
  if (typeof window.requestIdleCallback === 'function') {
    window.requestIdleCallback(() => initBackgroundParticles(), { timeout: 700 });
  } else {
    setTimeout(initBackgroundParticles, 120);
  }
}

function initAppearance() {
  initThemeControls();
  initFontControls();
  initWallpaperControls();
  initParallax();
}

/* ======================================================================
 * 4. Views, drawers and overlays
 * ====================================================================== */

const EXCLUSIVE_DRAWERS = ['friends-drawer', 'shoutbox-drawer', 'gallery-drawer'];
const ESCAPE_DRAWERS = ['chat-drawer', 'friends-drawer', 'shoutbox-drawer', 'gallery-drawer', 'perf-monitor-drawer'];

function showView(tab) {
  document.querySelectorAll('.tab-view').forEach((view) => {
    const active = view.id === 'view-' + tab;
    view.classList.toggle('active', active);
    view.style.display = active ? 'flex' : 'none';
  });
}

function markActiveTab(tabEl) {
  document.querySelectorAll('.nav-tab').forEach((t) => t.classList.toggle('active', t === tabEl));
}

function hideAccountPopover() {
  const popover = $('accounts-switcher-dropdown');
  if (popover) popover.style.display = 'none';
}

function onNavTabClick(e) {
  const tabEl = e.currentTarget;
  const tab = tabEl.dataset.tab;
  if (tab === 'profile' && isOfflineSession()) {
    e.stopImmediatePropagation();
    e.preventDefault();
    hideAccountPopover();
    showToast('Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.', 'warning');
    return;
  }
  markActiveTab(tabEl);
  showView(tab);
  if (tab === 'settings') callIfDefined('renderAccountsPageUI');
  callIfDefined('syncSkinViewersActiveState');
}

function bindNavTabs() {
  document.querySelectorAll('.nav-tab').forEach((tabEl) => tabEl.addEventListener('click', onNavTabClick));
}

function clickTab(tab) {
  const tabEl = document.querySelector('.nav-tab[data-tab="' + tab + '"]');
  if (tabEl) tabEl.click();
}

// Opens a right-hand drawer; the friends, shoutbox and gallery drawers exclude each other and a chat
// closes the friends drawer.
function openDrawer(id) {
  const drawer = $(id);
  if (!drawer) return;
  const closes = id === 'chat-drawer' ? ['friends-drawer'] : EXCLUSIVE_DRAWERS.includes(id) ? EXCLUSIVE_DRAWERS : [];
  closes.filter((other) => other !== id).forEach((other) => $(other)?.classList.remove('active'));
  drawer.classList.add('active');
  callIfDefined('syncSkinViewersActiveState');
}

function closeDrawer(id) {
  $(id)?.classList.remove('active');
  callIfDefined('syncSkinViewersActiveState');
}

function isShown(el) {
  return !!el && el.style.display !== 'none' && getComputedStyle(el).display !== 'none';
}

function onEscapeKey(e) {
  if (e.key !== 'Escape') return;
  const popover = $('accounts-switcher-dropdown');
  if (popover && popover.style.display === 'block') {
    popover.style.display = 'none';
    return;
  }
  const emoji = $('emoji-popover');
  if (isShown(emoji)) {
    emoji.style.display = 'none';
    return;
  }
  ESCAPE_DRAWERS.forEach((id) => $(id)?.classList.remove('active'));
  callIfDefined('syncSkinViewersActiveState');
}

function onAuthClose() {
  if (localStorage.getItem('zarno-session')) {
    const overlay = $('auth-overlay');
    if (overlay) overlay.style.display = 'none';
    callIfDefined('syncSkinViewersActiveState');
  } else {
    window.electronAPI?.closeApp();
  }
}

async function copyTextToClipboard(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (e) {
    const area = document.createElement('textarea');
    area.value = text;
    area.style.position = 'fixed';
    area.style.opacity = '0';
    document.body.appendChild(area);
    area.select();
    const ok = document.execCommand('copy');
    area.remove();
    return ok;
  }
}

async function onCopyServerIp() {
  await zarnoConfigReady;
  await copyTextToClipboard(getNetworkGameHost());
  showToast('Sunucu IP adresi kopyalandı!');
}

function showServerHost() {
  const label = $('server-ip-text');
  if (label) label.textContent = getNetworkGameHost();
}

function openAppearanceSettings() {
  clickTab('settings');
  document.querySelector('.zarno-set-item[data-settab="hud"]')?.click();
}

function bindShellControls() {
  const on = (id, handler) => $(id)?.addEventListener('click', handler);
  on('close-btn', () => window.electronAPI?.closeApp());
  on('minimize-btn', () => window.electronAPI?.minimizeApp());
  on('maximize-btn', () => window.electronAPI?.maximizeApp());
  on('auth-close-btn', onAuthClose);
  on('btn-copy-ip', onCopyServerIp);
  on('settings-back-home-btn', () => clickTab('home'));
  on('rail-theme-btn', openAppearanceSettings);
  document.addEventListener('keydown', onEscapeKey);
  zarnoConfigReady.then(showServerHost);
}

/* ======================================================================
 * 5. Splash hand-off, EULA gate, version label, log console dialog
 * ====================================================================== */

function hookSplashFinish() {
  const finish = () => window.__zarnoSplash?.finish();
  if (document.readyState === 'complete') {
    finish();
    return;
  }
  window.addEventListener('load', finish, { once: true });
  document.addEventListener('DOMContentLoaded', () => setTimeout(finish, 220), { once: true });
}

function showEulaOverlay() {
  const overlay = $('eula-overlay');
  if (!overlay) return;
  const box = $('eula-accept-checkbox');
  const confirmBtn = $('eula-confirm-btn');
  if (box) box.checked = false;
  if (confirmBtn) {
    confirmBtn.disabled = true;
    confirmBtn.style.opacity = '0.35';
  }
  overlay.classList.remove('is-leaving');
  overlay.style.opacity = '';
  overlay.style.display = 'flex';
}

function initEulaGate() {
  const overlay = $('eula-overlay');
  const box = $('eula-accept-checkbox');
  const confirmBtn = $('eula-confirm-btn');
  if (!overlay || !box || !confirmBtn) return;
  box.addEventListener('change', () => {
    confirmBtn.disabled = !box.checked;
    confirmBtn.style.opacity = box.checked ? '1' : '0.35';
  });
  confirmBtn.addEventListener('click', () => {
    if (!box.checked) return;
    localStorage.setItem('zarno-eula-accepted', 'true');
    overlay.classList.add('is-leaving');
    overlay.style.opacity = '0';
    setTimeout(() => {
      overlay.style.display = 'none';
      overlay.classList.remove('is-leaving');
      overlay.style.opacity = '';
    }, 300);
    showToast('Kullanıcı sözleşmesi kabul edildi. İyi oyunlar! 🎮');
  });
  $('btn-show-eula')?.addEventListener('click', showEulaOverlay);
  if (localStorage.getItem('zarno-eula-accepted') !== 'true') showEulaOverlay();
}

const ZARNO_DEFAULT_VERSION = '2.7.3';

function applyClientVersionLabels(version) {
  const nodes = new Set(document.querySelectorAll('.sys-client-version-text'));
  const byId = $('sys-client-version');
  if (byId) nodes.add(byId);
  nodes.forEach((el) => {
    el.textContent = el.classList.contains('spatial-brand-ver') ? 'v' + version : 'Zarno Launcher v' + version;
  });
}

function trimBrandVersionLabels(version) {
  document.querySelectorAll('.spatial-brand-ver').forEach((el) => {
    if (el.textContent.startsWith('Zarno Launcher v')) el.textContent = 'v' + version;
  });
}

async function loadClientVersionLabel() {
  let version = ZARNO_DEFAULT_VERSION;
  try {
    const res = await fetch('changelog.json', { cache: 'no-store' });
    const list = res.ok ? await res.json() : null;
    if (Array.isArray(list) && list[0] && typeof list[0].version === 'string' && list[0].version.trim()) {
      version = list[0].version.trim();
    }
  } catch (e) { /* the default stays */ }
  applyClientVersionLabels(version);
  trimBrandVersionLabels(version);
  setTimeout(() => trimBrandVersionLabels(version), 250);
  return version;
}

function openLogConsoleModal() {
  const overlay = $('log-console-overlay');
  if (overlay) overlay.style.display = 'flex';
}

function bindLogConsoleDialog() {
  $('log-console-clear-btn')?.addEventListener('click', () => {
    const text = $('log-console-text');
    if (text) text.textContent = '';
  });
  $('log-console-close-btn')?.addEventListener('click', () => {
    const overlay = $('log-console-overlay');
    if (overlay) overlay.style.display = 'none';
  });
}

/* ======================================================================
 * 9. Start-up
 * ====================================================================== */

// One failing feature must not stop the others from starting.
function runStartupStep(name, fn) {
  try {
    const result = fn();
    if (result && typeof result.catch === 'function') {
      result.catch((err) => console.error('[Zarno] start-up step failed:', name, err));
    }
  } catch (err) {
    console.error('[Zarno] start-up step failed:', name, err);
  }
}

// Top level, in this order: session and accounts, navigation and splash, versions and settings,
// launch and console, social, timers.
runStartupStep('tabs', bindNavTabs);
runStartupStep('shell-controls', bindShellControls);
runStartupStep('splash', hookSplashFinish);
runStartupStep('log-console', bindLogConsoleDialog);

document.addEventListener('DOMContentLoaded', () => {
  runStartupStep('particles', scheduleBackgroundParticles);
  runStartupStep('eula', initEulaGate);
  runStartupStep('appearance', initAppearance);
  runStartupStep('deferred-theme', () => { if (localStorage.getItem('zarno-settings')) applyTheme(localStorage.getItem('zarno-selected-accent') || ''); });
  runStartupStep('version-label', loadClientVersionLabel);
});
