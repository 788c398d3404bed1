// Page shell: views, drawers and overlays, window controls, splash hand-off, EULA gate, version label,
// log console dialog.

import { renderAccountsPageUI } from './accounts.js';
import { $, getNetworkGameHost, isOfflineSession, showToast, zarnoConfigReady } from './core.js';
import { syncSkinViewersActiveState } from './home.js';
import { clearProfileStateOnOffline } from './profile.js';

/* ======================================================================
 * 4. Views, drawers and overlays
 * ====================================================================== */

const EXCLUSIVE_DRAWERS = ['friends-drawer', 'shoutbox-drawer', 'gallery-drawer'];
const ESCAPE_DRAWERS = ['chat-drawer', 'friends-drawer', 'shoutbox-drawer', 'gallery-drawer', 'perf-monitor-drawer'];

export function showView(tab) {
  document.querySelectorAll('.tab-view').forEach((view) => {
    const active = view.id === 'view-' + tab;
    view.classList.toggle('active', active);
    view.style.display = active ? 'flex' : 'none';
  });
}

function markActiveTab(tabEl) {
  document.querySelectorAll('.nav-tab').forEach((t) => t.classList.toggle('active', t === tabEl));
}

export function hideAccountPopover() {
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
    clearProfileStateOnOffline();
    showToast('Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.', 'warning');
    return;
  }
  markActiveTab(tabEl);
  showView(tab);
  if (tab === 'settings') renderAccountsPageUI();
  syncSkinViewersActiveState();
}

export function bindNavTabs() {
  document.querySelectorAll('.nav-tab').forEach((tabEl) => tabEl.addEventListener('click', onNavTabClick));
}

export function clickTab(tab) {
  const tabEl = document.querySelector('.nav-tab[data-tab="' + tab + '"]');
  if (tabEl) tabEl.click();
}

// Opens a right-hand drawer; the friends, shoutbox and gallery drawers exclude each other and a chat
// closes the friends drawer.
export function openDrawer(id) {
  const drawer = $(id);
  if (!drawer) return;
  const closes = id === 'chat-drawer' ? ['friends-drawer'] : EXCLUSIVE_DRAWERS.includes(id) ? EXCLUSIVE_DRAWERS : [];
  closes.filter((other) => other !== id).forEach((other) => $(other)?.classList.remove('active'));
  drawer.classList.add('active');
  syncSkinViewersActiveState();
}

export function closeDrawer(id) {
  $(id)?.classList.remove('active');
  syncSkinViewersActiveState();
}

// Rail buttons of the drawers: marked while their drawer (or a chat, for the friends) is open,
// whichever code opened or closed it.
const RAIL_DRAWER_BUTTONS = { 'friends-toggle-btn': ['friends-drawer', 'chat-drawer'], 'shoutbox-toggle-btn': ['shoutbox-drawer'] };

function markOpenDrawersOnRail() {
  for (const [button, drawers] of Object.entries(RAIL_DRAWER_BUTTONS)) {
    $(button)?.classList.toggle('is-open', drawers.some((id) => $(id)?.classList.contains('active')));
  }
}

function watchOpenDrawers() {
  const observer = new MutationObserver(markOpenDrawersOnRail);
  Object.values(RAIL_DRAWER_BUTTONS).flat().forEach((id) => {
    const drawer = $(id);
    if (drawer) observer.observe(drawer, { attributes: true, attributeFilter: ['class'] });
  });
  markOpenDrawersOnRail();
}

export function isShown(el) {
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
  syncSkinViewersActiveState();
}

function onAuthClose() {
  if (localStorage.getItem('zarno-session')) {
    const overlay = $('auth-overlay');
    if (overlay) overlay.style.display = 'none';
    syncSkinViewersActiveState();
  } else {
    window.electronAPI?.closeApp();
  }
}

