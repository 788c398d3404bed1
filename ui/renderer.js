/* Zarno Launcher page script: global functions and start-up statements.
 *
 * Sections (each feature looks its elements up by id and does nothing when one is missing):
 *   1. Configuration             network values, overridden by config.json
 *   2. Page-wide helpers         escaping and safe rendering, toast, confirmation, storage, session writer
 *   3. Theme, fonts and backdrop palette, fonts, font scale, wallpaper, parallax, particles
 *   4. Views, drawers, overlays  tab switching, drawer exclusion, Escape chain, window controls
 *   5. Splash hand-off, EULA gate, version label, log console dialog
 *   6. Session and accounts       sign-in overlay, SSO, account lists, logout, heartbeat, pushed events
 *   7. Settings and stored keys   the settings object, panes and search, update check, Java, storage, changelog
 *   8. Mods, packs and media     mods manager, Modrinth search, gallery drawer and skin library
 *   Versions and instances      instance list, selection, versions view, home picker, add dialog
 *   Launch and game console     Play flow, launch events, joining a server, the console view
 *   Diagnostics and play statistics  crash analyzer, live performance drawer, play statistics
 *   Home dashboard, skin viewers  news, player count, status pill, community links, 3D skins and their pausing
 *   Friends, chat and presence  friends drawer, home friends card, chat, emoji and GIF picker, invitations, shoutbox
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
  statusApi: 'https://api.mcsrvstat.us',
  statusListApi: 'https://api.mcstatus.io',
  socials: {},
  // GIF search service of the chat picker; inline GIFs are shown only from these hosts (and their subdomains).
  gif: { apiBase: 'https://api.tenor.com', key: '', hosts: ['tenor.com', 'giphy.com'] },
};

const zarnoConfigReady = fetch('config.json', { cache: 'no-store' })
  .then((res) => (res.ok ? res.json() : {}))
  .then((json) => {
    const network = json && typeof json.network === 'object' && json.network ? json.network : {};
    for (const key of ['gameHost', 'webOrigin', 'authUrl', 'mapHost', 'avatarBase', 'statusApi', 'statusListApi']) {
      if (typeof network[key] === 'string' && network[key].trim()) ZARNO_CONFIG[key] = network[key].trim();
    }
    if (json && typeof json.socials === 'object' && json.socials) ZARNO_CONFIG.socials = json.socials;
    if (json && typeof json.gif === 'object' && json.gif) Object.assign(ZARNO_CONFIG.gif, json.gif);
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

// Only an http(s) address may leave the launcher for the user's browser.
function webAddress(url) {
  try {
    const parsed = new URL(String(url ?? '').trim());
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.href : '';
  } catch (e) {
    return '';
  }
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
  // The hero's own art would cover a chosen wallpaper everywhere but the gutters.
  document.body.classList.toggle('has-wallpaper', mode !== 'default');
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
    callEcosystem('clearProfileStateOnOffline');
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
 * 6. Session, sign-in and accounts
 * ====================================================================== */

const SESSION_MAX_AGE_MS = 86400000;
const HEARTBEAT_INTERVAL_MS = 15000;
const AUTH_SKIN_DEBOUNCE_MS = 450;
const SSO_CODE_MIN = 6;
const SSO_CODE_MAX = 16;
const REGISTER_REDIRECT_MS = 1500;
const DEFAULT_AUTH_SKIN_NAME = 'ZarnoSkin1';

const ROLE_BADGES = [
  { keys: ['kurucu'], label: 'Kurucu', icon: 'fa-crown', color: '#f43f5e' },
  { keys: ['admin', 'yonetici', 'yönetici'], label: 'Admin', icon: 'fa-shield-halved', color: '#fb923c' },
  { keys: ['moderator', 'moderatör', 'mod'], label: 'Moderator', icon: 'fa-gavel', color: '#c084fc' },
  { keys: ['sponsor', 'sponser'], label: 'Sponsor', icon: 'fa-gem', color: '#fbbf24' },
  { keys: ['zarnovipplus', 'zarnoultra'], label: 'ZarnoVIP+', icon: 'fa-star', color: '#38bdf8' },
  { keys: ['zarnovip', 'zarnomega'], label: 'ZarnoVIP', icon: 'fa-star-half-stroke', color: '#0284c7' },
  { keys: ['mvipplus'], label: 'MVIP+', icon: 'fa-bolt', color: '#34d399' },
  { keys: ['mvip'], label: 'MVIP', icon: 'fa-bolt', color: '#10b981' },
  { keys: ['vipplus'], label: 'VIP+', icon: 'fa-wand-magic-sparkles', color: '#f1f5f9', plain: true },
  { keys: ['vip'], label: 'VIP', icon: 'fa-medal', color: '#cbd5e1', plain: true },
];
const PLAYER_BADGE = { label: '', icon: 'fa-user', color: '#94a3b8', plain: true };

const sessionState = { heartbeatTimer: 0, roleRequest: 0, authSkinTimer: 0, accountsPaneViewer: null, accountsPaneSkin: '' };

function setText(id, text) {
  const el = $(id);
  if (el) el.textContent = text === null || text === undefined ? '' : String(text);
}

function showOverlay(id, shown) {
  const el = $(id);
  if (el) el.style.display = shown ? 'flex' : 'none';
  callIfDefined('syncSkinViewersActiveState');
}

// Calls a function of the profile module (window.__zarnoEcosystem) when it is loaded.
function callEcosystem(name, ...args) {
  const eco = window.__zarnoEcosystem;
  if (eco && typeof eco[name] === 'function') return eco[name](...args);
  return callIfDefined(name, ...args);
}

function webSiteUrl(path) { return ZARNO_CONFIG.webOrigin.replace(/\/+$/, '') + path; }

function webSiteDomain() {
  try { return new URL(ZARNO_CONFIG.webOrigin).host; } catch (e) { return ZARNO_CONFIG.webOrigin; }
}

function openWebSitePage(path) { window.electronAPI?.openExternalLink(webSiteUrl(path)); }

// The network auth URL: an older stored value wins over the configured one.
function getOstrelUrl() {
  const settings = readStoredJson('zarno-settings', null);
  const stored = settings && typeof settings.ostrelUrl === 'string' ? settings.ostrelUrl.trim() : '';
  return stored || ZARNO_CONFIG.authUrl;
}

function isUsableAccount(acc) {
  return !!acc && typeof acc === 'object' && String(acc.username ?? '').trim() !== ''
    && String(acc.token ?? '') !== '' && acc.isOffline !== true;
}

// A stored session counts as online only when it is usable; no session is signed out.
function hasOnlineSession() { return isUsableAccount(getStoredSession()); }

function readSavedAccounts() {
  const list = readStoredJson('zarno-saved-accounts', []);
  return Array.isArray(list) ? list : [];
}

// Usable entries, one per name (letter case ignored, the first wins).
function usableSavedAccounts() {
  const seen = new Set();
  return readSavedAccounts().filter((acc) => {
    if (!isUsableAccount(acc)) return false;
    const key = String(acc.username).trim().toLowerCase();
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

function findSavedAccount(name) { return readSavedAccounts().find((acc) => acc && sameName(acc.username, name)) || null; }

function isCurrentAccount(name) {
  const session = getStoredSession();
  return !!session && sameName(session.username, name);
}

function purgeUnusableSavedAccounts() {
  const list = readSavedAccounts();
  const usable = list.filter(isUsableAccount);
  if (usable.length !== list.length) writeStoredJson('zarno-saved-accounts', usable);
}

function syncSavedAccountsToDisk() {
  const api = window.electronAPI;
  if (!api || typeof api.syncSavedAccounts !== 'function') return Promise.resolve();
  const session = getStoredSession();
  const activeUsername = session && session.username ? String(session.username) : '';
  return Promise.resolve(api.syncSavedAccounts({ activeUsername, accounts: readSavedAccounts() })).catch(() => {});
}

function refreshAllAccountUIs() {
  renderAccountPopoverList();
  if (isShown($('account-manager-modal'))) renderAccountManager();
  renderAccountsPageUI();
  renderAuthSavedAccounts();
  return syncSavedAccountsToDisk();
}

// Role badge markup: the label is escaped; icon and colour come from the fixed table only.
function foldRoleKey(role) {
  return String(role).toLowerCase().replace(/\u0307/g, '').replace(/\+/g, 'plus').replace(/[\s_-]/g, '');
}

function hexToRgbTriple(hex) {
  return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ');
}

function getRoleBadgeHtml(role, isSmall) {
  const text = String(role ?? '').trim();
  if (!text) return rawHtml('');
  const key = foldRoleKey(text);
  const known = ROLE_BADGES.find((b) => b.keys.includes(key));
  const badge = known || PLAYER_BADGE;
  const label = known ? known.label : (key === 'default' ? 'Oyuncu' : text);
  const classes = 'role-badge' + (isSmall ? ' role-badge--small' : '') + (badge.plain ? '' : ' role-badge--glow');
  const style = rawHtml('--role-color: ' + badge.color + '; --role-rgb: ' + hexToRgbTriple(badge.color) + ';');
  return html`<span class="${classes}" style="${style}"><i class="fa-solid ${badge.icon}"></i>${label}</span>`;
}

function setAvatarImage(img, src) {
  if (!img) return;
  img.onerror = () => { img.onerror = null; img.src = 'logo.png'; };
  img.src = src;
}

function applyOfflineRestrictions(offline) {
  const dot = $('home-spotlight-dot');
  if (dot) {
    dot.classList.toggle('is-offline', offline);
    dot.textContent = offline ? 'Çevrimdışı Mod' : 'Aktif Oyuncu';
  }
  for (const id of ['friends-toggle-btn', 'shoutbox-toggle-btn']) {
    const btn = $(id);
    if (btn) btn.style.opacity = offline ? '0.4' : '1';
  }
  setAutoLoginLocked(offline);
}

// The automatic sign-in setting cannot be on for an offline session.
function setAutoLoginLocked(locked) {
  const box = $('set-auto-login');
  if (!box) return;
  if (locked) box.checked = false;
  box.disabled = locked;
  const row = box.closest('.zarno-card-row');
  if (row) row.style.opacity = locked ? '0.4' : '1';
  callIfDefined('syncAllSettingToggleLabels');
}

function showSpotlightRole(role) {
  setHtml($('home-spotlight-role-wrap'), html`<span class="role-badge-spotlight">${getRoleBadgeHtml(role || 'Oyuncu', true)}</span>`);
}

function updateUIWithSession(session) {
  if (!session || typeof session !== 'object') return;
  const name = String(session.username ?? '');
  setText('profile-card-name-home', name.toUpperCase());
  setText('home-greeting-name', name);
  setText('home-spotlight-username', name);
  setAvatarImage($('user-avatar-badge-home'), avatarUrl('avatar', name, 100));
  callIfDefined('renderHomeFriendsCard', name);

  const offline = !isUsableAccount(session);
  const request = ++sessionState.roleRequest;
  if (offline) {
    setHtml($('home-spotlight-role-wrap'), rawHtml('<span class="role-badge role-badge--small role-badge--offline">Çevrimdışı</span>'));
  } else {
    showSpotlightRole('Oyuncu');
    const api = window.electronAPI;
    if (api && typeof api.getUserRole === 'function') {
      Promise.resolve(api.getUserRole(name, getOstrelUrl()))
        .then((role) => { if (request === sessionState.roleRequest) showSpotlightRole(typeof role === 'string' ? role : ''); })
        .catch(() => {});
    }
  }
  applyOfflineRestrictions(offline);
  callEcosystem('syncProfileAccess', false);
}

function stopOstrelHeartbeat() {
  clearInterval(sessionState.heartbeatTimer);
  sessionState.heartbeatTimer = 0;
}

function startOstrelHeartbeat(username, token) {
  stopOstrelHeartbeat();
  if (!token) return;
  const beat = () => {
    const api = window.electronAPI;
    if (!api || typeof api.ostrelHeartbeat !== 'function') return;
    Promise.resolve(api.ostrelHeartbeat({ username, token, ostrelUrl: getOstrelUrl() }))
      .then((answer) => console.log('[Zarno] heartbeat', answer && answer.success !== false ? 'ok' : 'failed'))
      .catch(() => {});
  };
  beat();
  sessionState.heartbeatTimer = setInterval(() => { if (!document.hidden) beat(); }, HEARTBEAT_INTERVAL_MS);
}

// ---- Sign-in overlay ----

function setAuthMessage(message, isSuccess = false) {
  const banner = $('auth-error');
  if (!banner) return;
  const text = message === null || message === undefined ? '' : String(message);
  banner.textContent = text;
  banner.classList.toggle('is-success', !!isSuccess);
  banner.style.display = text ? 'flex' : 'none';
}

function activeAuthTab() {
  return $('register-form') && $('register-form').style.display !== 'none' ? 'register' : 'login';
}

function typedAuthName() {
  const field = $(activeAuthTab() === 'register' ? 'register-username' : 'login-username');
  return field ? field.value.trim() : '';
}

function updateAuthPlayerTag(name) {
  setText('auth-player-tag', name ? name.toUpperCase() : 'STEVE');
  const head = $('auth-player-head');
  if (head) setAvatarImage(head, name ? avatarUrl('helm', name, 100) : 'logo.png');
  showBodyRender($('auth-skin-fallback'), name);
}

// Flat body picture of a player (Steve's when the name's fails).
function showBodyRender(img, name) {
  if (!img) return;
  img.onerror = () => { img.onerror = null; img.src = avatarUrl('armor/body', 'MHF_Steve', '120.png'); };
  img.src = avatarUrl('armor/body', name || 'MHF_Steve', '120.png');
}

// Two tabs with a panel each: shows the second pair when `second` is true.
function showTabPair(second, panels, tabs) {
  panels.forEach((id, i) => {
    const panel = $(id);
    if (panel) panel.style.display = (i === 1) === second ? 'flex' : 'none';
  });
  tabs.forEach((id, i) => $(id)?.classList.toggle('active', (i === 1) === second));
}

function switchAuthTab(mode) {
  const register = mode === 'register';
  showTabPair(register, ['login-form', 'register-form'], ['auth-tab-login', 'auth-tab-register']);
  const slider = $('auth-tab-slider');
  if (slider) slider.style.transform = 'translateX(' + (register ? '100%' : '0%') + ')';
  setText('auth-subtitle', register ? 'Zarno Network Ailesine Katılın!' : 'Minecraft Serüvenine Hemen Bağlanın');
  setAuthMessage('');
  const name = typedAuthName();
  updateAuthPlayerTag(name);
  callIfDefined('initAuthSkinViewer', name);
  if (!register) renderAuthSavedAccounts();
}

function openAuthModal() {
  renderAuthSavedAccounts();
  showOverlay('auth-overlay', true);
}

function closeAuthModal() { showOverlay('auth-overlay', false); }

function onAuthNameTyped(field) {
  const name = field.value.trim();
  updateAuthPlayerTag(name);
  clearTimeout(sessionState.authSkinTimer);
  if (!name) return;
  sessionState.authSkinTimer = setTimeout(() => callIfDefined('initAuthSkinViewer', name), AUTH_SKIN_DEBOUNCE_MS);
}

function toggleSecretField(btn) {
  const field = $(btn.dataset.eyeFor);
  if (!field) return;
  const show = field.type === 'password';
  field.type = show ? 'text' : 'password';
  btn.setAttribute('aria-pressed', String(show));
  btn.title = show ? 'Şifreyi gizle' : 'Şifreyi göster';
  const icon = btn.querySelector('i');
  if (icon) icon.className = 'fa-solid ' + (show ? 'fa-eye-slash' : 'fa-eye');
}

function accountRowHtml(acc, options) {
  const name = String(acc.username);
  const current = isCurrentAccount(name);
  return html`<div class="${options.rowClass}${current ? ' is-current' : ''}" data-account="${name}">
    <img class="${options.rowClass}__avatar" src="${avatarUrl(options.avatar, name, options.size)}" alt="" data-fallback="logo.png">
    <div class="${options.rowClass}__text">
      <span class="${options.rowClass}__name">${options.upper ? name.toUpperCase() : name}</span>
      <span class="${options.rowClass}__sub">${current ? options.currentSub : options.otherSub}</span>
    </div>
    ${options.actions(current, name)}
  </div>`;
}

// Broken avatar images fall back to the logo (listeners instead of inline handlers).
function bindAvatarFallbacks(container) {
  container.querySelectorAll('img[data-fallback]').forEach((img) => {
    img.addEventListener('error', () => { if (!img.src.endsWith(img.dataset.fallback)) img.src = img.dataset.fallback; }, { once: true });
  });
}

function renderAccountList(container, accounts, options) {
  if (!container) return;
  setHtml(container, accounts.length ? accounts.map((acc) => accountRowHtml(acc, options)) : options.empty);
  bindAvatarFallbacks(container);
}

function renderAuthSavedAccounts() {
  const accounts = usableSavedAccounts();
  setText('auth-saved-count', accounts.length + ' HESAP');
  renderAccountList($('auth-saved-accounts-list'), accounts, {
    rowClass: 'saved-acc-item', avatar: 'helm', size: 64, upper: true,
    currentSub: 'Zarno Resmi Hesabı', otherSub: 'Zarno Resmi Hesabı',
    actions: (current) => html`${current ? rawHtml('<span class="saved-acc-item__active">● AKTİF</span>')
      : rawHtml('<button class="saved-acc-item__login" type="button" data-action="login">GİRİŞ</button>')}
      <button class="saved-acc-item__remove" type="button" data-action="remove" title="Hesabı Cihazdan Kaldır"><i class="fa-solid fa-trash"></i></button>`,
    empty: html`<div class="auth-saved__empty"><i class="fa-solid fa-user-astronaut"></i><strong>Kayıtlı Hesap Yok</strong>
      <span>Sağ taraftaki formu kullanarak giriş yaptığınızda hesabınız buraya eklenecektir.</span></div>`,
  });
}

// Makes a saved entry the session; false (after the caller's warning) when it is not usable.
function selectSavedAccount(name, onUnusable) {
  const entry = findSavedAccount(name);
  if (!isUsableAccount(entry)) {
    onUnusable();
    return null;
  }
  return saveSession(entry);
}

function onAuthAccountChosen(name) {
  const session = selectSavedAccount(name, () => showToast('Geçerli Zarno Web hesabı bulunamadı! Lütfen şifre veya Web SSO ile giriş yapın.', 'warning'));
  if (!session) return;
  closeAuthModal();
  showToast(session.username + ' olarak giriş yapıldı! 🚀');
  callIfDefined('loadFriends', session.username);
  callIfDefined('updatePlayStatsUI');
}

function deleteSavedAccount(name, announce = true) {
  writeStoredJson('zarno-saved-accounts', readSavedAccounts().filter((acc) => !(acc && sameName(acc.username, name))));
  refreshAllAccountUIs();
  if (announce) showToast(name + ' hesabı silindi.', 'info');
}

// One click handler per list: rows carry data-account, buttons data-action.
function bindAccountListClicks(container, onChoose, onRemove) {
  container?.addEventListener('click', (e) => {
    const row = e.target.closest('[data-account]');
    if (!row || !container.contains(row)) return;
    const action = e.target.closest('[data-action]')?.dataset.action;
    const name = row.dataset.account;
    if (action === 'remove') onRemove(name);
    else if (action !== 'none') onChoose(name);
  });
}

function rememberLogin(user, password, remember) {
  const api = window.electronAPI;
  if (remember) {
    localStorage.setItem('zarno-remember-me', 'true');
    localStorage.setItem('zarno-login-user', user);
    localStorage.removeItem('zarno-login-pass');
    api?.saveLoginCredentials({ username: user, password, rememberMe: true });
  } else {
    forgetRememberedLogin();
  }
}

function forgetRememberedLogin() {
  for (const key of ['zarno-remember-me', 'zarno-login-user', 'zarno-login-pass']) localStorage.removeItem(key);
  window.electronAPI?.clearLoginCredentials();
}

async function doLogin() {
  const btn = $('do-login-btn');
  if (!btn || btn.disabled) return;
  const user = ($('login-username')?.value || '').trim();
  const password = $('login-password')?.value || '';
  if (!user || !password) {
    setAuthMessage('Lütfen kullanıcı adı ve şifrenizi girin.');
    return;
  }
  btn.disabled = true;
  setAuthMessage('Giriş yapılıyor, lütfen bekleyin...', true);
  try {
    const answer = await window.electronAPI.leaderosLogin(user, password, getOstrelUrl());
    if (answer && answer.success) {
      if (saveSession(answer.data)) {
        rememberLogin(user, password, !!$('login-remember-me')?.checked);
        setAuthMessage('');
        closeAuthModal();
      } else {
        setAuthMessage('Giriş başarısız.');
      }
    } else {
      setAuthMessage((answer && answer.message) || 'Giriş başarısız.');
    }
  } catch (e) {
    setAuthMessage('Bağlantı hatası oluştu. Sunucuya erişilemiyor.');
  } finally {
    btn.disabled = false;
  }
}

async function doRegister() {
  const btn = $('do-register-btn');
  if (!btn || btn.disabled) return;
  const user = ($('register-username')?.value || '').trim();
  const email = ($('register-email')?.value || '').trim();
  const password = $('register-password')?.value || '';
  const confirmation = $('register-password-confirm')?.value || '';
  if (!user || !email || !password || !confirmation) {
    setAuthMessage('Lütfen tüm alanları doldurun.');
    return;
  }
  if (password !== confirmation) {
    setAuthMessage('Şifreler eşleşmiyor!');
    return;
  }
  btn.disabled = true;
  setAuthMessage('Kayıt oluşturuluyor, lütfen bekleyin...', true);
  try {
    const answer = await window.electronAPI.leaderosRegister(user, password, email, getOstrelUrl());
    if (answer && answer.success) {
      setAuthMessage('Kayıt başarılı! Giriş sekmesine yönlendiriliyorsunuz.', true);
      const loginUser = $('login-username');
      if (loginUser) loginUser.value = user;
      setTimeout(() => switchAuthTab('login'), REGISTER_REDIRECT_MS);
    } else {
      setAuthMessage((answer && answer.message) || 'Kayıt başarısız oldu.');
    }
  } catch (e) {
    setAuthMessage('Kayıt sırasında bağlantı hatası oluştu.');
  } finally {
    btn.disabled = false;
  }
}

function onEnter(ids, action) {
  for (const id of ids) {
    $(id)?.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        action();
      }
    });
  }
}

function bindAuthOverlay() {
  $('auth-tab-login')?.addEventListener('click', () => switchAuthTab('login'));
  $('auth-tab-register')?.addEventListener('click', () => switchAuthTab('register'));
  for (const id of ['login-username', 'register-username']) {
    const field = $(id);
    field?.addEventListener('input', () => onAuthNameTyped(field));
  }
  document.querySelectorAll('.auth-eye-btn').forEach((btn) => btn.addEventListener('click', () => toggleSecretField(btn)));
  $('auth-forgot-link')?.addEventListener('click', (e) => { e.preventDefault(); openWebSitePage('/recovery'); });
  $('do-login-btn')?.addEventListener('click', doLogin);
  onEnter(['login-username', 'login-password'], doLogin);
  $('do-register-btn')?.addEventListener('click', doRegister);
  onEnter(['register-username', 'register-email', 'register-password', 'register-password-confirm'], doRegister);
  $('auth-open-sso-btn')?.addEventListener('click', openWebSsoModal);
  bindAccountListClicks($('auth-saved-accounts-list'), onAuthAccountChosen, (name) => deleteSavedAccount(name));
}

// ---- Start-up ----

async function readRememberedLogin() {
  let stored = null;
  try {
    stored = await window.electronAPI?.getLoginCredentials();
  } catch (e) { stored = null; }
  if (stored && typeof stored === 'object') {
    return { remember: stored.rememberMe === true, user: String(stored.username ?? ''), password: String(stored.password ?? '') };
  }
  // Older pages kept the password in local storage: move it into the native store once.
  const legacy = {
    remember: localStorage.getItem('zarno-remember-me') === 'true',
    user: localStorage.getItem('zarno-login-user') || '',
    password: localStorage.getItem('zarno-login-pass') || '',
  };
  // The old value goes only once the native store holds it (or nothing is remembered to move).
  if (legacy.password && (!(legacy.remember && legacy.user) || await storeRememberedLogin(legacy.user, legacy.password))) {
    localStorage.removeItem('zarno-login-pass');
  }
  return legacy;
}

async function storeRememberedLogin(username, password) {
  try {
    const answer = await window.electronAPI.saveLoginCredentials({ username, password, rememberMe: true });
    return !!(answer && answer.success);
  } catch (e) {
    return false;
  }
}

function dropStoredSession() {
  localStorage.removeItem('zarno-session');
  localStorage.removeItem('zarno-session-timestamp');
}

// Keeps a stored session that is usable and at most 24 hours old (no timestamp: kept).
function restoreStoredSession() {
  const raw = localStorage.getItem('zarno-session');
  if (raw === null) return null;
  let session;
  try { session = JSON.parse(raw); } catch (e) { session = null; }
  const stamp = localStorage.getItem('zarno-session-timestamp');
  const expired = stamp !== null && Date.now() - Number(stamp) > SESSION_MAX_AGE_MS;
  if (!isUsableAccount(session) || expired) {
    dropStoredSession();
    return null;
  }
  syncSavedAccountsToDisk().then(() => callIfDefined('loadFriends', session.username));
  updateUIWithSession(session);
  closeAuthModal();
  callIfDefined('updatePlayStatsUI');
  startOstrelHeartbeat(session.username, session.token);
  return session;
}

async function autoLogin(user, password) {
  setAuthMessage('Otomatik giriş yapılıyor...', true);
  try {
    await zarnoConfigReady;
    const answer = await window.electronAPI.leaderosLogin(user, password, getOstrelUrl());
    if (answer && answer.success && saveSession(answer.data)) {
      window.electronAPI.saveLoginCredentials({ username: user, password, rememberMe: true });
      setAuthMessage('');
      closeAuthModal();
    } else {
      setAuthMessage((answer && answer.message) || 'Otomatik giriş başarısız.');
    }
  } catch (e) {
    setAuthMessage('Otomatik giriş sırasında bağlantı hatası oluştu.');
  }
}

async function initSessionAndAuth() {
  const remembered = await readRememberedLogin();
  const box = $('login-remember-me');
  if (box) box.checked = remembered.remember;
  if (remembered.remember) {
    if ($('login-username')) $('login-username').value = remembered.user;
    if ($('login-password')) $('login-password').value = remembered.password;
  }
  updateAuthPlayerTag(remembered.remember ? remembered.user : '');
  callIfDefined('initAuthSkinViewer', (remembered.remember && remembered.user) || DEFAULT_AUTH_SKIN_NAME);
  purgeUnusableSavedAccounts();
  if (restoreStoredSession()) return;
  openAuthModal();
  if (remembered.remember && remembered.user && remembered.password) await autoLogin(remembered.user, remembered.password);
}

// Before anything asynchronous: the overlay covers the page exactly when no session is stored.
function showInitialAuthState() {
  if (localStorage.getItem('zarno-session') === null) openAuthModal();
  else closeAuthModal();
}

// ---- Single sign-on dialog ----

function setSsoStatus(message, kind = '') {
  const status = $('web-sso-status');
  if (!status) return;
  status.textContent = message || '';
  status.className = 'sso-card__status' + (kind ? ' is-' + kind : '');
}

function normalizeSsoCode(text) { return String(text ?? '').replace(/[^a-z0-9]/gi, '').toUpperCase(); }

function openWebSsoModal() {
  setSsoStatus('');
  const field = $('web-sso-code-input');
  if (field) field.value = '';
  showOverlay('web-sso-modal', true);
  setTimeout(() => $('web-sso-code-input')?.focus(), 60);
}

function closeWebSsoModal() { showOverlay('web-sso-modal', false); }

async function pasteSsoCode() {
  const field = $('web-sso-code-input');
  try {
    const code = normalizeSsoCode(await navigator.clipboard.readText()).slice(0, SSO_CODE_MAX);
    if (!code) {
      showToast('Panoda geçerli SSO kodu bulunamadı.', 'warning');
      return;
    }
    if (field) field.value = code;
  } catch (e) {
    field?.focus();
    showToast('Kodu Ctrl+V ile kutucuğa yapıştırabilirsiniz.', 'info');
  }
}

function closeSignInDialogs() {
  closeWebSsoModal();
  closeAuthModal();
  closeAccountManagerModal();
}

// A session from a single-sign-on answer or event (a missing token gets a local one).
function ssoSession(data) {
  return {
    username: String(data.username),
    token: data.token ? String(data.token) : 'sso_' + Date.now(),
    credits: data.credits !== undefined && data.credits !== null ? String(data.credits) : '0',
    isOffline: false,
  };
}

async function submitWebSsoCode() {
  const btn = $('web-sso-submit-btn');
  const field = $('web-sso-code-input');
  if (!btn || btn.disabled) return;
  const code = normalizeSsoCode(field ? field.value : '');
  if (code.length < SSO_CODE_MIN || code.length > SSO_CODE_MAX) {
    setSsoStatus('Lütfen ' + webSiteDomain() + ' üzerinden aldığınız 12 haneli SSO kodunu girin.', 'error');
    field?.focus();
    return;
  }
  const api = window.electronAPI;
  if (!api || typeof api.exchangeWebSsoCode !== 'function') {
    setSsoStatus('SSO doğrulama köprüsü hazır değil.', 'error');
    return;
  }
  const label = btn.textContent;
  btn.disabled = true;
  btn.textContent = 'KOD DOĞRULANIYOR...';
  setSsoStatus('Kod sunucu ile doğrulanıyor...', 'info');
  try {
    const answer = await api.exchangeWebSsoCode(code);
    const data = answer && answer.data;
    if (answer && answer.success && data && String(data.username ?? '').trim() && saveSession(ssoSession(data))) {
      closeSignInDialogs();
      showToast('SSO doğrulandı! Hoş geldin, ' + String(data.username) + ' ✨');
    } else {
      setSsoStatus((answer && answer.message) || 'SSO kodu geçersiz veya süresi dolmuş.', 'error');
    }
  } catch (e) {
    setSsoStatus('SSO doğrulaması sırasında bağlantı hatası oluştu.', 'error');
  } finally {
    btn.disabled = false;
    btn.textContent = label;
  }
}

function bindWebSsoModal() {
  const modal = $('web-sso-modal');
  modal?.addEventListener('click', (e) => { if (e.target === modal) closeWebSsoModal(); });
  $('web-sso-close-btn')?.addEventListener('click', closeWebSsoModal);
  $('web-sso-paste-btn')?.addEventListener('click', pasteSsoCode);
  $('web-sso-submit-btn')?.addEventListener('click', submitWebSsoCode);
  $('web-sso-new-code-link')?.addEventListener('click', (e) => { e.preventDefault(); openWebSitePage('/profile'); });
  $('web-sso-code-input')?.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      submitWebSsoCode();
    } else if (e.key === 'Escape') {
      e.stopPropagation();
      closeWebSsoModal();
    }
  });
}

// ---- Account popover, account manager, accounts pane ----

function renderAccountPopoverList() {
  renderAccountList($('saved-accounts-list'), usableSavedAccounts(), {
    rowClass: 'account-row', avatar: 'avatar', size: 32, upper: false,
    currentSub: 'Aktif Hesap', otherSub: 'Zarno Hesabı',
    actions: () => rawHtml('<button class="account-row__remove" type="button" data-action="remove" title="Hesabı Kaldır"><i class="fa-solid fa-xmark"></i></button>'),
    empty: rawHtml('<div class="account-popover__empty">Kayıtlı hesap yok</div>'),
  });
}

function onPopoverAccountChosen(name) {
  if (isCurrentAccount(name)) return;
  const session = selectSavedAccount(name, () => showToast('Geçerli Zarno Web hesabı bulunamadı! Lütfen şifre veya Web SSO ile giriş yapın.', 'warning'));
  if (!session) return;
  hideAccountPopover();
  showToast(session.username + ' hesabına geçiş yapıldı!');
}

function toggleAccountPopover(e) {
  e.stopPropagation();
  const popover = $('accounts-switcher-dropdown');
  if (!popover) return;
  const open = popover.style.display !== 'block';
  if (open) renderAccountPopoverList();
  popover.style.display = open ? 'block' : 'none';
}

// Account manager and accounts pane share this choice rule.
function onManagedAccountChosen(name) {
  const session = selectSavedAccount(name, () => {
    showToast('Çevrimdışı mod kaldırıldı. Lütfen Zarno Web veya SSO kodu ile giriş yapın.', 'warning');
    openAuthModal();
  });
  if (session) showToast(session.username + ' hesabına geçildi! 🚀');
}

// The online session always appears in the saved list (put first when missing).
function ensureSessionInSavedAccounts() {
  const session = getStoredSession();
  if (!isUsableAccount(session) || findSavedAccount(session.username)) return;
  writeStoredJson('zarno-saved-accounts', [Object.assign({}, session, { isDefault: true })].concat(readSavedAccounts()));
}

