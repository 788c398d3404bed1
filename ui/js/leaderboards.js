// Leaderboards: top 10 per category.

import { $, avatarUrl, html, isOfflineSession, sameName, setHtml } from './core.js';
import { api, compact, num } from './formatters.js';
import { clearProfileStateOnOffline, currentUser, ensureProfileSkeleton, setDisplay, state } from './profile.js';
import { setText } from './session-store.js';

export const LB_CATEGORIES = [['money', 'Para ($)'], ['survival_level', 'Maceracı Lv.'], ['player_kills', 'PvP Öldürme'],
  ['duel_seasonal_elo', 'Düello Sezon ELO'], ['playtime', 'Oynama Süresi'], ['blocks_broken', 'Kırılan Blok'],
  ['guild_xp', 'Lonca XP'], ['guild_kills', 'Lonca Kill']];

function lbStatus(text) {
  setText('sp-lb-status', text);
  setDisplay('sp-lb-status', text ? '' : 'none');
}

export async function loadSurvivalLeaderboard(category, force) {
  ensureProfileSkeleton();
  state.lbCategory = LB_CATEGORIES.some(([key]) => key === category) ? category : 'money';
  document.querySelectorAll('#sp-lb-categories [data-lb-cat]').forEach((chip) => chip.classList.toggle('active', chip.dataset.lbCat === state.lbCategory));
  if (state.locked || isOfflineSession()) {
    setHtml($('sp-lb-podium'), '');
    setHtml($('sp-lb-list'), '');
    return;
  }
  const asked = state.lbCategory;
  lbStatus('Top 10 yükleniyor...');
  let answer;
  try {
    answer = await api().getSurvivalLeaderboards(asked, currentUser(), !!force);
  } catch (err) {
    answer = null;
  }
  if (asked !== state.lbCategory) return;
  if (answer && answer.offlineBlocked) { clearProfileStateOnOffline(); return; }
  if (!answer || !Array.isArray(answer.entries)) { lbStatus('Sıralama alınamadı.'); return; }
  renderLeaderboard(answer, asked.startsWith('guild_'));
}

function renderLeaderboard(answer, guilds) {
  const user = currentUser();
  const entries = answer.entries.filter((e) => e && typeof e === 'object');
  setHtml($('sp-lb-myrank'), num(answer.myRank) > 0 ? html`Bu kategorideki sıranız: <b>#${num(answer.myRank)}</b>` : '');
  lbStatus(entries.length ? '' : 'Bu kategori için henüz sıralama verisi bulunmuyor.');
  const value = (e) => e.formatted || compact(e.rawValue);
  const isMine = (e) => !!user && (sameName(e.name, user) || (guilds && sameName(e.owner, user)));
  const head = (e) => avatarUrl('helm', guilds ? (e.owner || 'Steve') : e.name, 64);
  setHtml($('sp-lb-podium'), entries.slice(0, 3).map((e, i) => html`
    <div class="sp-podium sp-podium--${i + 1} ${isMine(e) ? 'is-me' : ''}"><span class="sp-podium__place">${i + 1}.</span>
      <img class="sp-podium__head" src="${head(e)}" alt=""><b>${e.name}</b>
      ${guilds ? html`<small>Lider: ${e.owner || '—'}</small>` : ''}<span class="sp-podium__value">${value(e)}</span></div>`));
  setHtml($('sp-lb-list'), entries.slice(3).map((e) => html`
    <div class="sp-row sp-lb-row ${isMine(e) ? 'is-me' : ''}"><span class="sp-lb-row__rank">#${num(e.rank)}</span>
      <img class="sp-lb-row__head" src="${head(e)}" alt=""><b class="sp-lb-row__name">${e.name}</b>
      ${guilds ? html`<small>Lider: ${e.owner || '—'}</small>` : ''}
      <span class="sp-lb-row__value">${value(e)}</span></div>`));
}
