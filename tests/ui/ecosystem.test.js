// Player profile, realms, leaderboards and the favourite servers hub, against the mock host.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { pageRunner, loadJsonFixture, waitFor, FIXED_TIME, NETWORK, HOLD } = require('./support/harness');

const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const SESSION = { username: 'Deniz', token: 'tok-1', credits: '10', isOffline: false };
const SIGNED_IN = Object.assign({ 'zarno-session': SESSION }, ACCEPTED);
const OFFLINE_TOAST = 'Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.';
const PROFILE = loadJsonFixture('survival-profile.json');
const NOW = FIXED_TIME.getTime();
const HOUR = 3600000;

const withPage = pageRunner(test);

const text = (s, selector) => s.page.evaluate((sel) => {
  const el = document.querySelector(sel);
  return el ? el.textContent.replace(/\s+/g, ' ').trim() : null;
}, selector);
const texts = (s, selector) => s.page.evaluate((sel) => [...document.querySelectorAll(sel)].map((el) => el.textContent.replace(/\s+/g, ' ').trim()), selector);
const profileWith = (changes) => Object.assign({}, PROFILE, changes, { survival: Object.assign({}, PROFILE.survival, changes.survival || {}) });
const overviewRow = (s, label) => s.page.evaluate((l) => {
  const row = [...document.querySelectorAll('#sp-overview-list .sp-list__row')].find((r) => r.querySelector('.sp-list__label').textContent === l);
  return row ? row.querySelector('.sp-list__value').textContent.replace(/\s+/g, ' ').trim() : null;
}, label);

// Records what a Play click finds (the join target and the active view) and keeps the launch itself out.
const catchPlay = (s) => s.page.evaluate(() => {
  window.__played = [];
  document.getElementById('play-btn').addEventListener('click', (e) => {
    window.__played.push({ join: zarno.getPendingJoinServer(), home: document.getElementById('view-home').classList.contains('active') });
    e.stopImmediatePropagation();
  }, { capture: true });
});
const played = (s) => s.page.evaluate(() => window.__played.shift());

describe('formatters', () => {
  it('turn numbers and times into the page texts', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      const cases = [
        ['compact', [0], '0'], ['compact', [999.4], '999'], ['compact', [1234], '1.2K'], ['compact', [1000], '1K'],
        ['compact', [12345], '12.3K'], ['compact', [1500000], '1.50M'], ['compact', [2000000], '2M'], ['compact', [3250000000], '3.25B'],
        ['compact', [1e9], '1B'], ['compact', ['abc'], '0'],
        ['playtime', [0], '0 dk'], ['playtime', [59], '59 dk'], ['playtime', [60], '1s'], ['playtime', [135], '2s 15dk'],
        ['dateTime', [0], '—'], ['dateTime', [NOW], '03.08.2026 12:00'],
        ['timeLeft', [NOW - 1, NOW], 'Süresi Doldu'], ['timeLeft', [NOW, NOW], 'Süresi Doldu'],
        ['timeLeft', [NOW + 2 * 86400000 + 3 * HOUR + 4 * 60000, NOW], '2g 3s 4dk'],
        ['timeLeft', [NOW + 5 * HOUR + 6 * 60000 + 7000, NOW], '5s 6dk 7sn'], ['timeLeft', [NOW + 42000, NOW], '0dk 42sn'],
        ['shortLeft', [NOW - 1, NOW], 'Bitti'], ['shortLeft', [NOW + 3 * 86400000, NOW], '3g'], ['shortLeft', [NOW + 5 * HOUR, NOW], '5s'],
        ['shortLeft', [NOW + 20000, NOW], '1dk'],
        ['sessionLength', [0], 'Launcher Oturumu'], ['sessionLength', [45], '45 sn'], ['sessionLength', [600], '10 dk'],
        ['sessionLength', [5500], '1s 31dk'],
        ['kd', [10, 4], '2.50'], ['kd', [7, 0], '7'], ['winRate', [3, 1], 75], ['winRate', [0, 0], 0],
      ];
      const got = await s.page.evaluate((list) => list.map(([fn, args]) => zarno[fn](...args)), cases);
      assert.deepEqual(got, cases.map((c) => c[2]));
    });
  });

  it('parse server addresses: a port only after the last colon and within 1..65535', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      const cases = [
        ['  mc.example.net:25570 ', { host: 'mc.example.net', port: 25570 }],
        ['mc.example.net:70000', { host: 'mc.example.net:70000', port: 25565 }],
        ['mc.example.net', { host: 'mc.example.net', port: 25565 }],
        [':25570', { host: ':25570', port: 25565 }],
        ['mc.example.net:', { host: 'mc.example.net:', port: 25565 }],
        ['mc.example.net:0', { host: 'mc.example.net:0', port: 25565 }],
        ['   ', null],
      ];
      const got = await s.page.evaluate((list) => list.map(([raw]) => zarno.parseServerAddress(raw)), cases);
      assert.deepEqual(got, cases.map((c) => c[1]));
    });
  });
});