function renderAccountManager() {
  const session = getStoredSession();
  const online = isUsableAccount(session);
  const name = session && session.username ? String(session.username) : 'Steve';
  setText('am-current-name', name);
  setAvatarImage($('am-current-avatar'), avatarUrl('bust', name, '110.png'));
  const badge = $('am-current-badge');
  if (badge) {
    badge.textContent = online ? 'ZARNO RESMİ HESAP' : 'ÇEVRİMDIŞI OYUNCU';
    badge.classList.toggle('is-online', online);
  }
  ensureSessionInSavedAccounts();
  const accounts = usableSavedAccounts();
  setText('am-account-count', accounts.length + ' Kayıtlı Hesap');
  renderAccountList($('am-accounts-list'), accounts, {
    rowClass: 'saved-account-row', avatar: 'avatar', size: 40, upper: false,
    currentSub: '● AKTİF OTURUM', otherSub: 'Zarno Web Hesabı',
    actions: (current) => html`${current ? rawHtml('<button class="saved-account-row__use is-active" type="button" data-action="none" disabled>KULLANILIYOR</button>')
      : rawHtml('<button class="saved-account-row__use" type="button" data-action="select">SEÇ</button>')}
      <button class="saved-account-row__remove" type="button" data-action="remove" title="Hesabı Sil"><i class="fa-solid fa-trash"></i></button>`,
    empty: rawHtml('<div class="am-list__empty">Henüz kayıtlı hesap yok.</div>'),
  });
}

function switchAccountManagerTab(mode) {
  const add = mode === 'add';
  showTabPair(add, ['am-pane-list', 'am-pane-add'], ['am-tab-list', 'am-tab-add']);
  if (add) setTimeout(() => $('am-add-username')?.focus(), 60);
}

function openAccountManagerModal() {
  hideAccountPopover();
  renderAccountManager();
  showOverlay('account-manager-modal', true);
}

function closeAccountManagerModal() { showOverlay('account-manager-modal', false); }

async function addAccountFromManager() {
  const btn = $('am-add-btn');
  if (!btn || btn.disabled) return;
  const userField = $('am-add-username');
  const passField = $('am-add-password');
  const user = (userField?.value || '').trim();
  const password = passField?.value || '';
  if (!user) {
    showToast('Lütfen bir kullanıcı adı girin!', 'warning');
    return;
  }
  if (!password) {
    showToast('Lütfen şifrenizi girin veya Web SSO Kodu kullanın!', 'warning');
    return;
  }
  btn.disabled = true;
  btn.textContent = 'İŞLENİYOR...';
  try {
    const answer = await window.electronAPI.leaderosLogin(user, password, getOstrelUrl());
    if (answer && answer.success) {
      if (saveSession(answer.data)) {
        userField.value = '';
        passField.value = '';
        showToast('Hoş geldin, ' + ((answer.data && answer.data.username) || user) + '! Hesap eklendi ve seçildi. ✨');
        renderAccountManager();
        switchAccountManagerTab('list');
      }
    } else {
      showToast('Giriş başarısız: ' + ((answer && answer.message) || 'Hatalı bilgiler'), 'error');
    }
  } catch (e) {
    showToast('Hata: ' + (e && e.message ? e.message : e), 'error');
  } finally {
    btn.disabled = false;
    btn.textContent = 'HESABI EKLE VE GİRİŞ YAP';
  }
}

function bindAccountManager() {
  const modal = $('account-manager-modal');
  modal?.addEventListener('click', (e) => { if (e.target === modal) closeAccountManagerModal(); });
  $('account-manager-close-btn')?.addEventListener('click', closeAccountManagerModal);
  $('am-tab-list')?.addEventListener('click', () => switchAccountManagerTab('list'));
  $('am-tab-add')?.addEventListener('click', () => switchAccountManagerTab('add'));
  $('am-logout-btn')?.addEventListener('click', () => {
    if (typeof performLogout === 'function') performLogout();
    else location.reload();
  });
  $('am-web-profile-btn')?.addEventListener('click', openActiveUserWebProfile);
  $('am-web-store-btn')?.addEventListener('click', () => openWebSitePage('/store'));
  $('am-add-btn')?.addEventListener('click', addAccountFromManager);
  onEnter(['am-add-username', 'am-add-password'], addAccountFromManager);
  $('am-add-sso-btn')?.addEventListener('click', openWebSsoModal);
  bindAccountListClicks($('am-accounts-list'), onManagedAccountChosen, (name) => deleteSavedAccount(name));
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && isShown(modal) && !isShown($('web-sso-modal'))) closeAccountManagerModal();
  });
}

function bindAccountPopover() {
  $('account-dropdown-btn')?.addEventListener('click', toggleAccountPopover);
  $('btn-add-account')?.addEventListener('click', openAccountManagerModal);
  $('logout-btn-home')?.addEventListener('click', performLogout);
  bindAccountListClicks($('saved-accounts-list'), onPopoverAccountChosen, (name) => deleteSavedAccount(name, false));
  document.addEventListener('click', (e) => {
    const popover = $('accounts-switcher-dropdown');
    if (!popover || popover.style.display !== 'block') return;
    if (!popover.contains(e.target) && !$('account-dropdown-btn')?.contains(e.target)) popover.style.display = 'none';
  });
}

// Rotating skin of the current player in the accounts pane (flat image without the 3D library).
function showAccountsPaneSkin(name) {
  showBodyRender($('acc-pane-skin-img'), name);
  const canvas = $('acc-pane-skin-canvas');
  const lib = window.skinview3d;
  if (!canvas || !lib || typeof lib.SkinViewer !== 'function' || sessionState.accountsPaneSkin === name) return;
  try {
    if (!sessionState.accountsPaneViewer) {
      const viewer = new lib.SkinViewer({ canvas, width: 120, height: 140 });
      viewer.autoRotate = true;
      viewer.autoRotateSpeed = 0.6;
      sessionState.accountsPaneViewer = viewer;
      window.__zarnoAccountsPaneViewer = viewer;
    }
    sessionState.accountsPaneSkin = name;
    const box = $('acc-pane-skin-box');
    Promise.resolve(sessionState.accountsPaneViewer.loadSkin(avatarUrl('skin', name)))
      .then(() => box?.classList.add('is-3d'))
      .catch(() => box?.classList.remove('is-3d'));
  } catch (e) {
    console.error('[Zarno] account skin viewer failed', e);
  }
}

function renderAccountsPageUI() {
  const session = getStoredSession();
  const online = isUsableAccount(session);
  const name = session && session.username ? String(session.username) : '';
  setText('acc-pane-current-name', name || 'OYUNCU');
  const type = $('acc-pane-current-type');
  if (type) {
    type.textContent = online ? 'Zarno Resmi Hesap' : 'Çevrimdışı Hesap';
    type.classList.toggle('is-online', online);
  }
  if ($('setpane-accounts') && isShown($('view-settings'))) showAccountsPaneSkin(name || 'Steve');
  let accounts = usableSavedAccounts();
  if (!accounts.length && session && name) accounts = [session];
  renderAccountList($('acc-pane-list'), accounts, {
    rowClass: 'account-pane-row', avatar: 'avatar', size: 40, upper: false,
    currentSub: '', otherSub: '',
    actions: (current, accName) => {
      const acc = accounts.find((a) => sameName(a.username, accName)) || {};
      const kind = acc.token ? 'Zarno Web Hesabı' : 'Çevrimdışı Hesap';
      const uuid = acc.uuid ? String(acc.uuid) : 'offline-' + accName;
      return html`<span class="account-pane-row__meta">${kind} • UUID: ${uuid}</span>
        ${current ? rawHtml('<span class="account-pane-row__tag">VARSAYILAN</span><button class="account-pane-row__use is-active" type="button" data-action="none" disabled>Aktif</button>')
          : rawHtml('<button class="account-pane-row__use" type="button" data-action="select">Seç</button>')}
        <button class="account-pane-row__remove" type="button" data-action="remove" title="Hesabı Sil"><i class="fa-solid fa-trash"></i></button>`;
    },
    empty: rawHtml('<div class="am-list__empty">Henüz kayıtlı hesap yok.</div>'),
  });
}

function bindAccountsPane() {
  $('btn-add-microsoft-acc')?.addEventListener('click', openAccountManagerModal);
  $('btn-add-sso-acc')?.addEventListener('click', openWebSsoModal);
  bindAccountListClicks($('acc-pane-list'), (name) => { if (!isCurrentAccount(name)) onManagedAccountChosen(name); }, (name) => deleteSavedAccount(name));
}

// ---- Logout, web profile, pushed events ----

function performLogout() {
  try {
    const session = getStoredSession();
    const name = session && session.username ? String(session.username) : '';
    stopOstrelHeartbeat();
    window.electronAPI?.setDiscordActivity(null, 'Giriş Ekranında');
    dropStoredSession();
    forgetRememberedLogin();
    const password = $('login-password');
    if (password) password.value = '';
    setText('home-greeting-name', 'Misafir');
    setText('profile-card-name-home', 'MİSAFİR');
    setText('home-spotlight-username', '');
    setHtml($('home-spotlight-role-wrap'), '');
    setAvatarImage($('user-avatar-badge-home'), 'logo.png');
    callIfDefined('clearSocialStateOnOffline');
    closeAccountManagerModal();
    hideAccountPopover();
    switchAuthTab('login');
    openAuthModal();
    renderAccountsPageUI();
    showToast(name ? name + ' oturumu kapatıldı.' : 'Oturum kapatıldı.');
  } catch (e) {
    console.error('[Zarno] logout failed', e);
    location.reload();
  }
}

function openActiveUserWebProfile() {
  const session = getStoredSession();
  const name = session && session.username ? String(session.username) : '';
  openWebSitePage(name ? '/members/?u=' + encodeURIComponent(name) : '/members');
}

function onAccountSwitched(payload) {
  if (payload && typeof payload === 'object' && String(payload.username ?? '').trim()) saveSession(payload);
}

function onWebSsoLogin(payload) {
  if (!payload || typeof payload !== 'object' || !String(payload.username ?? '').trim()) return;
  if (!saveSession(ssoSession(payload))) return;
  closeAuthModal();
  closeAccountManagerModal();
  showToast('Web oturumunuzla giriş yapıldı: ' + String(payload.username) + ' ✨');
}

function onWebDeeplink(payload) {
  const data = payload && typeof payload === 'object' ? payload : {};
  const action = String(data.action ?? '').toLowerCase();
  const target = typeof data.target === 'string' ? data.target.trim() : '';
  if (action === 'sso-prompt' || action === 'sso' || action === 'login') {
    openWebSsoModal();
  } else if (action === 'sso-error') {
    openWebSsoModal();
    showToast(data.message ? String(data.message) : 'Web SSO giriş kodu geçersiz veya süresi dolmuş.', 'error');
  } else if (action === 'tab' && target) {
    Array.from(document.querySelectorAll('.nav-tab')).find((tab) => tab.dataset.tab === target)?.click();
  } else if (action === 'friends') {
    if (!$('friends-drawer')?.classList.contains('active')) $('friends-toggle-btn')?.click();
  } else if (action === 'chat' && target) {
    callIfDefined('openChat', target, 'online', 'Oyuncu');
  } else if (action === 'open') {
    showToast('Zarno Launcher web sitesine bağlandı.');
  }
}

