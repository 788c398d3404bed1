// Session writer: stores an online session and its saved-account entry, then lets the features that
// follow the session refresh (onSessionChange). A record without a token is refused.

import { getStoredSession, isOfflineSession, readStoredJson, sameName, showToast, writeStoredJson } from './core.js';
import { startOstrelHeartbeat, syncSavedAccountsToDisk } from './session-store.js';

// listener(session, synced) runs after each stored session; synced settles once the saved accounts
// have been handed to the launcher. The list hangs on the function: features subscribe while the
// module graph is evaluated, possibly before this module's own top level has run.
export function onSessionChange(listener) { (onSessionChange.listeners ??= []).push(listener); }

// Whether the session is still the online one a listener was told about (a sign-out may come first).
export function sessionStillOnline() { return !isOfflineSession() && !!getStoredSession(); }

export function saveSession(data) {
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

  let accountsSynced;
  const synced = new Promise((resolve) => { accountsSynced = resolve; });
  for (const listener of onSessionChange.listeners ?? []) listener(session, synced);
  Promise.resolve(syncSavedAccountsToDisk()).catch(() => {}).then(accountsSynced);
  startOstrelHeartbeat(session.username, session.token);
  if (window.electronAPI?.setDiscordActivity) window.electronAPI.setDiscordActivity(session.username, 'Menüde Bekliyor');
  return session;
}