describe('player profile', () => {
  it('loads the signed-in player 900 ms after start and renders the header, figures and overview escaped', async () => {
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': PROFILE } }, async (s) => {
      await waitFor(() => s.host.invokes('get-survival-profile').length >= 1, 'the profile request');
      assert.equal(s.host.invokes('get-survival-profile')[0].args[0].username, 'Deniz');
      await waitFor(() => text(s, '#sp-name').then((t) => t === 'Deniz'), 'the profile');
      assert.deepEqual(await texts(s, '.sp-header__pills .sp-pill'), ["Survival 26.2'de Çevrimiçi", 'Elmas VIP', 'Şövalye', 'Senkron: 03.08.2026 10:00']);
      assert.deepEqual(await texts(s, '#sp-top-figures .sp-figure__value'), ['1.250,50', '$2.45M', '1.8K', 'Lv. 37']);
      assert.deepEqual(await texts(s, '#sp-top-figures .sp-figure__sub'),
        ['Site Coin: 340 · Seri: 6g', 'Toplam Satış: $18.25M', 'Aktif Ödül (Bounty): $1.5K', 'Beceri Ortalaması: 23.5']);
      assert.equal(await overviewRow(s, 'Lonca'), '[Demir<Kartal>] · Lv. 7 · Subay');
      assert.equal(await s.page.$$eval('#sp-overview-list b, #sp-overview-list Kartal', (els) => els.length), 0);
      assert.equal(await overviewRow(s, 'PvP'), '142 / 58 (2.45 K/D)');
      assert.equal(await overviewRow(s, 'Düello'), '1410 ELO · Altın II31G / 9M (%78) · Seri 4');
      assert.equal(await overviewRow(s, 'Dünya & Süre'), 'survival_nether · 102s 15dk');
      assert.deepEqual(await texts(s, '#sp-skills .sp-skill b'), ['Lv. 31', 'Lv. 45', 'Lv. 28', 'Lv. 19', 'Lv. 12', 'Lv. 22', 'Lv. 9', 'Lv. 0', 'Lv. 60']);
      assert.deepEqual(await s.page.$$eval('#sp-skills .sp-bar__fill', (els) => els.map((e) => e.style.width)),
        ['62%', '90%', '56%', '38%', '24%', '44%', '18%', '4%', '100%']);
      assert.equal(await text(s, '#acc-econ-rank'), 'Şövalye · Lv. 37 · Ekonomi & Top 10');
      assert.equal(await text(s, '#acc-econ-credits'), '1.251 Kr');
    });
  });

  it('counts down the VIP and claim expiries every second; a claim under 48 hours is red with its chip', async () => {
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': PROFILE } }, async (s) => {
      // The page clock has run a little over 2 s past the fixture's reference time.
      await waitFor(() => text(s, '#sp-vip-line').then((t) => t === '4g 3s 14dk kaldı'), 'the VIP countdown');
      assert.equal(await text(s, '#acc-chip-vip'), 'Elmas · 4g');
      assert.equal(await s.page.$eval('#acc-chip-vip', (el) => el.title), 'Kalan VIP Süresi: 4g 3s 14dk');
      assert.equal(await text(s, '#sp-claim-line'), '1g 5s 59dk kaldı');
      assert.equal(await s.page.$eval('#sp-claim-line', (el) => el.classList.contains('is-danger')), true);
      assert.equal(await text(s, '#acc-chip-claim'), 'Claim: 29s');
      const pill = () => text(s, '#sp-punishments .sp-pill');
      const before = await pill();
      assert.match(before, /^3s 20dk [0-3]sn$/);
      await s.tick(5000);
      assert.equal(await pill(), '3s 19dk ' + (Number(before.match(/(\d)sn/)[1]) + 55) + 'sn');
    });
  });

  it('shows the claim chip "Claim: 30s" and a red line for a claim expiring in 30 hours; green from 48 hours', async () => {
    const soon = profileWith({ survival: { nearestClaimExpireAt: NOW + 2000 + 30 * HOUR + 1000, vipExpiresAt: 0, vipTier: '' } });
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': soon } }, async (s) => {
      await waitFor(() => text(s, '#acc-chip-claim').then((t) => t === 'Claim: 30s'), 'the claim chip');
      assert.equal(await s.page.$eval('#sp-claim-line', (el) => el.className), 'is-danger');
      assert.equal(await text(s, '#sp-vip-line'), 'Aktif VIP Yok');
      assert.equal(await s.page.$eval('#acc-chip-vip', (el) => el.style.display), 'none');
    });
    const later = profileWith({ survival: { nearestClaimExpireAt: NOW + 50 * HOUR, vipExpiresAt: 0, vipTier: 'Altın' } });
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': later } }, async (s) => {
      await waitFor(() => text(s, '#sp-vip-line').then((t) => t === 'Süresiz'), 'the VIP line');
      assert.equal(await s.page.$eval('#sp-claim-line', (el) => el.className), 'is-ok');
      assert.equal(await s.page.$eval('#acc-chip-claim', (el) => el.style.display), 'none');
      assert.equal(await text(s, '#acc-chip-vip'), 'Altın');
    });
  });

  it('lists punishments and logins with their defaults, the reason as text', async () => {
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': PROFILE } }, async (s) => {
      await waitFor(() => text(s, '#sp-name').then((t) => t === 'Deniz'), 'the profile');
      const rows = await texts(s, '#sp-punishments .sp-row');
      assert.match(rows[0], /^MUTE · Survival <b>Spam<\/b> Yetkili: Moderatör_Ali · Tarih: 02\.08\.2026 12:00/);
      assert.equal(rows[1], 'BAN · Skyblock Sebep belirtilmedi Yetkili: Console · Tarih: 24.06.2026 12:00 Kalıcı');
      assert.deepEqual(await texts(s, '#sp-history .sp-row__side b'), ['Aktif Oturum', '1s 31dk', '45 sn']);
      assert.deepEqual(await texts(s, '#sp-history .sp-row__main span'), ['survival Zarno Launcher', 'Zarno Launcher', 'world', 'spawn Zarno Launcher', 'Zarno Launcher']);
    });
    const clean = profileWith({ punishments: [], loginHistory: [] });
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': clean } }, async (s) => {
      await waitFor(() => text(s, '#sp-name').then((t) => t === 'Deniz'), 'the profile');
      assert.equal(await text(s, '#sp-punishments'), 'Sicil Temiz — Aktif Ban, Mute veya Jail Cezası Bulunmuyor');
      assert.equal(await text(s, '#sp-history'), 'Henüz kaydedilmiş giriş geçmişi yok.');
    });
  });

  it('an "offlineBlocked" answer locks the profile; an offline session never asks and shows the lock card', async () => {
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': { success: false, offlineBlocked: true } } }, async (s) => {
      await waitFor(() => s.page.$eval('#sp-lock-card', (el) => el.style.display === ''), 'the lock card');
      assert.equal(await text(s, '#sp-name'), 'Çevrimdışı Mod');
      assert.equal(await s.page.$eval('#survival-profile-toggle-btn', (el) => el.getAttribute('aria-disabled')), 'true');
    });
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': PROFILE } }, async (s) => {
      await waitFor(() => text(s, '#sp-name').then((t) => t === 'Deniz'), 'the profile');
      const before = s.host.invokes('get-survival-profile').length;
      await s.page.evaluate(() => {
        localStorage.setItem('zarno-session', JSON.stringify({ username: 'Deniz', token: '', credits: '0', isOffline: true }));
        return zarno.loadSurvivalProfile(true);
      });
      assert.equal(s.host.invokes('get-survival-profile').length, before);
      assert.equal(await s.page.$eval('#survival-profile-toggle-btn', (el) => el.classList.contains('is-offline-locked')), true);
      assert.equal(await text(s, '#sp-lock-card h3'), 'Profil Sistemi Çevrimdışı Modda Devre Dışı');
      assert.equal(await text(s, '#acc-econ-rank'), 'Çevrimdışı modda devre dışı');
      assert.equal(await text(s, '#sp-credits'), '—');
    });
  });

  it('offline, the profile openers lock it with a toast; the lock card leads to the account manager or home; going online clears the offline texts', async () => {
    const goOnline = (s) => s.page.evaluate((session) => {
      localStorage.setItem('zarno-session', JSON.stringify(session));
      zarno.syncProfileAccess(true);
    }, SESSION);
    const goOffline = (s) => s.page.evaluate(() => {
      localStorage.setItem('zarno-session', JSON.stringify({ username: 'Deniz', token: '', credits: '0', isOffline: true }));
    });
    const openers = [
      ['the opener in the account popover', () => document.getElementById('survival-profile-toggle-btn').click()],
      ['the economy strip', () => zarno.openSurvivalProfileModal('overview')],
    ];
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': PROFILE } }, async (s) => {
      for (const [what, open] of openers) {
        await goOnline(s);
        await waitFor(() => text(s, '#sp-name').then((t) => t === 'Deniz'), 'the profile before ' + what);
        await goOffline(s);
        await s.page.evaluate(open);
        assert.equal(await text(s, '#custom-toast .custom-toast__text'), OFFLINE_TOAST, what);
        assert.equal(await s.page.$eval('#sp-lock-card', (el) => el.style.display), '', what);
        assert.deepEqual(await texts(s, '#acc-econ-credits, #acc-econ-money, #acc-econ-shards'), ['—', '—', '—'], what);
      }
      // The lock card sits in the profile view, which the openers kept closed.
      await s.page.evaluate(() => document.getElementById('sp-lock-login-btn').click());
      assert.equal(await s.page.$eval('#account-manager-modal', (el) => el.style.display), 'flex');
      await s.page.evaluate(() => { zarno.closeAccountManagerModal(); zarno.showView('profile'); document.getElementById('sp-lock-home-btn').click(); });
      assert.equal(await s.page.$eval('#view-home', (el) => el.classList.contains('active')), true);

      await s.page.evaluate((session) => {
        localStorage.setItem('zarno-session', JSON.stringify(session));
        zarno.syncProfileAccess(false);
      }, SESSION);
      assert.equal(await s.page.$eval('#sp-lock-card', (el) => el.style.display), 'none');
      assert.deepEqual(await texts(s, '#sp-name, #sp-online-pill, #sp-rank-pill, #sp-updated'), ['—', 'Çevrimdışı', 'Oyuncu', 'Canlı MySQL']);
    });
  });

  it('drops a profile answer for an account that is no longer shown', async () => {
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': HOLD } }, async (s) => {
      const asked = (user) => [...s.host.held.values()].filter((m) => m.args[0].username === user);
      await waitFor(() => asked('Deniz').length > 0, 'the request for Deniz');
      await s.page.evaluate(() => { document.getElementById('home-spotlight-username').textContent = 'Ayla'; });
      await s.tick(200);
      await waitFor(() => asked('Ayla').length === 1, 'the request for Ayla');
      const late = asked('Deniz');
      await s.host.resolve(asked('Ayla')[0].id, Object.assign({}, PROFILE, { username: 'Ayla' }));
      for (const m of late) await s.host.resolve(m.id, PROFILE);
      assert.equal(await text(s, '#sp-name'), 'Ayla');
      assert.equal(await s.page.$eval('#acc-econ-avatar', (el) => decodeURIComponent(el.src).split('/').slice(-2)[0]), 'Ayla');
    });
  });

  it('the refresh button reloads with force and says so', async () => {
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': PROFILE } }, async (s) => {
      await waitFor(() => text(s, '#sp-name').then((t) => t === 'Deniz'), 'the profile');
      await s.page.evaluate(() => zarno.openSurvivalProfileModal('overview'));
      const before = s.host.invokes('get-survival-profile').length;
      await s.page.click('#sp-refresh-btn');
      await waitFor(() => text(s, '#custom-toast .custom-toast__text').then((t) => t === 'Oyuncu profili ve sunucu istatistikleri yenilendi.'), 'the toast');
      assert.deepEqual(s.host.invokes('get-survival-profile').slice(before).map((m) => m.args[0].force), [true]);
    });
  });
});