// A host name or IPv4 address with an optional port; anything else is not handed to the game.
function isServerAddress(text) {
  const match = /^([a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\.[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?)*)(?::(\d{1,5}))?$/i.exec(text);
  return !!match && match[1].length <= 253 && (match[2] === undefined || (Number(match[2]) >= 1 && Number(match[2]) <= 65535));
}

function onWebLaunchRequest(payload) {
  const requested = payload && typeof payload === 'object' && typeof payload.server === 'string' ? payload.server.trim() : '';
  const server = requested || getNetworkGameHost();
  if (!isServerAddress(server)) {
    console.warn('[Zarno] web launch request with an invalid server address ignored');
    return;
  }
  clickTab('home');
  callIfDefined('joinInvitedServer', server);
}

function subscribeSessionEvents() {
  const api = window.electronAPI;
  if (!api) return;
  api.onAccountSwitched(onAccountSwitched);
  api.onWebSsoLogin(onWebSsoLogin);
  api.onWebLaunchRequest(onWebLaunchRequest);
  api.onWebDeeplink(onWebDeeplink);
}

/* ======================================================================
 * 7. Settings and stored keys
 * ====================================================================== */

const SETTINGS_DEFAULT_VERSION = '26.2-Sodium-zarno-pack-default';
const LEGACY_VERSION_IDS = ['1.21.4-TexturePack', '1.21.4-Sodium-zarno-pack-default'];
const DEFAULT_JVM_ARGS = '-XX:+UseG1GC -XX:+ParallelRefProcEnabled';
const DEFAULT_RAM_MB = 4096;
const RAM_SLIDER_MIN_MB = 1024;
const RAM_SLIDER_DEFAULT_MAX_MB = 16384;
const UPDATE_FIRST_CHECK_MS = 2500;
const UPDATE_INTERVAL_MS = 1800000;
const AUTO_JAVA_LABEL = 'Otomatik (Minecraft sürümüne göre en uygun Java seçilir)';

// saveSettings() writes nothing until the stored object has been read back into the controls, so
// nothing that runs at start (a version selection, a theme choice) can replace it with defaults.
const settingsState = { restored: false, version: '', pendingUpdate: null, updateDialogBound: false, javaRuntimes: [], storage: null };

function isChecked(id, fallback) {
  const el = $(id);
  return el ? !!el.checked : fallback;
}

function setChecked(id, value) {
  const el = $(id);
  if (el) el.checked = !!value;
}

function fieldValue(id) {
  const el = $(id);
  return el ? String(el.value ?? '') : '';
}

function setFieldValue(id, value) {
  const el = $(id);
  if (el) el.value = String(value);
}

// A slider value, else the stored key, else the default.
function sliderNumber(id, key, fallback) {
  const el = $(id);
  const raw = el ? el.value : localStorage.getItem(key);
  const n = Number(raw);
  return raw !== null && raw !== '' && Number.isFinite(n) ? n : fallback;
}

function ramFromSetting(value) {
  const n = Number(value);
  if (!Number.isFinite(n) || n <= 0) return DEFAULT_RAM_MB;
  return n < 128 ? n * 1024 : n;
}

function clampField(id, fallback, lo, hi) {
  const n = Number.parseInt(fieldValue(id).trim(), 10);
  const value = Math.min(hi, Math.max(lo, Number.isNaN(n) ? fallback : n));
  setFieldValue(id, value);
  return value;
}

// Width and height from their fields, clamped, written back, as "WxH".
function readResolution() {
  const width = clampField('res-w', 1280, 640, 7680);
  const height = clampField('res-h', 720, 480, 4320);
  return width + 'x' + height;
}

function customUpdateUrl() {
  const field = fieldValue('set-custom-update-url').trim();
  if (field) return field;
  const stored = localStorage.getItem('zarno-custom-update-url');
  if (stored && stored.trim()) return stored.trim();
  const settings = readStoredJson('zarno-settings', null);
  return settings && typeof settings.customUpdateUrl === 'string' ? settings.customUpdateUrl.trim() : '';
}

function selectedJavaPath() { return String(window.__zarnoSelectedJavaPath ?? '').trim(); }

function syncAllSettingToggleLabels() {
  document.querySelectorAll('.zarno-toggle').forEach((toggle) => {
    const input = toggle.querySelector('input[type="checkbox"]');
    const label = toggle.querySelector('.zarno-toggle__label');
    if (input && label) label.textContent = input.checked ? 'Açık' : 'Kapalı';
  });
}

function saveSettings() {
  if (!settingsState.restored) return null;
  const customUrl = fieldValue('set-custom-update-url').trim();
  if (customUrl) localStorage.setItem('zarno-custom-update-url', customUrl);
  else localStorage.removeItem('zarno-custom-update-url');
  const version = fieldValue('version-select') || settingsState.version || SETTINGS_DEFAULT_VERSION;
  settingsState.version = version;
  const settings = {
    version,
    ram: ramFromSetting(fieldValue('set-ram-slider') || DEFAULT_RAM_MB),
    jvmArgs: $('set-jvm-args') ? fieldValue('set-jvm-args').trim() : DEFAULT_JVM_ARGS,
    autoLogin: !isOfflineSession() && isChecked('set-auto-login', true),
    ostrelUrl: ZARNO_CONFIG.authUrl,
    minimizeToTray: isChecked('set-minimize-to-tray', false),
    closeOnLaunch: false,
    hudLayout: 'default',
    fontScale: fieldValue('set-font-scale') || '1.0',
    uiFont: getActiveUiFontName(),
    wallpaper: fieldValue('settings-wallpaper') || 'default',
    bgBlur: sliderNumber('set-bg-blur', 'zarno-bg-blur', 0),
    bgBrightness: sliderNumber('set-bg-brightness', 'zarno-bg-brightness', 96),
    parallaxBg: isChecked('set-parallax-bg', false),
    animations: isChecked('set-animations', true),
    crashReporting: isChecked('set-crash-reporting', true),
    startMaximized: isChecked('set-start-maximized', false),
    autoUpdateCheck: isChecked('set-auto-update-check', true),
    customUpdateUrl: customUrl,
    fullscreen: isChecked('settings-fullscreen-checkbox', false),
    compatibleOnly: isChecked('set-compatible-only', true),
    logDebug: isChecked('set-log-debug', false),
    discordRpc: isChecked('set-discord-rpc', true),
    networkMode: 'auto',
    loginMode: 'secure',
    javaPath: selectedJavaPath(),
    gcMode: 'g1gc',
    resolution: readResolution(),
    launcherTheme: 'pop',
    accentColor: localStorage.getItem('zarno-selected-accent') || ZARNO_DEFAULT_ACCENT,
    lowSpecMode: false,
    extraMods: { voicechat: true, replay: false, minimap: true, litematica: false },
  };
  writeStoredJson('zarno-settings', settings);
  applyFontScale(settings.fontScale);
  document.body.classList.toggle('no-animations', !settings.animations);
  syncAllSettingToggleLabels();
  return settings;
}

// Megabytes as gigabytes with one decimal, a trailing ".0" dropped.
function gigabytes(mb) { return (Number(mb) / 1024).toFixed(1).replace(/\.0$/, ''); }

function gigabyteLabel(mb) { return gigabytes(mb) + ' GB'; }

function showRamValue(mb) {
  setText('ram-value-display', mb < 128 ? mb + ' GB' : mb + ' MB');
}

// Puts a RAM value on the slider, the display and the preset select; a value without a preset gets
// an option with the given label, when one is given.
function setRamControls(mb, missingPresetLabel = '') {
  const slider = $('set-ram-slider');
  if (slider) {
    if (Number(slider.max) < mb) slider.max = String(Math.max(RAM_SLIDER_DEFAULT_MAX_MB, mb));
    slider.value = String(mb);
  }
  showRamValue(mb);
  const preset = $('ram-preset-select');
  if (!preset) return;
  const match = Array.from(preset.options).find((o) => Number(o.value) === mb);
  if (match) {
    preset.value = match.value;
  } else if (missingPresetLabel) {
    preset.add(new Option(missingPresetLabel, String(mb)));
    preset.value = String(mb);
  }
}

function selectVersionControl(version) {
  settingsState.version = version;
  const select = $('version-select');
  if (select && Array.from(select.options).some((o) => o.value === version)) select.value = version;
}

// The version the stored settings name (older protected-pack ids mapped to the current one).
function getRestoredSettingsVersion() { return settingsState.version || SETTINGS_DEFAULT_VERSION; }

function restoreAppearance(settings) {
  const font = localStorage.getItem('zarno-ui-font') || settings.uiFont || ZARNO_DEFAULT_FONT;
  applyUiFont(font, false);
  const scale = typeof settings.fontScale === 'string' && settings.fontScale ? settings.fontScale : '1.0';
  setFieldValue('set-font-scale', scale);
  markFontScaleButton(scale);
  applyFontScale(scale);
  const wallpaper = typeof settings.wallpaper === 'string' && settings.wallpaper ? settings.wallpaper : 'default';
  const blur = clampNumber(settings.bgBlur ?? 0, 0, 14, 0);
  const brightness = clampNumber(settings.bgBrightness ?? 96, 40, 115, 96);
  localStorage.setItem('zarno-bg-blur', String(blur));
  localStorage.setItem('zarno-bg-brightness', String(brightness));
  syncWallpaperSliders(blur, brightness);
  const applied = applyWallpaper(wallpaper, blur, brightness);
  setFieldValue('settings-wallpaper', applied.mode);
  markWallpaperCard(applied.mode);
}

function restoreSettings() {
  const stored = readStoredJson('zarno-settings', null);
  const settings = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : null;
  settingsState.restored = true;
  const offline = isOfflineSession();
  if (!settings) {
    selectVersionControl(SETTINGS_DEFAULT_VERSION);
    setRamControls(DEFAULT_RAM_MB);
    setChecked('set-auto-login', !offline);
    setChecked('set-discord-rpc', true);
    setAutoLoginLocked(offline);
    syncAllSettingToggleLabels();
    return null;
  }
  const version = typeof settings.version === 'string' && settings.version ? settings.version : SETTINGS_DEFAULT_VERSION;
  selectVersionControl(LEGACY_VERSION_IDS.includes(version) ? SETTINGS_DEFAULT_VERSION : version);
  const ram = ramFromSetting(settings.ram);
  setRamControls(ram, gigabyteLabel(ram));

  const res = /^\s*(\d+)\s*[xX×]\s*(\d+)\s*$/.exec(String(settings.resolution ?? ''));
  if (res) {
    setFieldValue('res-w', res[1]);
    setFieldValue('res-h', res[2]);
  }
  setChecked('settings-fullscreen-checkbox', settings.fullscreen === true);
  window.__zarnoSelectedJavaPath = typeof settings.javaPath === 'string' ? settings.javaPath.trim() : '';
  showActiveJavaSelection();
  if (typeof settings.jvmArgs === 'string') setFieldValue('set-jvm-args', settings.jvmArgs);

  setChecked('set-auto-login', !offline && settings.autoLogin !== false);
  setAutoLoginLocked(offline);
  setChecked('set-discord-rpc', settings.discordRpc !== false);
  for (const [key, id] of [['parallaxBg', 'set-parallax-bg'], ['animations', 'set-animations'], ['minimizeToTray', 'set-minimize-to-tray'],
    ['crashReporting', 'set-crash-reporting'], ['startMaximized', 'set-start-maximized'], ['compatibleOnly', 'set-compatible-only'],
    ['logDebug', 'set-log-debug']]) {
    if (typeof settings[key] === 'boolean') setChecked(id, settings[key]);
  }
  setChecked('set-auto-update-check', settings.autoUpdateCheck !== false);
  const customUrl = typeof settings.customUpdateUrl === 'string' && settings.customUpdateUrl.trim()
    ? settings.customUpdateUrl.trim() : (localStorage.getItem('zarno-custom-update-url') || '');
  setFieldValue('set-custom-update-url', customUrl);
  restoreAppearance(settings);
  document.body.classList.toggle('no-animations', isChecked('set-animations', true) === false);
  syncAllSettingToggleLabels();
  return settings;
}

async function loadSystemInformation() {
  let info;
  try {
    info = await window.electronAPI?.getSystemInfo();
  } catch (e) { return; }
  if (!info || !info.success) return;
  setText('sys-cpu-name', info.cpuModel || '—');
  const totalGb = Number(info.totalMemory);
  setText('sys-total-ram', (Number.isFinite(totalGb) ? totalGb : 0) + ' GB');
  const pathEl = $('sys-launcher-path');
  if (pathEl) {
    pathEl.textContent = info.gameRoot || '';
    pathEl.title = info.gameRoot || '';
  }
  const slider = $('set-ram-slider');
  if (!slider) return;
  const max = Math.max(4096, Math.round(Number.isFinite(totalGb) && totalGb > 0 ? totalGb : 16) * 1024);
  slider.min = String(RAM_SLIDER_MIN_MB);
  slider.max = String(max);
  const settings = readStoredJson('zarno-settings', null);
  const ram = Math.min(max, Math.max(RAM_SLIDER_MIN_MB, ramFromSetting(settings && settings.ram !== undefined ? settings.ram : DEFAULT_RAM_MB)));
  setRamControls(ram);
}

// ---- Settings navigation and search ----

const SETTINGS_SEARCH_ITEMS = '.zarno-card-row, .java-runtime-row, .theme-preview-card, .font-choice-card, .wallpaper-preset-card';

function applySettingsSearch() {
  const input = $('settings-search-input');
  const query = input ? input.value.trim().toLocaleLowerCase('tr-TR') : '';
  const clear = $('settings-search-clear');
  if (clear) clear.style.display = query ? '' : 'none';
  const pane = Array.from(document.querySelectorAll('.settings-pane')).find((p) => p.style.display === 'flex');
  const hits = (el) => !query || el.textContent.toLocaleLowerCase('tr-TR').includes(query);
  let matches = 0;
  if (pane) {
    pane.querySelectorAll(SETTINGS_SEARCH_ITEMS).forEach((item) => {
      const hit = hits(item);
      item.style.display = hit ? '' : 'none';
      if (hit) matches++;
    });
    // A card shows while one of its items does; a card without items is searched as a whole.
    pane.querySelectorAll('.set-card').forEach((card) => {
      const items = Array.from(card.querySelectorAll(SETTINGS_SEARCH_ITEMS));
      const shown = items.length ? items.some((item) => item.style.display !== 'none') : hits(card);
      card.style.display = shown ? '' : 'none';
      if (shown && !items.length && query) matches++;
    });
  }
  const empty = $('settings-search-empty');
  if (empty) empty.style.display = query && matches === 0 ? 'block' : 'none';
}

function showSettingsPane(item) {
  const key = item.dataset.settab;
  document.querySelectorAll('.zarno-set-item').forEach((i) => i.classList.toggle('active', i === item));
  document.querySelectorAll('.settings-pane').forEach((p) => p.style.setProperty('display', 'none', 'important'));
  $('setpane-' + key)?.style.setProperty('display', 'flex');
  const label = item.querySelector('span')?.textContent.trim() || item.textContent.trim();
  setText('settings-active-breadcrumb', label ? 'Ayarlar › ' + label : 'Ayarlar');
  applySettingsSearch();
  if (key === 'ram') callEcosystem('loadJavaRuntimes', false);
  if (key === 'storage') callEcosystem('loadStorageStats', false);
  if (key === 'accounts') renderAccountsPageUI();
}

function bindSettingsView() {
  document.querySelectorAll('.zarno-set-item').forEach((item) => item.addEventListener('click', () => showSettingsPane(item)));
  $('settings-search-input')?.addEventListener('input', applySettingsSearch);
  $('settings-search-clear')?.addEventListener('click', () => {
    setFieldValue('settings-search-input', '');
    applySettingsSearch();
    $('settings-search-input')?.focus();
  });

  document.querySelectorAll('#view-settings .zarno-toggle input[type="checkbox"]').forEach((box) => box.addEventListener('change', saveSettings));
  for (const id of ['res-w', 'res-h', 'set-jvm-args']) $(id)?.addEventListener('change', saveSettings);
  const slider = $('set-ram-slider');
  slider?.addEventListener('input', () => showRamValue(Number(slider.value)));
  slider?.addEventListener('change', () => {
    setRamControls(Number(slider.value));
    saveSettings();
  });
  const preset = $('ram-preset-select');
  preset?.addEventListener('change', () => {
    setRamControls(Number(preset.value));
    if (slider) showRamValue(Number(slider.value));
    saveSettings();
  });

  $('btn-check-updates-now')?.addEventListener('click', () => performUpdateCheck({ manual: true }));
  $('btn-open-launcher-folder')?.addEventListener('click', () => window.electronAPI?.openDirectory());
  $('btn-save-custom-update-url')?.addEventListener('click', saveCustomUpdateUrl);
  $('btn-clear-custom-update-url')?.addEventListener('click', clearCustomUpdateUrl);
  $('btn-open-log-console')?.addEventListener('click', openLogConsoleModal);
  $('btn-open-devtools')?.addEventListener('click', () => window.electronAPI?.openDevTools());
  $('btn-reload-changelog')?.addEventListener('click', () => {
    loadChangelogUI();
    performUpdateCheck({ manual: true });
  });
  bindJavaPane();
  bindStoragePane();
}

// ---- Update check ----

function setUpdateStatus(text) { setText('update-check-status-desc', text); }

function autoUpdateCheckEnabled() {
  const box = $('set-auto-update-check');
  if (box) return box.checked;
  const settings = readStoredJson('zarno-settings', null);
  return !(settings && settings.autoUpdateCheck === false);
}

function clockText(date) {
  return String(date.getHours()).padStart(2, '0') + ':' + String(date.getMinutes()).padStart(2, '0');
}

function showUpdateProgress(shown) {
  const actions = $('update-actions');
  if (actions) actions.style.display = shown ? 'none' : 'flex';
  const progress = $('update-progress-wrap');
  if (progress) progress.style.display = shown ? 'flex' : 'none';
}

function setUpdateProgress(value) {
  const pct = Math.max(0, Math.min(100, Math.round(Number(value) || 0)));
  setText('update-progress-text', pct + '%');
  const bar = $('update-progress-bar');
  if (bar) bar.style.width = pct + '%';
}

function bindUpdateDialog() {
  if (settingsState.updateDialogBound) return;
  settingsState.updateDialogBound = true;
  $('update-cancel-btn')?.addEventListener('click', () => showOverlay('update-overlay', false));
  $('update-now-btn')?.addEventListener('click', () => {
    const pending = settingsState.pendingUpdate;
    if (!pending) return;
    showUpdateProgress(true);
    setUpdateProgress(0);
    window.electronAPI?.startUpdateDownload(pending.url || '');
  });
}

function onUpdateError(text) {
  showToast('Güncelleme hatası: ' + String(text ?? ''), 'error');
  showUpdateProgress(false);
}

function showUpdateDialog(answer, current) {
  setText('update-version-text', 'v' + current + ' → v' + answer.version);
  setText('update-changelog-text', answer.changeLog || 'Yeni sürüm hazır.');
  showUpdateProgress(false);
  showOverlay('update-overlay', true);
}

async function performUpdateCheck({ manual = false } = {}) {
  if (!manual && !autoUpdateCheckEnabled()) {
    setUpdateStatus('Otomatik güncelleme kontrolü kapalı.');
    return;
  }
  bindUpdateDialog();
  const btn = manual ? $('btn-check-updates-now') : null;
  const label = btn ? btn.innerHTML : '';
  if (btn) {
    btn.disabled = true;
    btn.textContent = 'Denetleniyor...';
  }
  setUpdateStatus('Güncellemeler denetleniyor...');
  try {
    const answer = await window.electronAPI.checkForUpdates(manual, customUpdateUrl());
    const time = clockText(new Date());
    const current = (answer && answer.currentVersion) || ZARNO_DEFAULT_VERSION;
    if (answer && answer.updateAvailable) {
      settingsState.pendingUpdate = answer;
      setUpdateStatus('Yeni sürüm hazır: v' + answer.version + ' (Son kontrol: ' + time + ')');
      showUpdateDialog(answer, current);
    } else if (!answer || answer.success === false) {
      setUpdateStatus('Kontrol edilemedi (' + time + ') • Bağlantı sağlanamadı');
      if (manual) showToast((answer && answer.error) || 'Güncelleme sunucusuna ulaşılamadı.', 'warning');
    } else {
      setUpdateStatus('En güncel sürüm kullanılıyor: v' + current + ' (Son kontrol: ' + time + ')');
      if (manual) showToast('Zarno Launcher v' + current + ' zaten güncel!');
    }
  } catch (e) {
    if (manual) showToast('Güncelleme kontrolü sırasında hata oluştu.', 'error');
  } finally {
    if (btn) {
      btn.disabled = false;
      btn.innerHTML = label;
    }
  }
}

window.checkLauncherUpdatesManual = () => performUpdateCheck({ manual: true });

function startAutoUpdateChecks() {
  if (window.__zarnoAutoUpdateTimer) return;
  setTimeout(() => performUpdateCheck({ manual: false }), UPDATE_FIRST_CHECK_MS);
  window.__zarnoAutoUpdateTimer = setInterval(() => performUpdateCheck({ manual: false }), UPDATE_INTERVAL_MS);
}

function saveCustomUpdateUrl() {
  const value = fieldValue('set-custom-update-url').trim();
  if (value && !/^https?:\/\//i.test(value)) {
    showToast('Geçerli bir http:// veya https:// update.json adresi girin.', 'warning');
    return;
  }
  setFieldValue('set-custom-update-url', value);
  if (value) localStorage.setItem('zarno-custom-update-url', value);
  else localStorage.removeItem('zarno-custom-update-url');
  saveSettings();
  performUpdateCheck({ manual: true });
}

function clearCustomUpdateUrl() {
  setFieldValue('set-custom-update-url', '');
  localStorage.removeItem('zarno-custom-update-url');
  saveSettings();
  showToast('Özel güncelleme adresi temizlendi; varsayılan kaynaklar kullanılacak.', 'info');
}

// ---- Java runtimes pane ----

function showActiveJavaSelection() {
  const path = selectedJavaPath();
  setText('active-java-selection-pill', path || AUTO_JAVA_LABEL);
  $('active-java-selection-pill')?.classList.toggle('is-auto', !path);
}

function javaVersionText(runtime) {
  return runtime.versionString || 'Java ' + (runtime.majorVersion || '?');
}

function renderJavaRuntimes(message) {
  const list = $('java-runtime-list');
  if (!list) return;
  showActiveJavaSelection();
  if (message) {
    setHtml(list, html`<div class="java-runtime-empty">${message}</div>`);
    return;
  }
  const chosen = selectedJavaPath().toLowerCase();
  const runtimes = settingsState.javaRuntimes;
  if (!runtimes.length) {
    setHtml(list, html`<div class="java-runtime-empty">Sistemde kayıtlı Java bulunamadı. Oyun başlatıldığında uygun Java otomatik indirilir veya "java.exe Seç" ile ekleyebilirsin.</div>`);
    return;
  }
  setHtml(list, runtimes.map((rt) => {
    const path = String(rt.path ?? '');
    const selected = !!chosen && path.toLowerCase() === chosen;
    return html`<div class="java-runtime-row${selected ? ' is-selected' : ''}" role="button" tabindex="0" data-path="${path}">
      <span class="java-runtime-row__icon"><i class="fa-brands fa-java"></i></span>
      <span class="java-runtime-row__text">
        <span class="java-runtime-row__vendor">${rt.vendor || 'OpenJDK'}${rt.managed ? rawHtml('<span class="java-runtime-row__tag">Dahili</span>') : ''}</span>
        <span class="java-runtime-row__version">${javaVersionText(rt)}</span>
        <span class="java-runtime-row__path">${path}</span>
      </span>
      <span class="java-runtime-row__pick">${selected ? 'Seçili' : 'Seç'}</span>
    </div>`;
  }));
}

function chooseJavaPath(path) {
  window.__zarnoSelectedJavaPath = String(path ?? '').trim();
  saveSettings();
  renderJavaRuntimes();
}

async function loadJavaRuntimes(notify = false) {
  if (!settingsState.javaRuntimes.length) renderJavaRuntimes('Yüklü Java sürümleri taranıyor...');
  try {
    const answer = await window.electronAPI.listJavaRuntimes();
    if (!answer || !answer.success) throw new Error((answer && answer.error) || 'no answer');
    settingsState.javaRuntimes = Array.isArray(answer.runtimes) ? answer.runtimes.filter((rt) => rt && rt.path) : [];
    renderJavaRuntimes();
    if (notify) showToast(settingsState.javaRuntimes.length + ' Java çalışma ortamı tespit edildi.');
  } catch (e) {
    renderJavaRuntimes('Java taraması başarısız oldu.');
  }
}

async function addJavaFromFile() {
  let answer;
  try {
    answer = await window.electronAPI.browseJavaExe();
  } catch (e) {
    answer = null;
  }
  if (answer && answer.canceled) return;
  const runtime = answer && answer.runtime;
  if (!answer || !answer.success || !runtime || !runtime.path) {
    showToast((answer && answer.error) || 'Geçerli bir java.exe seçilemedi.', 'error');
    return;
  }
  if (!settingsState.javaRuntimes.some((rt) => String(rt.path).toLowerCase() === String(runtime.path).toLowerCase())) {
    settingsState.javaRuntimes.unshift(runtime);
  }
  chooseJavaPath(runtime.path);
  showToast((runtime.vendor || 'OpenJDK') + ' (' + javaVersionText(runtime) + ') eklendi ve seçildi.');
}

function bindJavaPane() {
  const list = $('java-runtime-list');
  const pick = (e) => {
    const row = e.target.closest('.java-runtime-row');
    if (!row) return;
    chooseJavaPath(row.dataset.path);
    showToast('Seçili Java yolu kaydedildi.');
  };
  list?.addEventListener('click', pick);
  list?.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') pick(e); });
  $('btn-detect-java')?.addEventListener('click', () => loadJavaRuntimes(true));
  $('btn-reset-auto-java')?.addEventListener('click', () => {
    chooseJavaPath('');
    showToast('Otomatik Java seçimi etkinleştirildi.');
  });
  $('btn-add-java-folder')?.addEventListener('click', addJavaFromFile);
}

// ---- Storage pane ----

function formatStorageSize(bytes) {
  const n = Math.max(0, Number(bytes) || 0);
  if (n >= 1073741824) return (n / 1073741824).toFixed(2) + ' GB';
  if (n >= 1048576) return (n / 1048576).toFixed(1) + ' MB';
  if (n >= 1024) return Math.round(n / 1024) + ' KB';
  return n + ' B';
}

function storageBarWidth(bytes, total) {
  const n = Number(bytes) || 0;
  if (n <= 0) return 0;
  const share = Number(total) > 0 ? Math.round(n / Number(total) * 100) : 100;
  return Math.min(100, Math.max(2, share));
}

function renderStorageStats(stats) {
  settingsState.storage = stats;
  setText('storage-total-val', formatStorageSize(stats.totalBytes));
  setText('storage-reclaimable-text', Number(stats.reclaimableBytes) > 0
    ? 'Güvenli temizlikle ' + formatStorageSize(stats.reclaimableBytes) + ' alan boşaltılabilir'
    : 'Gereksiz önbellek veya artık dosya bulunmuyor');
  const cacheFiles = Number(stats.cacheFiles) || 0;
  setText('storage-cache-desc', cacheFiles > 0
    ? cacheFiles + ' geçici dosya bulundu (' + formatStorageSize(stats.cacheBytes) + ') — güvenle temizlenebilir.'
    : 'Temizlenecek geçici indirme veya eski sıkıştırılmış log dosyası yok.');
  const leftoverFiles = Number(stats.leftoverFiles) || 0;
  setText('storage-leftovers-desc', leftoverFiles > 0
    ? leftoverFiles + ' eski çökme raporu / log artığı bulundu (' + formatStorageSize(stats.leftoverBytes) + ').'
    : 'Eski çökme raporu veya arşivlenmiş log artığı bulunmuyor.');
  const cacheBtn = $('btn-clean-cache');
  if (cacheBtn) cacheBtn.disabled = cacheFiles === 0;
  const leftoverBtn = $('btn-clean-leftovers');
  if (leftoverBtn) leftoverBtn.disabled = leftoverFiles === 0;
  for (const [key, field] of [['instances', 'instancesBytes'], ['shared', 'sharedBytes'], ['assets', 'assetsBytes'], ['java', 'javaBytes']]) {
    const bar = $('storage-bar-' + key);
    if (bar) bar.style.width = storageBarWidth(stats[field], stats.totalBytes) + '%';
    setText('storage-size-' + key, formatStorageSize(stats[field]));
  }
}

async function loadStorageStats(notify = false) {
  let stats;
  try {
    stats = await window.electronAPI.getStorageStats();
  } catch (e) { return; }
  if (!stats || !stats.success) return;
  renderStorageStats(stats);
  if (notify) showToast('Gerçek disk kullanımı güncellendi.');
}

async function cleanStorage(kind, btn) {
  if (!btn || btn.disabled) return;
  btn.disabled = true;
  try {
    const answer = await window.electronAPI.cleanStorageCache(kind);
    if (!answer || !answer.success) return;
    if (answer.stats && typeof answer.stats === 'object') renderStorageStats(answer.stats);
    else await loadStorageStats(false);
    const files = Number(answer.deletedFiles) || 0;
    showToast(files > 0 ? files + ' dosya temizlendi (' + formatStorageSize(answer.freedBytes) + ' boşaltıldı).' : 'Temizlenecek dosya bulunamadı.', files > 0 ? 'success' : 'info');
  } catch (e) {
    console.error('[Zarno] storage clean-up failed', e);
  } finally {
    const stats = settingsState.storage;
    btn.disabled = !stats || !(Number(kind === 'cache' ? stats.cacheFiles : stats.leftoverFiles) > 0);
  }
}

function bindStoragePane() {
  $('btn-refresh-storage')?.addEventListener('click', () => loadStorageStats(true));
  $('btn-open-storage-folder')?.addEventListener('click', () => window.electronAPI?.openDirectory());
  $('btn-clean-cache')?.addEventListener('click', (e) => cleanStorage('cache', e.currentTarget));
  $('btn-clean-leftovers')?.addEventListener('click', (e) => cleanStorage('leftovers', e.currentTarget));
}

// ---- Changelog pane ----

function changelogList(items) {
  const list = Array.isArray(items) ? items.filter((i) => typeof i === 'string' && i.trim()) : [];
  return list.length ? html`<ul>${list.map((i) => html`<li>${i}</li>`)}</ul>` : null;
}

function changelogSection(title, items) {
  const list = changelogList(items);
  return list ? html`<div class="changelog-section"><span class="changelog-section__title">${title}</span>${list}</div>` : '';
}

async function loadChangelogUI() {
  const container = $('changelog-list');
  if (!container) return;
  let entries = null;
  try {
    const res = await fetch('changelog.json', { cache: 'no-store' });
    entries = res.ok ? await res.json() : null;
  } catch (e) { entries = null; }
  if (!Array.isArray(entries) || !entries.length) {
    setHtml(container, html`<div class="java-runtime-empty">Değişiklik günlüğü yüklenemedi.</div>`);
    return;
  }
  setHtml(container, entries.map((entry, index) => {
    const e = entry && typeof entry === 'object' ? entry : {};
    const current = index === 0 || e.isCurrent === true;
    return html`<div class="changelog-entry">
      <button class="changelog-entry__head" type="button">
        <span class="changelog-entry__version">v${e.version ?? ''}</span>
        ${current ? rawHtml('<span class="changelog-entry__current">(Şu Anda Yüklü)</span>') : ''}
        <span class="changelog-entry__date">${e.date ?? ''}</span>
        <i class="fa-solid fa-chevron-down changelog-entry__chev"></i>
      </button>
      <div class="changelog-entry__body" style="display: none;">
        <div class="changelog-entry__title">${e.title || 'Sürüm ' + (e.version ?? '')}</div>
        ${changelogSection('Öne Çıkanlar', e.highlights)}${changelogSection('Yenilikler', e.added)}${changelogSection('Düzeltmeler', e.fixed)}
      </div>
    </div>`;
  }));
}

function bindChangelogPane() {
  const container = $('changelog-list');
  container?.addEventListener('click', (e) => {
    const head = e.target.closest('.changelog-entry__head');
    if (!head) return;
    const entry = head.parentElement;
    const opening = !entry.classList.contains('is-open');
    container.querySelectorAll('.changelog-entry').forEach((other) => {
      const open = other === entry && opening;
      other.classList.toggle('is-open', open);
      const body = other.querySelector('.changelog-entry__body');
      if (body) body.style.display = open ? 'flex' : 'none';
    });
  });
}

function subscribeSettingsEvents() {
  const api = window.electronAPI;
  if (!api) return;
  api.onUpdateProgress(setUpdateProgress);
  api.onUpdateError(onUpdateError);
}

/* ======================================================================
 * 8. Mods, packs and media
 * ====================================================================== */

// ---- Mods, packs and media: shared pieces (also used by the asset store of ecosystem.js) ----

const MODRINTH_API = 'https://api.modrinth.com/v2';
const MODRINTH_PAGE_SIZE = 12;
const MODS_TABS = ['installed', 'modrinth', 'shaders', 'resourcepacks'];
const JAR_SUFFIX = /\.jar$/i;
const ZIP_SUFFIX = /\.zip$/i;
const DISABLED_SUFFIX = /\.disabled$/i;
const BASE64_CHUNK_BYTES = 32768;

// GET on the public Modrinth API; a non-2xx answer fails with "Modrinth HTTP <status>".
async function modrinthGet(path, params = {}) {
  const url = new URL(MODRINTH_API + path);
  for (const [key, value] of Object.entries(params)) url.searchParams.set(key, value);
  const res = await fetch(url.href);
  if (!res.ok) throw new Error('Modrinth HTTP ' + res.status);
  return res.json();
}

// The file of a Modrinth version: the primary one with the suffix, else any with it, else the first.
function pickModrinthFile(version, suffix) {
  const files = Array.isArray(version?.files) ? version.files.filter((f) => f && typeof f === 'object') : [];
  const fits = (f) => String(f.filename ?? '').toLowerCase().endsWith(suffix);
  return files.find((f) => f.primary && fits(f)) || files.find(fits) || files[0] || null;
}

function formatDownloads(count) {
  const n = Number(count) || 0;
  if (n >= 1000000) return (n / 1000000).toFixed(1) + 'M';
  if (n >= 1000) return (n / 1000).toFixed(1) + 'K';
  return String(n);
}

function isEnabledFile(name) { return !DISABLED_SUFFIX.test(String(name)); }

function withoutDisabled(name) { return String(name).replace(DISABLED_SUFFIX, ''); }

// "sodium-fabric_0.6.jar.disabled" -> "sodium fabric 0.6"
function fileLabel(name, suffix) {
  return withoutDisabled(name).replace(suffix, '').replace(/[-_]+/g, ' ').trim();
}

function answerMessage(res, fallback) {
  return (res && typeof res === 'object' && (res.message || res.error)) || fallback;
}

// Calls the native side; a thrown call reads as a failed answer.
async function callNative(method, ...args) {
  try {
    return await window.electronAPI[method](...args);
  } catch (err) {
    return { success: false, error: err?.message || String(err) };
  }
}

function emptyStateHtml({ icon, title, text, action }) {
  return html`<div class="mods-empty">
    <span class="mods-empty__icon"><i class="fa-solid ${icon}"></i></span>
    <div class="mods-empty__title">${title}</div>
    ${text ? html`<div class="mods-empty__text">${text}</div>` : ''}
    ${action || ''}
  </div>`;
}

function letterTile(text) {
  return String(text || '?').trim().charAt(0).toUpperCase() || '?';
}

// One row of an installed file (mods and packs): label, state pill, file name, switch, remove button.
function installedFileRowHtml(file, suffix) {
  const on = isEnabledFile(file);
  const label = fileLabel(file, suffix) || file;
  return html`<div class="mod-row${on ? '' : ' is-disabled'}" data-file="${file}">
    <span class="mod-row__tile">${letterTile(label)}</span>
    <div class="mod-row__text">
      <div class="mod-row__title"><span class="mod-row__label">${label}</span>
        <span class="state-pill ${on ? 'is-on' : 'is-off'}">${on ? 'Aktif' : 'Devre Dışı'}</span></div>
      <div class="mod-row__file">${file}</div>
    </div>
    <label class="zarno-toggle" title="${on ? 'Devre dışı bırak' : 'Aktifleştir'}">
      <input type="checkbox" data-file-toggle ${on ? rawHtml('checked') : ''}><span class="zarno-toggle__track"></span>
    </label>
    <button class="ghost-btn ghost-btn--danger mod-row__remove" data-file-remove type="button"><i class="fa-solid fa-trash"></i> Kaldır</button>
  </div>`;
}

// One Modrinth result card (mods and packs); action is trusted markup of the caller.
function modrinthCardHtml(hit, index, { fallbackTitle, tags, action }) {
  const title = hit.title || hit.slug || fallbackTitle;
  const icon = safeUrl(hit.icon_url);
  return html`<article class="mr-card" data-hit-index="${index}">
    <div class="mr-card__icon">${icon ? html`<img src="${icon}" alt="" loading="lazy" referrerpolicy="no-referrer">` : letterTile(title)}</div>
    <div class="mr-card__body">
      <div class="mr-card__head"><span class="mr-card__title">${title}</span>
        <span class="mr-card__author">by ${hit.author || 'Modrinth'}</span></div>
      <p class="mr-card__desc">${hit.description || 'Açıklama bulunmuyor.'}</p>
      <div class="mr-card__meta">
        <span class="mr-tag"><i class="fa-solid fa-download"></i> ${formatDownloads(hit.downloads)}</span>
        ${tags.map((tag) => html`<span class="mr-tag ${tag.cls || ''}">${tag.text}</span>`)}
      </div>
    </div>
    <div class="mr-card__actions">${action}</div>
  </article>`;
}

// ---- Mods, packs and media: mods manager ----

const modsManager = {
  instance: null,
  ctx: null,
  isProtected: false,
  tab: 'installed',
  query: '',
  category: 'all',
  offset: 0,
  total: 0,
  loose: false,
  loading: false,
  error: '',
  hits: [],
  installed: [],
  seq: 0,
};

// Loader and labels for an instance's Modrinth searches, from its render engine.
function getInstanceTargetContext(instance) {
  const type = String(instance?.type ?? '').toLowerCase();
  const version = String(instance?.id ?? '').trim() || '26.2';
  const ctx = (loader, label, warning = '') => ({ loader, label, warning, version });
  if (type.includes('neoforge')) return ctx('neoforge', 'NeoForge');
  if (type.includes('forge')) return ctx('forge', 'Forge');
  if (type.includes('quilt')) return ctx('quilt', 'Quilt');
  if (type === 'optifine') {
    return ctx('fabric', 'OptiFine', 'OptiFine profilleri Fabric modlarını doğrudan yüklemez; Modrinth modları için Sodium profili önerilir.');
  }
  if (type === 'vanilla') {
    return ctx('fabric', 'Vanilla', 'Vanilla sürüm mod yükleyicisi içermez; Modrinth modlarını kullanmak için Sodium (Fabric) profili oluşturun.');
  }
  if (type === 'sodium') return ctx('fabric', 'Fabric (Sodium)');
  return ctx('fabric', 'Fabric');
}

function getActiveInstanceId() {
  const inst = modsManager.instance;
  if (!inst) return 'default';
  return inst.id + '-' + inst.type + '-' + (inst.uuid || 'default');
}

function getModsTargetContext() {
  return modsManager.ctx || getInstanceTargetContext(modsManager.instance);
}

function slugMapKey(instanceId) { return 'zarno-mr-slugmap-' + instanceId; }

function readSlugMap(instanceId = getActiveInstanceId()) {
  const map = readStoredJson(slugMapKey(instanceId), {});
  return map && typeof map === 'object' && !Array.isArray(map) ? map : {};
}

function sameModFile(a, b) {
  return withoutDisabled(a).toLowerCase() === withoutDisabled(b).toLowerCase();
}

function forgetSlugMapFile(file, instanceId = getActiveInstanceId()) {
  const map = readSlugMap(instanceId);
  const kept = Object.fromEntries(Object.entries(map).filter(([, value]) => !sameModFile(value, file)));
  writeStoredJson(slugMapKey(instanceId), kept);
}

function rememberSlugFile(slug, file, instanceId) {
  const key = String(slug ?? '').toLowerCase();
  if (!key) return;
  const map = readSlugMap(instanceId);
  map[key] = file;
  writeStoredJson(slugMapKey(instanceId), map);
}

// The installed file of a Modrinth hit: its slug map entry, else a file named after the slug.
function findInstalledModFile(hit, installed) {
  const slug = String(hit?.slug ?? '').toLowerCase();
  const mapped = readSlugMap()[slug];
  if (typeof mapped === 'string' && mapped) {
    const file = installed.find((f) => sameModFile(f, mapped));
    if (file) return file;
  }
  if (slug.length < 3) return '';
  const bare = (f) => withoutDisabled(f).toLowerCase().replace(JAR_SUFFIX, '');
  const named = installed.find((f) => bare(f).startsWith(slug + '-') || bare(f).startsWith(slug + '_'));
  if (named) return named;
  const reduce = (text) => text.replace(/[^a-z0-9]/g, '');
  const key = reduce(slug);
  if (key.length < 5) return '';
  return installed.find((f) => reduce(bare(f)).startsWith(key)) || '';
}

function openModManagerModal(instance) {
  const overlay = $('mods-manager-overlay');
  if (!overlay) return;
  const state = modsManager;
  state.instance = instance && typeof instance === 'object' ? instance : null;
  state.ctx = getInstanceTargetContext(state.instance);
  state.isProtected = callIfDefined('isProtectedZarnoPack', state.instance) === true;
  const ctx = state.ctx;
  const name = state.instance?.name || 'Minecraft ' + ctx.version;

  if (state.isProtected) {
    setText('mods-manager-title', name + ' · Shader & Kaynak Paketleri');
    setText('mods-manager-subtitle', 'Zarno Pack korumalıdır (modlar kilitli) · Shader ve Kaynak Paketi kurabilirsiniz');
  } else {
    setText('mods-manager-title', name + ' · Mod & Paket Yöneticisi');
    setText('mods-manager-subtitle', 'İzole profil mods/ · shaderpacks/ · resourcepacks/ · Modrinth V2');
  }
  document.querySelectorAll('[data-mods-tab="installed"], [data-mods-tab="modrinth"]').forEach((btn) => {
    btn.style.display = state.isProtected ? 'none' : '';
  });
  setText('mods-target-pill', ctx.version + ' · ' + ctx.label);
  const warning = $('mods-loader-warning');
  if (warning) {
    warning.textContent = ctx.warning;
    warning.style.display = ctx.warning ? '' : 'none';
  }

  for (const id of ['mods-search-input', 'mr-search-input']) {
    const input = $(id);
    if (input) input.value = '';
  }
  Object.assign(state, { query: '', category: 'all', offset: 0, total: 0, hits: [], loose: false, loading: false, error: '', installed: [] });
  state.seq += 1; // answers of an earlier opening are stale
  renderModrinthResults();

  switchModsManagerTab(state.isProtected ? 'shaders' : 'installed', { quiet: true });
  overlay.style.display = 'flex';
  if (!state.isProtected) refreshInstalledModsList();
  if (typeof window.__onModManagerOpened === 'function') window.__onModManagerOpened(state.instance, ctx, state.isProtected);
  callIfDefined('syncSkinViewersActiveState');
}

function closeModManagerModal() {
  const overlay = $('mods-manager-overlay');
  if (overlay) overlay.style.display = 'none';
  callIfDefined('syncSkinViewersActiveState');
}

// quiet: only the tab and panel states (the opening does its own loading).
function switchModsManagerTab(tab, options = {}) {
  if (!MODS_TABS.includes(tab)) return;
  modsManager.tab = tab;
  document.querySelectorAll('[data-mods-tab]').forEach((btn) => {
    const active = btn.dataset.modsTab === tab;
    btn.classList.toggle('active', active);
    btn.setAttribute('aria-selected', String(active));
  });
  document.querySelectorAll('[data-mods-panel]').forEach((panel) => panel.classList.toggle('active', panel.dataset.modsPanel === tab));
  if (options.quiet) return;
  if (tab === 'modrinth') {
    if (!modsManager.hits.length) fetchModalModrinthMods(0);
    else renderModrinthResults();
  } else if ((tab === 'shaders' || tab === 'resourcepacks') && typeof window.__onAssetStoreTabShown === 'function') {
    window.__onAssetStoreTabShown(tab);
  }
}

async function refreshInstalledModsList() {
  const instanceId = getActiveInstanceId();
  const answer = await callNative('getInstalledMods', instanceId);
  if (instanceId !== getActiveInstanceId()) return modsManager.installed;
  modsManager.installed = Array.isArray(answer) ? answer.filter((f) => typeof f === 'string') : [];
  renderInstalledMods();
  if (modsManager.hits.length && !modsManager.loading) renderModrinthResults();
  return modsManager.installed;
}

function renderInstalledMods() {
  const list = $('mods-installed-list');
  if (!list) return;
  const installed = modsManager.installed;
  setText('mods-installed-count', String(installed.length));
  const query = String($('mods-search-input')?.value ?? '').trim();
  const needle = query.toLowerCase();
  const files = needle ? installed.filter((f) => f.toLowerCase().includes(needle)) : installed;
  if (files.length) {
    setHtml(list, files.map((file) => installedFileRowHtml(file, JAR_SUFFIX)));
  } else if (query) {
    setHtml(list, emptyStateHtml({ icon: 'fa-magnifying-glass', title: '"' + query + '" için yüklü mod bulunamadı',
      text: "Farklı bir arama kelimesi deneyin veya Modrinth'ten yeni mod ekleyin." }));
  } else {
    setHtml(list, emptyStateHtml({ icon: 'fa-box-open', title: 'Bu sürümde henüz yüklü mod yok',
      text: 'Bilgisayarınızdan .jar dosyası seçebilir, pencereye sürükleyip bırakabilir veya Modrinth kütüphanesinden tek tıkla kurabilirsiniz.',
      action: html`<button class="accent-btn" data-mods-goto="modrinth" type="button"><i class="fa-solid fa-compass"></i> Modrinth'ten Mod Keşfet</button>` }));
  }
}

async function toggleInstalledMod(file, enable, input) {
  input.disabled = true;
  const res = await callNative('toggleModState', getActiveInstanceId(), file, enable);
  if (res && res.success) {
    showToast(enable ? 'Mod aktifleştirildi.' : 'Mod devre dışı bırakıldı.');
    await refreshInstalledModsList();
    return;
  }
  input.checked = !enable;
  input.disabled = false;
  showToast('Durum güncellenemedi: ' + answerMessage(res, 'Hata'), 'error');
}

async function removeInstalledMod(file, failurePrefix) {
  const ok = await showConfirm('"' + file + '" modunu bu profilden kaldırmak istiyor musunuz?', 'MODU KALDIR');
  if (!ok) return;
  const instanceId = getActiveInstanceId();
  const res = await callNative('deleteMod', instanceId, file);
  if (res && res.success) {
    forgetSlugMapFile(file, instanceId);
    showToast('Mod kaldırıldı.');
    await refreshInstalledModsList();
  } else {
    showToast(failurePrefix + answerMessage(res, 'Hata'), 'error');
  }
}

function onInstalledModsChange(e) {
  const input = e.target.closest('[data-file-toggle]');
  const row = input?.closest('[data-file]');
  if (row) toggleInstalledMod(row.dataset.file, input.checked, input);
}

function onInstalledModsClick(e) {
  if (e.target.closest('[data-mods-goto="modrinth"]')) {
    switchModsManagerTab('modrinth');
    return;
  }
  const row = e.target.closest('[data-file-remove]')?.closest('[data-file]');
  if (row) removeInstalledMod(row.dataset.file, 'Mod silinemedi: ');
}

async function onAddModFile() {
  if (modsManager.isProtected) {
    showToast('Zarno Pack korumalı sürümdür; ekstra mod eklenemez.', 'warning');
    return;
  }
  const res = await callNative('addModsDialog', getActiveInstanceId());
  if (res && res.success) {
    showToast((Number(res.copiedCount) || 0) + ' mod başarıyla eklendi!');
    await refreshInstalledModsList();
  } else if (res && res.error) {
    showToast('Mod ekleme hatası: ' + res.error, 'error');
  }
}

function onOpenModsFolder() {
  if (modsManager.isProtected) {
    showToast('Zarno Pack korumalı sürümdür; klasör değiştirilemez.', 'warning');
    return;
  }
  window.electronAPI.openModsFolder(getActiveInstanceId());
}

// Base64 of the bytes; the binary text is built in slices so that no call gets too many arguments.
function bytesToBase64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += BASE64_CHUNK_BYTES) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + BASE64_CHUNK_BYTES));
  }
  return btoa(binary);
}

async function fileToBase64(file) {
  return bytesToBase64(new Uint8Array(await file.arrayBuffer()));
}

async function installDroppedModFiles(files) {
  if (modsManager.isProtected) {
    showToast('Zarno Pack korumalı sürümdür; mod sürüklenip eklenemez.', 'warning');
    return;
  }
  const kept = files.filter((f) => /\.(jar|disabled)$/i.test(String(f?.name ?? '')));
  if (!kept.length) {
    showToast('Lütfen sadece geçerli .jar uzantılı mod dosyalarını sürükleyin!', 'error');
    return;
  }
  const instanceId = getActiveInstanceId();
  const paths = kept.map((f) => (typeof f.path === 'string' ? f.path : ''));
  let res;
  try {
    res = paths.every(Boolean)
      ? await callNative('installDroppedMods', instanceId, paths)
      : await callNative('installDroppedModsData', instanceId,
        await Promise.all(kept.map(async (f) => ({ name: f.name, dataBase64: await fileToBase64(f) }))));
  } catch (err) {
    res = { success: false, error: err?.message };
  }
  if (res && res.success) {
    showToast((Number(res.copiedCount) || 0) + ' adet mod başarıyla yüklendi!');
    await refreshInstalledModsList();
  } else {
    showToast('Mod yükleme hatası: ' + ((res && res.error) || 'Bilinmeyen hata'), 'error');
  }
}

function bindModsDropZone(card) {
  let depth = 0;
  const carriesFiles = (e) => Array.from(e.dataTransfer?.types || []).includes('Files');
  card.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    depth += 1;
    card.classList.add('is-drag-over');
  });
  card.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = 'copy';
  });
  card.addEventListener('dragleave', () => {
    depth = Math.max(0, depth - 1);
    if (!depth) card.classList.remove('is-drag-over');
  });
  card.addEventListener('drop', (e) => {
    e.preventDefault();
    depth = 0;
    card.classList.remove('is-drag-over');
    installDroppedModFiles(Array.from(e.dataTransfer?.files || []));
  });
}

// ---- Mods, packs and media: Modrinth mod search ----

function modrinthSearchFacets(ctx) {
  const facets = [['project_type:mod'], ['categories:' + ctx.loader]];
  if (!modsManager.loose) facets.push(['versions:' + ctx.version]);
  if (modsManager.category !== 'all') facets.push(['categories:' + modsManager.category]);
  return facets;
}

async function fetchModalModrinthMods(offset = 0) {
  const state = modsManager;
  const seq = ++state.seq;
  const ctx = getModsTargetContext();
  state.offset = Math.max(0, Math.floor(Number(offset) || 0));
  state.loading = true;
  renderModrinthResults();
  try {
    const data = await modrinthGet('/search', {
      query: state.query,
      limit: String(MODRINTH_PAGE_SIZE),
      offset: String(state.offset),
      index: state.query ? 'relevance' : 'downloads',
      facets: JSON.stringify(modrinthSearchFacets(ctx)),
    });
    if (seq !== state.seq) return;
    state.hits = Array.isArray(data?.hits) ? data.hits.filter((h) => h && typeof h === 'object') : [];
    state.total = Math.max(0, Math.floor(Number(data?.total_hits) || 0));
    state.error = '';
  } catch (err) {
    if (seq !== state.seq) return;
    state.hits = [];
    state.total = 0;
    state.error = err?.message || 'İnternet bağlantınızı kontrol edip tekrar deneyin.';
  }
  state.loading = false;
  renderModrinthResults();
}

function renderModrinthResults() {
  const box = $('mr-results');
  const state = modsManager;
  const ctx = getModsTargetContext();
  updateModrinthControls(ctx);
  if (!box) return;
  if (state.loading) {
    setHtml(box, emptyStateHtml({ icon: 'fa-spinner fa-spin', title: 'Modrinth kütüphanesi taranıyor...',
      text: ctx.version + ' · ' + ctx.label + ' uyumlu modlar getiriliyor.' }));
  } else if (state.error) {
    setHtml(box, emptyStateHtml({ icon: 'fa-plug-circle-xmark', title: 'Modrinth bağlantısı kurulamadı', text: state.error,
      action: html`<button class="accent-btn" data-mr-retry type="button"><i class="fa-solid fa-rotate-right"></i> Tekrar Dene</button>` }));
  } else if (!state.hits.length) {
    setHtml(box, emptyStateHtml({ icon: 'fa-ghost', title: 'Eşleşen Modrinth modu bulunamadı',
      text: state.loose ? 'Farklı bir arama kelimesi veya kategori deneyin.' : "Modrinth'te " + ctx.version + ' etiketi henüz eklenmemiş olabilir.',
      action: state.loose ? '' : html`<button class="accent-btn" data-mr-loose-search type="button"><i class="fa-solid fa-globe"></i> Tüm MC Sürümlerinde Ara</button>` }));
  } else {
    setHtml(box, state.hits.map((hit, i) => modrinthModCardHtml(hit, i, ctx)));
  }
}

function modrinthModCardHtml(hit, index, ctx) {
  const file = findInstalledModFile(hit, modsManager.installed);
  const tags = [{ text: ctx.label, cls: 'mr-tag--loader' }];
  if (file) tags.push({ text: 'Yüklü (' + file + ')', cls: 'mr-tag--installed' });
  const action = file
    ? html`<button class="ghost-btn ghost-btn--danger" data-mr-remove type="button"><i class="fa-solid fa-trash"></i> Yüklü · Kaldır</button>`
    : html`<button class="accent-btn" data-mr-install type="button"><i class="fa-solid fa-download"></i> İndir &amp; Kur</button>`;
  return modrinthCardHtml(hit, index, { fallbackTitle: 'Mod', tags, action });
}

