// Realms: per-server statistics of the profile and their comparison.

import { $, getNetworkGameHost, html, setHtml } from './core.js';
import { compact, dateTime, grouped, kd, num, playtime, winRate } from './formatters.js';
import { DEFAULT_GAME_PORT } from './launch.js';
import { state, survivalOf } from './profile.js';
import { parseServerAddress, quickPlayConnect } from './servers-hub.js';
import { setText } from './session-store.js';

const REALM_LOOKS = {
  all: { name: 'Tümü (Karşılaştır)', color: '#38bdf8', icon: 'fa-layer-group' },
  survival: { name: 'Survival 26.2', color: '#34d399', icon: 'fa-tree' },
  skyblock: { name: 'Zarno Skyblock', color: '#38bdf8', icon: 'fa-cloud' },
  duels: { name: 'Düello & PvP', color: '#fb7185', icon: 'fa-khanda' },
  boxpvp: { name: 'Zarno BoxPvP', color: '#fbbf24', icon: 'fa-box' },
  towny: { name: 'Zarno Towny', color: '#a78bfa', icon: 'fa-city' },
};
const lookOf = (realm) => REALM_LOOKS[realm.key] || { name: realm.name || realm.key, color: '#38bdf8', icon: 'fa-server' };
const realmName = (realm) => (REALM_LOOKS[realm.key] ? REALM_LOOKS[realm.key].name : String(realm.name || realm.key || ''));

const TAGLINES = {
  survival: 'Özel Yetenekler, Loncalar, Arazi & Ekonomi',
  skyblock: 'Ada Seviyesi, Minyonlar, Spawner & Ada Ekonomisi',
  duels: '1v1 Sezonluk ELO, Sıralı Lig & PvP Arena',
  boxpvp: 'Hızlı PvP, Maden Yükseltmeleri & Öldürme Serisi',
  towny: 'Kasaba & Ulus Yönetimi, Arsa & Diplomasi',
};

function placeholderRealm(key, secondaryLabel, levelLabel) {
  return { key, name: REALM_LOOKS[key].name, tagline: TAGLINES[key], serverAddress: getNetworkGameHost(), synced: false, online: false,
    secondaryLabel, levelLabel, balanceMoney: 0, secondaryCurrency: 0, levelValue: 0, kills: 0, deaths: 0, playtimeMinutes: 0, extra: {} };
}

// The answer's realms, or five built from the survival data when the service sent none.
function realmBundle(p) {
  if (Array.isArray(p.serverStats) && p.serverStats.length) {
    return { realms: p.serverStats.filter((r) => r && typeof r === 'object'), summary: p.serverSummary || {} };
  }
  const s = survivalOf(p);
  const history = Array.isArray(p.loginHistory) ? p.loginHistory : [];
  const synced = p.synced !== false;
  const survival = {
    key: 'survival', name: REALM_LOOKS.survival.name, tagline: TAGLINES.survival, serverAddress: getNetworkGameHost(), synced,
    online: !!s.online, rankDisplay: s.rankDisplay, lastWorld: s.lastWorld, balanceMoney: num(s.balanceMoney),
    secondaryCurrency: num(s.balanceShards), secondaryLabel: 'Kristal', levelValue: num(s.survivalLevel), levelLabel: 'Maceracı Seviyesi',
    kills: num(s.pvpKills), deaths: num(s.pvpDeaths), kd: kd(s.pvpKills, s.pvpDeaths), playtimeMinutes: num(s.playtimeMinutes),
    mobKills: num(s.mobKills), blocksBroken: num(s.blocksBroken), blocksPlaced: num(s.blocksPlaced), sessionCount: history.length,
    derivedFromSurvival: false, updatedAt: num(s.updatedAt),
    extra: { progressionRank: s.progressionRank, vipTier: s.vipTier, lifetimeWorth: s.lifetimeWorth, bountyAmount: s.bountyAmount,
      skillAverage: s.skillAverage, guildName: s.guildName, guildLevel: s.guildLevel, guildRole: s.guildRole,
      claimsCount: s.claimsCount, claimBlocksRemaining: s.claimBlocksRemaining },
  };
  const duels = Object.assign(placeholderRealm('duels', 'Aktif Ödül', 'Sezon ELO'), {
    synced, rankDisplay: s.rankDisplay, levelValue: num(s.duelSeasonalElo), kills: num(s.duelWins), deaths: num(s.duelLosses),
    secondaryCurrency: num(s.bountyAmount), derivedFromSurvival: true, updatedAt: num(s.updatedAt),
    extra: { duelElo: s.duelElo, duelSeasonalElo: s.duelSeasonalElo, duelTier: s.duelTier, duelWins: s.duelWins, duelLosses: s.duelLosses,
      duelWinStreak: s.duelWinStreak, duelMaxStreak: s.duelMaxStreak, survivalPvpKills: s.pvpKills, survivalPvpDeaths: s.pvpDeaths,
      bountyAmount: s.bountyAmount },
  });
  const realms = [survival, placeholderRealm('skyblock', 'Ada Coin', 'Ada Seviyesi'), duels,
    placeholderRealm('boxpvp', 'Altın', 'Box Seviyesi'), placeholderRealm('towny', 'Kasaba Bankası', 'Kasaba Seviyesi')];
  const minutes = num(s.playtimeMinutes);
  return {
    realms,
    summary: {
      totalServers: realms.length, syncedServers: realms.filter((r) => r.synced).length,
      onlineServerKey: s.online ? 'survival' : '', onlineServerName: s.online ? survival.name : '',
      totalPlaytimeMinutes: minutes, totalKills: num(s.pvpKills), totalDeaths: num(s.pvpDeaths), overallKd: kd(s.pvpKills, s.pvpDeaths),
      totalBlocksBroken: num(s.blocksBroken), totalBlocksPlaced: num(s.blocksPlaced), totalMobKills: num(s.mobKills),
      mostPlayedKey: minutes > 0 ? 'survival' : '', mostPlayedName: minutes > 0 ? survival.name : '',
    },
  };
}

