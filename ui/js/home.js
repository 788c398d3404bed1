// Home dashboard and skin viewers: news, player count, status pill, community links, 3D skins.

import {
  $, avatarUrl, fetchJson, getNetworkGameHost, getStoredSession, html, NEWS_CARD_WIDTH, rawHtml, safeUrl, setHtml,
  sizedImage, ZARNO_CONFIG, zarnoConfigReady,
} from './core.js';
import { sessionState, setText } from './session-store.js';
import { onSessionChange } from './session.js';
import { isShown } from './shell.js';
import { showBodyRender } from './sign-in.js';

/* ======================================================================
 * Home dashboard and skin viewers
 * ====================================================================== */

const HOME_NEWS_REFRESH_MS = 60000;
const HOME_PLAYERS_REFRESH_MS = 60000;
const HOME_STATUS_REFRESH_MS = 45000;
const HOME_FALLBACK_PLAYERS = 48;
const SHOWCASE_SPEED = 0.42;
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

export const homeState = { activePlayerNames: [], showcase: null, showcaseToken: 0, showcaseRetries: 0, authViewer: null, authObserver: null,
  showcaseWanted: false, authViewerWanted: null, authViewerSeen: false, authFrame: 0, newsSignature: '' };

function whileVisible(fn) {
  return () => { if (document.visibilityState !== 'hidden') fn(); };
}

// A day and month name in the text ("3 Ağustos"), or ''.
export function newsDateOf(text) {
  const match = NEWS_DATE_RE.exec(String(text ?? ''));
  return match ? match[2] + ' ' + match[3] : '';
}

function newsCard(item, index) {
  const title = String(item.title ?? '').split('\n')[0].trim() || 'Zarno Network Duyuru';
  const desc = String(item.desc ?? '').trim() || 'Zarno Network hakkında en güncel gelişmeler ve yama notları.';
  const date = newsDateOf([item.title, item.desc, item.date].join(' '));
  const badge = (index === 0 ? 'Duyuru' : 'Güncelleme') + (date ? ' · ' + date : '');
  const image = sizedImage(index % 2 === 0 ? 'assets/versions/2.png' : 'assets/versions/3.png', NEWS_CARD_WIDTH);
  return html`<article class="news-card-bento" style="background-image: url('${image}')">
    <span class="news-card-badge">${badge}</span><div class="news-card-title">${title}</div><div class="news-card-desc">${desc}</div></article>`;
}