function updateModrinthControls(ctx) {
  const state = modsManager;
  setText('mr-page-label', 'Sayfa ' + (Math.floor(state.offset / MODRINTH_PAGE_SIZE) + 1));
  const prev = $('mr-prev-btn');
  if (prev) prev.disabled = state.loading || state.offset <= 0;
  const next = $('mr-next-btn');
  if (next) next.disabled = state.loading || state.offset + MODRINTH_PAGE_SIZE >= state.total;
  setText('mr-total-label', state.total > 0
    ? state.total.toLocaleString('tr-TR') + ' uyumlu mod · Modrinth API'
    : 'Modrinth V2 API · Doğrulanmış .jar');
  setText('mr-loose-label', state.loose ? 'Tüm MC Sürümleri' : ctx.version + ' Kilitli');
  const loose = $('mr-loose-toggle');
  if (loose) {
    loose.classList.toggle('active', state.loose);
    loose.setAttribute('aria-pressed', String(state.loose));
  }
  document.querySelectorAll('[data-mr-cat]').forEach((chip) => chip.classList.toggle('active', chip.dataset.mrCat === state.category));
}

function searchModrinthFromInput() {
  modsManager.query = String($('mr-search-input')?.value ?? '').trim();
  fetchModalModrinthMods(0);
}

async function installModrinthMod(hit, button) {
  const instanceId = getActiveInstanceId();
  if (callIfDefined('isProtectedZarnoPack', instanceId) === true) {
    showToast('Zarno Pack korumalı sürümdür; harici mod eklenemez.', 'warning');
    return;
  }
  const ctx = getModsTargetContext();
  const loose = modsManager.loose;
  const title = hit.title || hit.slug || 'Mod';
  const original = button.innerHTML;
  button.disabled = true;
  button.textContent = 'Kuruluyor...';
  try {
    const params = { loaders: JSON.stringify([ctx.loader]) };
    if (!loose) params.game_versions = JSON.stringify([ctx.version]);
    const versions = await modrinthGet('/project/' + encodeURIComponent(hit.slug || hit.project_id || '') + '/version', params);
    if (!Array.isArray(versions) || !versions.length) {
      throw new Error(loose
        ? '"' + title + '" için ' + ctx.label + ' uyumlu .jar bulunamadı.'
        : '"' + title + '" modunun ' + ctx.version + ' (' + ctx.label + ') sürümü henüz yok. Üstteki "' + ctx.version + ' Kilitli" filtresini kapatıp tekrar deneyin.');
    }
    const file = pickModrinthFile(versions[0], '.jar');
    if (!file || !file.url || !file.filename) throw new Error('İndirilebilir .jar dosyası bulunamadı.');
    const res = await callNative('installInstanceMod', instanceId, String(file.url), String(file.filename));
    if (!res || !res.success) throw new Error((res && (res.error || res.message)) || 'Mod diske yazılamadı.');
    const saved = res.filename || file.filename;
    rememberSlugFile(hit.slug, saved, instanceId);
    showToast(title + ' (' + saved + ') profile kuruldu!');
    await refreshInstalledModsList();
  } catch (err) {
    showToast(err?.message || 'Mod indirilirken hata oluştu.', 'error');
    button.disabled = false;
    button.innerHTML = original;
  }
}

function onModrinthResultsClick(e) {
  if (e.target.closest('[data-mr-retry]')) {
    fetchModalModrinthMods(modsManager.offset);
    return;
  }
  if (e.target.closest('[data-mr-loose-search]')) {
    modsManager.loose = true;
    fetchModalModrinthMods(0);
    return;
  }
  const card = e.target.closest('[data-hit-index]');
  const hit = card ? modsManager.hits[Number(card.dataset.hitIndex)] : null;
  if (!hit) return;
  const install = e.target.closest('[data-mr-install]');
  if (install) {
    installModrinthMod(hit, install);
  } else if (e.target.closest('[data-mr-remove]')) {
    const file = findInstalledModFile(hit, modsManager.installed);
    if (file) removeInstalledMod(file, 'Mod kaldırılamadı: ');
  }
}

function onModsManagerKey(e) {
  if (e.key !== 'Escape' || !isShown($('mods-manager-overlay')) || isShown($('confirm-overlay'))) return;
  closeModManagerModal();
}

function initModsManagerUI() {
  if (window.__spatialModManagerInitDone) return;
  const overlay = $('mods-manager-overlay');
  if (!overlay) return;
  window.__spatialModManagerInitDone = true;
  const on = (id, type, handler) => $(id)?.addEventListener(type, handler);

  on('mods-manager-close', 'click', closeModManagerModal);
  overlay.addEventListener('click', (e) => { if (e.target === overlay) closeModManagerModal(); });
  document.addEventListener('keydown', onModsManagerKey);
  document.querySelectorAll('[data-mods-tab]').forEach((btn) => btn.addEventListener('click', () => switchModsManagerTab(btn.dataset.modsTab)));

  on('mods-search-input', 'input', renderInstalledMods);
  on('mods-installed-list', 'change', onInstalledModsChange);
  on('mods-installed-list', 'click', onInstalledModsClick);
  on('btn-add-mod-file', 'click', onAddModFile);
  on('btn-open-mods-folder', 'click', onOpenModsFolder);
  const card = $('mods-manager-card');
  if (card) bindModsDropZone(card);

  on('mr-search-btn', 'click', searchModrinthFromInput);
  on('mr-search-input', 'keydown', (e) => { if (e.key === 'Enter') searchModrinthFromInput(); });
  on('mr-loose-toggle', 'click', () => {
    modsManager.loose = !modsManager.loose;
    fetchModalModrinthMods(0);
  });
  document.querySelectorAll('[data-mr-cat]').forEach((chip) => chip.addEventListener('click', () => {
    modsManager.category = chip.dataset.mrCat || 'all';
    fetchModalModrinthMods(0);
  }));
  on('mr-prev-btn', 'click', () => fetchModalModrinthMods(modsManager.offset - MODRINTH_PAGE_SIZE));
  on('mr-next-btn', 'click', () => fetchModalModrinthMods(modsManager.offset + MODRINTH_PAGE_SIZE));
  on('mr-results', 'click', onModrinthResultsClick);
  renderModrinthResults();
}

window.__switchModsManagerTab = switchModsManagerTab;
window.__fetchModalModrinthMods = fetchModalModrinthMods;

// ---- Mods, packs and media: gallery drawer (screenshots and skin library) ----

// Four named player skins beside the two built-in ones.
const PRESET_SKINS = [
  { label: 'Steve Skin', name: 'MHF_Steve' },
  { label: 'Alex Skin', name: 'MHF_Alex' },
  { label: 'Notch Skin', name: 'Notch' },
  { label: 'Jeb Skin', name: 'jeb_' },
  { label: 'Dinnerbone Skin', name: 'Dinnerbone' },
  { label: 'Grumm Skin', name: 'Grumm' },
];

const gallery = { shots: [], current: null };

function openGalleryDrawer(tab = 'screenshots') {
  openDrawer('gallery-drawer');
  switchGalleryTab(tab);
}

function switchGalleryTab(tab) {
  const target = tab === 'skins' ? 'skins' : 'screenshots';
  document.querySelectorAll('.gallery-tab').forEach((btn) => btn.classList.toggle('active', btn.dataset.tab === target));
  const shots = $('gallery-panel-screenshots');
  const skins = $('gallery-panel-skins');
  if (shots) shots.style.display = target === 'screenshots' ? '' : 'none';
  if (skins) skins.style.display = target === 'skins' ? '' : 'none';
  if (target === 'screenshots') loadScreenshots();
  else loadPresetSkins();
}

// Screenshot addresses come from the native side as they are; only web and page addresses pass.
async function loadScreenshots() {
  const grid = $('screenshots-grid');
  if (!grid) return;
  const answer = await callNative('getScreenshots');
  if (!Array.isArray(answer)) return;
  gallery.shots = answer.filter((s) => s && typeof s === 'object' && safeUrl(s.url) && typeof s.filename === 'string');
  if (!gallery.shots.length) {
    setHtml(grid, emptyStateHtml({ icon: 'fa-camera-retro', title: 'Henüz ekran görüntüsü yok',
      text: html`Oyun içindeyken <b>F2</b> tuşuna basarak anı yakalayabilirsiniz.` }));
    return;
  }
  setHtml(grid, gallery.shots.map((shot, i) => html`<button class="shot-thumb" data-shot-index="${i}" type="button" title="${shot.filename}">
    <img src="${safeUrl(shot.url)}" alt="${shot.filename}" loading="lazy"><span class="shot-thumb__name">${shot.filename}</span></button>`));
}

function openScreenshotLightbox(shot) {
  const modal = $('lightbox-modal');
  const img = $('lightbox-img');
  if (!modal || !img) return;
  gallery.current = shot;
  img.src = safeUrl(shot.url);
  img.alt = shot.filename;
  setText('lightbox-filename', shot.filename);
  modal.style.display = 'flex';
}

function closeScreenshotLightbox() {
  const modal = $('lightbox-modal');
  if (modal) modal.style.display = 'none';
  gallery.current = null;
}

async function deleteCurrentScreenshot() {
  const shot = gallery.current;
  if (!shot) return;
  const ok = await showConfirm('Bu ekran görüntüsünü silmek istediğinize emin misiniz? Bu işlem geri alınamaz.', 'EKRAN GÖRÜNTÜSÜNÜ SİL');
  if (!ok) return;
  const res = await callNative('deleteScreenshot', shot.filename);
  if (res && res.success) {
    showToast('Ekran görüntüsü başarıyla silindi!');
    closeScreenshotLightbox();
    await loadScreenshots();
  } else {
    showToast('Dosya silinemedi: ' + answerMessage(res, 'Hata'), 'error');
  }
}

async function openScreenshotsFolder() {
  await callNative('openScreenshotsFolder');
  showToast('Ekran görüntüleri klasörü açıldı!');
}

function refreshSkinViewers() {
  callIfDefined('syncHomeSpotlightIdentity');
  callIfDefined('initHomeSkinShowcase');
  loadPresetSkins();
}

// The chosen skin travels with the launch request; name is empty for an uploaded file.
function storeSkinChoice(address, name) {
  try {
    localStorage.setItem('zarno-custom-skin', address);
    if (name) localStorage.setItem('zarno-custom-skin-name', name);
    else localStorage.removeItem('zarno-custom-skin-name');
    return true;
  } catch (err) {
    showToast('Skin kaydedilemedi: ' + (err?.message || 'Hata'), 'error');
    return false;
  }
}

function applySkinByName(name, toastLabel) {
  if (!storeSkinChoice(avatarUrl('skin', name), name)) return;
  refreshSkinViewers();
  showToast(toastLabel + ' skini başarıyla uygulandı!');
}

function onApplySkinName() {
  const name = String($('skin-name-input')?.value ?? '').trim();
  if (!name) {
    showToast('Lütfen geçerli bir isim girin!', 'error');
    return;
  }
  applySkinByName(name, name);
}

function onSkinFileChosen(e) {
  const input = e.target;
  const file = input.files && input.files[0];
  input.value = '';
  if (!file) return;
  if (file.type !== 'image/png' && !/\.png$/i.test(file.name)) {
    showToast('Lütfen .png formatında bir skin dosyası seçin.', 'error');
    return;
  }
  const reader = new FileReader();
  reader.onload = () => {
    const dataUrl = String(reader.result || '');
    if (!/^data:image\/png;base64,/.test(dataUrl) || !storeSkinChoice(dataUrl, '')) return;
    refreshSkinViewers();
    showToast('Özel skin başarıyla yüklendi ve uygulandı!');
  };
  reader.readAsDataURL(file);
}

function loadPresetSkins() {
  const grid = $('preset-skins-grid');
  if (!grid) return;
  const chosen = localStorage.getItem('zarno-custom-skin-name') || '';
  setHtml(grid, PRESET_SKINS.map((preset, i) => html`<div class="preset-skin${preset.name === chosen ? ' is-active' : ''}">
    <img class="preset-skin__img" src="${avatarUrl('armor/body', preset.name, '100.png')}" alt="" loading="lazy">
    <span class="preset-skin__label">${preset.label}</span>
    <button class="ghost-btn preset-skin__btn" data-preset-index="${i}" type="button">UYGULA</button>
  </div>`));
}

function onPresetSkinClick(e) {
  const btn = e.target.closest('[data-preset-index]');
  const preset = btn ? PRESET_SKINS[Number(btn.dataset.presetIndex)] : null;
  if (preset) applySkinByName(preset.name, preset.label);
}

function initGallery() {
  const on = (id, type, handler) => $(id)?.addEventListener(type, handler);
  document.querySelectorAll('.gallery-tab').forEach((btn) => btn.addEventListener('click', () => switchGalleryTab(btn.dataset.tab)));
  on('gallery-close-btn', 'click', () => closeDrawer('gallery-drawer'));
  on('account-media-gallery-btn', 'click', () => {
    hideAccountPopover();
    openGalleryDrawer('screenshots');
  });
  on('home-spotlight-shot-btn', 'click', () => openGalleryDrawer('screenshots'));
  on('home-spotlight-skin-btn', 'click', () => {
    ['friends-drawer', 'shoutbox-drawer', 'chat-drawer'].forEach((id) => $(id)?.classList.remove('active'));
    openGalleryDrawer('skins');
  });
  on('screenshots-grid', 'click', (e) => {
    const thumb = e.target.closest('[data-shot-index]');
    const shot = thumb ? gallery.shots[Number(thumb.dataset.shotIndex)] : null;
    if (shot) openScreenshotLightbox(shot);
  });
  on('btn-open-screenshots-folder', 'click', openScreenshotsFolder);
  on('lightbox-delete-btn', 'click', deleteCurrentScreenshot);
  on('lightbox-close-btn', 'click', closeScreenshotLightbox);
  on('lightbox-modal', 'click', (e) => { if (e.target === e.currentTarget) closeScreenshotLightbox(); });
  on('skin-name-apply-btn', 'click', onApplySkinName);
  on('skin-name-input', 'keydown', (e) => { if (e.key === 'Enter') onApplySkinName(); });
  on('skin-upload-input', 'change', onSkinFileChosen);
  on('preset-skins-grid', 'click', onPresetSkinClick);
}

/* ======================================================================
 * Versions and instances
 * ====================================================================== */

const ZARNO_PACK_UUID = 'zarno-pack-default';
const ZARNO_PACK_FULL_ID = '26.2-Sodium-zarno-pack-default';
const ZARNO_PACK_RECORD = Object.freeze({
  id: '26.2',
  type: 'Sodium',
  name: 'Zarno Pack',
  banner: 'assets/versions/1.png',
  uuid: ZARNO_PACK_UUID,
  locked: true,
  desc: 'Özel Zarno Edition (zarno-26.2) sürümü. ModMenü, mods klasörü ve kaynak paketi müdahalesine kapalıdır.',
});
const LEGACY_PACK_SELECTIONS = ['1.21.4-Sodium-zarno-pack-default', '1.21.4-TexturePack'];
const VERSION_BANNER_COUNT = 12;
const DEFAULT_VERSION_DESC = 'Zarno Network için optimize edilmiş modern Minecraft sürümü.';

// Built-in Minecraft versions of the add dialog, newest first: [id, subtitle].
const ADD_VERSION_CATALOG = [
  ['26.3'], ['26.2'], ['26.1.2'], ['26.1.1'], ['26.1', 'Tiny Takeover'], ['1.21.11'], ['1.21.10'], ['1.21.9'], ['1.21.6'],
  ['1.21.5'], ['1.21.4', 'The Garden Awakens'], ['1.21.3'], ['1.21.2', 'Bundles of Bravery'], ['1.21.1'],
  ['1.21', 'Tricky Trials'], ['1.20.6', 'Armored Paws'], ['1.20.5'], ['1.20.4'], ['1.20.3'], ['1.20.2'], ['1.20.1'],
  ['1.20', 'Trails & Tales'], ['1.19.4'], ['1.19.3'], ['1.19.2'], ['1.19.1'], ['1.19', 'The Wild Update'], ['1.18.2'],
  ['1.18.1'], ['1.18', 'Caves & Cliffs: Part II'], ['1.17.1'], ['1.17', 'Caves & Cliffs: Part I'], ['1.16.5', 'Nether Update'],
  ['1.16.4'], ['1.16.3'], ['1.16.2'], ['1.16.1'], ['1.16'], ['1.15.2', 'Buzzy Bees'], ['1.15.1'], ['1.15'],
  ['1.14.4', 'Village & Pillage'], ['1.14.3'], ['1.14.2'], ['1.14.1'], ['1.14'], ['1.13.2', 'Update Aquatic'], ['1.13.1'],
  ['1.13'], ['1.12.2', 'World of Color'], ['1.12.1'], ['1.12'], ['1.11.2', 'Exploration Update'], ['1.11'],
  ['1.10.2', 'Frostburn Update'], ['1.10'], ['1.9.4', 'Combat Update'], ['1.9'], ['1.8.9', 'PvP Standard'], ['1.8.8'],
  ['1.8', 'Bountiful Update'], ['1.7.10', 'The Update that Changed the World'], ['1.7.2'], ['1.6.4', 'Horse Update'],
  ['1.5.2', 'Redstone Update'], ['1.4.7', 'Pretty Scary Update'], ['1.2.5', 'Classic'],
].map(([id, subtitle]) => ({ id, subtitle: subtitle || 'Standart Sürüm' }));

window.__latestSavedVersions = window.__latestSavedVersions || [];
window.__activeVersionFullId = window.__activeVersionFullId || '';

function getVersionFullId(v, index) {
  if (!v) return '';
  if (v.special) return v.id + '-TexturePack';
  const tail = v.uuid !== undefined && v.uuid !== null && v.uuid !== '' ? v.uuid : index;
  return v.id + '-' + v.type + '-' + tail;
}

function isProtectedZarnoPack(v) {
  if (typeof v === 'string') {
    const text = v.toLowerCase();
    return text.includes('zarno-pack-default') || text.includes('zarno_pack_default') || text.includes('texturepack');
  }
  return !!v && typeof v === 'object' && (v.uuid === ZARNO_PACK_UUID || v.locked === true);
}

function versionEngineLabel(v) { return v.special ? 'Texture Pack' : String(v.type ?? ''); }
function versionDisplayName(v) { return v.name || 'Minecraft ' + v.id; }
function versionBanner(v, index) {
  return v.banner || 'assets/versions/' + ((index % VERSION_BANNER_COUNT) + 1) + '.png';
}

// The canonical protected pack first (inserted or repaired in place); tells whether the list changed.
function ensureProtectedPack(list) {
  const at = list.findIndex((v) => v && v.uuid === ZARNO_PACK_UUID);
  if (at < 0) {
    list.unshift({ ...ZARNO_PACK_RECORD });
    return true;
  }
  const stored = list[at];
  const differs = ['id', 'type', 'locked', 'name', 'desc'].some((key) => stored[key] !== ZARNO_PACK_RECORD[key]);
  if (differs) list[at] = { ...ZARNO_PACK_RECORD };
  return differs;
}

async function readCustomInstances() {
  try {
    const list = await window.electronAPI.getCustomInstances();
    return Array.isArray(list) ? list.filter((v) => v && typeof v === 'object') : [];
  } catch (e) {
    return [];
  }
}

async function saveCustomInstances(list) {
  try {
    await window.electronAPI.saveCustomInstances(list);
  } catch (e) {
    console.error('[Zarno] instance list not saved:', e);
  }
}

function storedVersionSelection() {
  const stored = localStorage.getItem('zarno-selected-version') || '';
  if (LEGACY_PACK_SELECTIONS.includes(stored)) {
    localStorage.setItem('zarno-selected-version', ZARNO_PACK_FULL_ID);
    return ZARNO_PACK_FULL_ID;
  }
  return stored;
}

// Exact full id, else the first entry whose "id-type-" begins the wanted value, else the first entry.
function findVersionForSelection(list, wanted) {
  const exact = list.findIndex((v, i) => getVersionFullId(v, i) === wanted);
  if (exact >= 0) return exact;
  const prefixed = list.findIndex((v) => wanted.startsWith(v.id + '-' + v.type + '-'));
  return prefixed >= 0 ? prefixed : 0;
}

function setPlayButtonAvailable(available) {
  const btn = $('play-btn');
  if (!btn) return;
  btn.style.opacity = available ? '' : '0.5';
  btn.style.pointerEvents = available ? '' : 'none';
}

function showEmptyVersionState(grid) {
  setHtml(grid, html`<div class="versions-empty">
    <i class="fa-solid fa-cubes"></i>
    <div class="versions-empty__title">Henüz hiç sürümünüz yok</div>
    <div class="versions-empty__text">Oynamaya başlamak için yukarıdaki '+ YENİ SÜRÜM EKLE' butonuna basın ve istediğiniz Minecraft sürümünü oluşturun.</div>
  </div>`);
  setPlayButtonAvailable(false);
  setText('home-hero-title', 'SÜRÜM YOK');
  setText('home-engine-badge', 'YOK');
  setText('home-hero-desc', 'Lütfen kütüphanenizden yeni bir sürüm ekleyerek oynamaya başlayın.');
  setLaunchStatus('YOK', '#888');
}

function versionRowHtml(v, index, activeId) {
  const fullId = getVersionFullId(v, index);
  const engine = versionEngineLabel(v);
  const active = fullId === activeId;
  const locked = isProtectedZarnoPack(v);
  return html`<div class="ver-card${active ? ' is-active' : ''}" data-version="${fullId}" data-index="${index}"
      data-vtype="${engine.toLowerCase()}" data-vsearch="${[versionDisplayName(v), v.id, engine].join(' ').toLowerCase()}"
      data-banner="${versionBanner(v, index)}">
    <img class="ver-card__thumb" src="${safeUrl(versionBanner(v, index), 'assets/versions/1.png')}" alt="">
    <div class="ver-card__text">
      <span class="ver-card__name">${versionDisplayName(v)}</span>
      <span class="ver-card__meta">${v.id} · ${engine}</span>
    </div>
    <span class="ver-card__check" title="Seçili"><i class="fa-solid fa-circle-check"></i></span>
    <button class="ver-card__play accent-btn" type="button">${active ? 'Seçili · Oyna' : 'Seç ve Başlat'}</button>
    ${locked
    ? html`<span class="ver-card__lock" title="Korumalı Resmi Sürüm"><i class="fa-solid fa-lock"></i></span>`
    : html`<button class="ver-card__delete icon-btn" type="button" title="Profili Sil"><i class="fa-solid fa-trash"></i></button>`}
  </div>`;
}

function versionForCard(card) {
  const list = window.__latestSavedVersions || [];
  const index = Number(card.dataset.index);
  return Number.isInteger(index) && list[index] ? { v: list[index], index } : null;
}

function onVersionGridClick(e) {
  const card = e.target.closest('.ver-card');
  if (!card) return;
  const found = versionForCard(card);
  if (!found) return;
  if (e.target.closest('.ver-card__delete')) {
    deleteCustomVersion(found.v.uuid);
    return;
  }
  selectVersion(found.v, card.dataset.version);
  if (e.target.closest('.ver-card__play')) playSelectedVersionFromVersions();
}

async function populateVersionUI() {
  const select = $('version-select');
  const grid = $('versions-list-grid');
  if (select) select.innerHTML = '';
  if (grid) grid.innerHTML = '';

  const list = await readCustomInstances();
  if (ensureProtectedPack(list)) await saveCustomInstances(list);
  const wanted = storedVersionSelection();

  window.__latestSavedVersions = list;
  renderHomeVersionDropdown(list);
  setText('ver-rail-count', list.length);
  if (!list.length) {
    showEmptyVersionState(grid);
    return;
  }

  setPlayButtonAvailable(true);
  const chosen = findVersionForSelection(list, wanted || getVersionFullId(list[0], 0));
  const activeId = getVersionFullId(list[chosen], chosen);
  list.forEach((v, index) => {
    if (select) select.add(new Option(v.name || 'Minecraft ' + v.id + ' ' + v.type, getVersionFullId(v, index)));
  });
  setHtml(grid, list.map((v, index) => versionRowHtml(v, index, activeId)));
  showVersionSelection(list[chosen], activeId);
  applyVersionsFilter();
}

// A user's choice is also stored in the settings; the list's own selection at start is not, so the
// stored settings are never rewritten before the user changes anything.
function selectVersion(v, fullId) {
  if (!v) return;
  showVersionSelection(v, fullId);
  saveSettings();
}

function showVersionSelection(v, fullId) {
  const select = $('version-select');
  if (select) {
    if (![...select.options].some((o) => o.value === fullId)) select.add(new Option(versionDisplayName(v), fullId));
    select.value = fullId;
  }
  localStorage.setItem('zarno-selected-version', fullId);
  window.__activeVersionFullId = fullId;

  const locked = isProtectedZarnoPack(v);
  setText('home-engine-badge', v.special ? 'TEXTURE PACK' : String(v.type ?? '').toUpperCase());
  setText('home-hero-title', locked ? 'Zarno Network' : versionDisplayName(v));
  setText('home-hero-desc', v.desc || v.name || DEFAULT_VERSION_DESC);
  if (v.banner) showVersionBanner(v.banner);
  setText('home-version-pill-text', v.id ? v.id + ' · ' + v.type : '1.21.4');
  markHomeVersionOption(fullId);
  closeHomeVersionMenu();

  document.querySelectorAll('[data-version]').forEach((el) => {
    const active = el.dataset.version === fullId;
    el.classList.toggle('active', active);
    if (!el.classList.contains('ver-card')) return;
    el.classList.toggle('is-active', active);
    const label = el.querySelector('.ver-card__play');
    if (label) label.textContent = active ? 'Seçili · Oyna' : 'Seç ve Başlat';
  });
  renderVersionStage(v, fullId);
}

// The instance banner also backs the home hero and, with the "default" wallpaper, the whole window.
function showVersionBanner(banner) {
  const address = safeUrl(banner, '');
  if (!address) return;
  window.__zarnoActiveVersionBanner = banner;
  const card = document.querySelector('.wallpaper-preset-card[data-wallpaper="default"]');
  if (card) card.style.setProperty('--wp', cssUrl(banner));
  if ((localStorage.getItem('zarno-wallpaper-pref') || 'default') !== 'default') return;
  applyWallpaper('default');
  document.querySelectorAll('.bento-hero-bg').forEach((el) => { el.style.backgroundImage = cssUrl(banner); });
}

function activeVersionRecord() {
  const list = window.__latestSavedVersions || [];
  const id = window.__activeVersionFullId;
  const index = list.findIndex((v, i) => getVersionFullId(v, i) === id);
  return index >= 0 ? { v: list[index], index, fullId: id } : null;
}

const VERSION_ENGINE_LINES = { Sodium: 'Sodium + Fabric', OptiFine: 'OptiFine HD' };

function renderVersionStage(v, fullId, bannerOverride) {
  if (!$('ver-stage')) return;
  const row = document.querySelector('.ver-card[data-version="' + CSS.escape(fullId || '') + '"]');
  const banner = bannerOverride || v.banner || row?.dataset.banner || 'assets/versions/1.png';
  const bannerEl = $('ver-stage-banner');
  if (bannerEl) bannerEl.style.backgroundImage = cssUrl(safeUrl(banner, 'assets/versions/1.png'));
  const locked = isProtectedZarnoPack(v);
  const show = (id, visible) => { const el = $(id); if (el) el.style.display = visible ? '' : 'none'; };
  show('ver-stage-lock', locked);
  show('ver-stage-locked-note', locked);
  show('ver-stage-folder-btn', !locked);
  show('ver-stage-delete-btn', !locked);
  if (locked) {
    setText('ver-stage-engine', 'Zarno 26.2');
    setText('ver-stage-title', 'Zarno Pack');
    setText('ver-stage-desc', v.desc || ZARNO_PACK_RECORD.desc);
    setText('ver-stage-version', 'Zarno Edition ' + v.id);
    setText('ver-stage-engine-line', 'Zarno Core (Kapalı)');
    setText('ver-stage-origin', 'Özel Sürüm (zarno-26.2)');
    setText('ver-stage-locked-note', 'Bu sürüm korumalıdır: mod, klasör ve kaynak paketi müdahalesine kapalıdır.');
    show('ver-stage-mods-btn', false);
    return;
  }
  const engine = versionEngineLabel(v);
  setText('ver-stage-engine', engine);
  setText('ver-stage-title', versionDisplayName(v));
  setText('ver-stage-desc', v.desc || engine + ' motoru ile hazırlanmış Minecraft ' + v.id + ' kurulumu.');
  setText('ver-stage-version', 'Minecraft ' + v.id);
  setText('ver-stage-engine-line', VERSION_ENGINE_LINES[v.type] || engine);
  setText('ver-stage-origin', 'Özel Profil');
  show('ver-stage-mods-btn', v.type !== 'Vanilla');
}

// Selects, goes home and presses Play once the home view is in place.
function playSelectedVersionFromVersions() {
  clickTab('home');
  setTimeout(() => $('play-btn')?.click(), 220);
}

function bindVersionStage() {
  const on = (id, handler) => $(id)?.addEventListener('click', handler);
  on('ver-stage-play-btn', () => {
    const active = activeVersionRecord();
    if (active) selectVersion(active.v, active.fullId);
    playSelectedVersionFromVersions();
  });
  on('ver-stage-mods-btn', () => {
    const active = activeVersionRecord();
    if (!active) return;
    if (isProtectedZarnoPack(active.v)) {
      showToast('Zarno Pack korumalı sürümdür; mod eklenemez veya değiştirilemez.', 'warning');
      return;
    }
    callIfDefined('openModManagerModal', active.v);
  });
  on('ver-stage-folder-btn', () => {
    const active = activeVersionRecord();
    if (active && isProtectedZarnoPack(active.v)) {
      showToast('Zarno Pack korumalıdır; klasör düzenlemeye kapalıdır.', 'warning');
      return;
    }
    window.electronAPI.openGameFolder();
  });
  on('ver-stage-delete-btn', () => {
    const active = activeVersionRecord();
    if (active) deleteCustomVersion(active.v.uuid);
  });
  $('versions-list-grid')?.addEventListener('click', onVersionGridClick);
}

function applyVersionsFilter() {
  const chip = document.querySelector('.horizon-filter-chip.active[data-vfilter]');
  const filter = chip ? chip.dataset.vfilter : 'all';
  const query = String($('versions-search-input')?.value ?? '').trim().toLowerCase();
  const rows = [...document.querySelectorAll('#versions-list-grid .ver-card')];
  let visible = 0;
  rows.forEach((row) => {
    const shown = (filter === 'all' || (row.dataset.vtype || '').includes(filter))
      && (!query || (row.dataset.vsearch || '').includes(query));
    row.style.display = shown ? '' : 'none';
    if (shown) visible += 1;
  });
  const total = (window.__latestSavedVersions || []).length;
  if (rows.length) setText('ver-rail-count', visible < rows.length ? visible + '/' + total : visible);
}

function bindVersionsFilter() {
  document.querySelectorAll('.horizon-filter-chip[data-vfilter]').forEach((chip) => {
    chip.addEventListener('click', () => {
      document.querySelectorAll('.horizon-filter-chip[data-vfilter]').forEach((c) => c.classList.toggle('active', c === chip));
      applyVersionsFilter();
    });
  });
  $('versions-search-input')?.addEventListener('input', applyVersionsFilter);
}

async function deleteCustomVersion(uuid) {
  const list = await readCustomInstances();
  const target = list.find((v) => v.uuid === uuid);
  if (uuid === ZARNO_PACK_UUID || (target && isProtectedZarnoPack(target))) {
    showToast('Zarno Pack resmi korumalı bir sürümdür; silinemez.', 'warning');
    return;
  }
  await saveCustomInstances(list.filter((v) => v.uuid !== uuid));
  showToast((target ? versionDisplayName(target) : 'Sürüm') + ' silindi.', 'info');
  await populateVersionUI();
}

// ---- Home version picker ----

const HOME_MENU = { top: 74, bottom: 14, gap: 8, minBelow: 190, minHeight: 120, maxHeight: 286, edge: 12, width: 340 };

function renderHomeVersionDropdown(list) {
  const menu = $('home-version-dropdown-menu');
  if (!menu) return;
  const active = window.__activeVersionFullId || localStorage.getItem('zarno-selected-version') || '';
  const options = (list || []).map((v, index) => {
    const fullId = getVersionFullId(v, index);
    const locked = isProtectedZarnoPack(v);
    return html`<button class="home-ver-option${fullId === active ? ' active' : ''}" type="button" data-version="${fullId}" data-index="${index}">
      <img class="home-ver-option__thumb" src="${safeUrl(versionBanner(v, index), 'assets/versions/1.png')}" alt="">
      <span class="home-ver-option__name">${locked ? html`<i class="fa-solid fa-lock"></i> Zarno Pack` : versionDisplayName(v)}</span>
      <span class="home-ver-option__tag">${v.special ? 'Paket' : v.id + ' · ' + v.type}</span>
    </button>`;
  });
  setHtml(menu, [...options, html`<button class="home-ver-option home-ver-option--manage" type="button" data-manage="1">
    <i class="fa-solid fa-sliders"></i><span class="home-ver-option__name">Sürümleri yönet</span></button>`]);
}

