// Player profile: access lock, loading, header, figures, overview, history, countdowns, tabs.

import { openAccountManagerModal } from './accounts.js';
import { $, avatarUrl, html, isOfflineSession, sameName, setHtml, showToast } from './core.js';
import {
  api, compact, dateTime, grouped, kd, num, OFFLINE_TOAST, playtime, sessionLength, shortLeft, timeLeft,
  winRate,
} from './formatters.js';
import { syncSkinViewersActiveState } from './home.js';
import { LB_CATEGORIES, loadSurvivalLeaderboard } from './leaderboards.js';
import { joinRealm, renderRealms, selectServerStatsRealm } from './realms.js';
import { setText } from './session-store.js';
import { onSessionChange, sessionStillOnline } from './session.js';
import { clickTab, hideAccountPopover } from './shell.js';

const SKILLS = [
  ['FARMING', 'Çiftçilik'], ['MINING', 'Madencilik'], ['COMBAT', 'Savaş'], ['FORAGING', 'Odunculuk'], ['FISHING', 'Balıkçılık'],
  ['ENCHANTING', 'Büyücülük'], ['ALCHEMY', 'Simya'], ['CARPENTRY', 'Marangozluk'], ['TAMING', 'Evcilleştirme'],
];
const PROFILE_TABS = [['overview', 'Genel Bakış', 'fa-chart-pie'], ['servers', 'Sunucular', 'fa-server'],
  ['leaderboards', 'Sıralamalar', 'fa-trophy'], ['history', 'Geçmiş', 'fa-clock-rotate-left']];

export const state = {
  profile: null,
  tab: 'overview',
  realm: 'all',
  lbCategory: 'money',
  lastUser: '',
  pendingUser: '',
  locked: false,
  opening: false,
};

export function currentUser() {
  for (const id of ['home-spotlight-username', 'profile-card-name-home']) {
    const name = ($(id)?.textContent || '').trim();
    if (name && !['oyuncu', 'misafir', 'mi̇safi̇r'].includes(name.toLocaleLowerCase('tr-TR'))) return name;
  }
  return '';
}