describe('realms', () => {
  const openRealms = async (s) => {
    await waitFor(() => text(s, '#sp-name').then((t) => t === 'Deniz'), 'the profile');
    await s.page.evaluate(() => zarno.openSurvivalProfileModal('overview'));
    await s.page.click('[data-sp-tab="servers"]');
  };

  it('a profile without realm statistics shows five realms, three of them waiting for data', async () => {
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': PROFILE } }, async (s) => {
      await openRealms(s);
      assert.equal(await text(s, '#sp-realm-badge'), '2 / 5 Sunucu Senkronize');
      assert.equal(await s.page.$eval('#sp-top-figures', (el) => el.style.display), 'none');
      assert.deepEqual(await texts(s, '.sp-realm-card .sp-realm-card__head'),
        ['Survival 26.2 Çevrimiçi', 'Zarno Skyblock Veri Bekleniyor', 'Düello & PvP Canlı Veri', 'Zarno BoxPvP Veri Bekleniyor', 'Zarno Towny Veri Bekleniyor']);
      assert.deepEqual(await s.page.$$eval('.sp-realm-card .sp-bar__fill', (els) => els.map((e) => e.style.width)), ['100%', '0%', '78%', '0%', '0%']);
      assert.deepEqual(await texts(s, '#sp-realm-body > .sp-figures .sp-figure__value'), ['102s 15dk', '142 / 58', '182.3K Blok', 'Survival 26.2']);
      const table = await s.page.$$eval('.sp-table tbody tr', (rows) => rows.map((r) => [...r.cells].map((c) => c.textContent.trim()).join(' | ')));
      assert.deepEqual(table, [
        'Survival 26.2 | Çevrimiçi | Lv. 37 | $2.45M | 142 / 58 (2.45) | 102s 15dk',
        'Zarno Skyblock | Bekliyor | — | — | 0 / 0 (0) | —',
        'Düello & PvP | Senkronize | 1410 ELO · Altın II | $0 | 31G / 9M | —',
        'Zarno BoxPvP | Bekliyor | — | — | 0 / 0 (0) | —',
        'Zarno Towny | Bekliyor | — | — | 0 / 0 (0) | —',
      ]);
      await s.page.focus('.sp-table tr[data-realm="skyblock"]');
      await s.page.keyboard.press('Enter');
      assert.match(await text(s, '#sp-realm-body .sp-notice'), /^Zarno Skyblock sunucusundan henüz oyuncu veriniz senkronize edilmedi\./);
      assert.deepEqual(await texts(s, '#sp-realm-body > .sp-figures .sp-figure__label'), ['Ada Seviyesi', 'Skyblock Para', 'Ada Coin', 'Oynama Süresi']);
    });
  });

  it('a realm page joins its server: the bare host on 25565, host and port otherwise', async () => {
    const withStats = profileWith({
      serverStats: [
        { key: 'survival', name: 'Survival 26.2', serverAddress: NETWORK.ZARNO_GAME_HOST, synced: true, online: false, levelValue: 37, playtimeMinutes: 600, updatedAt: NOW - HOUR },
        { key: 'prison', name: 'Zarno <Prison>', serverAddress: 'prison.example.net:25570', synced: true, online: true, levelValue: 12,
          levelLabel: 'Maden Seviyesi', balanceMoney: 5000, secondaryCurrency: 40, secondaryLabel: 'Token', kills: 3, deaths: 1, playtimeMinutes: 200 },
      ],
      serverSummary: { totalServers: 2, syncedServers: 2, onlineServerKey: 'prison', onlineServerName: 'Zarno <Prison>', totalPlaytimeMinutes: 800 },
    });
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': withStats } }, async (s) => {
      await openRealms(s);
      assert.deepEqual(await texts(s, '#sp-realm-chips .sp-chip'), ['Tümü (Karşılaştır)', 'Survival 26.2', 'Zarno <Prison>']);
      await s.page.click('.sp-realm-card[data-realm="prison"]');
      assert.equal(await text(s, '.sp-realm-head h3'), 'Zarno <Prison>');
      assert.equal(await text(s, '.sp-realm-head .sp-realm-status'), "Zarno <Prison>'de Çevrimiçi");
      assert.deepEqual(await texts(s, '#sp-realm-body > .sp-figures .sp-figure__label'), ['Maden Seviyesi', 'Para', 'PvP K/D', 'Oynama Süresi']);
      assert.deepEqual(await texts(s, '#sp-realm-body .sp-bar-label span'), ['Ağ Oynama Süresi Payı', '%25 (3s 20dk)']);
      await catchPlay(s);
      await s.page.click('[data-realm-join]');
      assert.deepEqual(await played(s), { join: 'prison.example.net:25570', home: true });
      assert.equal(await text(s, '#custom-toast .custom-toast__text'), 'prison.example.net:25570 sunucusuna Quick Play ile bağlanılıyor...');

      await s.page.evaluate(() => zarno.openSurvivalProfileModal('servers'));
      await s.page.evaluate(() => zarno.selectServerStatsRealm('survival'));
      await s.page.click('[data-realm-join]');
      assert.deepEqual(await played(s), { join: NETWORK.ZARNO_GAME_HOST, home: true });
    });
  });
});