function markHomeVersionOption(fullId) {
  document.querySelectorAll('#home-version-dropdown-menu .home-ver-option[data-version]').forEach((el) => {
    el.classList.toggle('active', el.dataset.version === fullId);
  });
}

function isHomeVersionMenuOpen() {
  const menu = $('home-version-dropdown-menu');
  return !!menu && menu.style.display !== 'none';
}

function closeHomeVersionMenu() {
  const menu = $('home-version-dropdown-menu');
  if (menu) menu.style.display = 'none';
}

function placeHomeVersionMenu() {
  const menu = $('home-version-dropdown-menu');
  const btn = $('home-version-picker-btn');
  if (!menu || !btn || !isHomeVersionMenuOpen()) return;
  const rect = btn.getBoundingClientRect();
  const spaceBelow = window.innerHeight - rect.bottom - HOME_MENU.gap - HOME_MENU.bottom;
  const spaceAbove = rect.top - HOME_MENU.gap - HOME_MENU.top;
  const below = spaceBelow >= HOME_MENU.minBelow || spaceBelow > spaceAbove;
  const maxHeight = Math.min(HOME_MENU.maxHeight, Math.max(HOME_MENU.minHeight, below ? spaceBelow : spaceAbove));
  menu.style.maxHeight = maxHeight + 'px';
  menu.style.left = Math.max(HOME_MENU.edge, Math.min(rect.left, window.innerWidth - HOME_MENU.width)) + 'px';
  menu.style.top = (below ? rect.bottom + HOME_MENU.gap : rect.top - HOME_MENU.gap - menu.offsetHeight) + 'px';
}

async function toggleHomeVersionMenu(e) {
  e.stopPropagation();
  if (isHomeVersionMenuOpen()) {
    closeHomeVersionMenu();
    return;
  }
  if (!(window.__latestSavedVersions || []).length) {
    window.__latestSavedVersions = await readCustomInstances();
    renderHomeVersionDropdown(window.__latestSavedVersions);
  }
  const menu = $('home-version-dropdown-menu');
  if (!menu) return;
  menu.style.display = 'block';
  placeHomeVersionMenu();
}

function onHomeVersionMenuClick(e) {
  const option = e.target.closest('.home-ver-option');
  if (!option) return;
  closeHomeVersionMenu();
  if (option.dataset.manage) {
    clickTab('versions');
    return;
  }
  const v = (window.__latestSavedVersions || [])[Number(option.dataset.index)];
  if (v) selectVersion(v, option.dataset.version);
}

function bindHomeVersionPicker() {
  const menu = $('home-version-dropdown-menu');
  const btn = $('home-version-picker-btn');
  if (!menu || !btn) return;
  document.body.appendChild(menu);
  renderHomeVersionDropdown(window.__latestSavedVersions);
  btn.addEventListener('click', toggleHomeVersionMenu);
  menu.addEventListener('click', onHomeVersionMenuClick);
  document.addEventListener('click', (e) => {
    if (isHomeVersionMenuOpen() && !menu.contains(e.target) && !btn.contains(e.target)) closeHomeVersionMenu();
  });
  document.querySelectorAll('.nav-tab').forEach((tab) => tab.addEventListener('click', closeHomeVersionMenu));
  window.addEventListener('resize', placeHomeVersionMenu);
}

// ---- Add-version dialog ----

const addVersionPicker = { era: 'all', query: '', id: ADD_VERSION_CATALOG[0].id, engine: 'Sodium' };

function versionEra(id) {
  if (id.startsWith('26.') || id.startsWith('1.21')) return 'modern';
  const minor = Number(id.split('.')[1]);
  return id.startsWith('1.') && minor >= 16 && minor <= 20 ? 'mid' : 'classic';
}

function addVersionChoices() {
  const query = addVersionPicker.query.trim().toLowerCase();
  return ADD_VERSION_CATALOG.filter((entry) => {
    if (addVersionPicker.era !== 'all' && versionEra(entry.id) !== addVersionPicker.era) return false;
    const text = ('Minecraft ' + entry.id + ' ' + entry.subtitle).toLowerCase();
    return !query || entry.id.includes(query) || entry.subtitle.toLowerCase().includes(query) || text.includes(query);
  });
}

function refreshAddVersionPicker() {
  const listEl = $('add-version-choice-list');
  if (listEl) {
    const choices = addVersionChoices();
    setHtml(listEl, choices.length
      ? choices.map((entry) => html`<button class="add-ver-choice${entry.id === addVersionPicker.id ? ' active' : ''}" type="button" data-id="${entry.id}">
          <span class="add-ver-choice__name">Minecraft ${entry.id}</span>
          <span class="add-ver-choice__sub">${entry.subtitle}</span>
        </button>`)
      : html`<div class="add-ver-empty">Aramanızla eşleşen Minecraft sürümü bulunamadı.</div>`);
  }
  document.querySelectorAll('.add-ver-era-chip').forEach((chip) => chip.classList.toggle('active', chip.dataset.era === addVersionPicker.era));
  document.querySelectorAll('.add-ver-engine-card').forEach((card) => card.classList.toggle('active', card.dataset.engine === addVersionPicker.engine));
  setText('add-version-summary-id', addVersionPicker.id);
  setText('add-version-summary-text', 'Minecraft ' + addVersionPicker.id + ' · ' + addVersionPicker.engine);
}
window.__refreshAddVersionPicker = refreshAddVersionPicker;

function openAddVersionModal() {
  const overlay = $('add-version-overlay');
  if (!overlay) return;
  addVersionPicker.era = 'all';
  addVersionPicker.query = '';
  const search = $('add-version-search-input');
  if (search) search.value = '';
  refreshAddVersionPicker();
  overlay.style.display = 'flex';
}

function closeAddVersionModal() {
  const overlay = $('add-version-overlay');
  if (overlay) overlay.style.display = 'none';
}

function randomBase36(length) {
  const bytes = crypto.getRandomValues(new Uint8Array(length));
  return [...bytes].map((b) => (b % 36).toString(36)).join('');
}

async function createVersionFromPicker() {
  const { id, engine } = addVersionPicker;
  const nameInput = $('new-version-name-input');
  const name = String(nameInput?.value ?? '').trim() || 'Minecraft ' + id + ' ' + engine;
  const list = await readCustomInstances();
  list.push({
    id,
    type: engine,
    name,
    banner: 'assets/versions/' + (1 + Math.floor(Math.random() * VERSION_BANNER_COUNT)) + '.png',
    uuid: 'inst_' + randomBase36(8),
    desc: engine + ' motoru ile güçlendirilmiş ' + id + ' sürümü özel profil.',
  });
  await saveCustomInstances(list);
  if (nameInput) nameInput.value = '';
  closeAddVersionModal();
  showToast(name + ' profili başarıyla oluşturuldu!');
  await populateVersionUI();
}

function bindAddVersionDialog() {
  const overlay = $('add-version-overlay');
  if (!overlay) return;
  $('btn-add-version-modal')?.addEventListener('click', openAddVersionModal);
  $('close-add-version-modal')?.addEventListener('click', closeAddVersionModal);
  overlay.addEventListener('click', (e) => { if (e.target === overlay) closeAddVersionModal(); });
  $('add-version-search-input')?.addEventListener('input', (e) => {
    addVersionPicker.query = e.target.value;
    refreshAddVersionPicker();
  });
  document.querySelectorAll('.add-ver-era-chip').forEach((chip) => chip.addEventListener('click', () => {
    addVersionPicker.era = chip.dataset.era;
    refreshAddVersionPicker();
  }));
  document.querySelectorAll('.add-ver-engine-card').forEach((card) => card.addEventListener('click', () => {
    addVersionPicker.engine = card.dataset.engine;
    refreshAddVersionPicker();
  }));
  $('add-version-choice-list')?.addEventListener('click', (e) => {
    const choice = e.target.closest('.add-ver-choice');
    if (!choice) return;
    addVersionPicker.id = choice.dataset.id;
    refreshAddVersionPicker();
  });
  $('btn-save-new-version')?.addEventListener('click', createVersionFromPicker);
}

function bindVersionsUI() {
  bindVersionStage();
  bindVersionsFilter();
}

/* ======================================================================
 * Launch and game console
 * ====================================================================== */

const LAUNCH_STATUS_GREY = '#888';
const LAUNCH_STATUS_RED = '#ff4757';
const LAUNCH_STATUS_OK = '#26B1E6';
const LAUNCH_DEFAULT_RESOLUTION = '1280x720';
const SESSION_RECHECK_MS = 2500;
const DEFAULT_CONSOLE_DESC = 'Minecraft sürümü başlatıldı. Canlı oyun çıktıları, mod yükleme süreçleri ve loglar gerçek zamanlı olarak izleniyor.';
const PACK_BLOCK_TITLE = 'ZARNO PACK GÜVENLİK ENGELİ';
const LOG_PASTE_SERVICE = 'mclo.gs';
const DEFAULT_GAME_PORT = 25565;

// Shared with the friends feature (var: either side may declare it).
var currentPresenceActivity = 'menu'; // eslint-disable-line no-var
var currentPresenceServer = ''; // eslint-disable-line no-var
window.__zarnoPendingJoinServer = window.__zarnoPendingJoinServer ?? null;

// The stored settings object of the settings feature.
function readStoredSettings() {
  const settings = readStoredJson('zarno-settings', {});
  return settings && typeof settings === 'object' && !Array.isArray(settings) ? settings : {};
}

// Memory as the launch request carries it: gigabytes (stored megabytes are rounded to GB).
function launchRamGb(ram) {
  const value = Number(ram);
  if (!Number.isFinite(value) || value <= 0) return 4;
  return value >= 1024 ? Math.round(value / 1024) : value;
}

function onlineUsername() {
  return hasOnlineSession() ? getStoredSession().username : '';
}

function selectedVersionFullId() {
  return $('version-select')?.value || window.__activeVersionFullId || localStorage.getItem('zarno-selected-version') || ZARNO_PACK_FULL_ID;
}

function selectedVersionName(fullId) {
  const title = $('home-hero-title')?.textContent.trim();
  if (title) return title;
  const select = $('version-select');
  const option = select && select.selectedIndex >= 0 ? select.options[select.selectedIndex] : null;
  return option?.text || fullId;
}

function extraModsFor(fullId) {
  const pack = isProtectedZarnoPack(fullId);
  return { voicechat: !pack, replay: false, minimap: !pack, litematica: false };
}

// The LaunchRequest of the selected profile; takes (and clears) the pending join server.
function buildLaunchRequest(fullId) {
  const settings = readStoredSettings();
  const session = getStoredSession() || {};
  const pending = window.__zarnoPendingJoinServer || null;
  window.__zarnoPendingJoinServer = null;
  return {
    username: session.username,
    token: session.token || '',
    ram: launchRamGb(settings.ram ?? 4),
    version: fullId,
    versionName: selectedVersionName(fullId),
    quickPlayServer: pending,
    resolution: settings.resolution || LAUNCH_DEFAULT_RESOLUTION,
    fullscreen: !!settings.fullscreen,
    javaPath: settings.javaPath || '',
    closeOnLaunch: !!settings.closeOnLaunch,
    discordRpc: settings.discordRpc === undefined ? true : !!settings.discordRpc,
    devConsole: !!settings.devConsole,
    autoLogin: settings.autoLogin !== false,
    ostrelUrl: settings.ostrelUrl || ZARNO_CONFIG.authUrl,
    skin: localStorage.getItem('zarno-custom-skin-name') || '',
    customSkin: localStorage.getItem('zarno-custom-skin') || '',
    extraMods: extraModsFor(fullId),
  };
}

function setLaunchStatus(text, color) {
  const status = $('launch-status');
  if (!status) return;
  status.textContent = text;
  status.style.color = color || '';
}

function setPlayLabel(text) {
  const label = $('play-btn')?.querySelector('.play-label');
  if (label) label.textContent = text;
}

function setPlayEnabled(enabled) {
  const btn = $('play-btn');
  if (!btn) return;
  btn.disabled = !enabled;
  if (enabled) setPlayLabel('Oyna');
}

function setLaunchProgress(percent) {
  const bar = $('progress-bar-fill');
  if (bar) bar.style.width = percent + '%';
}

// Percent of a "launch-progress" report; a total of 0 (nothing to do yet) counts as 0 %.
function launchProgressPercent(task, total) {
  const done = Number(task);
  const all = Number(total);
  if (!Number.isFinite(done) || !Number.isFinite(all) || all <= 0) return 0;
  return Math.max(0, Math.min(100, Math.round((done / all) * 100)));
}

function stopLaunch(status) {
  setPlayEnabled(true);
  setLaunchStatus(status, LAUNCH_STATUS_RED);
}

function showPackBlockedNotice(list) {
  return showConfirm('Zarno Pack klasöründe harici veya yetkisiz mod tespit edildi:\n\n' + list
    + '\n\nZarno Pack harici modlarla otomatik olarak açılmaya kapalıdır. Lütfen bu dosyaları kaldırıp tekrar deneyin.',
  PACK_BLOCK_TITLE, { alertOnly: true, okText: 'TAMAM' });
}

// True when the protected pack holds foreign mods; a failing check lets the launch go on.
async function protectedPackBlocked(fullId) {
  if (!isProtectedZarnoPack(fullId)) return false;
  let answer;
  try {
    answer = await window.electronAPI.checkZarnoPackMods(fullId);
  } catch (e) {
    return false;
  }
  if (!answer || !answer.blocked) return false;
  const mods = Array.isArray(answer.foreignMods) && answer.foreignMods.length ? answer.foreignMods.join(', ') : 'bilinmeyen harici mod';
  stopLaunch('GÜVENLİK ENGELİ');
  showToast('Zarno Pack harici mod nedeniyle engellendi: ' + mods, 'error');
  showPackBlockedNotice(mods);
  return true;
}

function waitAtMost(promise, ms) {
  return Promise.race([Promise.resolve(promise).catch(() => null), new Promise((resolve) => setTimeout(resolve, ms))]);
}

async function ensureJavaForVersion(fullId) {
  try {
    setLaunchStatus('JAVA KONTROL EDİLİYOR...', LAUNCH_STATUS_GREY);
    const check = await window.electronAPI.checkJavaForVersion(fullId);
    if (!check || check.exists !== false) return;
    const required = check.requiredVersion;
    setLaunchStatus('JAVA ' + required + ' İNDİRİLİYOR...', LAUNCH_STATUS_GREY);
    showToast('Minecraft ' + fullId + ' için gerekli olan Java ' + required + ' otomatik olarak indiriliyor...', 'info');
    const install = await window.electronAPI.installJavaForVersion(fullId);
    if (install && install.success) showToast('Java ' + required + ' başarıyla kuruldu!');
    else showToast('Java kurulum hatası: ' + (install?.error ?? '') + '. Sistem üzerindeki varsayılan Java ile başlatılacak.', 'warning');
  } catch (e) {
    console.error('[Zarno] Java check failed:', e);
  }
}

async function launchSelectedVersion() {
  if (!hasOnlineSession()) {
    showToast('Oynamak için Zarno Web hesabı veya SSO kodu ile giriş yapmalısınız.', 'warning');
    openAuthModal();
    return;
  }
  const btn = $('play-btn');
  if (btn) btn.disabled = true;
  setPlayLabel('BAŞLATILIYOR');
  setLaunchStatus('BAĞLANILIYOR...', LAUNCH_STATUS_GREY);
  setLaunchProgress(0);
  try {
    const fullId = selectedVersionFullId();
    const session = getStoredSession();
    const ostrelUrl = readStoredSettings().ostrelUrl || ZARNO_CONFIG.authUrl;
    if (await protectedPackBlocked(fullId)) return;

    activateGameRunningView($('home-hero-title')?.textContent.trim(), $('home-hero-desc')?.textContent.trim());
    setLaunchStatus('GÜVENLİK DOĞRULAMASI...', LAUNCH_STATUS_GREY);
    await waitAtMost(window.electronAPI.leaderosLogin(session.username, session.token, ostrelUrl), SESSION_RECHECK_MS);
    await ensureJavaForVersion(fullId);
    window.electronAPI.launchGame(buildLaunchRequest(fullId));
  } catch (e) {
    stopLaunch('HATA');
    showToast('Başlatma hatası: ' + (e && e.message ? e.message : e), 'error');
  }
}

function isGameRunning() {
  return !!$('play-btn')?.disabled || currentPresenceActivity === 'game' || currentPresenceActivity === 'server';
}

function setPresence(activity, server) {
  currentPresenceActivity = activity;
  currentPresenceServer = server;
  const user = onlineUsername();
  if (user) callIfDefined('pingPresence', user);
}

// ---- Pushed launch events ----

function onLaunchProgress(data) {
  const percent = launchProgressPercent(data?.task, data?.total);
  setLaunchProgress(percent);
  setLaunchStatus('İNDİRİLİYOR %' + percent, LAUNCH_STATUS_GREY);
  setPlayLabel('İNDİRİLİYOR %' + percent);
}

function onLaunchStatusUpdate(text) {
  const status = String(text ?? '');
  setLaunchStatus(status);
  if (status.includes('OYUN BAŞLATILDI')) {
    setPresence('game', '');
    const user = onlineUsername();
    if (user) callIfDefined('loadFriends', user);
    updatePlayStatsUI();
  }
  if (status.startsWith('HATA') || status.includes('HATASI')) {
    stopLaunch(status);
    showToast(status, 'error');
    if (status.includes('harici mod tespit edildi')) showConfirm(status, PACK_BLOCK_TITLE, { alertOnly: true, okText: 'TAMAM' });
    return;
  }
  const el = $('launch-status');
  if (el) el.style.color = status.includes('✓') ? LAUNCH_STATUS_OK : LAUNCH_STATUS_GREY;
}

const CONNECTING_PATTERN = /Connecting to\s+([A-Za-z0-9._-]+)(?:,\s*(\d+))?/i;

function serverFromLogLine(text) {
  const match = CONNECTING_PATTERN.exec(text);
  if (!match) return null;
  const port = match[2] ? Number(match[2]) : DEFAULT_GAME_PORT;
  return port === DEFAULT_GAME_PORT ? match[1] : match[1] + ':' + port;
}

function setConsoleBadge(text, look) {
  const badge = $('live-game-badge');
  if (!badge) return;
  badge.textContent = text;
  badge.dataset.state = look;
}

function onGameLog(data) {
  const type = data?.type === 'error' ? 'error' : 'data';
  const text = String(data?.text ?? '');
  appendLiveLogLine(type, text);
  const server = serverFromLogLine(text);
  if (server) setPresence('server', server);
  if (type === 'data' && $('live-game-badge')?.dataset.state === 'starting') setConsoleBadge('Çalışıyor', 'running');
}

function onLaunchClosed(code) {
  updatePlayStatsUI();
  setPresence('menu', '');
  setPlayEnabled(true);
  $('home-launch-progress')?.classList.remove('is-visible');
  setLaunchStatus('HAZIR', 'var(--accent)');
  setLaunchProgress(0);
  const crashed = code !== null && code !== undefined && code !== 0;
  setConsoleBadge(crashed ? 'Çöktü (' + code + ')' : 'Durduruldu', crashed ? 'crashed' : 'stopped');
  if (crashed) openCrashAnalyzerModal(code);
}

function subscribeLaunchEvents() {
  const api = window.electronAPI;
  api.onLaunchProgress(onLaunchProgress);
  api.onLaunchStatusUpdate(onLaunchStatusUpdate);
  api.onGameLog(onGameLog);
  api.onLaunchClosed(onLaunchClosed);
  api.onModInstallStatus((data) => { if (data) appendLiveLogLine('progress', typeof data === 'string' ? data : JSON.stringify(data)); });
}

// Keeps the Play label and the home progress in step with the button's state.
function syncPlayButtonState() {
  const btn = $('play-btn');
  const label = btn?.querySelector('.play-label');
  if (!btn || !label) return;
  const text = label.textContent.trim();
  if (!btn.disabled && (text === 'OYNAT' || text === '' || text.startsWith('BAŞLATILIYOR') || text.startsWith('Başlatılıyor'))) {
    if (text !== 'Oyna') label.textContent = 'Oyna';
  } else if (btn.disabled && text.startsWith('BAŞLATILIYOR')) {
    label.textContent = 'Başlatılıyor...';
  }
  $('home-launch-progress')?.classList.toggle('is-visible', btn.disabled);
}

function bindPlayButton() {
  const btn = $('play-btn');
  if (!btn) return;
  btn.addEventListener('click', launchSelectedVersion);
  const observer = new MutationObserver(syncPlayButtonState);
  observer.observe(btn, { attributes: true, attributeFilter: ['disabled'], childList: true, characterData: true, subtree: true });
  const status = $('launch-status');
  if (status) observer.observe(status, { childList: true, characterData: true, subtree: true });
}

// ---- Joining a server ----

function normalizeInviteServerAddress(raw) {
  const address = String(raw ?? '').trim();
  const lower = address.toLowerCase();
  return !address || lower === 'zarno network' || lower === 'zarno' || lower === 'morvadi' ? getNetworkGameHost() : address;
}

async function joinInvitedServer(raw) {
  const address = normalizeInviteServerAddress(raw);
  if (isGameRunning()) {
    await copyTextToClipboard(address);
    showToast('Oyun açık! Sunucu adresi (' + address + ') panoya kopyalandı; Çok Oyunculu\'dan katılabilirsiniz.', 'info');
    return;
  }
  window.__zarnoPendingJoinServer = address;
  showToast(address + ' sunucusuna doğrudan bağlanmak için oyun başlatılıyor...');
  $('play-btn')?.click();
}

// ---- Game console ----

// The console keeps the newest lines only, so a long session cannot exhaust the page's memory.
const LIVE_LOG_MAX_LINES = 5000;
const LIVE_LOG_COLORS = { error: '#f87171', warn: '#fbbf24', debug: '#38bdf8', progress: '#c084fc', system: '#34d399' };
const liveConsole = { count: 0, lines: [], filter: 'all', autoScroll: true, scrollPending: false };

function classifyLogLine(type, text) {
  if (type !== 'data') return type;
  const upper = text.toUpperCase();
  if (['/ERROR', 'FATAL', 'EXCEPTION', 'CRASH'].some((k) => upper.includes(k))) return 'error';
  if (upper.includes('/WARN') || upper.includes('WARNING')) return 'warn';
  if (upper.includes('/DEBUG')) return 'debug';
  return 'info';
}

function liveLogQuery() {
  return String($('live-log-search-input')?.value ?? '').trim().toLowerCase();
}

function liveLineVisible(el, query) {
  const byClass = liveConsole.filter === 'all' || el.dataset.cls === liveConsole.filter;
  return byClass && (!query || el.textContent.toLowerCase().includes(query));
}

// One scroll per frame: a burst of output lines must not force a layout per line.
function scrollLiveTerminal() {
  if (liveConsole.scrollPending) return;
  liveConsole.scrollPending = true;
  requestAnimationFrame(() => {
    liveConsole.scrollPending = false;
    const terminal = $('live-terminal-container');
    if (terminal) terminal.scrollTop = terminal.scrollHeight;
  });
}

function appendLiveLogLine(type, text) {
  const terminal = $('live-terminal-container');
  if (!terminal) return;
  terminal.querySelector('.live-placeholder')?.remove();
  let parts = String(text ?? '').split(/\r?\n/);
  if (parts.length > 1) parts = parts.filter((line) => line.trim() !== '');
  const query = liveLogQuery();
  const fragment = document.createDocumentFragment();
  for (const line of parts) {
    liveConsole.count += 1;
    liveConsole.lines.push(line);
    const cls = classifyLogLine(String(type), line);
    const row = document.createElement('div');
    row.className = 'live-line live-line--' + cls;
    row.dataset.cls = cls;
    row.style.color = LIVE_LOG_COLORS[cls] || '#d1d5db';
    setHtml(row, html`<span class="live-line__no">${liveConsole.count}</span><span class="live-line__text">${line}</span>`);
    if (!liveLineVisible(row, query)) row.style.display = 'none';
    fragment.appendChild(row);
  }
  terminal.appendChild(fragment);
  const excess = liveConsole.lines.length - LIVE_LOG_MAX_LINES;
  if (excess > 0) {
    liveConsole.lines.splice(0, excess);
    for (let i = 0; i < excess && terminal.firstElementChild; i++) terminal.firstElementChild.remove();
  }
  if (liveConsole.autoScroll) scrollLiveTerminal();
}

function applyLiveLogFilters() {
  const query = liveLogQuery();
  document.querySelectorAll('#live-terminal-container .live-line').forEach((row) => {
    row.style.display = liveLineVisible(row, query) ? '' : 'none';
  });
}

function resetLiveConsole(placeholder) {
  const terminal = $('live-terminal-container');
  if (terminal) setHtml(terminal, placeholder ? html`<div class="live-placeholder">${placeholder}</div>` : '');
  liveConsole.count = 0;
  liveConsole.lines = [];
}

function showConsolePanel(panel) {
  const overview = $('live-overview-panel');
  const consolePanel = $('live-console-panel');
  if (overview) overview.style.display = panel === 'overview' ? 'flex' : 'none';
  if (consolePanel) consolePanel.style.display = panel === 'overview' ? 'none' : 'flex';
}

function markSubtab(key) {
  document.querySelectorAll('.instance-subtab').forEach((tab) => tab.classList.toggle('active', tab.dataset.subtab === key));
}

function ramDisplay(ram) {
  const value = Number(ram);
  if (!Number.isFinite(value) || value <= 0) return '4 GB';
  return value >= 1024 ? value + ' MB' : value + ' GB';
}

function activateGameRunningView(name, desc) {
  const view = $('view-game-running');
  if (!view) return;
  document.querySelectorAll('.tab-view').forEach((v) => {
    v.classList.remove('active');
    v.style.display = 'none';
  });
  document.querySelectorAll('.nav-tab').forEach((t) => t.classList.remove('active'));
  view.classList.add('active');
  view.style.display = 'flex';

  setText('live-game-title', name || 'Fabric 26.2');
  setText('live-game-desc', desc || DEFAULT_CONSOLE_DESC);
  setConsoleBadge('Başlatılıyor...', 'starting');
  resetLiveConsole();
  appendLiveLogLine('system', "['" + (name || 'Minecraft') + "' sürümü başlatma süreci devrede...]");

  const settings = readStoredSettings();
  setText('live-ov-version', name || 'Fabric 1.21.4');
  setText('live-ov-ram', ramDisplay(settings.ram));
  setText('live-ov-resolution', settings.resolution || LAUNCH_DEFAULT_RESOLUTION);
  markSubtab('live-log');
  showConsolePanel('live-log');
  callIfDefined('syncSkinViewersActiveState');
}

async function copyLiveLogs() {
  if (!liveConsole.lines.length) {
    showToast('Kopyalanacak log bulunmuyor.', 'warning');
    return;
  }
  await copyTextToClipboard(liveConsole.lines.join('\n'));
  showToast('Konsol logları panoya kopyalandı! 📋');
}

async function uploadLiveLogs() {
  const text = liveConsole.lines.join('\n');
  if (text.length < 10) {
    showToast('Yüklenecek yeterli log bulunamadı.', 'warning');
    return;
  }
  const btn = $('live-upload-mclogs-btn');
  const saved = btn ? btn.innerHTML : '';
  if (btn) {
    btn.disabled = true;
    btn.textContent = 'Yükleniyor...';
  }
  try {
    const answer = await window.electronAPI.uploadMclogs(text);
    const address = answer && answer.success ? webAddress(answer.url) : '';
    if (address) {
      await copyTextToClipboard(address);
      showToast('Loglar ' + LOG_PASTE_SERVICE + ' üzerine yüklendi; bağlantı panoya kopyalandı! 🔗');
      window.electronAPI.openExternal(address);
    } else {
      showToast(LOG_PASTE_SERVICE + ' yükleme hatası: ' + (answer?.error || 'Bilinmeyen hata'), 'error');
    }
  } catch (e) {
    showToast(LOG_PASTE_SERVICE + ' bağlantı hatası: ' + (e && e.message ? e.message : e), 'error');
  } finally {
    if (btn) {
      btn.disabled = false;
      btn.innerHTML = saved;
    }
  }
}

const CONSOLE_FOLDER_TABS = {
  screenshots: ['screenshots', 'Ekran görüntüleri klasörü açıldı. 📸'],
  shaders: ['shaderpacks', 'Shader klasörü açıldı. ✨'],
  textures: ['resourcepacks', 'Doku paketleri klasörü açıldı. 🎨'],
};

function onConsoleSubtab(tab) {
  const key = tab.dataset.subtab;
  if (key === 'overview' || key === 'live-log' || key === 'logs') {
    markSubtab(key);
    showConsolePanel(key);
  } else if (key === 'mods') {
    clickTab('versions');
  } else if (key === 'settings') {
    clickTab('settings');
  } else if (CONSOLE_FOLDER_TABS[key]) {
    const [folder, message] = CONSOLE_FOLDER_TABS[key];
    window.electronAPI.openSubFolder(folder);
    showToast(message);
  }
}

function setAutoScroll(on) {
  liveConsole.autoScroll = on;
  const btn = $('live-autoscroll-btn');
  if (btn) {
    btn.textContent = on ? 'Otomatik Kaydır' : 'Otomatik Kaydır (Kapalı)';
    btn.classList.toggle('is-off', !on);
  }
  if (on) scrollLiveTerminal();
}

function bindGameConsole() {
  const on = (id, handler) => $(id)?.addEventListener('click', handler);
  document.querySelectorAll('.live-filter-btn[data-filter]').forEach((chip) => chip.addEventListener('click', () => {
    liveConsole.filter = chip.dataset.filter;
    document.querySelectorAll('.live-filter-btn[data-filter]').forEach((c) => c.classList.toggle('active', c === chip));
    applyLiveLogFilters();
  }));
  $('live-log-search-input')?.addEventListener('input', applyLiveLogFilters);
  on('live-autoscroll-btn', () => setAutoScroll(!liveConsole.autoScroll));
  on('live-copy-logs-btn', copyLiveLogs);
  on('live-clear-logs-btn', () => {
    resetLiveConsole('[Konsol temizlendi]');
    showToast('Konsol çıktısı temizlendi.');
  });
  on('live-upload-mclogs-btn', uploadLiveLogs);
  on('live-btn-open-dir', () => {
    window.electronAPI.openGameFolder();
    showToast('Oyun klasörü açıldı.');
  });
  on('live-btn-kill-game', () => {
    window.electronAPI.killGame();
    showToast('Oyun işlemi zorla durduruluyor...', 'warning');
    appendLiveLogLine('system', '[KULLANICI TALEBİ: Oyun süreci zorla durduruldu (kill-game)]');
  });
  on('live-back-home-btn', () => clickTab('home'));
  document.querySelectorAll('.instance-subtab').forEach((tab) => tab.addEventListener('click', () => onConsoleSubtab(tab)));
}

/* ======================================================================
 * Diagnostics and play statistics
 * ====================================================================== */

// ---- Crash analyzer ----

const CRASH_CATEGORY_LABELS = {
  ram: 'BELLEK', mixin: 'MİXİN', mods: 'MODLAR', graphics: 'GRAFİK', java: 'JAVA', api: 'API', healthy: 'SAĞLIKLI',
};
const CRASH_SEVERITY = {
  critical: { badge: 'KRİTİK', cls: '' },
  warning: { badge: 'UYARI', cls: 'is-warning' },
  healthy: { badge: 'TEMİZ', cls: 'is-healthy' },
};
// Memory the quick fix leaves to the system and the launcher.
const SYSTEM_RESERVED_RAM_GB = 2;
const crashAnalyzer = { code: null, quickFix: null };

function isCrashCode(code) { return code !== null && code !== undefined && code !== 0; }

function crashCategoryLabel(category) {
  return Object.prototype.hasOwnProperty.call(CRASH_CATEGORY_LABELS, category) ? CRASH_CATEGORY_LABELS[category] : 'GENEL';
}

// The last three segments of a path (split at "/" or "\"), joined by "/".
function shortLogPath(path) {
  return String(path).split(/[\\/]/).filter(Boolean).slice(-3).join('/');
}

function setCrashHeader(code) {
  const crashed = isCrashCode(code);
  setText('crash-title', crashed ? 'MINECRAFT ÇÖKTÜ!' : 'OYUN GÜNLÜĞÜ TEŞHİSİ');
  setText('crash-subtitle', crashed ? 'ÇIKIŞ KODU: ' + code : 'OTOMATİK LOG & MİXİN TARAMASI');
  const icon = $('crash-head-icon');
  if (icon) {
    setHtml(icon, crashed ? rawHtml('<i class="fa-solid fa-triangle-exclamation"></i>') : rawHtml('<i class="fa-solid fa-stethoscope"></i>'));
    icon.classList.toggle('is-crash', crashed);
  }
}