export function ensureProfileSkeleton() {
  const root = $('survival-profile-root');
  if (!root || $('sp-main')) return root;
  root.innerHTML = html`
    <div id="sp-lock-card" class="sp-lock-card" style="display: none;">
      <i class="fa-solid fa-lock sp-lock-card__icon"></i>
      <h3>Profil Sistemi Çevrimdışı Modda Devre Dışı</h3>
      <p>Oyuncu profili, sunucu istatistikleri ve sıralamalar yalnızca Zarno hesabıyla giriş yapıldığında görünür.</p>
      <div class="sp-lock-card__actions">
        <button id="sp-lock-login-btn" class="accent-btn" type="button">Zarno Hesabı ile Giriş Yap</button>
        <button id="sp-lock-home-btn" class="ghost-btn" type="button">Ana Sayfaya Dön</button>
      </div>
    </div>
    <div id="sp-main" class="sp-main">
      <div class="sp-header">
        <img id="sp-avatar" class="sp-header__avatar" src="logo.png" alt="">
        <div class="sp-header__body">
          <div id="sp-name" class="sp-header__name">—</div>
          <div class="sp-header__pills">
            <span id="sp-online-pill" class="sp-pill">Çevrimdışı</span>
            <span id="sp-rank-pill" class="sp-pill sp-pill--accent">Oyuncu</span>
            <span id="sp-prog-pill" class="sp-pill sp-pill--gold" style="display: none;"></span>
            <span id="sp-updated" class="sp-pill sp-pill--muted">Canlı MySQL</span>
          </div>
        </div>
      </div>
      <div id="sp-sync-notice" class="sp-notice" style="display: none;"><i class="fa-solid fa-circle-info"></i>
        Survival sunucusunda henüz verin yok. Sunucuya giriş yaptığında istatistiklerin burada görünür.</div>
      <div class="sp-tabs">${PROFILE_TABS.map(([key, label, icon]) => html`
        <button class="eco-tab-btn" data-sp-tab="${key}" type="button"><i class="fa-solid ${icon}"></i> ${label}</button>`)}
      </div>
      <div id="sp-top-figures" class="sp-figures">
        ${figureCard('Kredi', 'sp-credits', 'sp-coins-line', 'fa-coins')}
        ${figureCard('Survival Para', 'sp-money', 'sp-worth', 'fa-sack-dollar')}
        ${figureCard('Kristal (Shard)', 'sp-shards', 'sp-bounty', 'fa-gem')}
        ${figureCard('Maceracı Seviyesi', 'sp-level', 'sp-skill-avg', 'fa-star')}
      </div>
      <div id="sp-pane-overview" class="sp-pane">
        <div class="sp-columns">
          <div class="sp-card"><div class="sp-card__title">Survival Özeti</div><div id="sp-overview-list" class="sp-list"></div></div>
          <div class="sp-stack">
            <div class="sp-card"><div class="sp-card__title">Beceriler</div><div id="sp-skills" class="sp-skills"></div></div>
            <div class="sp-card"><div class="sp-card__title">Ceza Sicili</div><div id="sp-punishments" class="sp-rows"></div></div>
          </div>
        </div>
      </div>
      <div id="sp-pane-servers" class="sp-pane" style="display: none;">
        <div class="sp-realm-bar"><span id="sp-realm-badge" class="sp-pill sp-pill--accent"></span><div id="sp-realm-chips" class="sp-chips"></div></div>
        <div id="sp-realm-body"></div>
      </div>
      <div id="sp-pane-leaderboards" class="sp-pane" style="display: none;">
        <div id="sp-lb-categories" class="sp-chips">${LB_CATEGORIES.map(([key, label]) => html`
          <button class="sp-chip" data-lb-cat="${key}" type="button">${label}</button>`)}</div>
        <div id="sp-lb-myrank" class="sp-lb-myrank"></div>
        <div id="sp-lb-podium" class="sp-lb-podium"></div>
        <div id="sp-lb-list" class="sp-rows"></div>
        <div id="sp-lb-status" class="sp-empty" style="display: none;"></div>
      </div>
      <div id="sp-pane-history" class="sp-pane" style="display: none;">
        <div class="sp-card"><div class="sp-card__title">Giriş Geçmişi</div><div id="sp-history" class="sp-rows"></div></div>
      </div>
    </div>`.toString();
  root.addEventListener('click', onProfileClick);
  root.addEventListener('keydown', onRealmKey);
  showProfileTab(state.tab);
  return root;
}

function figureCard(label, valueId, subId, icon) {
  return html`<div class="sp-figure"><div class="sp-figure__label"><i class="fa-solid ${icon}"></i> ${label}</div>
    <div id="${valueId}" class="sp-figure__value">—</div><div id="${subId}" class="sp-figure__sub">—</div></div>`;
}

export function ensureEconomyStrip() {
  const box = $('account-popover-economy');
  if (!box || $('acc-econ-open-profile')) return;
  box.innerHTML = html`
    <button id="acc-econ-open-profile" class="eco-strip" type="button" style="display: none;">
      <img id="acc-econ-avatar" class="eco-strip__avatar" src="logo.png" alt="">
      <span class="eco-strip__figures">
        <span><i class="fa-solid fa-coins"></i> <b id="acc-econ-credits">0 Kr</b></span>
        <span><i class="fa-solid fa-sack-dollar"></i> <b id="acc-econ-money">$0</b></span>
        <span><i class="fa-solid fa-gem"></i> <b id="acc-econ-shards">0</b></span>
      </span>
      <span id="acc-econ-rank" class="eco-strip__rank"></span>
      <span class="eco-strip__chips">
        <span id="acc-chip-level" class="eco-chip" style="display: none;"></span>
        <span id="acc-chip-vip" class="eco-chip eco-chip--gold" style="display: none;"></span>
        <span id="acc-chip-claim" class="eco-chip eco-chip--warn" style="display: none;"></span>
      </span>
    </button>`.toString();
  $('acc-econ-open-profile').addEventListener('click', () => openSurvivalProfileModal('overview'));
}