const extraOf = (realm) => (realm.extra && typeof realm.extra === 'object' ? realm.extra : {});
const realmStatus = (realm) => (realm.online ? 'Çevrimiçi' : realm.synced ? 'Canlı Veri' : 'Veri Bekleniyor');
const dotClass = (realm) => (realm.online ? 'is-online' : realm.synced ? 'is-synced' : '');

export function selectServerStatsRealm(key) {
  state.realm = key || 'all';
  renderRealms();
}

export function renderRealms() {
  const body = $('sp-realm-body');
  if (!body || !state.profile || state.locked) return;
  const { realms, summary } = realmBundle(state.profile);
  const total = num(summary.totalServers) || realms.length;
  const synced = summary.syncedServers !== undefined ? num(summary.syncedServers) : realms.filter((r) => r.synced).length;
  setText('sp-realm-badge', synced + ' / ' + total + ' Sunucu Senkronize');
  const chosen = realms.find((r) => r.key === state.realm);
  if (!chosen) state.realm = 'all';
  const all = { key: 'all', online: false, synced: true };
  setHtml($('sp-realm-chips'), [all, ...realms].map((realm) => html`
    <button class="sp-chip ${state.realm === realm.key ? 'active' : ''}" data-realm="${realm.key}" type="button"
      style="--realm-color: ${lookOf(realm).color}"><span class="sp-dot ${realm.key === 'all' ? 'is-synced' : dotClass(realm)}"></span>${
realm.key === 'all' ? REALM_LOOKS.all.name : realmName(realm)}</button>`));
  setHtml(body, chosen ? realmPage(chosen, summary) : realmsOverview(realms, summary, synced, total));
}

function realmsOverview(realms, summary, synced, total) {
  const minutes = num(summary.totalPlaytimeMinutes);
  const active = summary.onlineServerName
    ? [summary.onlineServerName, 'Şu an çevrimiçi'] : summary.mostPlayedName ? [summary.mostPlayedName, 'En çok vakit geçirilen'] : ['Henüz Yok', 'Sunucuya katılın'];
  const totals = [
    ['Toplam Oyun Süresi', 'fa-hourglass-half', playtime(minutes), synced + ' / ' + total + ' sunucudan birleştirildi'],
    ['Ağ Geneli PvP', 'fa-crosshairs', num(summary.totalKills) + ' / ' + num(summary.totalDeaths), 'Genel K/D Oranı: ' + (summary.overallKd ?? kd(summary.totalKills, summary.totalDeaths))],
    ['Blok & Yaratık', 'fa-cubes', compact(summary.totalBlocksBroken) + ' Blok', 'Koyulan: ' + grouped(summary.totalBlocksPlaced) + ' · Mob: ' + grouped(summary.totalMobKills)],
    ['En Aktif Sunucu', 'fa-fire', active[0], active[1]],
  ];
  return html`
    <div class="sp-figures">${totals.map(([label, icon, value, sub]) => html`
      <div class="sp-figure"><div class="sp-figure__label"><i class="fa-solid ${icon}"></i> ${label}</div>
        <div class="sp-figure__value">${value}</div><div class="sp-figure__sub">${sub}</div></div>`)}</div>
    <div class="sp-realm-grid">${realms.map((realm) => realmCard(realm, minutes))}</div>
    <div class="sp-card"><div class="sp-card__title">Sunucular Arası Hızlı Karşılaştırma</div>
      <table class="sp-table"><thead><tr><th>Sunucu</th><th>Durum</th><th>Seviye / Lig</th><th>Ekonomi</th><th>PvP / Düello</th><th>Süre</th></tr></thead>
      <tbody>${realms.map(comparisonRow)}</tbody></table></div>`;
}