function renderCrashDiagnosis(diagnosis, code) {
  const d = diagnosis && typeof diagnosis === 'object' ? diagnosis : {};
  const severity = CRASH_SEVERITY[d.severity] ? d.severity : 'warning';
  const card = $('crash-diag-card');
  if (card) {
    card.classList.remove('is-healthy', 'is-warning');
    if (CRASH_SEVERITY[severity].cls) card.classList.add(CRASH_SEVERITY[severity].cls);
  }
  $('crash-reporter-card')?.classList.toggle('is-healthy-look', severity === 'healthy' && !isCrashCode(code));
  setText('crash-diag-badge', CRASH_SEVERITY[severity].badge);
  setText('crash-diag-category', crashCategoryLabel(d.category));
  setText('crash-diag-title', d.title || 'Günlük Analiz Edildi');
  setText('crash-diag-culprit', d.culprit || 'Bilinmiyor');
  setText('crash-diag-summary', d.summary || '');
  setHtml($('crash-diag-solutions'), (Array.isArray(d.solutions) ? d.solutions : []).map((s) => html`<li>${s}</li>`));

  const keyLines = Array.isArray(d.keyLines) ? d.keyLines.join('\n') : '';
  const keyBox = $('crash-diag-keylines');
  if (keyBox) {
    keyBox.textContent = keyLines;
    keyBox.style.display = keyLines ? '' : 'none';
  }
  const fullPath = d.crashReportPath || d.logPath || 'logs/latest.log';
  const pathEl = $('crash-diag-logpath');
  if (pathEl) {
    pathEl.textContent = shortLogPath(fullPath);
    pathEl.title = fullPath;
  }
  crashAnalyzer.quickFix = d.quickFixAction || null;
  const fixBtn = $('crash-quickfix-btn');
  if (fixBtn) fixBtn.style.display = crashAnalyzer.quickFix ? '' : 'none';
  setText('crash-quickfix-label', d.quickFixLabel || 'Hızlı Çözüm Uygula');
}

function setCrashLog(text) {
  const box = $('crash-log-content');
  if (box) box.textContent = text;
}

async function openCrashAnalyzerModal(exitCode) {
  const overlay = $('crash-reporter-overlay');
  if (!overlay) return;
  const code = isCrashCode(exitCode) ? exitCode : null;
  crashAnalyzer.code = code;
  setCrashHeader(code);
  overlay.style.display = 'flex';
  setCrashLog('Hata günlüğü ve çökme raporları taranıyor...');
  renderCrashDiagnosis({
    severity: 'warning', category: 'unknown', title: 'Oyun günlüğü inceleniyor...', culprit: 'Tarama sürüyor',
    summary: 'En güncel latest.log ve crash-reports dosyaları analiz ediliyor.',
  }, code);
  try {
    const answer = await window.electronAPI.analyzeCrashLog(code);
    if (answer && answer.success) {
      setCrashLog(answer.log || answer.diagnosis?.logTail || '');
      if (answer.diagnosis) renderCrashDiagnosis(answer.diagnosis, code);
      return;
    }
    const message = answer?.error || 'Log dosyası bulunamadı.';
    setCrashLog('Hata logları okunamadı: ' + message);
    renderCrashDiagnosis({
      severity: isCrashCode(code) ? 'warning' : 'healthy',
      category: 'unknown',
      title: 'Log Dosyası Bulunamadı',
      culprit: 'Henüz kayıtlı oturum yok',
      summary: message,
      solutions: ['Oyunu bir kez başlattıktan sonra bu ekrandan otomatik teşhis çalıştırabilirsin.'],
      quickFixAction: 'open-logs',
      quickFixLabel: 'Log Klasörünü Aç',
    }, code);
  } catch (e) {
    setCrashLog('Sistem hatası: ' + (e && e.message ? e.message : e));
  }
}
window.openCrashAnalyzerModal = openCrashAnalyzerModal;

function closeCrashAnalyzer() {
  const overlay = $('crash-reporter-overlay');
  if (overlay) overlay.style.display = 'none';
}

async function machineMemoryGb() {
  try {
    const info = await window.electronAPI.getSystemInfo();
    const total = Number(info?.totalMemory);
    return Number.isFinite(total) && total > 0 ? total : 16;
  } catch (e) {
    return 16;
  }
}

// Two more gigabytes (at least 4), but never more than the machine can spare beside the system.
function raisedRamGb(currentGb, machineGb) {
  const spare = Math.max(1, Math.floor(machineGb) - SYSTEM_RESERVED_RAM_GB);
  return Math.min(spare, Math.max(4, currentGb + 2));
}

async function increaseRamQuickFix() {
  const settings = readStoredSettings();
  const currentGb = launchRamGb(settings.ram ?? 4);
  const newGb = raisedRamGb(currentGb, await machineMemoryGb());
  if (newGb <= currentGb) {
    showToast('Ayrılan RAM (' + currentGb + ' GB) bu bilgisayarın güvenle ayırabileceği sınırda; daha fazla artırılamaz.', 'warning');
    return;
  }
  writeStoredJson('zarno-settings', { ...readStoredSettings(), ram: newGb });
  setRamControls(newGb * 1024);
  showToast('Ayrılan RAM ' + currentGb + ' GB -> ' + newGb + ' GB olarak artırıldı!');
}

function applyCrashQuickFix() {
  if (crashAnalyzer.quickFix === 'open-logs') {
    window.electronAPI.openLatestLogFolder();
    showToast('Log klasörü açıldı.');
  } else if (crashAnalyzer.quickFix === 'increase-ram') {
    increaseRamQuickFix();
  }
}

async function copyCrashLog() {
  const box = $('crash-log-content');
  const text = box ? box.textContent : '';
  try {
    await navigator.clipboard.writeText(text);
    showToast('Günlük içeriği panoya kopyalandı.');
  } catch (e) {
    if (box) window.getSelection()?.selectAllChildren(box);
    showToast('Seçili alanı Ctrl+C ile kopyalayabilirsiniz.', 'info');
  }
}

async function submitCrashReport() {
  const btn = $('crash-submit-btn');
  const saved = btn ? btn.innerHTML : '';
  if (btn) {
    btn.textContent = 'GÖNDERİLİYOR...';
    btn.disabled = true;
  }
  try {
    const log = $('crash-log-content')?.textContent || '';
    const answer = await window.electronAPI.submitCrashReport(log, getStoredSession()?.username || 'Bilinmeyen Oyuncu');
    if (answer && answer.success) {
      showToast('Çökme raporu destek ekibine başarıyla iletildi!');
      setTimeout(closeCrashAnalyzer, 1500);
    } else {
      showToast('Gönderim başarısız: ' + (answer?.error ?? ''), 'error');
    }
  } catch (e) {
    showToast('Hata oluştu: ' + (e && e.message ? e.message : e), 'error');
  } finally {
    if (btn) {
      btn.innerHTML = saved;
      btn.disabled = false;
    }
  }
}

function bindCrashAnalyzer() {
  const on = (id, handler) => $(id)?.addEventListener('click', handler);
  on('crash-close-btn', closeCrashAnalyzer);
  on('crash-copy-btn', copyCrashLog);
  on('crash-submit-btn', submitCrashReport);
  on('crash-quickfix-btn', applyCrashQuickFix);
  on('crash-reanalyze-btn', () => openCrashAnalyzerModal(crashAnalyzer.code));
}

// ---- Live performance ----

const PERF_HISTORY = 40;
const PERF_POLL_OPEN_MS = 1200;
const PERF_POLL_CLOSED_MS = 3000;
const SPARK = { width: 320, height: 62, pad: 5 };
const livePerf = { fps: [], ram: [], timer: 0, last: null };

function formatPerfMemory(mb) {
  const value = Number(mb) || 0;
  return value >= 1024 ? (value / 1024).toFixed(1) + ' GB' : Math.round(value) + ' MB';
}

function formatUptime(seconds) {
  const total = Math.max(0, Math.floor(Number(seconds) || 0));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = String(total % 60).padStart(2, '0');
  return h > 0 ? h + ':' + String(m).padStart(2, '0') + ':' + s : String(m).padStart(2, '0') + ':' + s;
}

function pushHistory(history, value) {
  history.push(Number(value) || 0);
  if (history.length > PERF_HISTORY) history.splice(0, history.length - PERF_HISTORY);
}

// Right-aligned polyline of the history in the 320 x 62 sparkline box.
function sparklinePoints(history, ceiling) {
  const step = SPARK.width / (PERF_HISTORY - 1);
  const span = SPARK.height - 2 * SPARK.pad;
  const offset = PERF_HISTORY - history.length;
  return history.map((value, i) => {
    const ratio = Math.min(1, Math.max(0, value / ceiling));
    return [(offset + i) * step, SPARK.height - SPARK.pad - ratio * span];
  });
}

function drawSparkline(id, history, ceiling) {
  const line = $(id);
  const area = $(id + '-area');
  const points = sparklinePoints(history, ceiling);
  const d = points.map(([x, y], i) => (i ? 'L' : 'M') + x.toFixed(1) + ' ' + y.toFixed(1)).join(' ');
  if (line) line.setAttribute('d', d);
  if (area) {
    area.setAttribute('d', points.length
      ? d + ' L' + points[points.length - 1][0].toFixed(1) + ' ' + SPARK.height + ' L' + points[0][0].toFixed(1) + ' ' + SPARK.height + ' Z'
      : '');
  }
}

function renderPerfPill(s, active, telemetry, fps) {
  $('perf-pill-dot')?.classList.toggle('is-live', active);
  let label = 'Performans';
  if (active) label = telemetry && fps > 0 ? fps + ' FPS • ' + formatPerfMemory(s.gameRamMb) : 'Oyun • ' + formatPerfMemory(s.gameRamMb);
  setText('perf-pill-label', label);
}

function renderPerfDrawer(s, active, telemetry, fps) {
  setText('perf-drawer-badge', active ? 'Oyun Aktif' : 'Hazırda Bekliyor');
  $('perf-drawer-badge')?.classList.toggle('is-live', active);
  setText('perf-uptime', active ? formatUptime(s.uptimeSec) + ' • PID ' + (s.gamePid || '-') : 'Oyun başlatılmadı');

  setText('perf-fps-value', !active ? '--' : telemetry ? fps + ' FPS' : 'Aktif');
  setText('perf-fps-line', !active ? 'Oyun başlatılmadı' : telemetry ? 'Oyun içi canlı akış' : 'Oyun içi telemetri bekleniyor');

  setText('perf-ram-value', formatPerfMemory(active ? s.gameRamMb : s.sysRamUsedMb));
  let ramLine = 'Sistem RAM kullanımı';
  if (active) ramLine = Number(s.heapMaxMb) > 0 ? 'Heap: ' + formatPerfMemory(s.heapUsedMb) + ' / ' + formatPerfMemory(s.heapMaxMb) : 'Süreç RSS belleği';
  setText('perf-ram-line', ramLine);

  const cpu = Number(active ? s.gameCpuPct : s.sysCpuPct) || 0;
  setText('perf-cpu-value', cpu.toFixed(1) + '%');
  setText('perf-cpu-line', 'Sistem: ' + Math.round(Number(s.sysCpuPct) || 0) + '% • ' + (s.cpuCores || 0) + ' Çekirdek');

  setText('perf-server-value', !active ? '-' : s.inGameServer || 'Tek Oyunculu / Menü');
  let serverLine = 'Bağlantı yok';
  if (active) serverLine = telemetry && Number(s.inGamePingMs) >= 0 ? 'Ping: ' + s.inGamePingMs + ' ms' : 'Sunucu pingi bekleniyor';
  setText('perf-server-line', serverLine);

  const used = Number(s.sysRamUsedMb) || 0;
  const total = Number(s.sysRamTotalMb) || 0;
  const percent = Math.min(100, Math.round((used / Math.max(1, total)) * 100));
  setText('perf-sysram-value', formatPerfMemory(used) + ' / ' + formatPerfMemory(total) + ' (' + percent + '%)');
  const bar = $('perf-sysram-bar');
  if (bar) bar.style.width = percent + '%';

  drawSparkline('perf-fps-spark', livePerf.fps, Math.max(120, ...livePerf.fps));
  drawSparkline('perf-ram-spark', livePerf.ram, Math.max(4096, Number(s.heapMaxMb) || 0, total, ...livePerf.ram));
}

function renderLivePerf(s) {
  const active = !!s.gameRunning;
  const telemetry = active && !!s.inGameActive;
  const fps = telemetry ? Math.round(Number(s.inGameFps) || 0) : 0;
  pushHistory(livePerf.fps, fps);
  pushHistory(livePerf.ram, active ? s.gameRamMb : s.sysRamUsedMb);
  livePerf.last = s;
  renderPerfPill(s, active, telemetry, fps);
  renderPerfDrawer(s, active, telemetry, fps);
}

function isPerfDrawerOpen() { return !!$('perf-monitor-drawer')?.classList.contains('is-open'); }

// Self-rescheduling poll: faster while the drawer is open; it also runs while the window is hidden.
async function pollLivePerf() {
  clearTimeout(livePerf.timer);
  livePerf.timer = 0;
  try {
    const sample = await window.electronAPI.getLivePerf();
    if (sample && typeof sample === 'object') renderLivePerf(sample);
  } catch (e) { /* the last display stays */ }
  clearTimeout(livePerf.timer);
  livePerf.timer = setTimeout(pollLivePerf, isPerfDrawerOpen() ? PERF_POLL_OPEN_MS : PERF_POLL_CLOSED_MS);
}

function setPerfDrawerOpen(open) {
  const drawer = $('perf-monitor-drawer');
  if (!drawer) return;
  drawer.classList.toggle('is-open', open);
  drawer.setAttribute('aria-hidden', open ? 'false' : 'true');
  if (open) pollLivePerf();
}

function initPerformanceMonitor() {
  const drawer = $('perf-monitor-drawer');
  const pill = $('perf-header-pill');
  if (pill && drawer) {
    pill.addEventListener('click', () => setPerfDrawerOpen(!isPerfDrawerOpen()));
    $('perf-drawer-close-btn')?.addEventListener('click', () => setPerfDrawerOpen(false));
    document.addEventListener('click', (e) => {
      if (isPerfDrawerOpen() && !drawer.contains(e.target) && !pill.contains(e.target)) setPerfDrawerOpen(false);
    });
    // The Escape chain removes the class; keep aria-hidden in step.
    new MutationObserver(() => drawer.setAttribute('aria-hidden', isPerfDrawerOpen() ? 'false' : 'true'))
      .observe(drawer, { attributes: true, attributeFilter: ['class'] });
  }
  $('btn-open-crash-analyzer')?.addEventListener('click', () => {
    setPerfDrawerOpen(false);
    openCrashAnalyzerModal(null);
  });
  $('btn-open-log-folder')?.addEventListener('click', () => window.electronAPI.openLatestLogFolder());
  pollLivePerf();
}

// ---- Play statistics ----

const PLAY_STATS_POLL_MS = 30000;

function formatPlayDurationMinutes(minutes) {
  const value = Number(minutes);
  const total = Number.isFinite(value) && value > 0 ? Math.round(value) : 0;
  if (total < 60) return total + ' dk';
  const h = Math.floor(total / 60);
  const m = total % 60;
  return m ? h + ' sa ' + m + ' dk' : h + ' sa';
}

function playStatsFigures(stats) {
  const live = stats.liveSession && typeof stats.liveSession === 'object' ? stats.liveSession : null;
  const total = (Number(stats.totalPlaytimeMinutes) || 0) + (live ? Number(live.elapsedMinutes) || 0 : 0);
  const sessions = Number(stats.sessionsCount) || 0;
  return {
    total,
    sessions,
    activeDays: Array.isArray(stats.activeDays) ? stats.activeDays.length : 0,
    average: sessions ? Math.round(total / sessions) : 0,
    live,
  };
}

function isPlaytimeStatsOpen() {
  const overlay = $('playtime-stats-overlay');
  return !!overlay && overlay.style.display !== 'none';
}

async function updatePlayStatsUI() {
  let stats;
  try {
    stats = await window.electronAPI.getPlayStats();
  } catch (e) {
    return;
  }
  if (!stats || typeof stats !== 'object') return;
  window.__zarnoLastPlayStats = stats;
  const figures = playStatsFigures(stats);
  setText('home-stat-total-playtime', formatPlayDurationMinutes(figures.total));
  setText('stat-total-playtime', formatPlayDurationMinutes(figures.total));
  setText('stat-sessions', figures.sessions);
  setText('stat-avg-session', formatPlayDurationMinutes(figures.average));
  setText('stat-active-days', figures.activeDays);
  if (isPlaytimeStatsOpen()) renderPlaytimeStats(stats);
}

function statsEntryName(entry) { return entry.versionName || entry.instanceId || 'Minecraft'; }

function renderPlaytimeStats(stats) {
  const { live } = playStatsFigures(stats);
  const badge = $('stat-live-badge');
  if (badge) {
    badge.style.display = live ? '' : 'none';
    badge.textContent = live ? 'Aktif: ' + statsEntryName(live) + ' (' + Math.round(Number(live.elapsedMinutes) || 0) + ' dk)' : '';
  }

  let versions = Array.isArray(stats.topVersions) && stats.topVersions.length ? stats.topVersions : null;
  if (!versions) {
    versions = Object.values(stats.versionStats && typeof stats.versionStats === 'object' ? stats.versionStats : {})
      .filter((v) => v && typeof v === 'object')
      .sort((a, b) => (Number(b.totalMinutes) || 0) - (Number(a.totalMinutes) || 0));
  }
  const largest = Math.max(1, ...versions.map((v) => Number(v.totalMinutes) || 0));
  setHtml($('stat-versions-list'), versions.length
    ? versions.map((v) => html`<div class="stat-row">
        <div class="stat-row__head"><span class="stat-row__name">${statsEntryName(v)}</span><span class="stat-row__value">${formatPlayDurationMinutes(v.totalMinutes)}</span></div>
        <div class="stat-bar"><div class="stat-bar__fill" style="width: ${Math.max(6, Math.round(((Number(v.totalMinutes) || 0) / largest) * 100))}%"></div></div>
        <div class="stat-row__meta"><span>${(Number(v.sessionsCount) || 0) + ' oturum'}</span>${v.lastPlayedAt ? html`<span>Son: ${v.lastPlayedAt}</span>` : ''}</div>
      </div>`)
    : html`<div class="stat-empty"><strong>Henüz sürüm bazlı kayıt yok.</strong><span>Bir oyun oturumu tamamladığında burada görünecek.</span></div>`);

  const recent = Array.isArray(stats.recentSessions) ? stats.recentSessions.filter((s) => s && typeof s === 'object') : [];
  setHtml($('stat-recent-list'), recent.length
    ? recent.map((s) => html`<div class="stat-row stat-row--session">
        <span class="stat-row__name">${statsEntryName(s)}</span>
        <span class="stat-row__when">${s.startedAt || 'Az önce'}</span>
        <span class="stat-row__value">${formatPlayDurationMinutes(s.durationMinutes)}</span>
      </div>`)
    : html`<div class="stat-empty"><strong>Henüz tamamlanmış oturum yok.</strong></div>`);
}

async function openPlaytimeStatsModal() {
  const overlay = $('playtime-stats-overlay');
  if (!overlay) return;
  overlay.style.display = 'flex';
  if (window.__zarnoLastPlayStats) renderPlaytimeStats(window.__zarnoLastPlayStats);
  await updatePlayStatsUI();
}

function closePlaytimeStatsModal() {
  const overlay = $('playtime-stats-overlay');
  if (overlay) overlay.style.display = 'none';
}

function initPlayStats() {
  const overlay = $('playtime-stats-overlay');
  $('home-playtime-chip-btn')?.addEventListener('click', openPlaytimeStatsModal);
  $('playtime-stats-close-btn')?.addEventListener('click', closePlaytimeStatsModal);
  overlay?.addEventListener('click', (e) => { if (e.target === overlay) closePlaytimeStatsModal(); });
  updatePlayStatsUI();
  setInterval(() => {
    if (document.hidden) return;
    if ($('play-btn')?.disabled || isPlaytimeStatsOpen()) updatePlayStatsUI();
  }, PLAY_STATS_POLL_MS);
}

/* ======================================================================
 * Home dashboard and skin viewers
 * ====================================================================== */

const HOME_NEWS_REFRESH_MS = 60000;
const HOME_PLAYERS_REFRESH_MS = 60000;
const HOME_STATUS_REFRESH_MS = 45000;
const HOME_FALLBACK_PLAYERS = 48;
const SHOWCASE_SPEED = 0.42;
const AUTH_VIEWER_SPEED = 0.7;
const SHOWCASE_RETRIES = 16;
const SHOWCASE_RETRY_MS = 350;

const BUILTIN_NEWS = [
  { title: 'SEZON 4 BAŞLADI!', desc: 'Yeni zindanlar, Zarno zırhları ve geliştirilmiş ekonomi aktif edildi.', date: 'Bugün' },
  { title: 'Zarno Pack Sürüm Güncellemesi', desc: 'FPS optimizasyonları ve yeni shader paketleri kütüphaneye eklendi.', date: 'Dün' },
  { title: 'Haftalık Etkinlik Takvimi', desc: "Bu Cuma saat 20:00'da büyük Ejderha savaşı ve PvP turnuvası yapılacak.", date: '03.08.2026' },
];
// Shown in the status pill when the status service lists nobody.
const DEMO_PLAYER_NAMES = ['Notch', 'jeb_', 'Dinnerbone', 'Grumm', 'Marc', 'Searge', 'LadyAgnes', 'Kingbdogz'];
// Case-insensitive matching does not pair the Turkish dotted and dotless i with their capitals
// ("KASIM", "HAZİRAN"), so the month names spell both out.
const NEWS_MONTHS = ('ocak|şubat|mart|nisan|mayıs|haziran|temmuz|ağustos|eylül|ekim|kasım|aralık|' +
  'january|february|march|april|may|june|july|august|september|october|november|december').replace(/ı/g, '[ıI]').replace(/i/g, '[iİ]');
const NEWS_DATE_RE = new RegExp('(^|[^\\d])(\\d{1,2})\\s+(' + NEWS_MONTHS + ')(?![a-zçğıöşüİ])', 'iu');

const homeState = { activePlayerNames: [], showcase: null, showcaseToken: 0, showcaseRetries: 0, authViewer: null, authObserver: null };

function whileVisible(fn) {
  return () => { if (document.visibilityState !== 'hidden') fn(); };
}

// A day and month name in the text ("3 Ağustos"), or ''.
function newsDateOf(text) {
  const match = NEWS_DATE_RE.exec(String(text ?? ''));
  return match ? match[2] + ' ' + match[3] : '';
}

function newsCard(item, index) {
  const title = String(item.title ?? '').split('\n')[0].trim() || 'Zarno Network Duyuru';
  const desc = String(item.desc ?? '').trim() || 'Zarno Network hakkında en güncel gelişmeler ve yama notları.';
  const date = newsDateOf([item.title, item.desc, item.date].join(' '));
  const badge = (index === 0 ? 'Duyuru' : 'Güncelleme') + (date ? ' · ' + date : '');
  const image = index % 2 === 0 ? 'assets/versions/2.png' : 'assets/versions/3.png';
  return html`<article class="news-card-bento" style="background-image: url('${image}')">
    <span class="news-card-badge">${badge}</span><div class="news-card-title">${title}</div><div class="news-card-desc">${desc}</div></article>`;
}

function renderNews(items) {
  setHtml($('news-container'), items.slice(0, 2).map((item, i) => newsCard(item && typeof item === 'object' ? item : {}, i)));
}

async function loadNews() {
  let items = BUILTIN_NEWS;
  try {
    const answer = await window.electronAPI?.getDBNews?.();
    if (answer && answer.success && Array.isArray(answer.news) && answer.news.length) items = answer.news;
  } catch (err) {
    console.error('[Zarno] news failed:', err);
  }
  renderNews(items);
}

// Other code may put raw items into the container: keep it at two news cards.
function observeNewsContainer() {
  const box = $('news-container');
  if (!box) return;
  new MutationObserver(() => {
    const cards = [...box.children];
    if (cards.some((el) => !el.classList.contains('news-card-bento'))) {
      renderNews(cards.map((el) => ({ title: el.querySelector('h3, .news-title')?.textContent || el.textContent, desc: el.querySelector('p')?.textContent || '' })));
    } else {
      cards.slice(2).forEach((el) => el.remove());
    }
  }).observe(box, { childList: true });
}

async function fetchStatusJson(key, path) {
  await zarnoConfigReady;
  const res = await fetch(ZARNO_CONFIG[key].replace(/\/+$/, '') + path + encodeURIComponent(getNetworkGameHost()), { cache: 'no-store' });
  if (!res.ok) throw new Error('HTTP ' + res.status);
  return res.json();
}

async function updateOnlinePlayers() {
  try {
    const json = await fetchStatusJson('statusApi', '/2/');
    setText('global-players', Number(json?.players?.online) || 0);
  } catch (err) {
    console.error('[Zarno] player count failed:', err);
  }
}

async function loadActivePlayers() {
  await zarnoConfigReady;
  const started = performance.now();
  try {
    const json = await fetchStatusJson('statusListApi', '/v2/status/');
    const latency = Math.max(12, Math.round(performance.now() - started));
    const players = json && json.online === true && json.players && typeof json.players === 'object' ? json.players : null;
    let count = players ? Number(players.online) || 0 : 0;
    let names = players && Array.isArray(players.list) ? players.list.map((p) => String(p?.name ?? '')).filter(Boolean) : [];
    if (!names.length) {
      names = DEMO_PLAYER_NAMES.slice();
      if (count === 0) count = HOME_FALLBACK_PLAYERS;
    }
    homeState.activePlayerNames = names;
    setText('home-stat-players', count);
    setText('home-stat-ping', Math.min(latency, 45) + ' ms');
  } catch (err) {
    const el = $('home-stat-players');
    if (el && (!el.textContent.trim() || el.textContent.trim() === '0')) el.textContent = String(HOME_FALLBACK_PLAYERS);
  }
}

const COMMUNITY_LINKS = [['discord', 'Discord', 'fa-brands fa-discord'], ['instagram', 'Instagram', 'fa-brands fa-instagram'],
  ['youtube', 'YouTube', 'fa-brands fa-youtube'], ['website', '', 'fa-solid fa-globe']];

function renderCommunityLinks() {
  const box = $('home-community-links');
  if (!box) return;
  const links = COMMUNITY_LINKS.map(([key, label, icon]) => {
    const url = safeUrl(ZARNO_CONFIG.socials?.[key]);
    if (!url) return null;
    return { url, icon, label: label || new URL(url).hostname.replace(/^www\./, '') };
  }).filter(Boolean);
  setHtml(box, links.map((l) => html`<button class="community-link" type="button" data-url="${l.url}" title="${l.label}"><i class="${l.icon}"></i>${l.label}</button>`));
  box.onclick = (e) => {
    const link = e.target.closest('[data-url]');
    if (link) window.electronAPI?.openExternal?.(link.dataset.url);
  };
}

function syncHomeSpotlightIdentity() {
  const session = getStoredSession();
  const offline = !session || !session.token || session.isOffline === true;
  if (session && session.username) setText('home-spotlight-username', session.username);
  const dot = $('home-spotlight-dot');
  if (dot) {
    dot.textContent = offline ? 'Çevrimdışı Mod' : 'Aktif Oyuncu';
    dot.classList.toggle('is-offline', offline);
  }
  const roleWrap = $('home-spotlight-role-wrap');
  if (roleWrap && !roleWrap.textContent.trim()) setHtml(roleWrap, rawHtml('<span class="role-badge role-badge--small">Oyuncu</span>'));
}

function showcaseUser() {
  return localStorage.getItem('zarno-custom-skin-name') || getStoredSession()?.username || 'MHF_Steve';
}

function showHomeSkinFallback() {
  const img = $('home-skin-fallback-img');
  if (!img) return;
  img.onerror = () => { img.onerror = null; img.src = avatarUrl('armor/body', 'MHF_Steve', '120.png'); };
  img.src = avatarUrl('armor/body', showcaseUser(), '120.png');
  img.classList.add('is-visible');
}

function skinLibrary() {
  const lib = window.skinview3d;
  return lib && typeof lib.SkinViewer === 'function' ? lib : null;
}

// Keeps a viewer at its box's size (sizes of 10 px or less are ignored: the box is hidden).
function observeViewerSize(viewer, box) {
  if (typeof ResizeObserver !== 'function' || !box) return null;
  const observer = new ResizeObserver(() => {
    const { width, height } = box.getBoundingClientRect();
    if (width > 10 && height > 10) viewer.setSize(Math.round(width), Math.round(height));
  });
  observer.observe(box);
  return observer;
}

function createShowcaseViewer(lib, canvas, stage) {
  const rect = stage.getBoundingClientRect();
  const width = rect.width ? Math.max(92, Math.round(rect.width)) : 114;
  const height = rect.height ? Math.max(130, Math.round(rect.height)) : 172;
  const viewer = new lib.SkinViewer({ canvas, width, height });
  viewer.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 1.5));
  viewer.autoRotate = true;
  viewer.autoRotateSpeed = SHOWCASE_SPEED;
  viewer.animation = new lib.WalkingAnimation();
  viewer.animation.speed = SHOWCASE_SPEED;
  viewer.camera.position.set(10, 12, 44);
  viewer.camera.lookAt(0, 0, 0);
  observeViewerSize(viewer, stage);
  return viewer;
}

async function initHomeSkinShowcase() {
  const lib = skinLibrary();
  const canvas = $('home-3d-skin-canvas');
  const stage = $('home-skin-stage');
  const fallback = $('home-skin-fallback-img');
  if (!lib || !canvas || !stage) return false;
  const token = ++homeState.showcaseToken;
  try {
    if (!homeState.showcase) homeState.showcase = createShowcaseViewer(lib, canvas, stage);
  } catch (err) {
    console.error('[Zarno] skin showcase failed:', err);
    return false;
  }
  const session = getStoredSession();
  const candidates = [localStorage.getItem('zarno-custom-skin'), session?.username ? avatarUrl('skin', session.username) : '',
    avatarUrl('skin', 'MHF_Steve'), avatarUrl('skin', 'Notch')].map((url) => safeUrl(url)).filter(Boolean);
  let loaded = false;
  for (const url of candidates) {
    try {
      await homeState.showcase.loadSkin(url);
      loaded = true;
      break;
    } catch (err) {
      if (token !== homeState.showcaseToken) return false;
    }
  }
  if (token !== homeState.showcaseToken) return false;
  if (loaded) homeState.showcase.render();
  fallback?.classList.toggle('is-3d-ready', loaded);
  syncSkinViewersActiveState();
  return true;
}

// The library may still be loading: a first try at once, then up to 16 more.
function retryHomeSkinShowcase() {
  if (homeState.showcase || homeState.showcaseRetries >= SHOWCASE_RETRIES) return;
  homeState.showcaseRetries += 1;
  initHomeSkinShowcase();
  setTimeout(retryHomeSkinShowcase, SHOWCASE_RETRY_MS);
}

function initAuthSkinViewer(username) {
  const lib = skinLibrary();
  const canvas = $('auth-skin-canvas');
  let name = String(username ?? '').trim();
  if (!name || name === 'ZarnoSkin1') name = 'Steve';
  if (!lib || !canvas) return;
  homeState.authObserver?.disconnect();
  homeState.authViewer?.dispose();
  homeState.authViewer = null;
  const custom = name === 'Steve' ? safeUrl(localStorage.getItem('zarno-custom-skin')) : '';
  const box = canvas.parentElement;
  const rect = box ? box.getBoundingClientRect() : { width: 0, height: 0 };
  try {
    const viewer = new lib.SkinViewer({ canvas, width: Math.round(rect.width) || 260, height: Math.round(rect.height) || 340,
      skin: custom || avatarUrl('skin', name) });
    viewer.autoRotate = false;
    viewer.animation = null;
    viewer.camera.position.set(0, 2, 48);
    viewer.camera.lookAt(0, 0, 0);
    if (name !== 'Steve') {
      const cape = ZARNO_CONFIG.webOrigin.replace(/\/+$/, '') + '/uploads/capes/' + encodeURIComponent(name.toLowerCase()) + '.png';
      Promise.resolve(viewer.loadCape(cape)).catch(() => {});
    }
    homeState.authViewer = viewer;
    homeState.authObserver = observeViewerSize(viewer, box);
  } catch (err) {
    console.error('[Zarno] sign-in skin viewer failed:', err);
  }
  syncSkinViewersActiveState();
}

