// Session store: stored sessions and saved accounts, role badges, the session as the page shows it.

import { renderAccountManager, renderAccountPopoverList, renderAccountsPageUI } from './accounts.js';
import {
  $, avatarUrl, getStoredSession, html, rawHtml, readStoredJson, sameName, setHtml, writeStoredJson, ZARNO_CONFIG,
} from './core.js';
import { renderHomeFriendsCard } from './friends.js';
import { syncSkinViewersActiveState } from './home.js';
import { syncProfileAccess } from './profile.js';
import { onSessionChange } from './session.js';
import { syncAllSettingToggleLabels } from './settings.js';
import { isShown } from './shell.js';
import { renderAuthSavedAccounts } from './sign-in.js';

/* ======================================================================
 * 6. Session, sign-in and accounts
 * ====================================================================== */

export const SESSION_MAX_AGE_MS = 86400000;
const HEARTBEAT_INTERVAL_MS = 15000;
export const AUTH_SKIN_DEBOUNCE_MS = 450;
export const SSO_CODE_MIN = 6;
export const SSO_CODE_MAX = 16;
export const REGISTER_REDIRECT_MS = 1500;
export const DEFAULT_AUTH_SKIN_NAME = 'ZarnoSkin1';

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

export const sessionState = { heartbeatTimer: 0, roleRequest: 0, authSkinTimer: 0, accountsPaneViewer: null, accountsPaneSkin: '' };

// Text that is already shown is not written again: a timer repeating the same figure changes nothing on screen.
export function setText(id, text) {
  const el = $(id);
  const value = text === null || text === undefined ? '' : String(text);
  if (!el || el.textContent === value) return;
  // A lone text node is rewritten in place, which lays out and repaints less than a new node (the sign-in
  // dialog's name tag changes with every key typed).
  const only = el.childNodes.length === 1 ? el.firstChild : null;
  if (value && only && only.nodeType === Node.TEXT_NODE) only.data = value;
  else el.textContent = value;
}

// A dialog hidden with the caret in one of its fields would leave the caret there, unseen but still
// blinking and redrawn: the focus leaves with the dialog.
export function showOverlay(id, shown) {
  const el = $(id);
  if (el) {
    if (!shown && el.contains(document.activeElement)) document.activeElement.blur();
    el.style.display = shown ? 'flex' : 'none';
  }
  syncSkinViewersActiveState();
}

function webSiteUrl(path) { return ZARNO_CONFIG.webOrigin.replace(/\/+$/, '') + path; }

export function webSiteDomain() {
  try { return new URL(ZARNO_CONFIG.webOrigin).host; } catch (e) { return ZARNO_CONFIG.webOrigin; }
}

export function openWebSitePage(path) { window.electronAPI?.openExternalLink(webSiteUrl(path)); }

// The network auth URL: an older stored value wins over the configured one.
export function getOstrelUrl() {
  const settings = readStoredJson('zarno-settings', null);
  const stored = settings && typeof settings.ostrelUrl === 'string' ? settings.ostrelUrl.trim() : '';
  return stored || ZARNO_CONFIG.authUrl;
}

export function isUsableAccount(acc) {
  return !!acc && typeof acc === 'object' && String(acc.username ?? '').trim() !== ''
    && String(acc.token ?? '') !== '' && acc.isOffline !== true;
}

// A stored session counts as online only when it is usable; no session is signed out.
export function hasOnlineSession() { return isUsableAccount(getStoredSession()); }

export function readSavedAccounts() {
  const list = readStoredJson('zarno-saved-accounts', []);
  return Array.isArray(list) ? list : [];
}

// Usable entries, one per name (letter case ignored, the first wins).
export function usableSavedAccounts() {
  const seen = new Set();
  return readSavedAccounts().filter((acc) => {
    if (!isUsableAccount(acc)) return false;
    const key = String(acc.username).trim().toLowerCase();
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

export function findSavedAccount(name) { return readSavedAccounts().find((acc) => acc && sameName(acc.username, name)) || null; }

export function isCurrentAccount(name) {
  const session = getStoredSession();
  return !!session && sameName(session.username, name);
}

export function purgeUnusableSavedAccounts() {
  const list = readSavedAccounts();
  const usable = list.filter(isUsableAccount);
  if (usable.length !== list.length) writeStoredJson('zarno-saved-accounts', usable);
}

export function syncSavedAccountsToDisk() {
  const api = window.electronAPI;
  if (!api || typeof api.syncSavedAccounts !== 'function') return Promise.resolve();
  const session = getStoredSession();
  const activeUsername = session && session.username ? String(session.username) : '';
  return Promise.resolve(api.syncSavedAccounts({ activeUsername, accounts: readSavedAccounts() })).catch(() => {});
}

export function refreshAllAccountUIs() {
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

export function getRoleBadgeHtml(role, isSmall) {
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

export function setAvatarImage(img, src) {
  if (img) img.src = src;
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
export function setAutoLoginLocked(locked) {
  const box = $('set-auto-login');
  if (!box) return;
  if (locked) box.checked = false;
  box.disabled = locked;
  const row = box.closest('.zarno-card-row');
  if (row) row.style.opacity = locked ? '0.4' : '1';
  syncAllSettingToggleLabels();
}

function showSpotlightRole(role) {
  setHtml($('home-spotlight-role-wrap'), html`<span class="role-badge-spotlight">${getRoleBadgeHtml(role || 'Oyuncu', true)}</span>`);
}

export function updateUIWithSession(session) {
  if (!session || typeof session !== 'object') return;
  const name = String(session.username ?? '');
  setText('profile-card-name-home', name.toUpperCase());
  setText('home-greeting-name', name);
  setText('home-spotlight-username', name);
  setAvatarImage($('user-avatar-badge-home'), avatarUrl('avatar', name, 100));
  renderHomeFriendsCard(name);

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
  syncProfileAccess(false);
}

onSessionChange((session) => {
  updateUIWithSession(session);
  refreshAllAccountUIs();
});

export function stopOstrelHeartbeat() {
  clearInterval(sessionState.heartbeatTimer);
  sessionState.heartbeatTimer = 0;
}

export function startOstrelHeartbeat(username, token) {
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