function realmBar(realm, totalMinutes) {
  const x = extraOf(realm);
  if (realm.key === 'duels') {
    const rate = winRate(x.duelWins ?? realm.kills, x.duelLosses ?? realm.deaths);
    return { label: 'Düello Kazanma Oranı', pct: rate, text: '%' + rate };
  }
  const share = realm.synced && totalMinutes > 0 ? Math.round(num(realm.playtimeMinutes) * 100 / totalMinutes) : 0;
  return { label: 'Oyun Süresi Payı', pct: share, text: '%' + share };
}

function overviewMetrics(realm) {
  const x = extraOf(realm);
  const time = playtime(realm.playtimeMinutes);
  switch (realm.key) {
    case 'survival': return {
      metrics: [['Survival Para', '$' + compact(realm.balanceMoney)], ['Maceracı', 'Lv. ' + num(realm.levelValue)], ['Oynama Süresi', time]],
      footer: (x.guildName ? '[' + x.guildName + ']' : 'Lonca Yok') + ' · ' + num(x.claimsCount) + ' Claim · K/D ' + kd(realm.kills, realm.deaths) };
    case 'skyblock': return {
      metrics: [['Ada Seviyesi', 'Lv. ' + num(realm.levelValue)], ['Skyblock Para', '$' + compact(realm.balanceMoney)], ['Oynama Süresi', time]],
      footer: x.islandName ? x.islandName + ' · ' + num(x.islandMembers) + ' Üye · ' + num(x.spawners) + ' Spawner' : 'Ada Seviyesi · Ada Ekonomisi · Minyon & Spawner' };
    case 'duels': return {
      metrics: [['Sezon ELO', String(num(x.duelSeasonalElo ?? realm.levelValue) || 1000)],
        ['Kazanma', '%' + winRate(x.duelWins ?? realm.kills, x.duelLosses ?? realm.deaths)], ['Rekor Seri', String(num(x.duelMaxStreak))]],
      footer: 'Lig: ' + (x.duelTier || realm.rankDisplay || 'Unranked') + ' · Aktif Seri: ' + num(x.duelWinStreak) + ' · Bounty: $' + compact(x.bountyAmount) };
    case 'boxpvp': return {
      metrics: [['Box Seviyesi', 'Lv. ' + num(realm.levelValue)], ['PvP K/D', kd(realm.kills, realm.deaths)], ['Oynama Süresi', time]],
      footer: num(realm.kills) ? num(realm.kills) + ' Öldürme · Rekor Seri ' + num(x.maxKillStreak) : 'BoxPvP K/D · Öldürme Serisi · Maden & Ekonomi' };
    case 'towny': return {
      metrics: [['Kasaba', x.townName || 'Kasaba Yok'], ['Banka / Para', '$' + compact(x.townBalance ?? realm.balanceMoney)], ['Oynama Süresi', time]],
      footer: x.nationName || x.townPlots ? (x.nationName || 'Bağımsız') + ' · ' + num(x.townPlots) + ' Arsa · K/D ' + kd(realm.kills, realm.deaths)
        : 'Kasaba & Ulus · Arsa / Claim · Diplomasi & Ekonomi' };
    default: return {
      metrics: [[realm.levelLabel || 'Seviye', 'Lv. ' + num(realm.levelValue)], ['Para', '$' + compact(realm.balanceMoney)], ['Oynama Süresi', time]],
      footer: 'PvP K/D: ' + kd(realm.kills, realm.deaths) + ' · Blok: ' + grouped(realm.blocksBroken) };
  }
}