function setLockedUi(locked) {
  ensureProfileSkeleton();
  ensureEconomyStrip();
  setDisplay('sp-lock-card', locked ? '' : 'none');
  setDisplay('sp-main', locked ? 'none' : '');
  const opener = $('survival-profile-toggle-btn');
  if (opener) {
    opener.classList.toggle('is-offline-locked', locked);
    if (locked) {
      opener.setAttribute('aria-disabled', 'true');
      opener.title = 'Profil sistemi çevrimdışı modda devre dışıdır';
    } else {
      opener.removeAttribute('aria-disabled');
      opener.removeAttribute('title');
    }
    const icon = opener.querySelector('i');
    if (icon) icon.className = 'fa-solid ' + (locked ? 'fa-lock' : 'fa-id-badge');
  }
}

export function setDisplay(id, value) { const el = $(id); if (el && el.style.display !== value) el.style.display = value; }

const FIGURE_IDS = ['acc-econ-credits', 'acc-econ-money', 'acc-econ-shards',
  'sp-credits', 'sp-money', 'sp-worth', 'sp-shards', 'sp-bounty', 'sp-level', 'sp-skill-avg'];
// Header texts while locked, and the neutral ones an unlocked view shows until a profile arrives.
const LOCKED_HEADER = { 'sp-name': 'Çevrimdışı Mod', 'sp-online-pill': 'Devre Dışı', 'sp-rank-pill': 'Çevrimdışı',
  'sp-updated': 'Çevrimdışı', 'sp-coins-line': 'Çevrimdışı modda gizli' };
const BLANK_HEADER = { 'sp-name': '—', 'sp-online-pill': 'Çevrimdışı', 'sp-rank-pill': 'Oyuncu', 'sp-updated': 'Canlı MySQL', 'sp-coins-line': '—' };
const setTexts = (texts) => Object.entries(texts).forEach(([id, value]) => setText(id, value));

export function clearProfileStateOnOffline() {
  state.profile = null;
  state.lastUser = '';
  state.realm = 'all';
  state.locked = true;
  setLockedUi(true);
  ['acc-econ-open-profile', 'acc-chip-vip', 'acc-chip-claim', 'acc-chip-level', 'sp-prog-pill'].forEach((id) => setDisplay(id, 'none'));
  setText('acc-econ-rank', 'Çevrimdışı modda devre dışı');
  setTexts(LOCKED_HEADER);
  FIGURE_IDS.forEach((id) => setText(id, '—'));
  ['sp-overview-list', 'sp-skills', 'sp-punishments', 'sp-history', 'sp-realm-chips', 'sp-realm-body', 'sp-lb-podium', 'sp-lb-list', 'sp-lb-myrank']
    .forEach((id) => setHtml($(id), ''));
  if ($('view-profile')?.classList.contains('active')) clickTab('home');
}

export function syncProfileAccess(shouldFetch) {
  if (isOfflineSession()) {
    clearProfileStateOnOffline();
    return false;
  }
  if (state.locked) setTexts(BLANK_HEADER);
  state.locked = false;
  setLockedUi(false);
  if (shouldFetch) loadSurvivalProfile(true);
  return true;
}

onSessionChange((session, synced) => synced.then(() => { if (sessionStillOnline()) syncProfileAccess(true); }));

export async function loadSurvivalProfile(force) {
  if (!syncProfileAccess(false)) return;
  const user = currentUser();
  if (!user || typeof api().getSurvivalProfile !== 'function') return;
  let answer;
  state.pendingUser = user;
  try {
    answer = await api().getSurvivalProfile(user, !!force);
  } catch (err) {
    console.error('[Zarno] profile failed:', err);
    return;
  } finally {
    if (state.pendingUser === user) state.pendingUser = '';
  }
  // The account may have changed while the answer was on its way.
  if (!sameName(currentUser(), user)) return;
  if (answer && answer.offlineBlocked) { clearProfileStateOnOffline(); return; }
  if (!answer || !answer.success) return;
  state.profile = answer;
  state.lastUser = user;
  renderProfile();
}

export function openSurvivalProfileModal(tab) {
  if (isOfflineSession()) { lockWithToast(); return; }
  // The opener is a nav tab: clicking it shows the view; its own listener must not load a second time.
  state.opening = true;
  try {
    clickTab('profile');
  } finally {
    state.opening = false;
  }
  onProfileOpened(tab);
}

export function onProfileOpened(tab) {
  hideAccountPopover();
  showProfileTab(tab || 'overview');
  setTimeout(() => syncSkinViewersActiveState(), 60);
  loadSurvivalProfile(false);
}