const SHOWCASE_BLOCKING_DRAWERS = ['friends-drawer', 'chat-drawer', 'shoutbox-drawer', 'gallery-drawer'];
const SHOWCASE_BLOCKING_OVERLAYS = ['auth-overlay', 'playtime-stats-overlay', 'mods-manager-overlay', 'account-manager-modal',
  'crash-reporter-overlay', 'update-overlay'];

function canvasLaidOut(canvas) {
  return !!canvas && canvas.isConnected && canvas.getClientRects().length > 0;
}

function setViewerActive(viewer, active, speed) {
  if (!viewer) return;
  viewer.renderPaused = !active;
  if (viewer.animation) viewer.animation.speed = active ? speed : 0;
}

// Each viewer draws only while it can be seen.
function syncSkinViewersActiveState() {
  const visible = document.visibilityState !== 'hidden';
  const showcase = homeState.showcase;
  if (showcase) {
    const viewActive = ['view-profile', 'view-home'].some((id) => $(id)?.classList.contains('active'));
    const covered = SHOWCASE_BLOCKING_DRAWERS.some((id) => $(id)?.classList.contains('active'))
      || SHOWCASE_BLOCKING_OVERLAYS.some((id) => isShown($(id)));
    const active = visible && viewActive && !covered && canvasLaidOut($('home-3d-skin-canvas'));
    setViewerActive(showcase, active, SHOWCASE_SPEED);
    showcase.autoRotate = active;
  }
  setViewerActive(homeState.authViewer, visible && canvasLaidOut($('auth-skin-canvas')), AUTH_VIEWER_SPEED);
  const pane = window.__zarnoAccountsPaneViewer;
  if (pane) {
    const active = visible && canvasLaidOut($('acc-pane-skin-canvas'));
    pane.renderPaused = !active;
    pane.autoRotate = active;
  }
}

function observeSkinViewerCovers() {
  const observer = new MutationObserver(syncSkinViewersActiveState);
  [...SHOWCASE_BLOCKING_DRAWERS, ...SHOWCASE_BLOCKING_OVERLAYS].map($).filter(Boolean)
    .forEach((el) => observer.observe(el, { attributes: true, attributeFilter: ['class', 'style'] }));
  document.addEventListener('visibilitychange', syncSkinViewersActiveState);
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') setTimeout(syncSkinViewersActiveState, 0); });
}

window.__zarnoOnSkinViewReady = () => {
  initHomeSkinShowcase();
  initAuthSkinViewer(localStorage.getItem('zarno-last-username') || 'Steve');
};

function openSkinGallery(section) {
  ['friends-drawer', 'shoutbox-drawer', 'chat-drawer'].forEach(closeDrawer);
  callIfDefined('openGallery', section);
}

function initHomeDashboard() {
  observeNewsContainer();
  loadNews();
  setInterval(whileVisible(loadNews), HOME_NEWS_REFRESH_MS);
  loadActivePlayers();
  setInterval(whileVisible(loadActivePlayers), HOME_STATUS_REFRESH_MS);
  setTimeout(() => {
    updateOnlinePlayers();
    setInterval(whileVisible(updateOnlinePlayers), HOME_PLAYERS_REFRESH_MS);
  }, 900);
  zarnoConfigReady.then(renderCommunityLinks);
  syncHomeSpotlightIdentity();
  showHomeSkinFallback();
  initHomeSkinShowcase();
  setTimeout(retryHomeSkinShowcase, SHOWCASE_RETRY_MS);
  observeSkinViewerCovers();
  $('home-spotlight-skin-btn')?.addEventListener('click', () => openSkinGallery('skins'));
  $('home-spotlight-shot-btn')?.addEventListener('click', () => openSkinGallery('screenshots'));
}

/* ======================================================================
 * Friends, chat and presence
 * ====================================================================== */

const FRIENDS_RELOAD_MS = 12000;
const PRESENCE_PING_MS = 20000;
const FRIENDS_RETRY_MS = 1200;
const CHAT_POLL_MS = 1800;
const TYPING_STOP_MS = 1800;
const SHOUTBOX_BACKGROUND_MS = 15000;
const SHOUTBOX_OPEN_MS = 6000;
const FRIEND_FEEDBACK_MS = 2800;
const GIF_SEARCH_DELAY_MS = 500;
const NEAR_BOTTOM_PX = 80;
const CUSTOM_STATUS_MAX = 25;
const DISMISSED_INVITES_KEPT = 40;
const INVITES_SHOWN_AT_ONCE = 3;
const SOCIAL_OFFLINE_TEXT = 'Arkadaşlık sistemi çevrimdışı modda kullanılamaz!';

const CHAT_REACTIONS = ['👍', '❤️', '😂', '😮', '😢', '🎉'];
const EMOJI_SETS = {
  smileys: [...'😀😃😄😁😆😅🤣😂🙂🙃😉😊😇🥰😍🤩😘😗😚😙😋😛😜🤪😝🤑🤗🤭🤫🤔🤐🤨😐😑😶😏😒🙄😬🤥😌😔😪🤤😴😷🤒🤕🤢🤮🥵🥶🥴😵🤯🤠🥳😎🤓🧐😕😟🙁😮😯😲😳🥺😦😧😨😰😥😢😭😱😖😣😞😓😩😫🥱😤😡😠🤬😈👿💀☠️💩🤡👹👺👻👽👾🤖😺😸😹😻😼😽🙀😿😾'.replace(/\uFE0F/g, '')],
  gestures: [...'👋🤚🖐✋🖖👌🤌🤏✌🤞🤟🤘🤙👈👉👆🖕👇☝👍👎✊👊🤛🤜👏🙌👐🤲🤝🙏✍💅🤳💪🦾🦵🦶👂🦻👃🧠👀👁👅👄💋🫶🫡🫠🫢🫣🤷🤦🙋🙆🙅💁🙇🧏'],
  animals: [...'🐶🐱🐭🐹🐰🦊🐻🐼🐨🐯🦁🐮🐷🐽🐸🐵🙈🙉🙊🐒🐔🐧🐦🐤🐣🐥🦆🦅🦉🦇🐺🐗🐴🦄🐝🐛🦋🐌🐞🐜🦟🦗🕷🦂🐢🐍🦎🦖🦕🐙🦑🦐🦞🦀🐡🐠🐟🐬🐳🐋🦈🐊🐅🐆🦓🦍🦧🐘🦛🦏🐪🐫🦒🦘🐃🐂🐄🐎🐖🐏🐑🦙🐐🦌🐕🐩🦮🐈🐓🦃🦚🦜🦢🦩🕊🐇🦝🦨🦡🦦🦥🐁🐀🐿🦔'],
  gaming: [...'🎮🕹🎲♟🎯🎳🏆🥇🥈🥉🏅🎖🎗🎫🎟🎪🎭🎨🎬🎤🎧🎼🎹🥁🎷🎺🎸🪕🎻⚔🗡🛡🏹🪓⛏🔨🪄💎💰🪙🧱🪵🧨💣🔥⚡🌋🏰🏯🗺🧭⛺🏕🚀🛸🐉👾🤖🧟🧛🧙🧝🧞🦸🦹⭐🌟✨💥💫🎉🎊🎁🔑🗝🧪⚗🔮🧿📦'],
  symbols: [...'❤🧡💛💚💙💜🖤🤍🤎💔❣💕💞💓💗💖💘💝💟☮✝☪🕉☸✡🔯🕎☯☦🛐⛎♈♉♊♋♌♍♎♏♐♑♒♓🆔⚛🉑☢☣📴📳🈶🈚🈸🈺🈷✴🆚💮🉐㊙㊗🈴🈵🈹🈲🅰🅱🆎🆑🅾🆘❌⭕🛑⛔📛🚫💯💢♨🚷🚯🚳🚱🔞📵🚭❗❕❓❔‼⁉🔅🔆〽⚠🚸🔱⚜🔰♻✅🈯💹❇✳❎🌐💠Ⓜ🌀💤'],
};
const EMOJI_PER_ROW = 7;

let lastFriendsListState = [];
let activeChatFriend = null;
let friendsLoopTimer = 0;
let presenceLoopTimer = 0;
let friendsLoadRetryTimer = 0;
let chatMessagesInterval = 0;
let activeFriendsUser = null;
window.__zarnoLastPendingInvites = [];

const chatState = { friend: null, signature: null, justOpened: false, reloadedLists: false, typing: false, typingTimer: 0 };
const shoutboxState = { signature: null, lines: new Set(), openTimer: 0 };
const homeFriendsCard = { user: null, friends: [], requests: [], tab: 'list' };
const shownInviteIds = new Set();

// Turkish rules: "I" lower-cases to "ı", names sort with ç, ğ, ı, ö, ş, ü in their places.
const turkishCollator = new Intl.Collator('tr', { sensitivity: 'base', numeric: true });
function turkishLower(text) { return String(text ?? '').toLocaleLowerCase('tr'); }

function socialUser() {
  const session = getStoredSession();
  if (!session || isOfflineSession()) return null;
  return String(session.username ?? '').trim() || null;
}

// True (after telling the user) when the session is offline.
function refuseOffline(message = SOCIAL_OFFLINE_TEXT) {
  if (!isOfflineSession()) return false;
  showToast(message, 'error');
  return true;
}

async function callSocial(method, ...args) {
  const fn = window.electronAPI?.[method];
  if (typeof fn !== 'function') return null;
  try { return await fn(...args); } catch (e) { return null; }
}

function roleBadge(role) { return getRoleBadgeHtml(role, true); }

function friendStatus(friend) { return turkishLower(String(friend?.status ?? '').trim()); }
function isOfflineFriend(friend) { return friendStatus(friend) === 'offline'; }
function statusDotColor(status) {
  if (status === 'offline') return '#64748b';
  return status === 'away' ? '#f59e0b' : '#34d399';
}

function showFriendFeedback(message, isError) {
  document.querySelectorAll('.friend-action-feedback').forEach((el) => el.remove());
  const el = document.createElement('div');
  el.className = 'friend-action-feedback' + (isError ? ' is-error' : '');
  el.setAttribute('role', 'status');
  el.textContent = String(message ?? '');
  document.body.appendChild(el);
  setTimeout(() => el.remove(), FRIEND_FEEDBACK_MS);
}

function formatLastSeen(time) {
  const seen = time ? new Date(time) : null;
  if (!seen || Number.isNaN(seen.getTime())) return 'Uzun süredir çevrimdışı';
  const seconds = Math.max(0, Math.floor((Date.now() - seen.getTime()) / 1000));
  if (seconds < 60) return 'Az önce çevrimiçiydi';
  if (seconds < 3600) return Math.floor(seconds / 60) + ' dakika önce çevrimiçiydi';
  if (seconds < 86400) return Math.floor(seconds / 3600) + ' saat önce çevrimiçiydi';
  if (seconds < 7 * 86400) return Math.floor(seconds / 86400) + ' gün önce çevrimiçiydi';
  return seen.toLocaleDateString('tr-TR', { day: 'numeric', month: 'short' });
}

function getActivityPresentation(friend) {
  if (isOfflineFriend(friend)) return { kind: 'offline', text: formatLastSeen(friend.lastSeen) };
  const server = String(friend?.serverName ?? '').trim();
  if (server) return { kind: 'server', text: server };
  if (friend?.activity === 'server') return { kind: 'server', text: 'Sunucuda' };
  if (friend?.activity === 'game') return { kind: 'game', text: 'Oyunda' };
  return { kind: 'menu', text: 'Ana Menü' };
}

// ---- Friends list: loading, loops, presence ----

// One retry per failed load (for whoever is signed in by then); a failed retry waits for the next
// loop or action.
function scheduleFriendsRetry() {
  if (friendsLoadRetryTimer) return;
  friendsLoadRetryTimer = setTimeout(() => {
    friendsLoadRetryTimer = 0;
    if (!document.hidden) loadFriends(undefined, true);
  }, FRIENDS_RETRY_MS);
}

async function loadFriends(username, isRetry = false) {
  const user = String(username ?? socialUser() ?? '').trim();
  if (!user || isOfflineSession()) {
    clearSocialStateOnOffline();
    return;
  }
  const answer = await callSocial('getFriends', user);
  // Signed out or switched to another account meanwhile: the answer is someone else's now.
  if (!sameName(socialUser(), user)) return;
  if (answer && answer.success) {
    clearTimeout(friendsLoadRetryTimer);
    friendsLoadRetryTimer = 0;
    renderFriendsState(answer, user);
    startFriendLoops(user);
  } else if (!isRetry) {
    scheduleFriendsRetry();
  }
}

function stopFriendLoops() {
  clearInterval(friendsLoopTimer);
  clearInterval(presenceLoopTimer);
  friendsLoopTimer = 0;
  presenceLoopTimer = 0;
}

function startFriendLoops(username) {
  if (friendsLoopTimer && presenceLoopTimer && activeFriendsUser === username) return;
  stopFriendLoops();
  activeFriendsUser = username;
  pingPresence(username);
  // The ticks follow the signed-in user, so an account switch never keeps the previous one online.
  friendsLoopTimer = setInterval(() => { if (!document.hidden) loadFriends(); }, FRIENDS_RELOAD_MS);
  presenceLoopTimer = setInterval(() => { if (!document.hidden) pingPresence(); }, PRESENCE_PING_MS);
}

function pingPresence(username) {
  const user = String(username ?? socialUser() ?? '').trim();
  if (!user || isOfflineSession()) return undefined;
  const server = String(globalThis.currentPresenceServer ?? '').trim();
  return callSocial('presencePing', {
    username: user,
    status: localStorage.getItem('zarno-presence-status') === 'away' ? 'away' : 'online',
    activity: globalThis.currentPresenceActivity || 'menu',
    serverName: server || localStorage.getItem('zarno-custom-status') || '',
  });
}

// ---- Friends drawer: rendering ----

function friendOrderKey(username) { return 'zarno-friend-order:' + turkishLower(username); }

function sortFriends(list, order) {
  const rank = new Map(order.map((name, i) => [turkishLower(name), i]));
  const rankOf = (f) => (rank.has(turkishLower(f.username)) ? rank.get(turkishLower(f.username)) : Infinity);
  return list.slice().sort((a, b) => {
    const ra = rankOf(a);
    const rb = rankOf(b);
    if (ra !== rb) return ra < rb ? -1 : 1;
    return turkishCollator.compare(String(a.username), String(b.username));
  });
}

function setCount(id, value) {
  const el = $(id);
  if (el) el.textContent = String(value);
}

function friendRowHtml(friend) {
  const status = friendStatus(friend);
  const unread = Math.max(0, Number(friend.unreadCount) || 0);
  const offline = status === 'offline';
  return html`<div class="friend-item${offline ? ' is-offline' : ''}" draggable="true" data-friend="${friend.username}" data-status="${status}" data-role="${friend.role || ''}">
    <div class="friend-avatar-wrap"><img class="friend-avatar" src="${avatarUrl('avatar', friend.username, 38)}" alt="" loading="lazy"><span class="friend-status-dot" style="background: ${statusDotColor(status)}"></span></div>
    <div class="friend-info">
      <div class="friend-name-row"><span class="friend-name">${friend.username}</span>${roleBadge(friend.role)}${unread ? html`<span class="friend-unread">${unread}</span>` : ''}</div>
      <div class="friend-activity">${getActivityPresentation(friend).text}</div>
    </div>
    <div class="friend-actions">
      ${offline ? '' : html`<button class="friend-action-btn" data-action="invite" type="button" title="Bulunduğun sunucuya davet et"><i class="fa-solid fa-gamepad"></i></button>`}
      <button class="friend-action-btn" data-action="remove" type="button" title="Arkadaşı Sil"><i class="fa-solid fa-user-minus"></i></button>
      <button class="friend-action-btn friend-action-btn--danger" data-action="block" type="button" title="Kullanıcıyı Engelle"><i class="fa-solid fa-ban"></i></button>
    </div>
  </div>`;
}

function requestSender(request) {
  return String(request?.fromUsername || request?.from || request?.username || request?.sender || 'Oyuncu');
}

function requestRowHtml(request) {
  const name = requestSender(request);
  return html`<div class="friend-item friend-request" data-request-id="${request.id}" data-friend="${name}">
    <div class="friend-avatar-wrap"><img class="friend-avatar" src="${avatarUrl('avatar', name, 38)}" alt="" loading="lazy"></div>
    <div class="friend-info">
      <div class="friend-name-row"><span class="friend-name">${name}</span>${roleBadge(request.role)}</div>
      <div class="friend-activity">Arkadaşlık isteği</div>
    </div>
    <div class="friend-request-actions">
      <button class="mini-btn mini-btn--ok" data-respond="accept" type="button">Kabul</button>
      <button class="mini-btn mini-btn--no" data-respond="reject" type="button">Reddet</button>
    </div>
  </div>`;
}

function blockedRowHtml(name) {
  return html`<div class="friend-item friend-blocked" data-friend="${name}">
    <div class="friend-avatar-wrap"><img class="friend-avatar" src="${avatarUrl('avatar', name, 38)}" alt="" loading="lazy"></div>
    <div class="friend-info"><div class="friend-name-row"><span class="friend-name">${name}</span></div><div class="friend-activity">Engellendi</div></div>
    <button class="mini-btn" data-unblock="1" type="button">Engeli Kaldır</button>
  </div>`;
}

function fillList(id, rows) {
  const list = $(id);
  if (!list) return;
  setHtml(list, rows.length ? rows : html`<div class="friends-empty">${list.dataset.empty || ''}</div>`);
}

function updateFriendsBadge(requests, friends) {
  const badge = $('friends-badge');
  if (!badge) return;
  const total = requests.length + friends.reduce((sum, f) => sum + Math.max(0, Number(f.unreadCount) || 0), 0);
  badge.textContent = String(total);
  badge.style.display = total > 0 ? '' : 'none';
}

function renderFriendsState(state, username) {
  const friends = (Array.isArray(state?.friends) ? state.friends : []).filter((f) => f && String(f.username ?? '').trim());
  const requests = (Array.isArray(state?.requests) ? state.requests : []).filter((r) => r && typeof r === 'object');
  lastFriendsListState = friends;
  window.__zarnoLastPendingInvites = Array.isArray(state?.pendingInvites) ? state.pendingInvites : [];
  processIncomingGameInvites(window.__zarnoLastPendingInvites);

  const order = readStoredJson(friendOrderKey(username), []);
  const names = Array.isArray(order) ? order.map(String) : [];
  const online = sortFriends(friends.filter((f) => !isOfflineFriend(f)), names);
  const offline = sortFriends(friends.filter(isOfflineFriend), names);

  setCount('requests-tab-count', requests.length);
  setCount('tab-requests-count', requests.length);
  setCount('online-count', online.length);
  setCount('offline-count', offline.length);
  setCount('friends-total-count-tab', friends.length);
  updateFriendsBadge(requests, friends);

  fillList('friend-requests-list', requests.map(requestRowHtml));
  fillList('online-friends-list', online.map(friendRowHtml));
  fillList('offline-friends-list', offline.map(friendRowHtml));
  loadBlockedUsers(username);
  applyFriendsFilter();
  window.renderHomeFriendsCard(username, friends, requests);
}

async function loadBlockedUsers(username) {
  const answer = await callSocial('getBlockedUsers', username);
  if (!sameName(socialUser(), username) || !Array.isArray(answer?.blockedUsers)) return;
  const names = answer.blockedUsers.map((n) => String(n ?? '').trim()).filter(Boolean);
  setCount('tab-blocked-count', names.length);
  setCount('blocked-tab-count', names.length);
  fillList('blocked-users-list', names.map(blockedRowHtml));
  applyFriendsFilter();
}

function activeFriendsTab() {
  return document.querySelector('.friends-tab.active')?.dataset.tab || 'online';
}

function applyFriendsFilter() {
  const query = turkishLower($('friends-search-input')?.value.trim() || '');
  const tab = activeFriendsTab();
  document.querySelectorAll('.friends-section').forEach((section) => {
    let matches = 0;
    section.querySelectorAll('.friend-item').forEach((row) => {
      const hit = !query || turkishLower(row.dataset.friend).includes(query);
      row.style.display = hit ? '' : 'none';
      if (hit) matches += 1;
    });
    section.style.display = section.dataset.tab === tab && (!query || matches > 0) ? '' : 'none';
  });
}

// ---- Friend actions ----

// Feedback with the answer's message, else the text for its outcome.
async function runFriendAction(call, okText, errorText) {
  const answer = await call;
  const ok = !!answer?.success;
  showFriendFeedback(answer?.message || (ok ? okText : errorText), !ok);
  return answer;
}

// The request ids of the list are integers, and the server refuses one sent as text.
function requestIdValue(requestId) {
  return /^\d+$/.test(String(requestId)) ? Number(requestId) : requestId;
}

async function respondFriendRequest(username, requestId, action) {
  const text = action === 'accept' ? 'Arkadaşlık isteği kabul edildi.' : 'Arkadaşlık isteği reddedildi.';
  await runFriendAction(callSocial('respondFriendRequest', { username, requestId: requestIdValue(requestId), action }), text, text);
  loadFriends(username);
}

async function removeFriendAction(me, name) {
  const ok = await showConfirm(name + ' adlı arkadaşınızı silmek istediğinize emin misiniz?', 'ARKADAŞI SİL');
  if (!ok) return;
  const answer = await callSocial('removeFriend', me, name);
  if (answer?.success) loadFriends(me);
  else window.alert('Hata: ' + (answer?.message || 'Bilinmeyen hata'));
}

// Blocking and unblocking: confirmed, then a fixed text on success and the answer's message on failure.
async function confirmedBlockChange(me, name, change) {
  if (!(await showConfirm(change.question, change.title))) return;
  const answer = await callSocial(change.method, me, name);
  const ok = !!answer?.success;
  showFriendFeedback(ok ? change.okText : answer?.message || change.errorText, !ok);
  if (ok) loadFriends(me);
}

function blockFriendAction(me, name) {
  return confirmedBlockChange(me, name, {
    question: name + ' adlı kullanıcıyı engellemek istediğinize emin misiniz?', title: 'KULLANICIYI ENGELLE',
    method: 'blockFriend', okText: 'Kullanıcı engellendi.', errorText: 'Kullanıcı engellenemedi.',
  });
}

function unblockAction(me, name) {
  return confirmedBlockChange(me, name, {
    question: name + ' adlı kullanıcının engelini kaldırmak istediğinize emin misiniz?', title: 'ENGELİ KALDIR',
    method: 'removeFriend', okText: 'Engel kaldırıldı.', errorText: 'Engel kaldırılamadı.',
  });
}

function onFriendsListClick(e) {
  const me = socialUser();
  const row = e.target.closest('.friend-item');
  if (!me || !row) return;
  const name = row.dataset.friend;
  const respond = e.target.closest('[data-respond]');
  if (respond) {
    respondFriendRequest(me, row.dataset.requestId, respond.dataset.respond);
    return;
  }
  if (e.target.closest('[data-unblock]')) {
    unblockAction(me, name);
    return;
  }
  const action = e.target.closest('[data-action]')?.dataset.action;
  if (action === 'invite') openSendInviteModal(name);
  else if (action === 'remove') removeFriendAction(me, name);
  else if (action === 'block') blockFriendAction(me, name);
  else if (!row.classList.contains('friend-request') && !row.classList.contains('friend-blocked')) {
    openChat(name, row.dataset.status, row.dataset.role);
  }
}

// Drag reordering within one list; the order of both lists is saved for the signed-in user.
function bindFriendDragging() {
  let dragged = null;
  const lists = ['online-friends-list', 'offline-friends-list'].map($).filter(Boolean);
  for (const list of lists) {
    list.addEventListener('dragstart', (e) => {
      dragged = e.target.closest('.friend-item[draggable="true"]');
      if (dragged && e.dataTransfer) e.dataTransfer.effectAllowed = 'move';
    });
    list.addEventListener('dragover', (e) => {
      const over = e.target.closest('.friend-item');
      if (!dragged || !over || over === dragged || over.parentElement !== dragged.parentElement) return;
      e.preventDefault();
      const box = over.getBoundingClientRect();
      over.parentElement.insertBefore(dragged, e.clientY < box.top + box.height / 2 ? over : over.nextSibling);
    });
    list.addEventListener('drop', (e) => e.preventDefault());
    list.addEventListener('dragend', () => {
      if (!dragged) return;
      dragged = null;
      const me = socialUser();
      if (!me) return;
      const order = lists.flatMap((l) => [...l.querySelectorAll('.friend-item')].map((row) => row.dataset.friend));
      writeStoredJson(friendOrderKey(me), order);
    });
  }
}

function toggleFriendsDrawer() {
  if (refuseOffline()) return;
  const drawer = $('friends-drawer');
  if (!drawer) return;
  if (drawer.classList.contains('active')) {
    closeDrawer('friends-drawer');
    closeChat();
    return;
  }
  openDrawer('friends-drawer');
  stopShoutboxOpenPoll();
  loadFriends();
  callIfDefined('updatePlayStatsUI');
}

function markPresencePill() {
  const away = localStorage.getItem('zarno-presence-status') === 'away';
  document.querySelectorAll('[data-presence-status]').forEach((pill) => {
    pill.classList.toggle('active', (pill.dataset.presenceStatus === 'away') === away);
  });
}

function bindFriendsDrawer() {
  $('friends-toggle-btn')?.addEventListener('click', toggleFriendsDrawer);
  ['friend-requests-list', 'online-friends-list', 'offline-friends-list', 'blocked-users-list'].forEach((id) => {
    $(id)?.addEventListener('click', onFriendsListClick);
  });
  bindFriendDragging();
  document.querySelectorAll('.friends-tab').forEach((tab) => tab.addEventListener('click', () => {
    document.querySelectorAll('.friends-tab').forEach((t) => t.classList.toggle('active', t === tab));
    applyFriendsFilter();
  }));
  $('friends-search-input')?.addEventListener('input', applyFriendsFilter);

  const statusInput = $('my-custom-status-input');
  if (statusInput) {
    statusInput.value = localStorage.getItem('zarno-custom-status') || '';
    statusInput.addEventListener('change', () => {
      // Cut by characters, so an emoji at the limit is never halved.
      const text = Array.from(statusInput.value.trim()).slice(0, CUSTOM_STATUS_MAX).join('');
      statusInput.value = text;
      localStorage.setItem('zarno-custom-status', text);
      pingPresence();
      showToast('Özel durum mesajınız güncellendi!');
    });
  }
  document.querySelectorAll('[data-presence-status]').forEach((pill) => pill.addEventListener('click', () => {
    localStorage.setItem('zarno-presence-status', pill.dataset.presenceStatus);
    markPresencePill();
    pingPresence();
  }));
  markPresencePill();
  $('open-add-friend-btn')?.addEventListener('click', () => openAddFriendModal(''));
}

// ---- Add-friend dialog ----

function setAddFriendMessage(text, isError) {
  const msg = $('add-friend-msg');
  if (!msg) return;
  msg.textContent = text;
  msg.classList.toggle('is-error', !!isError);
}

function openAddFriendModal(prefill) {
  if (refuseOffline()) return;
  const overlay = $('add-friend-overlay');
  const input = $('add-friend-input');
  if (!overlay) return;
  if (input) input.value = String(prefill ?? '');
  setAddFriendMessage('', false);
  overlay.style.display = 'flex';
  setTimeout(() => input?.focus(), 40);
}

function closeAddFriendModal() {
  const overlay = $('add-friend-overlay');
  if (overlay) overlay.style.display = 'none';
}

async function submitAddFriend() {
  const me = socialUser();
  const name = $('add-friend-input')?.value.trim() || '';
  if (!me || !name) return;
  setAddFriendMessage('İstek gönderiliyor...', false);
  const answer = await callSocial('addFriend', me, name);
  if (answer?.success) {
    setAddFriendMessage(answer.message || 'İstek gönderildi!', false);
    setTimeout(() => {
      closeAddFriendModal();
      loadFriends(me);
    }, 1500);
  } else {
    setAddFriendMessage(answer?.message || 'İstek gönderilemedi.', true);
  }
}

function bindAddFriendDialog() {
  $('add-friend-submit-btn')?.addEventListener('click', submitAddFriend);
  $('add-friend-input')?.addEventListener('keydown', (e) => { if (e.key === 'Enter') submitAddFriend(); });
  $('add-friend-cancel-btn')?.addEventListener('click', closeAddFriendModal);
  $('add-friend-close-btn')?.addEventListener('click', closeAddFriendModal);
}

// ---- Home friends card ----

function isOnlineForCard(friend) {
  const status = friendStatus(friend);
  return status !== '' && status !== 'offline' && status !== 'çevrimdışı';
}

function homeDotClass(friend) {
  const status = friendStatus(friend);
  if (status === 'in-game' || friend.activity === 'game') return 'is-playing';
  if (status === 'idle' || status === 'away') return 'is-idle';
  if (status === 'online' || status === 'launcher') return 'is-launcher';
  return 'is-offline';
}

function pendingInviteFrom(name) {
  return (window.__zarnoLastPendingInvites || []).find((inv) => inv && sameName(inv.fromUsername, name));
}

function homeFriendRowHtml(friend) {
  const unread = Math.max(0, Number(friend.unreadCount) || 0);
  const invite = pendingInviteFrom(friend.username);
  return html`<div class="home-friend-row" tabindex="0" role="button" data-friend="${friend.username}" data-status="${friendStatus(friend)}" data-role="${friend.role || ''}">
    <span class="home-friend-row__avatar"><img src="${avatarUrl('avatar', friend.username, 64)}" alt="" loading="lazy"><span class="home-friend-dot ${homeDotClass(friend)}"></span></span>
    <span class="home-friend-row__info"><span class="home-friend-row__name">${friend.username}${unread ? html`<span class="friend-unread">${unread}</span>` : ''}${invite ? html`<span class="home-friend-join" data-join="${invite.serverName || ''}">Katıl</span>` : ''}</span>
    <span class="home-friend-row__activity">${getActivityPresentation(friend).text}</span></span>
    <span class="home-friend-row__actions">
      ${isOfflineFriend(friend) ? '' : html`<button class="friend-action-btn" data-home-action="invite" type="button" title="Oyuna / Sunucuya Davet Et"><i class="fa-solid fa-gamepad"></i></button>`}
      <button class="friend-action-btn" data-home-action="chat" type="button" title="Mesaj Gönder"><i class="fa-solid fa-comment"></i></button>
    </span>
  </div>`;
}

function homeCardEmpty(text, extra) {
  return html`<div class="home-friends-empty">${text}${extra || ''}</div>`;
}

function renderHomeListTab(body, query) {
  if (!homeFriendsCard.user) return setHtml(body, homeCardEmpty('Arkadaşlarını görmek için giriş yap.'));
  const q = turkishLower(query);
  const rows = homeFriendsCard.friends.filter((f) => !q || turkishLower(f.username).includes(q));
  if (rows.length) return setHtml(body, rows.map(homeFriendRowHtml));
  if (q) {
    return setHtml(body, homeCardEmpty('Listede eşleşen oyuncu yok.',
      html`<button id="home-friends-quick-add" class="accent-btn home-friends-quick-add" type="button" data-name="${query}">${query + ' ekle'}</button>`));
  }
  return setHtml(body, homeCardEmpty('Henüz ekli arkadaşın yok.'));
}

function renderHomeRequestsTab(body) {
  if (!homeFriendsCard.user) return setHtml(body, homeCardEmpty('İstekleri görmek için giriş yap.'));
  if (!homeFriendsCard.requests.length) return setHtml(body, homeCardEmpty('Bekleyen arkadaşlık isteği yok.'));
  return setHtml(body, homeFriendsCard.requests.map((r) => html`<div class="home-friend-row" data-request-id="${r.id}">
    <span class="home-friend-row__avatar"><img src="${avatarUrl('avatar', requestSender(r), 64)}" alt="" loading="lazy"></span>
    <span class="home-friend-row__info"><span class="home-friend-row__name">${requestSender(r)}</span><span class="home-friend-row__activity">Arkadaşlık isteği</span></span>
    <span class="home-friend-row__answers"><button class="mini-btn mini-btn--ok" data-respond="accept" type="button" title="Kabul">✓</button><button class="mini-btn mini-btn--no" data-respond="reject" type="button" title="Reddet">✕</button></span>
  </div>`));
}