function realmCard(realm, totalMinutes) {
  const look = lookOf(realm);
  const { metrics, footer } = overviewMetrics(realm);
  const bar = realmBar(realm, totalMinutes);
  const fill = realm.synced ? Math.max(4, Math.min(100, bar.pct)) : 0;
  return html`
    <div class="sp-realm-card ${realm.synced ? '' : 'is-waiting'}" data-realm="${realm.key}" tabindex="0" role="button" style="--realm-color: ${look.color}">
      <div class="sp-realm-card__head"><i class="fa-solid ${look.icon}"></i><b>${realmName(realm)}</b>
        <span class="sp-realm-status ${dotClass(realm)}">${realmStatus(realm)}</span></div>
      <div class="sp-realm-card__metrics">${metrics.map(([label, value]) => html`<div><small>${label}</small><b>${value}</b></div>`)}</div>
      <div class="sp-realm-card__footer">${footer}</div>
      <div class="sp-bar-label"><span>${bar.label}</span><span>${bar.text}</span></div>
      <div class="sp-bar"><div class="sp-bar__fill" style="width: ${fill}%"></div></div>
      <span class="sp-realm-card__more">Detaylar <i class="fa-solid fa-arrow-right"></i></span>
    </div>`;
}

function comparisonRow(realm) {
  const x = extraOf(realm);
  const duels = realm.key === 'duels';
  const level = duels ? num(x.duelSeasonalElo ?? realm.levelValue) + ' ELO · ' + (x.duelTier || 'Unranked')
    : realm.synced ? 'Lv. ' + compact(realm.levelValue) : '—';
  const pvp = duels ? num(x.duelWins ?? realm.kills) + 'G / ' + num(x.duelLosses ?? realm.deaths) + 'M'
    : num(realm.kills) + ' / ' + num(realm.deaths) + ' (' + kd(realm.kills, realm.deaths) + ')';
  return html`<tr data-realm="${realm.key}" tabindex="0" style="--realm-color: ${lookOf(realm).color}">
    <td><i class="fa-solid ${lookOf(realm).icon}"></i> ${realmName(realm)}</td>
    <td><span class="sp-realm-status ${dotClass(realm)}">${realm.online ? 'Çevrimiçi' : realm.synced ? 'Senkronize' : 'Bekliyor'}</span></td>
    <td>${level}</td><td>${realm.synced ? '$' + compact(realm.balanceMoney) : '—'}</td><td>${pvp}</td>
    <td>${realm.synced && !realm.derivedFromSurvival ? playtime(realm.playtimeMinutes) : '—'}</td></tr>`;
}