function showProfileTab(tab) {
  state.tab = tab === 'survival' || !PROFILE_TABS.some(([key]) => key === tab) ? 'overview' : tab;
  document.querySelectorAll('.eco-tab-btn').forEach((btn) => btn.classList.toggle('active', btn.dataset.spTab === state.tab));
  PROFILE_TABS.forEach(([key]) => setDisplay('sp-pane-' + key, key === state.tab ? '' : 'none'));
  setDisplay('sp-top-figures', state.tab === 'servers' ? 'none' : '');
  if (state.tab === 'servers') renderRealms();
  if (state.tab === 'leaderboards') loadSurvivalLeaderboard(state.lbCategory, false);
}

export const survivalOf = (p) => (p && typeof p.survival === 'object' && p.survival) || {};
const webOf = (p) => (p && typeof p.web === 'object' && p.web) || {};

function renderProfile() {
  const p = state.profile;
  if (!p) return;
  ensureProfileSkeleton();
  const s = survivalOf(p);
  const w = webOf(p);
  const name = String(p.username || state.lastUser);
  const level = num(s.survivalLevel);

  // Account popover.
  ensureEconomyStrip();
  setDisplay('acc-econ-open-profile', '');
  const avatar48 = $('acc-econ-avatar');
  if (avatar48) avatar48.src = avatarUrl('avatar', name, 48);
  setText('acc-econ-credits', grouped(w.rawCredits) + ' Kr');
  setText('acc-econ-money', '$' + compact(s.balanceMoney));
  setText('acc-econ-shards', compact(s.balanceShards));
  setText('acc-econ-rank', (s.progressionRank ? s.progressionRank + ' · ' : '') + 'Lv. ' + level + ' · Ekonomi & Top 10');
  setText('acc-chip-level', s.progressionRank ? s.progressionRank + ' · Lv.' + level : 'Lv. ' + level + ' Survival');
  setDisplay('acc-chip-level', '');

  // Header.
  const avatar64 = $('sp-avatar');
  if (avatar64) avatar64.src = avatarUrl('avatar', name, 64);
  setText('sp-name', name);
  setText('sp-online-pill', s.online ? "Survival 26.2'de Çevrimiçi" : 'Çevrimdışı');
  $('sp-online-pill')?.classList.toggle('sp-pill--online', !!s.online);
  setText('sp-rank-pill', s.rankDisplay || w.role || 'Oyuncu');
  setText('sp-prog-pill', s.progressionRank || '');
  setDisplay('sp-prog-pill', s.progressionRank ? '' : 'none');
  setText('sp-updated', num(s.updatedAt) ? 'Senkron: ' + dateTime(s.updatedAt) : 'Canlı MySQL');
  setDisplay('sp-sync-notice', p.synced === false ? '' : 'none');

  // Top figures.
  setText('sp-credits', num(w.rawCredits).toLocaleString('tr-TR', { minimumFractionDigits: 2, maximumFractionDigits: 2 }));
  setText('sp-coins-line', w.coins !== undefined && w.coins !== null
    ? 'Site Coin: ' + grouped(w.coins) + ' · Seri: ' + num(w.dailyStreak) + 'g' : 'Web / Mağaza Bakiyesi');
  setText('sp-money', '$' + compact(s.balanceMoney));
  setText('sp-worth', 'Toplam Satış: $' + compact(s.lifetimeWorth));
  setText('sp-shards', compact(s.balanceShards));
  setText('sp-bounty', 'Aktif Ödül (Bounty): $' + compact(s.bountyAmount));
  setText('sp-level', 'Lv. ' + level);
  setText('sp-skill-avg', 'Beceri Ortalaması: ' + num(s.skillAverage).toFixed(1));

  renderOverview(p, s, w);
  renderSkills(s);
  renderPunishments(p.punishments);
  renderHistory(p.loginHistory);
  tickCountdowns();
  if (state.tab === 'servers') renderRealms();
}

