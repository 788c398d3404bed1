// Launch and game console: Play flow, launch events, joining a server, the console view.

import {
  $, getNetworkGameHost, getStoredSession, html, readStoredJson, setHtml, showConfirm, showToast, webAddress,
  ZARNO_CONFIG,
} from './core.js';
import { openCrashAnalyzerModal, updatePlayStatsUI } from './diagnostics.js';
import { loadFriends, pingPresence } from './friends.js';
import { syncSkinViewersActiveState } from './home.js';
import { hasOnlineSession, setText } from './session-store.js';
import { clickTab, copyTextToClipboard } from './shell.js';
import { openAuthModal } from './sign-in.js';
import { getActiveVersionFullId, isProtectedZarnoPack, ZARNO_PACK_FULL_ID } from './versions.js';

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
export const DEFAULT_GAME_PORT = 25565;

// What the game is doing, for the friends feature's presence.
let currentPresenceActivity = 'menu';
let currentPresenceServer = '';

export function getCurrentPresence() { return { activity: currentPresenceActivity, server: currentPresenceServer }; }
// The server the next start joins (quick play), taken by that start.
let pendingJoinServer = null;

export function getPendingJoinServer() { return pendingJoinServer; }
export function setPendingJoinServer(address) { pendingJoinServer = address; }

// The stored settings object of the settings feature.
export function readStoredSettings() {
  const settings = readStoredJson('zarno-settings', {});
  return settings && typeof settings === 'object' && !Array.isArray(settings) ? settings : {};
}

// Memory as the launch request carries it: gigabytes (stored megabytes are rounded to GB).
export function launchRamGb(ram) {
  const value = Number(ram);
  if (!Number.isFinite(value) || value <= 0) return 4;
  return value >= 1024 ? Math.round(value / 1024) : value;
}

function onlineUsername() {
  return hasOnlineSession() ? getStoredSession().username : '';
}

function selectedVersionFullId() {
  return $('version-select')?.value || getActiveVersionFullId() || localStorage.getItem('zarno-selected-version') || ZARNO_PACK_FULL_ID;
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
  const pending = pendingJoinServer || null;
  pendingJoinServer = null;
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

export function setLaunchStatus(text, color) {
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
  if (user) pingPresence(user);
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
    if (user) loadFriends(user);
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

export function subscribeLaunchEvents() {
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

export function bindPlayButton() {
  const btn = $('play-btn');
  if (!btn) return;
  btn.addEventListener('click', launchSelectedVersion);
  const observer = new MutationObserver(syncPlayButtonState);
  observer.observe(btn, { attributes: true, attributeFilter: ['disabled'], childList: true, characterData: true, subtree: true });
  const status = $('launch-status');
  if (status) observer.observe(status, { childList: true, characterData: true, subtree: true });
}

// ---- Joining a server ----

export function normalizeInviteServerAddress(raw) {
  const address = String(raw ?? '').trim();
  const lower = address.toLowerCase();
  return !address || lower === 'zarno network' || lower === 'zarno' || lower === 'morvadi' ? getNetworkGameHost() : address;
}

export async function joinInvitedServer(raw) {
  const address = normalizeInviteServerAddress(raw);
  if (isGameRunning()) {
    await copyTextToClipboard(address);
    showToast('Oyun açık! Sunucu adresi (' + address + ') panoya kopyalandı; Çok Oyunculu\'dan katılabilirsiniz.', 'info');
    return;
  }
  pendingJoinServer = address;
  showToast(address + ' sunucusuna doğrudan bağlanmak için oyun başlatılıyor...');
  $('play-btn')?.click();
}

// ---- Game console ----

// The console keeps the newest lines only, so a long session cannot exhaust the page's memory.
export const LIVE_LOG_MAX_LINES = 5000;
const LIVE_LOG_COLORS = { error: '#f87171', warn: '#fbbf24', debug: '#38bdf8', progress: '#c084fc', system: '#34d399' };
export const liveConsole = { count: 0, lines: [], filter: 'all', autoScroll: true, scrollPending: false };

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

export function appendLiveLogLine(type, text) {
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

export function resetLiveConsole(placeholder) {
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

export function activateGameRunningView(name, desc) {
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
  syncSkinViewersActiveState();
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

export function bindGameConsole() {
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