// Figure cards and the left list of one realm's page.
function realmDetails(realm) {
  const x = extraOf(realm);
  const time = playtime(realm.playtimeMinutes);
  const kdLine = num(realm.kills) + ' Öldürme / ' + num(realm.deaths) + ' Ölüm';
  switch (realm.key) {
    case 'survival': return {
      cards: [['Survival Para', '$' + compact(realm.balanceMoney), 'Toplam Satış: $' + compact(x.lifetimeWorth)],
        ['Kristal (Shard)', compact(realm.secondaryCurrency), 'Aktif Ödül: $' + compact(x.bountyAmount)],
        ['Maceracı Seviyesi', 'Lv. ' + num(realm.levelValue), 'Beceri Ortalaması: ' + num(x.skillAverage).toFixed(1)],
        ['Oynama Süresi', time, 'Son Dünya: ' + (realm.lastWorld || 'Orman')]],
      title: 'Survival Rütbe, Lonca & Arazi',
      list: [['Ana Rütbe', realm.rankDisplay || 'Oyuncu'], ['İlerleme Rütbesi', x.progressionRank || 'Başlangıç'], ['VIP Kademesi', x.vipTier || 'Standart'],
        ['Lonca (Ostguild)', x.guildName ? '[' + x.guildName + '] · Lv. ' + (num(x.guildLevel) || 1) + ' (' + (x.guildRole || '—') + ')' : 'Lonca Yok'],
        ['Aktif Arazi (Claim)', num(x.claimsCount) + ' Arazi · ' + grouped(x.claimBlocksRemaining) + ' blok']] };
    case 'skyblock': return {
      cards: [['Ada Seviyesi', 'Lv. ' + (realm.synced ? num(realm.levelValue) : 0), 'Ada: ' + (x.islandName || 'Henüz Yok')],
        ['Skyblock Para', '$' + compact(realm.balanceMoney), 'Ada Değeri: $' + compact(x.islandWorth)],
        [realm.secondaryLabel || 'Ada Coin', compact(realm.secondaryCurrency), 'Spawner: ' + num(x.spawners)],
        ['Oynama Süresi', time, 'Ada Üyesi: ' + num(x.islandMembers)]],
      title: 'Ada Bilgileri & Ekonomi',
      list: [['Ada Adı', x.islandName || 'Henüz Ada Yok'], ['Ada Rolü', x.islandRole || '—'], ['Ada Üye Sayısı', num(x.islandMembers) + ' Oyuncu'],
        ['Ada Değeri', '$' + compact(x.islandWorth)], ['Spawner / Minyon', num(x.spawners) + ' adet']] };
    case 'duels': {
      const w = num(x.duelWins ?? realm.kills);
      const l = num(x.duelLosses ?? realm.deaths);
      return {
        cards: [['Sezon ELO', String(num(x.duelSeasonalElo ?? realm.levelValue) || 1000), 'Lig: ' + (x.duelTier || 'Unranked')],
          ['Kazanma Oranı', '%' + winRate(w, l), w + ' Galibiyet / ' + l + ' Mağlubiyet'],
          ['En Uzun Seri', num(x.duelMaxStreak) + ' Seri', 'Aktif Seri: ' + num(x.duelWinStreak)],
          ['Survival PvP K/D', kd(x.survivalPvpKills, x.survivalPvpDeaths), num(x.survivalPvpKills) + ' Öldürme / ' + num(x.survivalPvpDeaths) + ' Ölüm']],
        title: '1v1 Düello & Sıralı Arena',
        list: [['Sıralı Lig', x.duelTier || 'Unranked'], ['Genel ELO / Sezon ELO', (num(x.duelElo) || 1000) + ' / ' + (num(x.duelSeasonalElo) || 1000)],
          ['Toplam Maç', (w + l) + ' Düello (' + w + 'G · ' + l + 'M)'], ['Aktif / En İyi Seri', num(x.duelWinStreak) + ' / ' + num(x.duelMaxStreak)],
          ['Aktif Ödül (Bounty)', '$' + compact(x.bountyAmount)]] };
    }
    case 'boxpvp': return {
      cards: [['Box Seviyesi', 'Lv. ' + num(realm.levelValue), 'Rütbe: ' + (realm.rankDisplay || '—')], ['PvP K/D Oranı', kd(realm.kills, realm.deaths), kdLine],
        [realm.secondaryLabel || 'Altın', compact(realm.secondaryCurrency), 'Para: $' + compact(realm.balanceMoney)],
        ['Oynama Süresi', time, 'Kırılan Blok: ' + grouped(realm.blocksBroken)]],
      title: 'BoxPvP İlerleme & Savaş',
      list: [['Rütbe', realm.rankDisplay || '—'], ['Box Seviyesi', 'Lv. ' + num(realm.levelValue)],
        ['Aktif Seri / Rekor', num(x.killStreak) + ' / ' + num(x.maxKillStreak)], ['Altın / Maden Puanı', compact(realm.secondaryCurrency)],
        ['Para Bakiyesi', '$' + compact(realm.balanceMoney)]] };
    case 'towny': return {
      cards: [['Kasaba & Arsa', x.townName || 'Kasaba Yok', num(x.townPlots) + ' Arsa'],
        ['Towny Para', '$' + compact(realm.balanceMoney), 'Kasaba Bankası: $' + compact(x.townBalance)],
        ['Savaş K/D', kd(realm.kills, realm.deaths), kdLine], ['Oynama Süresi', time, 'Ulus: ' + (x.nationName || 'Bağımsız')]],
      title: 'Kasaba & Ulus Diplomasisi',
      list: [['Kasaba Adı', x.townName || 'Kasaba Yok'], ['Ulus (Nation)', x.nationName || 'Bağımsız'], ['Kasaba Bankası', '$' + compact(x.townBalance)],
        ['Toplam Arsa / Claim', num(x.townPlots) + ' Arsa'], ['Rütbe', realm.rankDisplay || '—']] };
    default: return {
      cards: [[realm.levelLabel || 'Seviye', 'Lv. ' + num(realm.levelValue), 'Rütbe: ' + (realm.rankDisplay || '—')],
        ['Para', '$' + compact(realm.balanceMoney), (realm.secondaryLabel || 'Bakiye') + ': ' + compact(realm.secondaryCurrency)],
        ['PvP K/D', kd(realm.kills, realm.deaths), num(realm.kills) + ' / ' + num(realm.deaths)],
        ['Oynama Süresi', time, 'Son Dünya: ' + (realm.lastWorld || '—')]],
      title: realmName(realm) + ' Özeti',
      list: [['Rütbe', realm.rankDisplay || '—'], [realm.levelLabel || 'Seviye', 'Lv. ' + num(realm.levelValue)],
        ['Ekonomi', '$' + compact(realm.balanceMoney)], [realm.secondaryLabel || 'Bakiye', compact(realm.secondaryCurrency)]] };
  }
}

