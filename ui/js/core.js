// Page-wide configuration and helpers: network values, escaping and safe rendering, toast, confirmation,
// storage.

/* ======================================================================
 * 1. Configuration
 * ====================================================================== */

// Build-time network values reach the page through config.json ("network"); these placeholders
// hold until it has been read.
export const ZARNO_CONFIG = {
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

export const zarnoConfigReady = fetch('config.json', { cache: 'no-store' })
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

export function getNetworkGameHost() { return ZARNO_CONFIG.gameHost; }

// Address of an image of the public avatar service, e.g. avatarUrl('helm', name, 100).
export function avatarUrl(kind, name, size) {
  const who = encodeURIComponent(String(name || 'MHF_Steve'));
  return ZARNO_CONFIG.avatarBase + kind + '/' + who + (size ? '/' + size : '');
}

// The launcher's own pictures for when the avatar service cannot be reached (offline, service down):
// Steve's body for the full-figure renders, his face for every head.
const AVATAR_PLACEHOLDERS = { body: 'assets/skin-placeholder.svg', head: 'assets/head-placeholder.svg' };
const AVATAR_BODY_KINDS = /^(armor\/body|bust)\//;

// The local picture standing in for an address of the avatar service; '' for any other address.
function avatarPlaceholder(address) {
  const base = ZARNO_CONFIG.avatarBase;
  const text = String(address ?? '');
  if (!text.startsWith(base)) return '';
  return AVATAR_BODY_KINDS.test(text.slice(base.length)) ? AVATAR_PLACEHOLDERS.body : AVATAR_PLACEHOLDERS.head;
}

// WebKit shrinks a picture with an empty alt that failed to nothing, and keeps it so when its next
// address loads: a new box (display off and on) takes the size the page gives it again.
function rebuildPictureBox(img) {
  const shown = img.style.display;
  img.style.display = 'none';
  void img.offsetWidth;
  img.style.display = shown;
}

// A picture that fails moves on to the address its data-fallback names (once); a picture of the
// avatar service then gives way to the launcher's own.
function onPictureFailed(e) {
  const img = e.target;
  if (!(img instanceof HTMLImageElement)) return;
  const next = img.dataset.fallback || avatarPlaceholder(img.src);
  if (!next) return;
  delete img.dataset.fallback;
  img.addEventListener('load', () => rebuildPictureBox(img), { once: true });
  img.src = next;
}

// One listener for every picture of the page, whenever and however it was made (load errors do not
// bubble, but they pass the document on their way down).
export function bindPictureFallbacks() {
  document.addEventListener('error', onPictureFailed, true);
}

/* ======================================================================
 * 2. Page-wide helpers
 * ====================================================================== */

export function $(id) { return document.getElementById(id); }

// A picture is decoded at the size of its file whatever size it is shown at, so the big built-in
// pictures have smaller copies (scripts/make-image-sizes; same widths and pictures): the smallest
// copy at least cssWidth device pixels wide, else the picture itself.
const SIZED_IMAGE_WIDTHS = [192, 640, 1440];
const SIZED_IMAGE_SOURCES = /^(assets\/versions\/([1-9]|1[0-2])\.png|wallpaper-pop\.jpg)$/;

export function sizedImage(address, cssWidth) {
  const source = ownPagePath(address);
  if (!SIZED_IMAGE_SOURCES.test(source)) return String(address ?? '');
  const needed = cssWidth * (window.devicePixelRatio || 1);
  const width = SIZED_IMAGE_WIDTHS.find((w) => w >= needed);
  return width ? 'assets/sized/' + width + '/' + source : source;
}

// The page-relative path of an address on the page's own origin (as safeUrl writes it), else the text.
function ownPagePath(address) {
  const text = String(address ?? '');
  try {
    const url = new URL(text, location.href);
    if (url.protocol === location.protocol && url.host === location.host) return url.pathname.replace(/^\//, '');
  } catch (e) { /* unparsable */ }
  return text;
}

// The widest each kind of card shows its picture (style.css, in a maximised window).
export const NEWS_CARD_WIDTH = 520;
export const WALLPAPER_CARD_WIDTH = 360;
export const VERSION_STAGE_WIDTH = 400;
export const VERSION_THUMB_WIDTH = 74;

// Width a picture needs to cover the window-sized backdrop (4 % larger than the window) and the
// home hero; banners are about 1.9 times as wide as high.
export function windowPictureWidth() {
  return Math.max(window.innerWidth, window.innerHeight * 1.9) * 1.04;
}

export function escapeHtml(text) {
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
export function rawHtml(markup) { return new SafeHtml(String(markup)); }

function renderHtmlValue(value) {
  if (value instanceof SafeHtml) return value.value;
  if (Array.isArray(value)) return value.map(renderHtmlValue).join('');
  if (value === null || value === undefined || value === false) return '';
  return escapeHtml(value);
}

// Template tag that escapes every interpolated value unless it is SafeHtml (or an array of them):
//   el.innerHTML = html`<b>${user.name}</b>`;
export function html(strings, ...values) {
  let out = strings[0];
  values.forEach((value, i) => { out += renderHtmlValue(value) + strings[i + 1]; });
  return new SafeHtml(out);
}

// Sets an element's markup; plain text is escaped.
export function setHtml(el, content) {
  if (el) el.innerHTML = renderHtmlValue(content);
}

// Image and link addresses from outside: only http(s), data images and page-relative paths pass.
export function safeUrl(url, fallback = '') {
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
export function webAddress(url) {
  try {
    const parsed = new URL(String(url ?? '').trim());
    return parsed.protocol === 'http:' || parsed.protocol === 'https:' ? parsed.href : '';
  } catch (e) {
    return '';
  }
}

// Why a request of the page failed, as far as the engine tells (WebKit says "Load failed", Chromium
// "Failed to fetch", with details only sometimes), in the user's language.
const FETCH_FAILURE_REASONS = [
  [/resolve|not be found|not found|name_not_resolved|dns|unknown host|hostname/i, 'Sunucu adı çözümlenemedi; internet bağlantınızı kontrol edin.'],
  [/refused/i, 'Sunucu bağlantıyı reddetti.'],
  [/timed? ?out|timeout/i, 'Bağlantı zaman aşımına uğradı.'],
  [/certificate|ssl|tls/i, 'Sunucunun güvenlik sertifikası doğrulanamadı.'],
  [/too large|too big|exceed/i, 'Yanıt izin verilen boyuttan büyük.'],
  [/abort|cancel|interrupt|lost|reset|closed/i, 'Bağlantı yarıda kesildi.'],
];
const FETCH_FAILURE_DEFAULT = 'Sunucuya bağlanılamadı; internet bağlantınızı kontrol edin.';

// The Turkish reason for a failed fetch; the engine's own text stays in the console.
export function fetchFailureText(err) {
  const technical = String(err?.message ?? err ?? '');
  console.warn('[Zarno] request failed:', err?.name || 'Error', technical);
  const known = FETCH_FAILURE_REASONS.find(([pattern]) => pattern.test(technical));
  return known ? known[1] : FETCH_FAILURE_DEFAULT;
}

// JSON from an outside service: a failed request, an answer other than 2xx or one that is not JSON
// throws an Error whose message is the Turkish reason, ready to show.
export async function fetchJson(url, options) {
  let res;
  try {
    res = await fetch(url, options);
  } catch (err) {
    throw new Error(fetchFailureText(err));
  }
  if (!res.ok) {
    console.warn('[Zarno] request answered HTTP', res.status, String(url));
    throw new Error('Sunucu hata yanıtı verdi (HTTP ' + res.status + ').');
  }
  try {
    return await res.json();
  } catch (err) {
    if (!(err instanceof SyntaxError)) throw new Error(fetchFailureText(err));
    console.warn('[Zarno] unreadable answer from', String(url), err.message);
    throw new Error('Sunucunun yanıtı okunamadı.');
  }
}

export function readStoredJson(key, fallback) {
  try {
    const raw = localStorage.getItem(key);
    if (raw === null) return fallback;
    const value = JSON.parse(raw);
    return value === null || value === undefined ? fallback : value;
  } catch (e) {
    return fallback;
  }
}

export function writeStoredJson(key, value) {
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
export function showToast(message, type = 'success') {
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

export function showConfirm(message, title = 'ONAY', opts = {}) {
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
  okBtn.classList.toggle('accent-btn--danger', opts.danger === true);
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
      okBtn.classList.remove('accent-btn--danger');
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
export function isOfflineSession() {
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

export function getStoredSession() {
  const session = readStoredJson('zarno-session', null);
  return session && typeof session === 'object' ? session : null;
}

export function sameName(a, b) {
  return String(a ?? '').trim().toLowerCase() === String(b ?? '').trim().toLowerCase();
}