describe('leaderboards', () => {
  const ENTRIES = [
    { rank: 1, name: 'Ayla', formatted: '$9.1M', rawValue: 9100000 },
    { rank: 2, name: 'Kerem', rawValue: 4200000 },
    { rank: 3, name: 'Mert', formatted: '$3M' },
    { rank: 4, name: 'deniz', rawValue: 1500 },
    { rank: 5, name: '<img src=x onerror=alert(1)>', rawValue: 20 },
  ];
  const GUILDS = [
    { rank: 1, name: 'Kuzey', owner: 'Ayla', formatted: '12.000 XP' },
    { rank: 2, name: 'Güney', owner: '', formatted: '9.000 XP' },
    { rank: 3, name: 'Doğu', owner: 'Kerem', formatted: '8.000 XP' },
    { rank: 4, name: 'Batı', owner: 'DENIZ', formatted: '2.000 XP' },
  ];
  const board = (category) => (category.startsWith('guild_') ? { entries: GUILDS, myRank: 4 }
    : category === 'playtime' ? { entries: [] } : category === 'blocks_broken' ? null : { entries: ENTRIES, myRank: 4 });

  it('renders the podium and rows, marks the user (a guild by its owner), and says when there is nothing', async () => {
    await withPage({ storage: SIGNED_IN, answers: { 'get-survival-profile': PROFILE, 'get-survival-leaderboards': (arg) => board(arg.category) } }, async (s) => {
      await waitFor(() => text(s, '#sp-name').then((t) => t === 'Deniz'), 'the profile');
      await s.page.evaluate(() => zarno.openSurvivalProfileModal('leaderboards'));
      await waitFor(() => text(s, '#sp-lb-myrank').then((t) => t === 'Bu kategorideki sıranız: #4'), 'my rank');
      assert.deepEqual(s.host.invokes('get-survival-leaderboards')[0].args, [{ category: 'money', username: 'Deniz', force: false }]);
      assert.deepEqual(await texts(s, '#sp-lb-podium .sp-podium'), ['1. Ayla $9.1M', '2. Kerem 4.20M', '3. Mert $3M']);
      assert.deepEqual(await texts(s, '#sp-lb-list .sp-lb-row'), ['#4 deniz 1.5K', '#5 <img src=x onerror=alert(1)> 20']);
      assert.deepEqual(await s.page.$$eval('#sp-lb-list .sp-lb-row', (els) => els.map((e) => e.classList.contains('is-me'))), [true, false]);
      assert.equal(await s.page.$$eval('#sp-lb-list img', (els) => els.length), 2);

      await s.page.click('[data-lb-cat="guild_xp"]');
      await waitFor(() => texts(s, '#sp-lb-list .sp-lb-row').then((t) => t[0] === '#4 Batı Lider: DENIZ 2.000 XP'), 'the guild rows');
      assert.equal(await s.page.$eval('#sp-lb-list .sp-lb-row', (e) => e.classList.contains('is-me')), true);
      assert.deepEqual(await s.page.$$eval('#sp-lb-podium img', (els) => els.map((e) => decodeURIComponent(e.src).split('/').slice(-2, -1)[0])), ['Ayla', 'Steve', 'Kerem']);
      assert.equal(await text(s, '#sp-lb-podium .sp-podium--2 small'), 'Lider: —');

      await s.page.click('[data-lb-cat="playtime"]');
      await waitFor(() => text(s, '#sp-lb-status').then((t) => t === 'Bu kategori için henüz sıralama verisi bulunmuyor.'), 'the empty text');
      await s.page.click('[data-lb-cat="blocks_broken"]');
      await waitFor(() => text(s, '#sp-lb-status').then((t) => t === 'Sıralama alınamadı.'), 'the failure text');
    });
  });
});