function realmPage(realm, summary) {
  const look = lookOf(realm);
  const name = realmName(realm);
  const status = realm.online ? name + "'de Çevrimiçi" : num(realm.updatedAt) ? 'Senkron: ' + dateTime(realm.updatedAt) : realm.synced ? 'Canlı Veri' : 'Veri Bekleniyor';
  const details = realmDetails(realm);
  const totalMinutes = num(summary.totalPlaytimeMinutes);
  let bar;
  if (realm.key === 'duels') {
    const x = extraOf(realm);
    const w = num(x.duelWins ?? realm.kills);
    const l = num(x.duelLosses ?? realm.deaths);
    bar = { label: '1v1 Düello Kazanma Oranı', pct: winRate(w, l), text: '%' + winRate(w, l) + ' (' + w + 'G / ' + l + 'M)' };
  } else {
    const share = realm.synced && !realm.derivedFromSurvival && totalMinutes > 0 ? Math.round(num(realm.playtimeMinutes) * 100 / totalMinutes) : 0;
    bar = { label: 'Ağ Oynama Süresi Payı', pct: share, text: '%' + share + ' (' + playtime(realm.playtimeMinutes) + ')' };
  }
  const right = [['PvP (Öldürme / Ölüm)', num(realm.kills) + ' / ' + num(realm.deaths)], ['Öldürülen Yaratık', grouped(realm.mobKills)],
    ['Kırılan / Koyulan Blok', grouped(realm.blocksBroken) + ' / ' + grouped(realm.blocksPlaced)], ['Son Dünya', realm.lastWorld || '—'],
    ['Kayıtlı Oturum / Güncelleme', num(realm.sessionCount) + ' / ' + dateTime(realm.updatedAt)]];
  const list = (title, rows) => html`<div class="sp-card"><div class="sp-card__title">${title}</div><div class="sp-list">${rows.map(([label, value]) => html`
    <div class="sp-list__row"><span class="sp-list__label">${label}</span><span class="sp-list__value">${value}</span></div>`)}</div></div>`;
  return html`
    <div class="sp-realm-head" style="--realm-color: ${look.color}">
      <div class="sp-realm-head__icon"><i class="fa-solid ${look.icon}"></i></div>
      <div class="sp-realm-head__body"><h3>${name}</h3><span class="sp-realm-status ${dotClass(realm)}">${status}</span><small>${realm.tagline || TAGLINES[realm.key] || ''}</small></div>
      <button class="ghost-btn" data-realm="all" type="button"><i class="fa-solid fa-arrow-left"></i> Tüm Sunucular</button>
      <button class="accent-btn" data-realm-join="${realm.serverAddress || ''}" type="button"><i class="fa-solid fa-bolt"></i> Sunucuya Katıl</button>
    </div>
    ${realm.synced ? '' : html`<div class="sp-notice"><i class="fa-solid fa-circle-info"></i> ${name} sunucusundan henüz oyuncu veriniz senkronize edilmedi. Bu sunucuya giriş yaptığınızda istatistikleriniz burada otomatik olarak görünür.</div>`}
    <div class="sp-figures">${details.cards.map(([label, value, sub]) => html`
      <div class="sp-figure" style="--realm-color: ${look.color}"><div class="sp-figure__label">${label}</div><div class="sp-figure__value">${value}</div><div class="sp-figure__sub">${sub}</div></div>`)}</div>
    <div class="sp-columns">${list(details.title, details.list)}${list('Savaş, Aktivite & Dünya', right)}</div>
    <div class="sp-card"><div class="sp-bar-label"><span>${bar.label}</span><span>${bar.text}</span></div>
      <div class="sp-bar"><div class="sp-bar__fill" style="width: ${Math.min(100, bar.pct)}%; background: ${look.color}"></div></div></div>`;
}

export function joinRealm(address) {
  const target = parseServerAddress(address) || { host: getNetworkGameHost(), port: DEFAULT_GAME_PORT };
  quickPlayConnect(target.host, target.port);
}