// The same two news again leave the cards as they are: the minute's refresh would only lay them out anew.
function renderNews(items) {
  const box = $('news-container');
  if (!box) return;
  const shown = items.slice(0, 2).map((item) => (item && typeof item === 'object' ? item : {}));
  const signature = JSON.stringify(shown);
  const onlyCards = [...box.children].every((el) => el.classList.contains('news-card-bento'));
  if (onlyCards && box.children.length && signature === homeState.newsSignature) return;
  homeState.newsSignature = signature;
  setHtml(box, shown.map(newsCard));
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
  return fetchJson(ZARNO_CONFIG[key].replace(/\/+$/, '') + path + encodeURIComponent(getNetworkGameHost()), { cache: 'no-store' });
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

export function syncHomeSpotlightIdentity() {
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
  showBodyRender(img, showcaseUser());
  img.classList.add('is-visible');
}

function skinLibrary() {
  const lib = window.skinview3d;
  return lib && typeof lib.SkinViewer === 'function' ? lib : null;
}

// Keeps a viewer at its box's size (sizes of 10 px or less are ignored: the box is hidden).
function observeViewerSize(viewer, box, onResized = () => {}) {
  if (typeof ResizeObserver !== 'function' || !box) return null;
  const observer = new ResizeObserver(() => {
    const { width, height } = box.getBoundingClientRect();
    if (width <= 10 || height <= 10) return;
    viewer.setSize(Math.round(width), Math.round(height));
    onResized();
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

export async function initHomeSkinShowcase() {
  const lib = skinLibrary();
  const canvas = $('home-3d-skin-canvas');
  const stage = $('home-skin-stage');
  const fallback = $('home-skin-fallback-img');
  if (!lib || !canvas || !stage) return false;
  // A WebGL context and its frames only once the showcase can be seen.
  if (!homeState.showcase && !showcaseSeeable()) {
    homeState.showcaseWanted = true;
    return false;
  }
  homeState.showcaseWanted = false;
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
  if (homeState.showcase || homeState.showcaseWanted || homeState.showcaseRetries >= SHOWCASE_RETRIES) return;
  homeState.showcaseRetries += 1;
  initHomeSkinShowcase();
  setTimeout(retryHomeSkinShowcase, SHOWCASE_RETRY_MS);
}

// The sign-in viewer stands still, so it is drawn only when what it shows changes (its skin or cape
// arrives, its box is resized, the user turns it) and when it comes into sight: the library's own loop
// would draw it again every frame. It keeps its drawing buffer: WebKit without compositing otherwise
// shows a WebGL canvas one frame late, so the one frame of a change would reach the screen only with
// the next change.
function drawAuthViewer() {
  if (!homeState.authViewer || homeState.authFrame || !homeState.authViewerSeen) return;
  homeState.authFrame = requestAnimationFrame(() => {
    homeState.authFrame = 0;
    const viewer = homeState.authViewer;  // a viewer made meanwhile takes the frame
    if (!viewer || !homeState.authViewerSeen) return;
    viewer.controls.update();
    viewer.render();
  });
}

export function initAuthSkinViewer(username) {
  const lib = skinLibrary();
  const canvas = $('auth-skin-canvas');
  let name = String(username ?? '').trim();
  if (!name || name === 'ZarnoSkin1') name = 'Steve';
  if (!lib || !canvas) return;
  if (!authViewerSeeable()) {
    homeState.authViewerWanted = name;
    return;
  }
  homeState.authViewerWanted = null;
  homeState.authObserver?.disconnect();
  homeState.authViewer?.dispose();
  homeState.authViewer = null;
  // The flat picture stands in until this name's figure has its skin, then the figure alone shows.
  const stage = $('auth-skin-stage');
  stage?.classList.remove('is-3d-ready');
  const custom = name === 'Steve' ? safeUrl(localStorage.getItem('zarno-custom-skin')) : '';
  const box = canvas.parentElement;
  const rect = box ? box.getBoundingClientRect() : { width: 0, height: 0 };
  try {
    const viewer = new lib.SkinViewer({ canvas, width: Math.round(rect.width) || 260, height: Math.round(rect.height) || 340,
      renderPaused: true, preserveDrawingBuffer: true });
    viewer.autoRotate = false;
    viewer.animation = null;
    viewer.camera.position.set(0, 2, 48);
    viewer.camera.lookAt(0, 0, 0);
    viewer.controls.addEventListener('change', drawAuthViewer);
    const skin = Promise.resolve(viewer.loadSkin(custom || avatarUrl('skin', name)));
    skin.then(() => { if (homeState.authViewer === viewer) stage?.classList.add('is-3d-ready'); }, () => {});
    const loads = [skin];
    if (name !== 'Steve') {
      loads.push(viewer.loadCape(ZARNO_CONFIG.webOrigin.replace(/\/+$/, '') + '/uploads/capes/' + encodeURIComponent(name.toLowerCase()) + '.png'));
    }
    loads.forEach((load) => Promise.resolve(load).then(drawAuthViewer, () => {}));
    homeState.authViewer = viewer;
    homeState.authObserver = observeViewerSize(viewer, box, drawAuthViewer);
    drawAuthViewer();
  } catch (err) {
    console.error('[Zarno] sign-in skin viewer failed:', err);
  }
  syncSkinViewersActiveState();
}

// What stands over the page: a dialog with its backdrop, an open side drawer.
const COVERS = '.modal-overlay, .side-drawer';

function canvasLaidOut(canvas) {
  return !!canvas && canvas.isConnected && canvas.getClientRects().length > 0;
}

function coversCanvas(cover, canvas) {
  if (cover.contains(canvas)) return false;
  return cover.classList.contains('side-drawer') ? cover.matches('.active, .is-open') : isShown(cover);
}

// A moving figure turns only while it can be seen: the window is visible, its view or pane is shown and
// no dialog or drawer stands over the page (whichever code opened it).
function figureSeeable(canvas) {
  return document.visibilityState !== 'hidden' && canvasLaidOut(canvas)
    && ![...document.querySelectorAll(COVERS)].some((cover) => coversCanvas(cover, canvas));
}

function showcaseSeeable() { return figureSeeable($('home-3d-skin-canvas')); }

// The sign-in viewer waits while the first-start agreement covers the sign-in form.
function authViewerSeeable() {
  return document.visibilityState !== 'hidden' && !isShown($('eula-overlay')) && canvasLaidOut($('auth-skin-canvas'));
}

function setFigureMoving(viewer, moving) {
  viewer.renderPaused = !moving;
  viewer.autoRotate = moving;
  if (viewer.animation) viewer.animation.speed = moving ? SHOWCASE_SPEED : 0;
}

// Each viewer draws only while it can be seen, and is made the first time it can be.
export function syncSkinViewersActiveState() {
  const visible = document.visibilityState !== 'hidden';
  const showcase = homeState.showcase;
  if (showcase) {
    setFigureMoving(showcase, showcaseSeeable());
  } else if (homeState.showcaseWanted && showcaseSeeable()) {
    initHomeSkinShowcase();
  }
  if (homeState.authViewerWanted !== null && authViewerSeeable()) initAuthSkinViewer(homeState.authViewerWanted);
  const authSeen = visible && canvasLaidOut($('auth-skin-canvas'));
  const cameIntoSight = authSeen && !homeState.authViewerSeen;
  homeState.authViewerSeen = authSeen;
  if (cameIntoSight) drawAuthViewer();
  const pane = sessionState.accountsPaneViewer;
  if (pane) setFigureMoving(pane, figureSeeable($('acc-pane-skin-canvas')));
}

// Every dialog and drawer is watched, so one shown or opened by any code (signing out brings the sign-in
// screen over the settings, for one) pauses the figures under it.
function observeSkinViewerCovers() {
  const observer = new MutationObserver(syncSkinViewersActiveState);
  document.querySelectorAll(COVERS).forEach((el) => observer.observe(el, { attributes: true, attributeFilter: ['class', 'style'] }));
  document.addEventListener('visibilitychange', syncSkinViewersActiveState);
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') setTimeout(syncSkinViewersActiveState, 0); });
}

// The 3D viewer library loads on its own (async); viewers wanted before it came start once it is there.
function onSkinViewReady() {
  initHomeSkinShowcase();
  initAuthSkinViewer(localStorage.getItem('zarno-last-username') || 'Steve');
}
// It may have loaded before this module ran. The start waits until every module has run: the viewers
// use modules that come after this one.
if (skinLibrary()) queueMicrotask(onSkinViewReady);
else $('skinview3d-lib')?.addEventListener('load', onSkinViewReady, { once: true });
onSessionChange(() => initHomeSkinShowcase());

export function initHomeDashboard() {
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
}