export async function copyTextToClipboard(text) {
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

// WebKitGTK shows a select's choices as a light system menu: the page's selects open a list of their
// own, in the page's look, from the pointer and from the keys that would open the menu (arrow keys
// alone still change a select in place).
const SELECT_OPENING_KEYS = [' ', 'Enter', 'F4'];

function closeSelectList(refocus = false) {
  const list = $('zarno-select-list');
  if (!list) return;
  list.remove();
  if (refocus) $(list.dataset.for)?.focus();
}

function openSelectList(select) {
  closeSelectList();
  const list = document.createElement('div');
  list.id = 'zarno-select-list';
  list.className = 'zarno-select-list';
  list.setAttribute('role', 'listbox');
  list.dataset.for = select.id;
  for (const option of select.options) {
    const item = document.createElement('button');
    item.type = 'button';
    item.className = 'zarno-select-list__item' + (option.selected ? ' is-selected' : '');
    item.setAttribute('role', 'option');
    item.textContent = option.textContent;
    item.disabled = option.disabled;
    item.addEventListener('click', () => {
      closeSelectList(true);
      if (select.value === option.value) return;
      select.value = option.value;
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    list.appendChild(item);
  }
  list.addEventListener('keydown', onSelectListKey);
  document.body.appendChild(list);
  placeSelectList();
  (list.querySelector('.is-selected') || list.firstElementChild)?.focus();
}

// Up and down move between the choices, Escape and Tab go back to the select; Enter and Space press
// the focused choice as buttons do.
function onSelectListKey(e) {
  const items = [...e.currentTarget.querySelectorAll('.zarno-select-list__item:not(:disabled)')];
  const at = items.indexOf(document.activeElement);
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    const next = at + (e.key === 'ArrowDown' ? 1 : -1);
    items[Math.min(items.length - 1, Math.max(0, next))]?.focus();
  } else if (e.key === 'Escape' || e.key === 'Tab') {
    e.preventDefault();
    e.stopPropagation();
    closeSelectList(true);
  }
}

function onSelectKey(e) {
  const select = e.target.closest?.('select.zarno-select');
  if (!select || select.disabled || !(SELECT_OPENING_KEYS.includes(e.key) || (e.altKey && e.key === 'ArrowDown'))) return;
  e.preventDefault();
  openSelectList(select);
}

// Below its select, or above it when the window ends first; it follows the select when the page scrolls.
function placeSelectList() {
  const list = $('zarno-select-list');
  const select = list && $(list.dataset.for);
  if (!select) return;
  const box = select.getBoundingClientRect();
  list.style.left = box.left + 'px';
  list.style.minWidth = box.width + 'px';
  const below = box.bottom + 4;
  list.style.top = (below + list.offsetHeight > window.innerHeight ? Math.max(4, box.top - 4 - list.offsetHeight) : below) + 'px';
}

function onSelectPress(e) {
  const select = e.target.closest?.('select.zarno-select');
  if (!select || e.button !== 0 || select.disabled) {
    if (!e.target.closest?.('#zarno-select-list')) closeSelectList();
    return;
  }
  e.preventDefault();
  select.focus();
  if ($('zarno-select-list')?.dataset.for === select.id) closeSelectList();
  else openSelectList(select);
}

function bindStyledSelects() {
  document.addEventListener('mousedown', onSelectPress, true);
  document.addEventListener('keydown', onSelectKey, true);
  document.addEventListener('scroll', placeSelectList, true);
  window.addEventListener('resize', placeSelectList);
}

// The maximise button turns into a restore button while the window is maximised.
function showWindowMaximized(maximized) {
  const btn = $('maximize-btn');
  if (!btn) return;
  btn.classList.toggle('is-maximized', maximized === true);
  btn.title = maximized === true ? 'Önceki Boyut' : 'Büyüt';
}

function openAppearanceSettings() {
  clickTab('settings');
  document.querySelector('.zarno-set-item[data-settab="hud"]')?.click();
}

export function bindShellControls() {
  const on = (id, handler) => $(id)?.addEventListener('click', handler);
  on('close-btn', () => window.electronAPI?.closeApp());
  on('minimize-btn', () => window.electronAPI?.minimizeApp());
  on('maximize-btn', () => window.electronAPI?.maximizeApp());
  on('auth-close-btn', onAuthClose);
  on('btn-copy-ip', onCopyServerIp);
  on('settings-back-home-btn', () => clickTab('home'));
  on('rail-theme-btn', openAppearanceSettings);
  document.addEventListener('keydown', onEscapeKey);
  window.electronAPI?.onWindowMaximized?.(showWindowMaximized);
  bindStyledSelects();
  watchOpenDrawers();
  zarnoConfigReady.then(showServerHost);
}

/* ======================================================================
 * 5. Splash hand-off, EULA gate, version label, log console dialog
 * ====================================================================== */

// The splash goes once the start-up steps have put the first screen (agreement, sign-in or home) in
// place: DOMContentLoaded reaches the window after every listener on the document has run.
export function hookSplashFinish() {
  const finish = () => document.dispatchEvent(new Event('zarno:first-screen'));
  if (document.readyState !== 'loading') {
    finish();
    return;
  }
  window.addEventListener('DOMContentLoaded', finish, { once: true });
}

// The window comes in with the next frame: what start-up put on screen (the agreement, the sign-in, the
// home view) shows as it will stay, not partway through its entrance animation.
export function settleFirstScreen() {
  for (const animation of document.getAnimations()) {
    const timing = animation.effect && animation.effect.getComputedTiming();
    if (timing && Number.isFinite(timing.endTime) && animation.playState === 'running') animation.finish();
  }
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

export function initEulaGate() {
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

export const ZARNO_DEFAULT_VERSION = '2.7.3';

export function applyClientVersionLabels(version) {
  const nodes = new Set(document.querySelectorAll('.sys-client-version-text'));
  const byId = $('sys-client-version');
  if (byId) nodes.add(byId);
  nodes.forEach((el) => {
    el.textContent = el.classList.contains('spatial-brand-ver') ? 'v' + version : 'Zarno Launcher v' + version;
  });
}

export function trimBrandVersionLabels(version) {
  document.querySelectorAll('.spatial-brand-ver').forEach((el) => {
    if (el.textContent.startsWith('Zarno Launcher v')) el.textContent = 'v' + version;
  });
}

export async function loadClientVersionLabel() {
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

export function openLogConsoleModal() {
  const overlay = $('log-console-overlay');
  if (overlay) overlay.style.display = 'flex';
}

export function bindLogConsoleDialog() {
  $('log-console-clear-btn')?.addEventListener('click', () => {
    const text = $('log-console-text');
    if (text) text.textContent = '';
  });
  $('log-console-close-btn')?.addEventListener('click', () => {
    const overlay = $('log-console-overlay');
    if (overlay) overlay.style.display = 'none';
  });
}