function renderOverview(p, s, w) {
  const wins = num(s.duelWins);
  const losses = num(s.duelLosses);
  const rows = [
    ['Ana Rütbe', s.rankDisplay || w.role || 'Oyuncu', ''],
    ['İlerleme Rütbesi', s.progressionRank || 'Başlangıç', ''],
    ['VIP Kademesi', s.vipTier || 'Standart', 'sp-vip-line'],
    ['Lonca', s.guildName ? '[' + s.guildName + '] · Lv. ' + (num(s.guildLevel) || 1) + ' · ' + (s.guildRole || '—') : 'Lonca Yok', ''],
    ['Arazi', num(s.claimsCount) + ' Arazi · ' + grouped(s.claimBlocksRemaining) + ' blok', 'sp-claim-line'],
    ['PvP', num(s.pvpKills) + ' / ' + num(s.pvpDeaths) + ' (' + kd(s.pvpKills, s.pvpDeaths) + ' K/D)', ''],
    ['Düello', (num(s.duelSeasonalElo) || 1000) + ' ELO · ' + (s.duelTier || 'Unranked'),
      '', wins + 'G / ' + losses + 'M (%' + winRate(wins, losses) + ') · Seri ' + num(s.duelWinStreak)],
    ['Dünya & Süre', (s.lastWorld || 'Orman') + ' · ' + playtime(s.playtimeMinutes || w.launcherPlaytimeMinutes), ''],
    ['Bloklar', 'Kırılan: ' + grouped(s.blocksBroken) + ' · Koyulan: ' + grouped(s.blocksPlaced) + ' · Yaratık: ' + grouped(s.mobKills), ''],
  ];
  setHtml($('sp-overview-list'), rows.map(([label, value, lineId, extra]) => html`
    <div class="sp-list__row"><span class="sp-list__label">${label}</span>
      <span class="sp-list__value">${value}${extra ? html`<small>${extra}</small>` : ''}${lineId ? html`<small id="${lineId}"></small>` : ''}</span></div>`));
}

function renderSkills(s) {
  const levels = (s.skills && typeof s.skills === 'object') ? s.skills : {};
  setHtml($('sp-skills'), SKILLS.map(([key, label]) => {
    const level = num(levels[key]);
    const pct = Math.min(100, Math.max(4, Math.round(level / 50 * 100)));
    return html`<div class="sp-skill" data-skill="${key}"><div class="sp-skill__head"><span>${label}</span><b>Lv. ${level}</b></div>
      <div class="sp-bar"><div class="sp-bar__fill" style="width: ${pct}%"></div></div></div>`;
  }));
}

function renderPunishments(list) {
  const items = Array.isArray(list) ? list : [];
  if (!items.length) {
    setHtml($('sp-punishments'), html`<div class="sp-empty sp-empty--ok"><i class="fa-solid fa-shield-halved"></i>
      Sicil Temiz — Aktif Ban, Mute veya Jail Cezası Bulunmuyor</div>`);
    return;
  }
  setHtml($('sp-punishments'), items.map((item) => html`
    <div class="sp-row"><div class="sp-row__main"><b>${item.type} · ${item.source}</b>
      <span>${item.reason || 'Sebep belirtilmedi'}</span>
      <small>Yetkili: ${item.staff || 'Console'} · Tarih: ${dateTime(item.issuedAt)}</small></div>
      <span class="sp-pill sp-pill--danger" data-expires="${num(item.expiresAt)}">${num(item.expiresAt) > 0 ? timeLeft(item.expiresAt, Date.now()) : 'Kalıcı'}</span></div>`));
}

function renderHistory(list) {
  const items = Array.isArray(list) ? list : [];
  if (!items.length) {
    setHtml($('sp-history'), html`<div class="sp-empty">Henüz kaydedilmiş giriş geçmişi yok.</div>`);
    return;
  }
  setHtml($('sp-history'), items.map((item) => html`
    <div class="sp-row"><div class="sp-row__main"><b>${dateTime(item.loginAt)}</b>
      <span><i class="fa-solid fa-earth-europe"></i> ${item.worldName || 'world'}
        ${item.usedZarnoLauncher ? html`<span class="sp-pill sp-pill--accent">Zarno Launcher</span>` : ''}</span></div>
      <div class="sp-row__side"><b>${num(item.logoutAt) ? sessionLength(item.durationSeconds) : 'Aktif Oturum'}</b><small>${item.maskedIp || ''}</small></div></div>`));
}