window.renderHomeFriendsCard = function renderHomeFriendsCard(user, friends, requests) {
  const card = $('home-friends-card');
  const body = $('home-friends-card-body');
  if (!card || !body) return;
  const offline = isOfflineSession();
  const search = $('home-friends-search');
  card.classList.toggle('is-offline', offline);
  if (offline) {
    setCount('home-friends-online-count', 0);
    setHtml(body, html`<div class="home-friends-lock">
      <i class="fa-solid fa-lock"></i><div class="home-friends-lock__title">Çevrimdışı Mod</div>
      <p>Arkadaş listesi, sohbet ve davetler yalnızca Zarno Resmi Hesabı ile giriş yapıldığında erişilebilir.</p>
      <button id="home-friends-login-btn" class="accent-btn" type="button">Zarno Hesabı ile Giriş Yap</button></div>`);
    return;
  }
  homeFriendsCard.user = user ? String(user) : null;
  if (Array.isArray(friends)) homeFriendsCard.friends = friends;
  if (Array.isArray(requests)) homeFriendsCard.requests = requests;
  card.classList.toggle('has-requests', homeFriendsCard.requests.length > 0);
  setCount('home-friends-online-count', homeFriendsCard.friends.filter(isOnlineForCard).length);
  $('home-friends-tab-list')?.classList.toggle('active', homeFriendsCard.tab === 'list');
  $('home-friends-tab-reqs')?.classList.toggle('active', homeFriendsCard.tab === 'reqs');
  if (homeFriendsCard.tab === 'reqs') renderHomeRequestsTab(body);
  else renderHomeListTab(body, search ? search.value.trim() : '');
};

function rerenderHomeFriendsCard() { window.renderHomeFriendsCard(homeFriendsCard.user, null, null); }

async function quickAddFriend(name) {
  const me = socialUser();
  if (!me || !name) return;
  const answer = await runFriendAction(callSocial('addFriend', me, name), name + ' için istek gönderildi.', 'İstek gönderilemedi.');
  if (!answer?.success) return;
  const search = $('home-friends-search');
  if (search) search.value = '';
  loadFriends(me);
}

function onHomeCardClick(e) {
  if (e.target.closest('#home-friends-login-btn')) {
    callIfDefined('openAccountManagerModal');
    return;
  }
  if (refuseOffline()) return;
  const me = socialUser();
  const quick = e.target.closest('#home-friends-quick-add');
  if (quick) return quickAddFriend(quick.dataset.name);
  const requestRow = e.target.closest('[data-request-id]');
  const respond = e.target.closest('[data-respond]');
  if (requestRow && respond && me) return respondFriendRequest(me, requestRow.dataset.requestId, respond.dataset.respond);
  const row = e.target.closest('.home-friend-row[data-friend]');
  if (!row) return undefined;
  const join = e.target.closest('[data-join]');
  if (join) return callIfDefined('joinInvitedServer', join.dataset.join || getNetworkGameHost());
  const action = e.target.closest('[data-home-action]')?.dataset.homeAction;
  if (action === 'invite') return openSendInviteModal(row.dataset.friend);
  return openChat(row.dataset.friend, row.dataset.status, row.dataset.role);
}

function bindHomeFriendsCard() {
  const body = $('home-friends-card-body');
  body?.addEventListener('click', onHomeCardClick);
  body?.addEventListener('keydown', (e) => {
    const row = e.target.closest('.home-friend-row[data-friend]');
    if (!row || e.target !== row || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    openChat(row.dataset.friend, row.dataset.status, row.dataset.role);
  });
  const search = $('home-friends-search');
  search?.addEventListener('input', rerenderHomeFriendsCard);
  search?.addEventListener('keydown', (e) => { if (e.key === 'Enter') $('home-friends-quick-add')?.click(); });
  const tab = (which) => () => {
    if (refuseOffline()) return;
    homeFriendsCard.tab = which;
    rerenderHomeFriendsCard();
  };
  $('home-friends-tab-list')?.addEventListener('click', tab('list'));
  $('home-friends-tab-reqs')?.addEventListener('click', tab('reqs'));
  $('home-friends-add-btn')?.addEventListener('click', () => {
    if (refuseOffline()) return;
    const quick = $('home-friends-quick-add');
    if (search?.value.trim() && quick) quick.click();
    else openAddFriendModal(search?.value.trim() || '');
  });
  $('home-friends-manage-btn')?.addEventListener('click', () => {
    if (refuseOffline()) return;
    closeChat();
    $('friends-drawer')?.classList.contains('active') ? closeDrawer('friends-drawer') : openDrawer('friends-drawer');
    loadFriends();
  });
  rerenderHomeFriendsCard();
}

// ---- Chat ----

function findFriend(name) { return lastFriendsListState.find((f) => sameName(f.username, name)) || null; }

function openChat(friendUsername, status, role) {
  if (refuseOffline()) return;
  const name = String(friendUsername ?? '').trim();
  if (!name) return;
  if (activeChatFriend && !sameName(activeChatFriend, name)) setFriendTypingSignal(activeChatFriend, false);
  activeChatFriend = name;
  Object.assign(chatState, { friend: name, signature: null, justOpened: true, reloadedLists: false, typing: false });
  clearTimeout(chatState.typingTimer);

  const friend = findFriend(name);
  const online = String(status ?? friend?.status ?? '') !== 'offline';
  const server = String(friend?.serverName ?? '').trim();
  const nameEl = $('chat-friend-name');
  if (nameEl) nameEl.textContent = name;
  setHtml($('chat-friend-role'), roleBadge(role || friend?.role));
  const sub = $('chat-friend-sub');
  if (sub) sub.textContent = server || (online ? 'Aktif' : 'Çevrimdışı');
  const dot = $('chat-friend-dot');
  if (dot) dot.style.background = online ? '#34d399' : '#64748b';
  const avatar = $('chat-friend-avatar');
  if (avatar) avatar.src = avatarUrl('avatar', name, 35);
  setHtml($('chat-drawer-body'), '');

  closeDrawer('friends-drawer');
  openDrawer('chat-drawer');
  clearInterval(chatMessagesInterval);
  loadChatMessages();
  chatMessagesInterval = setInterval(loadChatMessages, CHAT_POLL_MS);
}

function closeChat() {
  const friend = activeChatFriend;
  activeChatFriend = null;
  chatState.friend = null;
  clearInterval(chatMessagesInterval);
  chatMessagesInterval = 0;
  clearTimeout(chatState.typingTimer);
  closeDrawer('chat-drawer');
  if (friend) setFriendTypingSignal(friend, false);
  chatState.typing = false;
}

function nearBottom(el) { return el.scrollHeight - el.scrollTop - el.clientHeight <= NEAR_BOTTOM_PX; }

function messageTime(time) {
  const date = time ? new Date(time) : null;
  if (!date || Number.isNaN(date.getTime())) return '';
  return date.toLocaleTimeString('tr-TR', { hour: '2-digit', minute: '2-digit' });
}

function gifHostAllowed(host) {
  const hosts = Array.isArray(ZARNO_CONFIG.gif.hosts) ? ZARNO_CONFIG.gif.hosts : [];
  return hosts.some((allowed) => {
    const h = String(allowed).toLowerCase();
    return h && (host === h || host.endsWith('.' + h));
  });
}

// An inline GIF only for a bare https address on the GIF hosts; anything else stays text.
function inlineGifUrl(text) {
  const value = String(text ?? '').trim();
  if (!/^https:\/\/\S+$/i.test(value)) return null;
  try {
    const url = new URL(value);
    return url.protocol === 'https:' && !url.username && !url.password && gifHostAllowed(url.hostname.toLowerCase()) ? url.href : null;
  } catch (e) {
    return null;
  }
}

function inviteAddress(server) {
  const normalized = callIfDefined('normalizeInviteServerAddress', server);
  return typeof normalized === 'string' && normalized ? normalized : (String(server ?? '').trim() || getNetworkGameHost());
}

function chatBodyHtml(text) {
  const invite = /^\[INVITE:(.*)\]$/s.exec(text);
  if (invite) {
    const server = invite[1].trim() || getNetworkGameHost();
    const address = inviteAddress(server);
    return html`<div class="chat-invite-card">
      <div class="chat-invite-card__label"><i class="fa-solid fa-gamepad"></i> SUNUCU DAVETİ</div>
      <div class="chat-invite-card__text">${server + ' sunucusuna katıl'}</div>
      <div class="chat-invite-card__actions">
        <button class="accent-btn" data-join="${address}" type="button" title="${address}">Katıl</button>
        <button class="icon-btn" data-copy="${address}" type="button" title="Adresi Kopyala"><i class="fa-solid fa-copy"></i></button>
      </div></div>`;
  }
  const gif = inlineGifUrl(text);
  if (gif) return html`<img class="chat-gif" src="${gif}" alt="GIF" referrerpolicy="no-referrer" loading="lazy">`;
  return html`<span class="chat-msg-text">${text}</span>`;
}

function reactionBarHtml(msg) {
  const reactions = (Array.isArray(msg.reactions) ? msg.reactions : []).filter((r) => r && r.emoji && Number(r.count) > 0);
  return html`<div class="chat-reactions">
    ${reactions.map((r) => html`<button class="chat-reaction${r.reactedByMe ? ' is-mine' : ''}" data-react="${r.emoji}" type="button" title="Tepkiyi değiştir">${r.emoji} <span>${Number(r.count)}</span></button>`)}
    <span class="chat-reaction-picker">${CHAT_REACTIONS.map((emoji) => html`<button class="chat-reaction-pick" data-react="${emoji}" type="button" title="${emoji + ' tepkisi ver'}">${emoji}</button>`)}</span>
  </div>`;
}

function chatBubbleHtml(msg, me) {
  const outgoing = sameName(msg.sender, me);
  const receipt = msg.is_read
    ? html`<span class="chat-receipt is-read" title="Görüldü"><i class="fa-solid fa-check-double"></i></span>`
    : html`<span class="chat-receipt" title="Gönderildi"><i class="fa-solid fa-check"></i></span>`;
  return html`<div class="chat-msg ${outgoing ? 'is-out' : 'is-in'}" data-message-id="${msg.id}">
    <div class="chat-bubble">${chatBodyHtml(String(msg.text ?? ''))}
      <div class="chat-meta"><span class="chat-time">${messageTime(msg.time)}</span>${outgoing ? receipt : ''}</div>
    </div>
    ${reactionBarHtml(msg)}
  </div>`;
}

function chatSignature(messages) {
  return JSON.stringify(messages.map((m) => [m.id, !!m.is_read, m.text, m.reactions || []]));
}

async function loadChatMessages(force) {
  const me = socialUser();
  const friend = activeChatFriend;
  if (!me || !friend || document.hidden || !$('chat-drawer')?.classList.contains('active')) return;
  const answer = await callSocial('getMessages', me, friend);
  if (!answer?.success || activeChatFriend !== friend) return;
  const messages = (Array.isArray(answer.messages) ? answer.messages : []).filter((m) => m && typeof m === 'object');
  const signature = chatSignature(messages);
  const list = $('chat-drawer-body');
  if (list && (force === true || signature !== chatState.signature)) {
    const stick = nearBottom(list);
    chatState.signature = signature;
    setHtml(list, messages.length ? messages.map((m) => chatBubbleHtml(m, me))
      : html`<div class="chat-empty">Henüz mesaj yok. Bir merhaba de! 👋</div>`);
    if (stick || chatState.justOpened) list.scrollTop = list.scrollHeight;
  }
  chatState.justOpened = false;
  if (!chatState.reloadedLists) {
    chatState.reloadedLists = true;
    loadFriends(me);
    callIfDefined('updatePlayStatsUI');
  }
}

async function onChatMessagesClick(e) {
  const me = socialUser();
  const friend = activeChatFriend;
  const react = e.target.closest('[data-react]');
  if (react && me && friend) {
    const id = Number(react.closest('[data-message-id]')?.dataset.messageId);
    react.disabled = true;
    const answer = await callSocial('reactToMessage', me, friend, id, react.dataset.react);
    react.disabled = false;
    if (answer?.success) loadChatMessages(true);
    else showFriendFeedback(answer?.message || 'Tepki eklenemedi.', true);
    return;
  }
  const join = e.target.closest('[data-join]');
  if (join) {
    callIfDefined('joinInvitedServer', join.dataset.join);
    return;
  }
  const copy = e.target.closest('[data-copy]');
  if (copy) {
    await copyTextToClipboard(copy.dataset.copy);
    showToast('Sunucu adresi kopyalandı: ' + copy.dataset.copy);
  }
}

function setFriendTypingSignal(friend, isTyping) {
  const me = socialUser();
  if (me && friend) callSocial('setFriendTyping', me, friend, !!isTyping);
}

// Sends the typing signal only when it changes.
function sendTypingState(isTyping) {
  const next = !!isTyping;
  if (!activeChatFriend || chatState.typing === next) return;
  chatState.typing = next;
  setFriendTypingSignal(activeChatFriend, next);
}

function onChatInput() {
  const input = $('chat-input');
  sendTypingState(!!input?.value);
  clearTimeout(chatState.typingTimer);
  chatState.typingTimer = setTimeout(() => sendTypingState(false), TYPING_STOP_MS);
}

async function sendChatText(text) {
  const me = socialUser();
  const friend = activeChatFriend;
  const message = String(text ?? '').trim();
  if (!me || !friend || !message) return;
  clearTimeout(chatState.typingTimer);
  sendTypingState(false);
  const answer = await callSocial('sendMessage', me, friend, message);
  if (answer?.success) loadChatMessages();
  else showFriendFeedback(answer?.message || 'Mesaj gönderilemedi.', true);
}

function sendChatMessage() {
  const input = $('chat-input');
  const text = input ? input.value.trim() : '';
  if (!text) return undefined;
  input.value = '';
  return sendChatText(text);
}

function bindChat() {
  $('chat-close-btn')?.addEventListener('click', closeChat);
  $('chat-back-btn')?.addEventListener('click', () => {
    closeChat();
    openDrawer('friends-drawer');
  });
  $('chat-invite-btn')?.addEventListener('click', () => { if (activeChatFriend) openSendInviteModal(activeChatFriend); });
  $('chat-drawer-body')?.addEventListener('click', onChatMessagesClick);
  $('chat-send-btn')?.addEventListener('click', sendChatMessage);
  const input = $('chat-input');
  input?.addEventListener('input', onChatInput);
  input?.addEventListener('keydown', (e) => { if (e.key === 'Enter') sendChatMessage(); });
}

// ---- Emoji and GIF picker ----

const gifPicker = { timer: 0, token: 0 };

function gifEndpoint(query) {
  const base = String(ZARNO_CONFIG.gif.apiBase || '').replace(/\/+$/, '');
  const key = encodeURIComponent(String(ZARNO_CONFIG.gif.key || ''));
  return query
    ? base + '/v1/search?q=' + encodeURIComponent(query) + '&key=' + key + '&limit=21'
    : base + '/v1/trending?key=' + key + '&limit=21';
}

function gifResultUrls(json) {
  const results = Array.isArray(json?.results) ? json.results : [];
  return results.map((r) => {
    const media = Array.isArray(r?.media) ? r.media[0] : null;
    return inlineGifUrl(media?.tinygif?.url || media?.gif?.url || '');
  }).filter(Boolean);
}

async function loadGifs(query) {
  const grid = $('emoji-grid');
  if (!grid) return;
  const token = ++gifPicker.token;
  grid.className = 'emoji-grid is-gifs';
  setHtml(grid, html`<div class="emoji-grid__note">GIF'ler yükleniyor...</div>`);
  let urls = null;
  try {
    await zarnoConfigReady;
    const res = await fetch(gifEndpoint(query), { referrerPolicy: 'no-referrer', credentials: 'omit' });
    urls = res.ok ? gifResultUrls(await res.json()) : null;
  } catch (e) {
    urls = null;
  }
  if (token !== gifPicker.token) return;
  if (urls === null) setHtml(grid, html`<div class="emoji-grid__note is-error">Tenor bağlantısı kurulamadı.</div>`);
  else if (!urls.length) setHtml(grid, html`<div class="emoji-grid__note">GIF bulunamadı.</div>`);
  else setHtml(grid, urls.map((url) => html`<button class="gif-tile" data-gif="${url}" type="button"><img src="${url}" alt="GIF" referrerpolicy="no-referrer" loading="lazy"></button>`));
}

function showEmojiCategory(cat) {
  clearTimeout(gifPicker.timer); // a search typed just before must not replace the new category
  document.querySelectorAll('.emoji-cat').forEach((b) => b.classList.toggle('active', b.dataset.cat === cat));
  const search = $('gif-search-input');
  const grid = $('emoji-grid');
  if (search) search.style.display = cat === 'gifs' ? '' : 'none';
  if (!grid) return;
  if (cat === 'gifs') {
    if (search) search.value = '';
    loadGifs('');
    return;
  }
  gifPicker.token += 1;
  grid.className = 'emoji-grid';
  grid.style.setProperty('--emoji-cols', String(EMOJI_PER_ROW));
  setHtml(grid, (EMOJI_SETS[cat] || []).map((emoji) => html`<button class="emoji-btn" data-emoji="${emoji}" type="button">${emoji}</button>`));
}

function closeEmojiPopover() {
  const popover = $('emoji-popover');
  if (popover) popover.style.display = 'none';
}

function bindEmojiPicker() {
  const popover = $('emoji-popover');
  if (!popover) return;
  $('emoji-toggle-btn')?.addEventListener('click', (e) => {
    e.stopPropagation();
    const open = popover.style.display === 'none';
    popover.style.display = open ? 'flex' : 'none';
    if (open && !$('emoji-grid')?.children.length) showEmojiCategory('smileys');
  });
  $('emoji-close-btn')?.addEventListener('click', closeEmojiPopover);
  document.addEventListener('click', (e) => {
    if (popover.style.display !== 'none' && !popover.contains(e.target) && !e.target.closest('#emoji-toggle-btn')) closeEmojiPopover();
  });
  popover.querySelectorAll('.emoji-cat').forEach((b) => b.addEventListener('click', () => showEmojiCategory(b.dataset.cat)));
  $('emoji-grid')?.addEventListener('click', (e) => {
    const emoji = e.target.closest('[data-emoji]');
    const gif = e.target.closest('[data-gif]');
    const input = $('chat-input');
    if (emoji && input) {
      input.value += emoji.dataset.emoji;
      input.focus();
    } else if (gif) {
      closeEmojiPopover();
      sendChatText(gif.dataset.gif);
    }
  });
  $('gif-search-input')?.addEventListener('input', (e) => {
    clearTimeout(gifPicker.timer);
    const query = e.target.value.trim();
    gifPicker.timer = setTimeout(() => loadGifs(query), GIF_SEARCH_DELAY_MS);
  });
}

// ---- Game invitations ----

function openSendInviteModal(friend) {
  if (refuseOffline('Çevrimdışı modda oyun daveti gönderilemez.')) return;
  const overlay = $('invite-send-overlay');
  const name = String(friend ?? '').trim();
  if (!overlay || !name) return;
  overlay.dataset.friend = name;
  const sub = $('invite-send-sub');
  if (sub) sub.textContent = name + ' kullanıcısına tek tıkla katıl daveti gönder';
  const host = getNetworkGameHost();
  const current = String(globalThis.currentPresenceServer ?? '').trim();
  const presets = [];
  if (current && !sameName(current, host)) presets.push({ label: 'Bulunduğun Sunucu (' + current + ')', address: current });
  presets.push({ label: 'Zarno Network (' + host + ')', address: host });
  setHtml($('invite-send-presets'), presets.map((p, i) => html`<button class="invite-chip${i === 0 ? ' active' : ''}" data-address="${p.address}" type="button">${p.label}</button>`));
  const address = $('invite-send-address');
  if (address) address.value = presets[0].address;
  overlay.style.display = 'flex';
}

function closeSendInviteModal() {
  const overlay = $('invite-send-overlay');
  if (overlay) overlay.style.display = 'none';
}

async function submitSendInvite() {
  const me = socialUser();
  const friend = $('invite-send-overlay')?.dataset.friend;
  if (!me || !friend) return;
  const address = $('invite-send-address')?.value.trim() || getNetworkGameHost();
  const answer = await runFriendAction(callSocial('inviteFriend', me, friend, address), friend + ' davet edildi.', 'Davet gönderilemedi.');
  if (!answer?.success) return;
  closeSendInviteModal();
  if (activeChatFriend && sameName(activeChatFriend, friend)) loadChatMessages();
}

function bindSendInviteDialog() {
  $('invite-send-presets')?.addEventListener('click', (e) => {
    const chip = e.target.closest('[data-address]');
    if (!chip) return;
    document.querySelectorAll('.invite-chip').forEach((c) => c.classList.toggle('active', c === chip));
    const address = $('invite-send-address');
    if (address) address.value = chip.dataset.address;
  });
  $('invite-send-btn')?.addEventListener('click', submitSendInvite);
  $('invite-send-cancel-btn')?.addEventListener('click', closeSendInviteModal);
  $('invite-send-close-btn')?.addEventListener('click', closeSendInviteModal);
}

function inviteKey(invite) {
  const id = invite?.id;
  if (id !== undefined && id !== null && String(id) !== '') return { key: String(id), derived: false };
  return { key: String(invite?.fromUsername ?? '') + ':' + String(invite?.serverName ?? ''), derived: true };
}

function readDismissedInvites() {
  const list = readStoredJson('zarno-dismissed-invites', []);
  return Array.isArray(list) ? list.map(String) : [];
}

// A key made from sender and server stays dismissed only while that invitation is pending, so the
// same friend can invite to the same server again later.
function forgetEndedDerivedInvites(invites) {
  const pending = new Set(invites.map((inv) => inviteKey(inv).key));
  const derivedGone = (key) => key.startsWith('derived:') && !pending.has(key.slice('derived:'.length));
  const dismissed = readDismissedInvites();
  const kept = dismissed.filter((key) => !derivedGone(key));
  if (kept.length !== dismissed.length) writeStoredJson('zarno-dismissed-invites', kept);
  for (const key of [...shownInviteIds]) if (derivedGone(key)) shownInviteIds.delete(key);
}

function storedInviteKey(invite) {
  const { key, derived } = inviteKey(invite);
  return derived ? 'derived:' + key : key;
}

function dismissInvite(storedKey, card) {
  const list = readDismissedInvites().filter((k) => k !== storedKey).concat([storedKey]).slice(-DISMISSED_INVITES_KEPT);
  writeStoredJson('zarno-dismissed-invites', list);
  card?.remove();
}

function inviteToastHtml(invite, storedKey) {
  const sender = String(invite.fromUsername || '').trim() || 'Arkadaşın';
  const server = String(invite.serverName || '').trim() || getNetworkGameHost();
  return html`<div class="game-invite-toast" data-invite-key="${storedKey}" data-sender="${sender}" data-server="${server}">
    <img class="game-invite-toast__avatar" src="${avatarUrl('avatar', sender, 40)}" alt="">
    <div class="game-invite-toast__body">
      <div class="game-invite-toast__title">${sender + ' seni oyuna davet etti!'}</div>
      <div class="game-invite-toast__server"><i class="fa-solid fa-server"></i> ${server}</div>
      <div class="game-invite-toast__actions">
        <button class="accent-btn" data-invite-action="join" type="button">Tek Tıkla Katıl</button>
        <button class="ghost-btn" data-invite-action="chat" type="button">Sohbet</button>
      </div>
    </div>
    <button class="icon-btn game-invite-toast__close" data-invite-action="close" type="button" title="Kapat"><span class="win-btn__glyph">&#215;</span></button>
  </div>`;
}

function processIncomingGameInvites(invites) {
  const stack = $('game-invite-toast-stack');
  const list = (Array.isArray(invites) ? invites : []).filter((inv) => inv && typeof inv === 'object');
  forgetEndedDerivedInvites(list);
  if (!stack) return;
  const dismissed = new Set(readDismissedInvites());
  for (const invite of list.slice(0, INVITES_SHOWN_AT_ONCE)) {
    const key = storedInviteKey(invite);
    if (dismissed.has(key) || invite.isRead || shownInviteIds.has(key)) continue;
    shownInviteIds.add(key);
    stack.insertAdjacentHTML('beforeend', String(inviteToastHtml(invite, key)));
  }
}

function onInviteToastClick(e) {
  const button = e.target.closest('[data-invite-action]');
  const card = e.target.closest('.game-invite-toast');
  if (!button || !card) return;
  dismissInvite(card.dataset.inviteKey, card);
  const action = button.dataset.inviteAction;
  if (action === 'join') callIfDefined('joinInvitedServer', card.dataset.server);
  else if (action === 'chat') openChat(card.dataset.sender, 'online', '');
}

// ---- Shoutbox ----

function shoutboxFields(m) {
  return {
    id: m.id,
    user: String(m.username ?? m.sender ?? ''),
    text: String(m.message ?? m.text ?? ''),
    time: m.created_at ?? m.time ?? '',
  };
}

function shoutboxRowHtml(m, me) {
  const mine = !!me && sameName(m.user, me);
  return html`<div class="shoutbox-msg${mine ? ' is-me' : ''}">
    ${mine ? '' : html`<img class="shoutbox-msg__avatar" src="${avatarUrl('avatar', m.user || 'MHF_Steve', 32)}" alt="" loading="lazy" data-fallback="1">`}
    <div class="shoutbox-msg__body">
      <div class="shoutbox-msg__head"><span class="shoutbox-msg__author">${m.user}</span><span class="shoutbox-msg__time">${messageTime(m.time)}</span></div>
      <div class="shoutbox-msg-text">${m.text}</div>
    </div>
  </div>`;
}

async function loadShoutboxMessages() {
  if (isOfflineSession()) return;
  const answer = await callSocial('getShoutboxMessages');
  if (!answer || !Array.isArray(answer.messages)) return;
  const messages = answer.messages.filter((m) => m && typeof m === 'object').map(shoutboxFields);
  const empty = $('shoutbox-empty');
  if (empty) empty.style.display = messages.length ? 'none' : '';
  $('shoutbox-drawer-body')?.classList.toggle('is-empty', !messages.length);
  const lines = messages.map((m) => m.id + '|' + m.user + '|' + m.text + '|' + m.time);
  const signature = lines.join('\n');
  if (signature === shoutboxState.signature) return;
  const list = $('shoutbox-drawer-body');
  if (!list) return;
  const seen = shoutboxState.lines;
  const stick = nearBottom(list) || seen.size === 0;
  shoutboxState.signature = signature;
  shoutboxState.lines = new Set(lines);
  const me = getStoredSession()?.username;
  setHtml(list, messages.map((m) => shoutboxRowHtml(m, me)));
  if (stick) list.scrollTop = list.scrollHeight;
  // The server sends only the newest messages, so a full room never gets longer: new messages are
  // the ones not seen before.
  if (seen.size) addToShoutboxBadge(lines.filter((line) => !seen.has(line)).length);
}

// Counts unseen messages on the rail while the drawer is closed.
function addToShoutboxBadge(newMessages) {
  const badge = $('shoutbox-badge');
  if (!badge || newMessages <= 0 || $('shoutbox-drawer')?.classList.contains('active')) return;
  const shown = badge.style.display === 'none' ? 0 : Number(badge.textContent) || 0;
  badge.textContent = String(shown + newMessages);
  badge.style.display = '';
}

function stopShoutboxOpenPoll() {
  clearInterval(shoutboxState.openTimer);
  shoutboxState.openTimer = 0;
}

function toggleShoutbox() {
  if (refuseOffline('Küresel sohbet çevrimdışı modda kullanılamaz!')) return;
  const drawer = $('shoutbox-drawer');
  if (!drawer) return;
  if (drawer.classList.contains('active')) {
    closeDrawer('shoutbox-drawer');
    stopShoutboxOpenPoll();
    return;
  }
  const badge = $('shoutbox-badge');
  if (badge) badge.style.display = 'none';
  openDrawer('shoutbox-drawer');
  loadShoutboxMessages();
  stopShoutboxOpenPoll();
  shoutboxState.openTimer = setInterval(() => {
    if (!$('shoutbox-drawer')?.classList.contains('active')) return stopShoutboxOpenPoll();
    if (!document.hidden) loadShoutboxMessages();
    return undefined;
  }, SHOUTBOX_OPEN_MS);
}

async function sendShoutbox() {
  const input = $('shoutbox-input');
  const text = input ? input.value.trim() : '';
  if (!text) return;
  const session = getStoredSession();
  if (!session?.username) {
    showToast('Lütfen önce giriş yapın!', 'error');
    return;
  }
  input.value = '';
  try {
    const answer = await window.electronAPI.sendShoutboxMessage(session.username, text);
    if (answer?.success) loadShoutboxMessages();
    else showToast('Hata: ' + (answer?.message || 'Bilinmeyen hata'), 'error');
  } catch (e) {
    showToast('Bağlantı hatası!', 'error');
  }
}

function bindShoutbox() {
  $('shoutbox-toggle-btn')?.addEventListener('click', toggleShoutbox);
  $('shoutbox-send-btn')?.addEventListener('click', sendShoutbox);
  $('shoutbox-input')?.addEventListener('keydown', (e) => { if (e.key === 'Enter') sendShoutbox(); });
  // Broken avatar images fall back to Steve (once).
  $('shoutbox-drawer-body')?.addEventListener('error', (e) => {
    const img = e.target;
    if (img.tagName !== 'IMG' || img.dataset.fallback !== '1') return;
    img.dataset.fallback = '0';
    img.src = avatarUrl('avatar', 'MHF_Steve', 32);
  }, true);
  setInterval(() => { if (!document.hidden && !isOfflineSession()) loadShoutboxMessages(); }, SHOUTBOX_BACKGROUND_MS);
}

// ---- Clearing ----

function clearSocialStateOnOffline() {
  stopFriendLoops();
  clearTimeout(friendsLoadRetryTimer);
  friendsLoadRetryTimer = 0;
  clearInterval(chatMessagesInterval);
  chatMessagesInterval = 0;
  clearTimeout(chatState.typingTimer);
  activeFriendsUser = null;
  activeChatFriend = null;
  chatState.friend = null;
  chatState.signature = null;
  lastFriendsListState = [];
  // The invitations were the signed-out user's; cards left on screen would still join or chat.
  window.__zarnoLastPendingInvites = [];
  shownInviteIds.clear();
  setHtml($('game-invite-toast-stack'), '');
  closeDrawer('friends-drawer');
  closeDrawer('chat-drawer');
  closeAddFriendModal();
  const badge = $('friends-badge');
  if (badge) {
    badge.textContent = '0';
    badge.style.display = 'none';
  }
  ['online-friends-list', 'offline-friends-list', 'friend-requests-list', 'blocked-users-list', 'chat-drawer-body'].forEach((id) => setHtml($(id), ''));
  homeFriendsCard.friends = [];
  homeFriendsCard.requests = [];
  window.renderHomeFriendsCard(null, [], []);
  callIfDefined('syncProfileAccess', false);
}

function initSocial() {
  bindFriendsDrawer();
  bindAddFriendDialog();
  bindHomeFriendsCard();
  bindChat();
  bindEmojiPicker();
  bindSendInviteDialog();
  $('game-invite-toast-stack')?.addEventListener('click', onInviteToastClick);
  bindShoutbox();
  const user = socialUser();
  if (user) loadFriends(user);
  else window.renderHomeFriendsCard(null, [], []);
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
runStartupStep('session', () => {
  showInitialAuthState();
  bindAuthOverlay();
  bindWebSsoModal();
  initSessionAndAuth().catch((err) => console.error('[Zarno] session start failed', err));
  syncSavedAccountsToDisk();
  subscribeSessionEvents();
});
runStartupStep('tabs', bindNavTabs);
runStartupStep('settings', () => {
  restoreSettings();
  bindSettingsView();
  bindChangelogPane();
  subscribeSettingsEvents();
  startAutoUpdateChecks();
  return loadSystemInformation();
});
runStartupStep('shell-controls', bindShellControls);
runStartupStep('splash', hookSplashFinish);
runStartupStep('log-console', bindLogConsoleDialog);
runStartupStep('versions-ui', bindVersionsUI);
runStartupStep('versions', populateVersionUI);
runStartupStep('play-button', bindPlayButton);
runStartupStep('launch-events', subscribeLaunchEvents);
runStartupStep('game-console', bindGameConsole);

document.addEventListener('DOMContentLoaded', () => {
  runStartupStep('account-bindings', () => {
    bindAccountPopover();
    bindAccountManager();
    bindAccountsPane();
  });
  runStartupStep('particles', scheduleBackgroundParticles);
  runStartupStep('eula', initEulaGate);
  runStartupStep('changelog', loadChangelogUI);
  runStartupStep('accounts-pane', renderAccountsPageUI);
  runStartupStep('appearance', initAppearance);
  runStartupStep('deferred-theme', () => { if (localStorage.getItem('zarno-settings')) applyTheme(localStorage.getItem('zarno-selected-accent') || ''); });
  runStartupStep('version-label', loadClientVersionLabel);
  runStartupStep('mods-manager', initModsManagerUI);
  runStartupStep('gallery', initGallery);
  runStartupStep('crash-analyzer', bindCrashAnalyzer);
  runStartupStep('add-version', bindAddVersionDialog);
  runStartupStep('home-version-picker', bindHomeVersionPicker);
  runStartupStep('performance-monitor', initPerformanceMonitor);
  runStartupStep('play-stats', initPlayStats);
  runStartupStep('home-dashboard', initHomeDashboard);
  runStartupStep('social', initSocial);
});
