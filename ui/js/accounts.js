// Accounts: popover, account manager, accounts pane, logout, web profile, pushed session events.

import { openChat } from './chat.js';
import {
  $, avatarUrl, getNetworkGameHost, getStoredSession, html, rawHtml, sameName, setHtml, showConfirm, showToast,
  writeStoredJson,
} from './core.js';
import { joinInvitedServer, normalizeInviteServerAddress } from './launch.js';
import {
  findSavedAccount, getOstrelUrl, isCurrentAccount, isUsableAccount, openWebSitePage, readSavedAccounts, sessionState,
  setAvatarImage, setText, showOverlay, stopOstrelHeartbeat, usableSavedAccounts,
} from './session-store.js';
import { saveSession } from './session.js';
import { clickTab, hideAccountPopover, isShown } from './shell.js';
import { clearSocialStateOnOffline } from './shoutbox.js';
import {
  bindAccountListClicks, closeAuthModal, deleteSavedAccount, dropStoredSession, forgetRememberedLogin, onEnter,
  openAuthModal, openWebSsoModal, renderAccountList, selectSavedAccount, showBodyRender, showTabPair, ssoSession,
  switchAuthTab,
} from './sign-in.js';

// ---- Account popover, account manager, accounts pane ----

export function renderAccountPopoverList() {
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

export function renderAccountManager() {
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

export function switchAccountManagerTab(mode) {
  const add = mode === 'add';
  showTabPair(add, ['am-pane-list', 'am-pane-add'], ['am-tab-list', 'am-tab-add']);
  if (add) setTimeout(() => $('am-add-username')?.focus(), 60);
}

export function openAccountManagerModal() {
  hideAccountPopover();
  renderAccountManager();
  showOverlay('account-manager-modal', true);
}

export function closeAccountManagerModal() { showOverlay('account-manager-modal', false); }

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

export function bindAccountManager() {
  const modal = $('account-manager-modal');
  modal?.addEventListener('click', (e) => { if (e.target === modal) closeAccountManagerModal(); });
  $('account-manager-close-btn')?.addEventListener('click', closeAccountManagerModal);
  $('am-tab-list')?.addEventListener('click', () => switchAccountManagerTab('list'));
  $('am-tab-add')?.addEventListener('click', () => switchAccountManagerTab('add'));
  $('am-logout-btn')?.addEventListener('click', performLogout);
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

export function bindAccountPopover() {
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

export function renderAccountsPageUI() {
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

export function bindAccountsPane() {
  $('btn-add-microsoft-acc')?.addEventListener('click', openAccountManagerModal);
  $('btn-add-sso-acc')?.addEventListener('click', openWebSsoModal);
  bindAccountListClicks($('acc-pane-list'), (name) => { if (!isCurrentAccount(name)) onManagedAccountChosen(name); }, (name) => deleteSavedAccount(name));
}

// ---- Logout, web profile, pushed events ----

export function performLogout() {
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
    clearSocialStateOnOffline();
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

export function openActiveUserWebProfile() {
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
    openChat(target, 'online', 'Oyuncu');
  } else if (action === 'open') {
    showToast('Zarno Launcher web sitesine bağlandı.');
  }
}

// A host name or IPv4 address with an optional port; anything else is not handed to the game.
function isServerAddress(text) {
  const match = /^([a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?(?:\.[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?)*)(?::(\d{1,5}))?$/i.exec(text);
  return !!match && match[1].length <= 253 && (match[2] === undefined || (Number(match[2]) >= 1 && Number(match[2]) <= 65535));
}

// The network's game host or one of its subdomains, with any port.
function isNetworkServer(server) {
  const host = normalizeInviteServerAddress(server).replace(/:\d+$/, '').toLowerCase();
  const own = String(getNetworkGameHost()).replace(/:\d+$/, '').toLowerCase();
  return host === own || host.endsWith('.' + own);
}

// Any web page can open a play link: a server outside the network starts only once the user agrees.
async function onWebLaunchRequest(payload) {
  const requested = payload && typeof payload === 'object' && typeof payload.server === 'string' ? payload.server.trim() : '';
  const server = requested || getNetworkGameHost();
  if (!isServerAddress(server)) {
    console.warn('[Zarno] web launch request with an invalid server address ignored');
    return;
  }
  if (!isNetworkServer(server) && !(await showConfirm(server + ' sunucusuna bağlanılsın mı?', 'SUNUCUYA BAĞLAN'))) return;
  clickTab('home');
  joinInvitedServer(server);
}

export function subscribeSessionEvents() {
  const api = window.electronAPI;
  if (!api) return;
  api.onAccountSwitched(onAccountSwitched);
  api.onWebSsoLogin(onWebSsoLogin);
  api.onWebLaunchRequest(onWebLaunchRequest);
  api.onWebDeeplink(onWebDeeplink);
}