// Runs every second; the texts depend only on the data and the clock.
export function tickCountdowns() {
  if (state.locked || !state.profile) return;
  const now = Date.now();
  const s = survivalOf(state.profile);
  const w = webOf(state.profile);
  const vipExpiry = num(s.vipExpiresAt) || num(w.roleExpiryAt);
  const vipChip = $('acc-chip-vip');
  if (vipExpiry) {
    setText('sp-vip-line', timeLeft(vipExpiry, now) === 'Süresi Doldu' ? 'Süresi Doldu' : timeLeft(vipExpiry, now) + ' kaldı');
    setText('acc-chip-vip', (s.vipTier || 'VIP') + ' · ' + shortLeft(vipExpiry, now));
    const vipTitle = vipExpiry > now ? 'Kalan VIP Süresi: ' + timeLeft(vipExpiry, now) : 'VIP Süresi Doldu';
    if (vipChip && vipChip.title !== vipTitle) vipChip.title = vipTitle;
    setDisplay('acc-chip-vip', '');
  } else if (s.vipTier) {
    setText('sp-vip-line', 'Süresiz');
    setText('acc-chip-vip', s.vipTier);
    if (vipChip) vipChip.removeAttribute('title');
    setDisplay('acc-chip-vip', '');
  } else {
    setText('sp-vip-line', 'Aktif VIP Yok');
    setDisplay('acc-chip-vip', 'none');
  }
  const claimAt = num(s.nearestClaimExpireAt);
  const claimLine = $('sp-claim-line');
  const hours = (claimAt - now) / 3600000;
  if (claimAt) {
    setText('sp-claim-line', timeLeft(claimAt, now) === 'Süresi Doldu' ? 'Süresi Doldu' : timeLeft(claimAt, now) + ' kaldı');
    claimLine?.classList.toggle('is-danger', hours < 48);
    claimLine?.classList.toggle('is-ok', hours >= 48);
  } else {
    setText('sp-claim-line', '—');
    claimLine?.classList.toggle('is-danger', false);
    claimLine?.classList.toggle('is-ok', false);
  }
  const showClaimChip = claimAt && hours > 0 && hours < 48;
  setText('acc-chip-claim', showClaimChip ? 'Claim: ' + Math.max(1, Math.floor(hours)) + 's' : '');
  setDisplay('acc-chip-claim', showClaimChip ? '' : 'none');
  document.querySelectorAll('#sp-punishments [data-expires]').forEach((pill) => {
    const at = num(pill.dataset.expires);
    const left = at > 0 ? timeLeft(at, now) : pill.textContent;
    if (pill.textContent !== left) pill.textContent = left;
  });
}

function lockWithToast() {
  clearProfileStateOnOffline();
  showToast(OFFLINE_TOAST, 'warning');
}

export async function refreshProfile() {
  if (isOfflineSession()) { lockWithToast(); return; }
  await loadSurvivalProfile(true);
  if (state.tab === 'leaderboards') await loadSurvivalLeaderboard(state.lbCategory, true);
  else renderRealms();
  showToast('Oyuncu profili ve sunucu istatistikleri yenilendi.');
}

function onProfileClick(e) {
  const tabBtn = e.target.closest('[data-sp-tab]');
  if (tabBtn) { showProfileTab(tabBtn.dataset.spTab); return; }
  const cat = e.target.closest('[data-lb-cat]');
  if (cat) { loadSurvivalLeaderboard(cat.dataset.lbCat, false); return; }
  const join = e.target.closest('[data-realm-join]');
  if (join) { joinRealm(join.dataset.realmJoin); return; }
  const realm = e.target.closest('[data-realm]');
  if (realm) { selectServerStatsRealm(realm.dataset.realm); return; }
  if (e.target.closest('#sp-lock-login-btn')) { openAccountManagerModal(); return; }
  if (e.target.closest('#sp-lock-home-btn')) clickTab('home');
}

function onRealmKey(e) {
  if (e.key !== 'Enter' && e.key !== ' ') return;
  const realm = e.target.closest('[data-realm]');
  if (!realm || e.target.closest('button')) return;
  e.preventDefault();
  selectServerStatsRealm(realm.dataset.realm);
}
