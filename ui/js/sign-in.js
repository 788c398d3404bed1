// Sign-in: the overlay, the remembered login and session restore, the single sign-on dialog.

import { closeAccountManagerModal } from './accounts.js';
import {
  $, avatarUrl, html, rawHtml, sameName, setHtml, showToast, writeStoredJson, zarnoConfigReady,
} from './core.js';
import { updatePlayStatsUI } from './diagnostics.js';
import { loadFriends } from './friends.js';
import { initAuthSkinViewer } from './home.js';
import {
  AUTH_SKIN_DEBOUNCE_MS, DEFAULT_AUTH_SKIN_NAME, findSavedAccount, getOstrelUrl, isCurrentAccount, isUsableAccount,
  openWebSitePage, purgeUnusableSavedAccounts, readSavedAccounts, refreshAllAccountUIs, REGISTER_REDIRECT_MS,
  SESSION_MAX_AGE_MS, sessionState, setAvatarImage, setText, showOverlay, SSO_CODE_MAX, SSO_CODE_MIN,
  startOstrelHeartbeat, syncSavedAccountsToDisk, updateUIWithSession, usableSavedAccounts, webSiteDomain,
} from './session-store.js';
import { saveSession } from './session.js';

// ---- Sign-in overlay ----

export function setAuthMessage(message, isSuccess = false) {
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

function showAuthPlayerName(name) {
  setText('auth-player-tag', name ? name.toUpperCase() : 'STEVE');
}

function showAuthPlayerPictures(name) {
  const head = $('auth-player-head');
  if (head) setAvatarImage(head, name ? avatarUrl('helm', name, 100) : 'logo.png');
  showBodyRender($('auth-skin-fallback'), name);
}

function updateAuthPlayerTag(name) {
  showAuthPlayerName(name);
  showAuthPlayerPictures(name);
}

// Flat body picture of a player: Steve's when the name's fails, the launcher's own when both fail.
export function showBodyRender(img, name) {
  if (!img) return;
  const steve = avatarUrl('armor/body', 'MHF_Steve', '120.png');
  const own = avatarUrl('armor/body', name || 'MHF_Steve', '120.png');
  if (own === steve) delete img.dataset.fallback;
  else img.dataset.fallback = steve;
  img.src = own;
}

// Two tabs with a panel each: shows the second pair when `second` is true.
export function showTabPair(second, panels, tabs) {
  panels.forEach((id, i) => {
    const panel = $(id);
    if (panel) panel.style.display = (i === 1) === second ? 'flex' : 'none';
  });
  tabs.forEach((id, i) => $(id)?.classList.toggle('active', (i === 1) === second));
}

export function switchAuthTab(mode) {
  const register = mode === 'register';
  showTabPair(register, ['login-form', 'register-form'], ['auth-tab-login', 'auth-tab-register']);
  const slider = $('auth-tab-slider');
  if (slider) slider.style.transform = 'translateX(' + (register ? '100%' : '0%') + ')';
  setText('auth-subtitle', register ? 'Zarno Network Ailesine Katılın!' : 'Minecraft Serüvenine Hemen Bağlanın');
  setAuthMessage('');
  const name = typedAuthName();
  updateAuthPlayerTag(name);
  initAuthSkinViewer(name);
  if (!register) renderAuthSavedAccounts();
}

export function openAuthModal() {
  renderAuthSavedAccounts();
  showOverlay('auth-overlay', true);
}

export function closeAuthModal() { showOverlay('auth-overlay', false); }

// The name follows every key; the pictures and the figure follow once the name rests, as each would
// otherwise load (and fail over to its fallbacks) once per key while the user types.
function onAuthNameTyped(field) {
  const name = field.value.trim();
  showAuthPlayerName(name);
  clearTimeout(sessionState.authSkinTimer);
  sessionState.authSkinTimer = setTimeout(() => {
    showAuthPlayerPictures(name);
    if (name) initAuthSkinViewer(name);
  }, AUTH_SKIN_DEBOUNCE_MS);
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
    <img class="${options.rowClass}__avatar" src="${avatarUrl(options.avatar, name, options.size)}" alt="">
    <div class="${options.rowClass}__text">
      <span class="${options.rowClass}__name">${options.upper ? name.toUpperCase() : name}</span>
      <span class="${options.rowClass}__sub">${current ? options.currentSub : options.otherSub}</span>
    </div>
    ${options.actions(current, name)}
  </div>`;
}

export function renderAccountList(container, accounts, options) {
  if (!container) return;
  setHtml(container, accounts.length ? accounts.map((acc) => accountRowHtml(acc, options)) : options.empty);
}

export function renderAuthSavedAccounts() {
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
export function selectSavedAccount(name, onUnusable) {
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
  loadFriends(session.username);
  updatePlayStatsUI();
}

export function deleteSavedAccount(name, announce = true) {
  writeStoredJson('zarno-saved-accounts', readSavedAccounts().filter((acc) => !(acc && sameName(acc.username, name))));
  refreshAllAccountUIs();
  if (announce) showToast(name + ' hesabı silindi.', 'info');
}

// One click handler per list: rows carry data-account, buttons data-action.
export function bindAccountListClicks(container, onChoose, onRemove) {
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

// Nothing stays remembered, and the box says so.
export function forgetRememberedLogin() {
  for (const key of ['zarno-remember-me', 'zarno-login-user', 'zarno-login-pass']) localStorage.removeItem(key);
  window.electronAPI?.clearLoginCredentials();
  const box = $('login-remember-me');
  if (box) box.checked = false;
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

export function onEnter(ids, action) {
  for (const id of ids) {
    $(id)?.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        action();
      }
    });
  }
}

export function bindAuthOverlay() {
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
    // The native store holds the login: an older page's copy of the password has no use left.
    localStorage.removeItem('zarno-login-pass');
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

export function dropStoredSession() {
  localStorage.removeItem('zarno-session');
  localStorage.removeItem('zarno-session-timestamp');
}

// Keeps a stored session that is usable and at most 24 hours old (no timestamp: kept).
export function restoreStoredSession() {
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
  syncSavedAccountsToDisk().then(() => loadFriends(session.username));
  updateUIWithSession(session);
  closeAuthModal();
  updatePlayStatsUI();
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

export async function initSessionAndAuth() {
  const remembered = await readRememberedLogin();
  const box = $('login-remember-me');
  if (box) box.checked = remembered.remember;
  if (remembered.remember) {
    if ($('login-username')) $('login-username').value = remembered.user;
    if ($('login-password')) $('login-password').value = remembered.password;
  }
  updateAuthPlayerTag(remembered.remember ? remembered.user : '');
  initAuthSkinViewer((remembered.remember && remembered.user) || DEFAULT_AUTH_SKIN_NAME);
  purgeUnusableSavedAccounts();
  if (restoreStoredSession()) return;
  openAuthModal();
  if (remembered.remember && remembered.user && remembered.password) await autoLogin(remembered.user, remembered.password);
}

// Before anything asynchronous: the overlay covers the page exactly when no session is stored.
export function showInitialAuthState() {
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

export function openWebSsoModal() {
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
export function ssoSession(data) {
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

export function bindWebSsoModal() {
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
