// Profile, servers hub and optimiser: shared helpers and the pure number and time texts.

export const api = () => window.electronAPI || {};
export const num = (value) => { const n = Number(value); return Number.isFinite(n) ? n : 0; };
export const OFFLINE_TOAST = 'Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.';

/* ---------------- A. Formatters ---------------- */

export const grouped = (n) => Math.round(num(n)).toLocaleString('tr-TR');

export function compact(value) {
  const n = num(value);
  if (n >= 1e9) return (n / 1e9).toFixed(2).replace(/\.00$/, '') + 'B';
  if (n >= 1e6) return (n / 1e6).toFixed(2).replace(/\.00$/, '') + 'M';
  if (n >= 1e3) return (n / 1e3).toFixed(1).replace(/\.0$/, '') + 'K';
  return grouped(n);
}

export function playtime(minutes) {
  const total = Math.max(0, Math.floor(num(minutes)));
  const h = Math.floor(total / 60);
  const m = total % 60;
  if (h > 0) return m > 0 ? h + 's ' + m + 'dk' : h + 's';
  return m + ' dk';
}

export function dateTime(ms) {
  if (!num(ms)) return '—';
  return new Date(num(ms)).toLocaleString('tr-TR', { day: '2-digit', month: '2-digit', year: 'numeric', hour: '2-digit', minute: '2-digit' })
    .replace(',', '');
}

export function timeLeft(expiresAt, now) {
  const left = Math.floor((num(expiresAt) - now) / 1000);
  if (left <= 0) return 'Süresi Doldu';
  const d = Math.floor(left / 86400);
  const h = Math.floor((left % 86400) / 3600);
  const m = Math.floor((left % 3600) / 60);
  const s = left % 60;
  if (d > 0) return d + 'g ' + h + 's ' + m + 'dk';
  if (h > 0) return h + 's ' + m + 'dk ' + s + 'sn';
  return m + 'dk ' + s + 'sn';
}

export function shortLeft(expiresAt, now) {
  const left = num(expiresAt) - now;
  if (left <= 0) return 'Bitti';
  if (left >= 86400000) return Math.floor(left / 86400000) + 'g';
  if (left >= 3600000) return Math.floor(left / 3600000) + 's';
  return Math.max(1, Math.floor(left / 60000)) + 'dk';
}

export function sessionLength(seconds) {
  const total = Math.max(0, Math.floor(num(seconds)));
  if (total === 0) return 'Launcher Oturumu';
  if (total < 60) return total + ' sn';
  if (total >= 3600) return Math.floor(total / 3600) + 's ' + Math.floor((total % 3600) / 60) + 'dk';
  return Math.floor(total / 60) + ' dk';
}

export const kd = (kills, deaths) => (num(deaths) > 0 ? (num(kills) / num(deaths)).toFixed(2) : String(num(kills)));
export const winRate = (wins, losses) => (num(wins) + num(losses) > 0 ? Math.round(num(wins) * 100 / (num(wins) + num(losses))) : 0);