describe('favourite servers hub', () => {
  const OFFICIAL = { id: 'zarno', name: 'Zarno Network', host: NETWORK.ZARNO_GAME_HOST, port: 25565, pinned: true };
  const PINGS = {
    [NETWORK.ZARNO_GAME_HOST]: { online: true, latencyMs: 38, motd: '§aZarno <Network>', playersOnline: 120, playersMax: 500, favicon: 'javascript:alert(1)' },
    'mc.example.net': { online: true, latencyMs: 95, motd: '', playersOnline: 3, playersMax: 20 },
    'slow.example.net': { online: true, latencyMs: 210, motd: 'Uzak', playersOnline: 1, playersMax: 10 },
  };

  function hubHost(initial) {
    const saved = [];
    let list = initial.slice();
    return {
      saved,
      answers: {
        'get-favorite-servers': () => ({ servers: list }),
        'save-favorite-servers': (arg) => { saved.push(arg); list = arg; return { success: true, servers: list }; },
        'ping-mc-server': (arg) => PINGS[arg.host] || { online: false, latencyMs: -1, error: 'Bağlantı reddedildi' },
      },
    };
  }

  const cards = (s) => texts(s, '#servers-hub-list .hub-card');

  it('pings every server on load and shows latency classes, the official badge and offline errors', async () => {
    const host = hubHost([OFFICIAL, { id: 'srv-1', name: 'Ev', host: 'mc.example.net', port: 25570, pinned: false },
      { id: 'srv-2', name: 'Uzak', host: 'slow.example.net', port: 25565, pinned: false }, { id: 'srv-3', name: 'Kapalı', host: 'down.example.net', port: 25565, pinned: false }]);
    await withPage({ storage: SIGNED_IN, answers: host.answers }, async (s) => {
      await waitFor(() => s.host.invokes('ping-mc-server').length === 4, 'four pings');
      await s.page.click('#servers-hub-toggle-btn');
      await waitFor(() => cards(s).then((c) => c.length === 4 && !c.join().includes('Ölçülüyor')), 'the pings');
      assert.deepEqual(await cards(s), [
        `Zarno NetworkResmi ${NETWORK.ZARNO_GAME_HOST} §aZarno <Network> 120/500 38 ms Hızlı Bağlan`,
        'Ev mc.example.net:25570 Çevrimiçi Minecraft Sunucusu 3/20 95 ms Hızlı Bağlan',
        'Uzak slow.example.net Uzak 1/10 210 ms Hızlı Bağlan',
        'Kapalı down.example.net Bağlantı reddedildi — Çevrimdışı Hızlı Bağlan',
      ]);
      assert.deepEqual(await s.page.$$eval('.hub-ping', (els) => els.map((e) => e.className.replace('hub-ping ', ''))), ['is-good', 'is-medium', 'is-bad', 'is-offline']);
      assert.deepEqual(await s.page.$$eval('.hub-card', (els) => els.map((e) => !!e.querySelector('[data-hub-delete]'))), [false, true, true, true]);
      assert.equal(await s.page.$$eval('.hub-card__icon img', (els) => els.length), 0);
      // The home strip follows the first favourite.
      assert.deepEqual([await text(s, '#home-qp-server'), await text(s, '#home-qp-players'), await text(s, '#home-qp-ping')], ['Zarno Network', '120/500', '38 ms']);
      assert.equal(await s.page.$eval('#home-qp-dot', (e) => e.classList.contains('is-live')), true);
    });
  });

  it('adds a server, refuses an empty address, deletes an unpinned one and quick-connects', async () => {
    const host = hubHost([OFFICIAL]);
    await withPage({ storage: SIGNED_IN, answers: host.answers }, async (s) => {
      await s.page.click('#servers-hub-toggle-btn');
      await s.page.click('#servers-hub-add-form button[type="submit"]');
      assert.equal(await text(s, '#custom-toast .custom-toast__text'), `Geçerli bir sunucu adresi girin (ör. ${NETWORK.ZARNO_GAME_HOST}).`);
      assert.equal(host.saved.length, 0);

      await s.page.fill('#servers-hub-address', ' mc.example.net:25570 ');
      await s.page.click('#servers-hub-add-form button[type="submit"]');
      await waitFor(() => host.saved.length === 1, 'the save');
      const added = host.saved[0][1];
      assert.deepEqual({ ...added, id: added.id.replace(/\d+$/, 'N') }, { id: 'srv-N', name: 'mc.example.net', host: 'mc.example.net', port: 25570, pinned: false });
      assert.equal(added.id, 'srv-' + (await s.page.evaluate(() => Date.now())));
      await waitFor(() => text(s, '#custom-toast .custom-toast__text').then((t) => t === 'mc.example.net favori sunuculara eklendi.'), 'the toast');
      assert.equal(await s.page.inputValue('#servers-hub-address'), '');
      await waitFor(() => cards(s).then((c) => c[1] === 'mc.example.net mc.example.net:25570 Çevrimiçi Minecraft Sunucusu 3/20 95 ms Hızlı Bağlan'), 'the new card');

      await s.page.fill('#servers-hub-name', '<b>Yan</b>');
      await s.page.fill('#servers-hub-address', 'side.example.net:70000');
      await s.page.click('#servers-hub-add-form button[type="submit"]');
      await waitFor(() => host.saved.length === 2, 'the second save');
      assert.deepEqual([host.saved[1][2].name, host.saved[1][2].host, host.saved[1][2].port], ['<b>Yan</b>', 'side.example.net:70000', 25565]);
      await waitFor(() => s.page.$$eval('.hub-card__name', (els) => els.map((e) => e.textContent)).then((n) => n[2] === '<b>Yan</b>'), 'the escaped name');

      await s.page.click('.hub-card[data-server-id="' + added.id + '"] [data-hub-delete]');
      await waitFor(() => host.saved.length === 3, 'the delete');
      assert.deepEqual(host.saved[2].map((x) => x.host), [NETWORK.ZARNO_GAME_HOST, 'side.example.net:70000']);

      const pings = s.host.invokes('ping-mc-server').length;
      await s.page.click('#servers-hub-refresh-btn');
      await waitFor(() => s.host.invokes('ping-mc-server').length === pings + 2, 'the refresh pings');

      await catchPlay(s);
      await s.page.click('.hub-card[data-server-id="zarno"] [data-hub-join]');
      assert.deepEqual(await played(s), { join: NETWORK.ZARNO_GAME_HOST, home: true });
    });
  });

  it('a save answer without a list keeps the servers on the page', async () => {
    const answers = Object.assign(hubHost([OFFICIAL]).answers, { 'save-favorite-servers': { success: false, error: 'Yazılamadı' } });
    await withPage({ storage: SIGNED_IN, answers }, async (s) => {
      await s.page.click('#servers-hub-toggle-btn');
      await s.page.fill('#servers-hub-address', 'mc.example.net:25570');
      await s.page.click('#servers-hub-add-form button[type="submit"]');
      await waitFor(() => s.host.invokes('save-favorite-servers').length === 1, 'the save');
      await waitFor(() => cards(s).then((c) => c.length === 2), 'both cards');
      await s.page.click('.hub-card:nth-child(2) [data-hub-delete]');
      await waitFor(() => s.host.invokes('save-favorite-servers').length === 2, 'the delete');
      assert.deepEqual(await s.page.$$eval('.hub-card', (els) => els.map((e) => e.dataset.serverId)), ['zarno']);
    });
  });

  it('a ping without an answer counts as offline; without favourites the strip pings the network', async () => {
    const answers = { 'get-favorite-servers': [], 'ping-mc-server': null };
    await withPage({ storage: SIGNED_IN, answers }, async (s) => {
      await waitFor(() => s.host.invokes('ping-mc-server').length === 1, 'the network ping');
      assert.deepEqual(s.host.invokes('ping-mc-server')[0].args, [{ host: NETWORK.ZARNO_GAME_HOST, port: 25565 }]);
      await s.page.click('#servers-hub-toggle-btn');
      assert.equal(await text(s, '#servers-hub-list'), 'Henüz favori sunucu eklenmedi.');
      assert.deepEqual([await text(s, '#home-qp-players'), await text(s, '#home-qp-ping')], ['0/0', 'Çevrimdışı']);
      await catchPlay(s);
      await s.page.evaluate(() => document.getElementById('home-qp-join-btn').click());
      assert.deepEqual(await played(s), { join: NETWORK.ZARNO_GAME_HOST, home: true });
    });
  });
});
