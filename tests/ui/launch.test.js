// Launch and game console: the LaunchRequest, the Play flow, the pushed launch events, joining a
// server and the console controls.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { waitFor, loadJsonFixture, NETWORK, HOLD } = require('./support/harness');
const { SIGNED_IN: BASE, signedInPageRunner, flush, press, toast } = require('./support/launch_pages');

const PACK = '26.2-Sodium-zarno-pack-default';
const INSTANCES = [
  { id: '26.2', type: 'Sodium', name: 'Zarno Pack', banner: 'assets/versions/1.png', uuid: 'zarno-pack-default', locked: true,
    desc: 'Özel Zarno Edition (zarno-26.2) sürümü. ModMenü, mods klasörü ve kaynak paketi müdahalesine kapalıdır.' },
  { id: '1.20.1', type: 'OptiFine', name: 'PvP Kurulumu', banner: 'assets/versions/5.png', uuid: 'inst_ab12cd34', desc: 'PvP için.' },
  { id: '1.8.9', type: 'Vanilla', banner: 'assets/versions/8.png', uuid: 'inst_zz99yy88' },
];
const HOSTILE = loadJsonFixture('hostile-strings.json');
const withPage = signedInPageRunner(test, { 'get-custom-instances': INSTANCES });


const homeState = (page) => page.evaluate(() => ({
  status: document.getElementById('launch-status').textContent,
  color: document.getElementById('launch-status').style.color,
  label: document.querySelector('#play-btn .play-label').textContent,
  disabled: document.getElementById('play-btn').disabled,
  progress: document.getElementById('progress-bar-fill').style.width,
  progressShown: document.getElementById('home-launch-progress').classList.contains('is-visible'),
}));
const selectByIndex = (page, index) => page.evaluate((i) => {
  const list = zarno.getLatestSavedVersions();
  zarno.selectVersion(list[i], zarno.getVersionFullId(list[i], i));
}, index);
const clipboard = (page) => page.evaluate(() => navigator.clipboard.readText());

async function launchAndTakeRequest(s) {
  const before = s.host.sends('launch-game').length;
  await press(s.page, '#play-btn');
  await waitFor(() => s.host.sends('launch-game').length > before, 'launch-game');
  return s.host.sends('launch-game').at(-1).payload;
}

describe('LaunchRequest', () => {
  it('is built from the selected profile and the stored settings', async () => {
    const cases = [
      {
        what: 'protected pack, no stored settings',
        index: 0,
        storage: {},
        expect: {
          ram: 4, version: PACK, versionName: 'Zarno Network', resolution: '1280x720', fullscreen: false, javaPath: '',
          closeOnLaunch: false, discordRpc: true, devConsole: false, autoLogin: true, ostrelUrl: 'http://' + NETWORK.ZARNO_GAME_HOST + ':8080',
          skin: '', customSkin: '', extraMods: { voicechat: false, replay: false, minimap: false, litematica: false },
        },
      },
      {
        what: 'OptiFine profile, megabytes and every switch stored',
        index: 1,
        storage: {
          'zarno-settings': { ram: 4096, resolution: '1920x1080', fullscreen: true, javaPath: '/usr/lib/jvm/java-17/bin/java',
            closeOnLaunch: true, discordRpc: false, autoLogin: false, ostrelUrl: 'http://auth.example:9000' },
          'zarno-custom-skin-name': 'DenizSkin', 'zarno-custom-skin': 'data:image/png;base64,AAAA',
        },
        expect: {
          ram: 4, version: '1.20.1-OptiFine-inst_ab12cd34', versionName: 'PvP Kurulumu', resolution: '1920x1080', fullscreen: true,
          javaPath: '/usr/lib/jvm/java-17/bin/java', closeOnLaunch: true, discordRpc: false, devConsole: false, autoLogin: false,
          ostrelUrl: 'http://auth.example:9000', skin: 'DenizSkin', customSkin: 'data:image/png;base64,AAAA',
          extraMods: { voicechat: true, replay: false, minimap: true, litematica: false },
        },
      },
      { what: 'gigabytes stay', index: 2, storage: { 'zarno-settings': { ram: 6 } }, expect: { ram: 6, versionName: 'Minecraft 1.8.9' } },
      { what: '1536 MB rounds to 2 GB', index: 2, storage: { 'zarno-settings': { ram: 1536 } }, expect: { ram: 2, version: '1.8.9-Vanilla-inst_zz99yy88' } },
    ];
    await withPage({}, async (s) => {
      for (const c of cases) {
        // Selecting saves the settings from the controls; the stored values under test come after.
        await selectByIndex(s.page, c.index);
        await s.page.evaluate((storage) => {
          for (const key of ['zarno-settings', 'zarno-custom-skin-name', 'zarno-custom-skin']) localStorage.removeItem(key);
          for (const [key, value] of Object.entries(storage)) localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
        }, c.storage);
        const request = await launchAndTakeRequest(s);
        assert.equal(request.username, 'Deniz', c.what);
        assert.equal(request.token, 'tok-1', c.what);
        assert.equal(request.quickPlayServer, null, c.what);
        for (const [key, value] of Object.entries(c.expect)) assert.deepEqual(request[key], value, c.what + ': ' + key);
        await s.host.emit('launch-closed', 0);
      }
    });
  });

  it('asks the pack check and the Java calls with the full id, in order, before launching', async () => {
    await withPage({}, async (s) => {
      await launchAndTakeRequest(s);
      const calls = s.host.messages.filter((m) => ['check-zarno-pack-mods', 'leaderos-login', 'check-java-for-version', 'launch-game'].includes(m.channel));
      assert.deepEqual(calls.map((m) => [m.channel, m.args || null]), [
        ['check-zarno-pack-mods', [PACK]],
        ['leaderos-login', [{ username: 'Deniz', password: 'tok-1', ostrelUrl: 'http://' + NETWORK.ZARNO_GAME_HOST + ':8080' }]],
        ['check-java-for-version', [{ mcVersion: PACK }]],
        ['launch-game', null],
      ]);
      await selectByIndex(s.page, 1);
      await s.host.emit('launch-closed', null);
      const before = s.host.invokes('check-zarno-pack-mods').length;
      await launchAndTakeRequest(s);
      assert.equal(s.host.invokes('check-zarno-pack-mods').length, before, 'other profiles skip the pack check');
    });
  });
});

describe('Play flow', () => {
  it('refuses to start without an online session and opens the sign-in overlay', async () => {
    for (const session of [null, { username: 'Deniz', token: '', credits: '0', isOffline: true }]) {
      const storage = { 'zarno-eula-accepted': 'true' };
      if (session) storage['zarno-session'] = session;
      await withPage({ storage }, async (s) => {
        await s.page.evaluate(() => { document.getElementById('auth-overlay').style.display = 'none'; });
        await press(s.page, '#play-btn');
        await flush(s);
        assert.deepEqual(await toast(s.page), { text: 'Oynamak için Zarno Web hesabı veya SSO kodu ile giriş yapmalısınız.', type: 'warning' });
        assert.equal(await s.page.evaluate(() => document.getElementById('auth-overlay').style.display), 'flex');
        assert.deepEqual(s.host.invokes('check-zarno-pack-mods'), []);
        assert.equal((await homeState(s.page)).disabled, false);
      });
    }
  });

  it('stops a protected pack with foreign mods: home view and Play as before, status and notice', async () => {
    const blocked = { blocked: true, foreignMods: ['xray.jar', '<b>hile</b>.jar'] };
    await withPage({ answers: { 'check-zarno-pack-mods': blocked } }, async (s) => {
      await press(s.page, '#play-btn');
      await waitFor(() => s.page.evaluate(() => document.getElementById('confirm-overlay').style.display === 'flex'), 'notice');
      const state = await homeState(s.page);
      assert.deepEqual([state.status, state.color, state.label, state.disabled], ['GÜVENLİK ENGELİ', 'rgb(255, 71, 87)', 'Oyna', false]);
      assert.equal(await s.page.evaluate(() => document.getElementById('view-home').classList.contains('active')), true);
      assert.deepEqual(await toast(s.page), { text: 'Zarno Pack harici mod nedeniyle engellendi: xray.jar, <b>hile</b>.jar', type: 'error' });
      const notice = await s.page.evaluate(() => ({
        title: document.getElementById('confirm-title').textContent,
        text: document.getElementById('confirm-text').textContent,
        ok: document.getElementById('confirm-ok-btn').textContent,
        cancel: document.getElementById('confirm-cancel-btn').style.display,
      }));
      assert.deepEqual(notice, {
        title: 'ZARNO PACK GÜVENLİK ENGELİ',
        text: 'Zarno Pack klasöründe harici veya yetkisiz mod tespit edildi:\n\nxray.jar, <b>hile</b>.jar\n\n'
          + 'Zarno Pack harici modlarla otomatik olarak açılmaya kapalıdır. Lütfen bu dosyaları kaldırıp tekrar deneyin.',
        ok: 'TAMAM',
        cancel: 'none',
      });
      assert.deepEqual(s.host.sends('launch-game'), []);
      assert.deepEqual(s.host.invokes('leaderos-login'), []);
    });
  });

  it('waits for the session re-check at most 2,500 ms', async () => {
    await withPage({ answers: { 'leaderos-login': HOLD } }, async (s) => {
      await press(s.page, '#play-btn');
      await waitFor(() => s.host.invokes('leaderos-login').length === 1, 'leaderos-login');
      assert.equal((await homeState(s.page)).status, 'GÜVENLİK DOĞRULAMASI...');
      await s.tick(2499);
      await flush(s);
      assert.deepEqual(s.host.invokes('check-java-for-version'), []);
      await s.tick(1);
      await waitFor(() => s.host.sends('launch-game').length === 1, 'launch-game after the time-out');
    });
  });

  it('installs a missing Java and goes on when the install fails', async () => {
    const answers = {
      'check-java-for-version': { exists: false, requiredVersion: 21 },
      'install-java-for-version': { success: false, error: 'Ağ hatası' },
    };
    await withPage({ answers }, async (s) => {
      await selectByIndex(s.page, 1);
      await launchAndTakeRequest(s);
      assert.deepEqual(s.host.invokes('install-java-for-version').map((m) => m.args), [[{ mcVersion: '1.20.1-OptiFine-inst_ab12cd34' }]]);
      assert.deepEqual(await toast(s.page), {
        text: 'Java kurulum hatası: Ağ hatası. Sistem üzerindeki varsayılan Java ile başlatılacak.', type: 'warning' });
    });
  });

  it('shows the console view with the profile name and the stored memory and resolution', async () => {
    const storage = Object.assign({ 'zarno-settings': { ram: 6144, resolution: '1600x900' } }, BASE);
    await withPage({ storage }, async (s) => {
      await selectByIndex(s.page, 1);
      await launchAndTakeRequest(s);
      const view = await s.page.evaluate(() => ({
        views: [...document.querySelectorAll('.tab-view')].filter((v) => v.style.display !== 'none').map((v) => v.id),
        tabs: document.querySelectorAll('.nav-tab.active').length,
        title: document.getElementById('live-game-title').textContent,
        desc: document.getElementById('live-game-desc').textContent,
        badge: document.getElementById('live-game-badge').textContent,
        lines: [...document.querySelectorAll('#live-terminal-container .live-line')].map((l) => l.textContent),
        ov: ['live-ov-version', 'live-ov-ram', 'live-ov-resolution'].map((id) => document.getElementById(id).textContent),
        subtab: document.querySelector('.instance-subtab.active').dataset.subtab,
      }));
      assert.deepEqual(view, {
        views: ['view-game-running'], tabs: 0, title: 'PvP Kurulumu', desc: 'PvP için.', badge: 'Başlatılıyor...',
        lines: ["1['PvP Kurulumu' sürümü başlatma süreci devrede...]"], ov: ['PvP Kurulumu', '6144 MB', '1600x900'], subtab: 'live-log',
      });
    });
  });
});

describe('launch events', () => {
  it('a replayed launch drives status, progress, label, console and presence', async () => {
    await withPage({}, async (s) => {
      // Presence pings and friend list loads, as the host receives them from here on.
      const pingsBefore = s.host.invokes('presence-ping').length;
      const loadsBefore = s.host.invokes('get-friends').length;
      const pings = () => s.host.invokes('presence-ping').slice(pingsBefore).map((m) => [m.args[0].username, m.args[0].activity, m.args[0].serverName]);
      await launchAndTakeRequest(s);
      const statsBefore = s.host.invokes('get-play-stats').length;
      let state = await homeState(s.page);
      assert.deepEqual([state.label, state.disabled, state.progressShown], ['Başlatılıyor...', true, true]);

      await s.host.emit('launch-status-update', 'Sürüm dosyaları hazırlanıyor...');
      assert.deepEqual(((st) => [st.status, st.color])(await homeState(s.page)), ['Sürüm dosyaları hazırlanıyor...', 'rgb(136, 136, 136)']);
      await s.host.emit('launch-status-update', 'Java 21 hazır ✓');
      assert.equal((await homeState(s.page)).color, 'rgb(38, 177, 230)');

      const progress = [];
      for (const [task, total] of [[0, 0], [1, 3], [3, 3]]) {
        await s.host.emit('launch-progress', { type: 'assets', task, total });
        state = await homeState(s.page);
        progress.push([state.status, state.label, state.progress]);
      }
      assert.deepEqual(progress, [
        ['İNDİRİLİYOR %0', 'İNDİRİLİYOR %0', '0%'],
        ['İNDİRİLİYOR %33', 'İNDİRİLİYOR %33', '33%'],
        ['İNDİRİLİYOR %100', 'İNDİRİLİYOR %100', '100%'],
      ]);

      await s.host.emit('launch-status-update', 'OYUN BAŞLATILDI');
      await waitFor(() => s.host.invokes('get-play-stats').length > statsBefore, 'play statistics reload');
      await s.host.emit('game-log', { type: 'data', text: '[12:00:01] [main/INFO]: Loading Minecraft 26.2' });
      assert.equal(await s.page.textContent('#live-game-badge'), 'Çalışıyor');
      await s.host.emit('game-log', { type: 'data', text: '[12:00:09] [Render thread/INFO]: Connecting to oyun.morvadi.example, 25565' });
      await s.host.emit('game-log', { type: 'data', text: '[12:01:00] [Render thread/INFO]: connecting to 10.0.0.7, 25570' });
      await s.host.emit('game-log', { type: 'error', text: '[Render thread/ERROR]: Bağlantı koptu' });

      const seen = { pings: pings(), friends: s.host.invokes('get-friends').slice(loadsBefore).map((m) => m.args[0]) };
      assert.deepEqual(seen, {
        pings: [['Deniz', 'game', ''], ['Deniz', 'server', 'oyun.morvadi.example'], ['Deniz', 'server', '10.0.0.7:25570']],
        friends: ['Deniz'],
      });
      await s.host.emit('launch-closed', 0);
      state = await homeState(s.page);
      assert.deepEqual(state, {
        status: 'HAZIR', color: 'var(--accent)', label: 'Oyna', disabled: false, progress: '0%', progressShown: false,
      });
      assert.equal(await s.page.textContent('#live-game-badge'), 'Durduruldu');
      await waitFor(() => pings().length > seen.pings.length, 'the presence ping after the game');
      assert.equal(pings().at(-1).join('|'), 'Deniz|menu|');
      assert.equal(await s.page.evaluate(() => document.getElementById('crash-reporter-overlay').style.display), 'none');
      assert.deepEqual(s.host.invokes('analyze-crash-log'), []);
    });
  });

  it('"launch-closed" with a non-zero code marks the crash and opens the analyzer with that code', async () => {
    await withPage({}, async (s) => {
      await launchAndTakeRequest(s);
      await s.host.emit('launch-closed', 1);
      assert.equal(await s.page.textContent('#live-game-badge'), 'Çöktü (1)');
      await waitFor(() => s.host.invokes('analyze-crash-log').length === 1, 'analyze-crash-log');
      assert.deepEqual(s.host.invokes('analyze-crash-log')[0].args, [{ exitCode: 1 }]);
      assert.equal(await s.page.evaluate(() => document.getElementById('crash-reporter-overlay').style.display), 'flex');
    });
  });

  it('an error status stops the launch; the foreign-mod error also shows the notice', async () => {
    await withPage({}, async (s) => {
      await launchAndTakeRequest(s);
      await s.host.emit('launch-status-update', 'HATA: Minecraft sürümü bulunamadı: 1.99');
      let state = await homeState(s.page);
      assert.deepEqual([state.status, state.color, state.label, state.disabled], ['HATA: Minecraft sürümü bulunamadı: 1.99', 'rgb(255, 71, 87)', 'Oyna', false]);
      assert.deepEqual(await toast(s.page), { text: 'HATA: Minecraft sürümü bulunamadı: 1.99', type: 'error' });
      assert.equal(await s.page.evaluate(() => document.getElementById('confirm-overlay').style.display), 'none');

      await launchAndTakeRequest(s);
      const text = 'HATA: Zarno Pack klasöründe harici mod tespit edildi: xray.jar';
      await s.host.emit('launch-status-update', text);
      state = await homeState(s.page);
      assert.equal(state.disabled, false);
      assert.deepEqual(await s.page.evaluate(() => [document.getElementById('confirm-overlay').style.display,
        document.getElementById('confirm-title').textContent, document.getElementById('confirm-text').textContent]),
      ['flex', 'ZARNO PACK GÜVENLİK ENGELİ', text]);
    });
  });
});

describe('joining a server', () => {
  it('launches straight into the server, or copies the address while a game runs', async () => {
    await withPage({}, async (s) => {
      assert.deepEqual(await s.page.evaluate(() => ['', '  Zarno ', 'zarno network', 'MORVADI', ' mc.ornek.example:25570 ']
        .map((raw) => zarno.normalizeInviteServerAddress(raw))),
      [NETWORK.ZARNO_GAME_HOST, NETWORK.ZARNO_GAME_HOST, NETWORK.ZARNO_GAME_HOST, NETWORK.ZARNO_GAME_HOST, 'mc.ornek.example:25570']);

      await s.page.evaluate(() => zarno.joinInvitedServer('mc.ornek.example:25570'));
      await waitFor(() => s.host.sends('launch-game').length === 1, 'launch-game');
      assert.equal(s.host.sends('launch-game')[0].payload.quickPlayServer, 'mc.ornek.example:25570');
      assert.equal(await s.page.evaluate(() => zarno.getPendingJoinServer()), null);

      await s.page.evaluate(() => zarno.joinInvitedServer('Zarno'));
      await flush(s);
      assert.equal(s.host.sends('launch-game').length, 1, 'no second launch while the game runs');
      assert.equal(await clipboard(s.page), NETWORK.ZARNO_GAME_HOST);
      assert.deepEqual(await toast(s.page), {
        text: 'Oyun açık! Sunucu adresi (' + NETWORK.ZARNO_GAME_HOST + ') panoya kopyalandı; Çok Oyunculu\'dan katılabilirsiniz.', type: 'info' });

      await s.host.emit('launch-closed', 0);
      const request = await launchAndTakeRequest(s);
      assert.equal(request.quickPlayServer, null, 'the pending server is used once');
    });
  });
});

describe('game console', () => {
  const lines = (page) => page.evaluate(() => [...document.querySelectorAll('#live-terminal-container .live-line')]
    .map((l) => [l.querySelector('.live-line__no').textContent, l.dataset.cls, l.style.color, l.style.display === 'none' ? 'hidden' : 'shown']));

  it('classifies, colours, filters and searches the lines', async () => {
    await withPage({}, async (s) => {
      await s.page.evaluate(() => {
        zarno.activateGameRunningView('Zarno Network', '');
        zarno.appendLiveLogLine('data', '[main/INFO]: Sodium yüklendi\n\n[main/WARN]: Eski sürücü\n[main/DEBUG]: ayrıntı');
        zarno.appendLiveLogLine('data', 'java.lang.NullPointerException: boş');
        zarno.appendLiveLogLine('error', 'stderr satırı');
        zarno.appendLiveLogLine('progress', 'indiriliyor');
      });
      assert.deepEqual(await lines(s.page), [
        ['1', 'system', 'rgb(52, 211, 153)', 'shown'],
        ['2', 'info', 'rgb(209, 213, 219)', 'shown'],
        ['3', 'warn', 'rgb(251, 191, 36)', 'shown'],
        ['4', 'debug', 'rgb(56, 189, 248)', 'shown'],
        ['5', 'error', 'rgb(248, 113, 113)', 'shown'],
        ['6', 'error', 'rgb(248, 113, 113)', 'shown'],
        ['7', 'progress', 'rgb(192, 132, 252)', 'shown'],
      ]);
      await press(s.page, '.live-filter-btn[data-filter="error"]');
      assert.deepEqual((await lines(s.page)).map((l) => l[3]), ['hidden', 'hidden', 'hidden', 'hidden', 'shown', 'shown', 'hidden']);
      await s.page.fill('#live-log-search-input', 'STDERR');
      assert.deepEqual((await lines(s.page)).map((l) => l[3]), ['hidden', 'hidden', 'hidden', 'hidden', 'hidden', 'shown', 'hidden']);
      await s.page.evaluate(() => zarno.appendLiveLogLine('data', 'FATAL stderr çöküş'));
      assert.equal((await lines(s.page)).at(-1)[3], 'shown', 'a new line is filtered as it arrives');
      await s.page.evaluate(() => zarno.appendLiveLogLine('data', 'bilgi satırı'));
      assert.equal((await lines(s.page)).at(-1)[3], 'hidden');
      await press(s.page, '.live-filter-btn[data-filter="all"]');
      await s.page.fill('#live-log-search-input', '');
      assert.ok((await lines(s.page)).every((l) => l[3] === 'shown'));
    });
  });

  it('keeps a bounded number of lines, dropping the oldest', async () => {
    await withPage({}, async (s) => {
      const state = await s.page.evaluate(() => {
        zarno.activateGameRunningView('Zarno Network', '');
        for (let i = 1; i <= zarno.LIVE_LOG_MAX_LINES + 250; i++) zarno.appendLiveLogLine('data', 'satır ' + i);
        const rows = document.querySelectorAll('#live-terminal-container .live-line');
        return { max: zarno.LIVE_LOG_MAX_LINES, rows: rows.length, raw: zarno.liveConsole.lines.length, first: rows[0].textContent, last: rows[rows.length - 1].textContent };
      });
      assert.equal(state.rows, state.max);
      assert.equal(state.raw, state.max);
      assert.equal(state.first, '252satır 251');
      assert.equal(state.last, String(state.max + 251) + 'satır ' + (state.max + 250));
    });
  });

  it('renders hostile output as text', async () => {
    await withPage({}, async (s) => {
      const result = await s.page.evaluate((texts) => {
        zarno.activateGameRunningView(texts[0], texts[1]);
        texts.forEach((t) => zarno.appendLiveLogLine('data', t));
        return {
          pwned: window.__zarnoPwned || 0,
          foreign: document.querySelectorAll('#live-terminal-container img, #live-terminal-container script, #live-terminal-container svg, #live-terminal-container iframe').length,
          last: document.querySelector('#live-terminal-container .live-line:last-child .live-line__text').textContent,
        };
      }, HOSTILE);
      await s.tick(100);
      assert.deepEqual(result, { pwned: 0, foreign: 0, last: HOSTILE.at(-1) });
      assert.equal(await s.page.evaluate(() => window.__zarnoPwned || 0), 0);
    });
  });

  it('copies, clears, kills and opens folders', async () => {
    await withPage({}, async (s) => {
      await s.page.evaluate(() => { zarno.activateGameRunningView('Zarno Network', ''); zarno.appendLiveLogLine('data', 'a\nb'); });
      await press(s.page, '#live-copy-logs-btn');
      await waitFor(async () => (await toast(s.page))?.text === 'Konsol logları panoya kopyalandı! 📋', 'copy toast');
      assert.equal(await clipboard(s.page), "['Zarno Network' sürümü başlatma süreci devrede...]\na\nb");

      await press(s.page, '#live-btn-kill-game');
      await flush(s);
      assert.equal(s.host.sends('kill-game').length, 1);
      assert.deepEqual(await toast(s.page), { text: 'Oyun işlemi zorla durduruluyor...', type: 'warning' });
      assert.deepEqual((await lines(s.page)).at(-1).slice(0, 2), ['4', 'system']);

      await press(s.page, '#live-clear-logs-btn');
      assert.equal(await s.page.textContent('#live-terminal-container'), '[Konsol temizlendi]');
      assert.deepEqual(await toast(s.page), { text: 'Konsol çıktısı temizlendi.', type: 'success' });
      await press(s.page, '#live-copy-logs-btn');
      assert.equal((await toast(s.page)).text, 'Kopyalanacak log bulunmuyor.');
      await s.page.evaluate(() => zarno.appendLiveLogLine('data', 'yeni'));
      assert.deepEqual(await lines(s.page), [['1', 'info', 'rgb(209, 213, 219)', 'shown']]);

      await press(s.page, '#live-autoscroll-btn');
      assert.equal(await s.page.textContent('#live-autoscroll-btn'), 'Otomatik Kaydır (Kapalı)');
      await press(s.page, '#live-autoscroll-btn');
      assert.equal(await s.page.textContent('#live-autoscroll-btn'), 'Otomatik Kaydır');

      for (const [tab, folder, text] of [['screenshots', 'screenshots', 'Ekran görüntüleri klasörü açıldı. 📸'],
        ['shaders', 'shaderpacks', 'Shader klasörü açıldı. ✨'], ['textures', 'resourcepacks', 'Doku paketleri klasörü açıldı. 🎨']]) {
        await press(s.page, '.instance-subtab[data-subtab="' + tab + '"]');
        await flush(s);
        assert.equal(s.host.sends('open-sub-folder').at(-1).payload, folder);
        assert.equal((await toast(s.page)).text, text);
      }
      await press(s.page, '.instance-subtab[data-subtab="overview"]');
      assert.deepEqual(await s.page.evaluate(() => [document.getElementById('live-overview-panel').style.display,
        document.getElementById('live-console-panel').style.display]), ['flex', 'none']);
      await press(s.page, '#live-btn-open-dir');
      await flush(s);
      assert.equal(s.host.sends('open-game-folder').length, 1);
      await press(s.page, '#live-back-home-btn');
      assert.equal(await s.page.evaluate(() => document.querySelector('.nav-tab.active').dataset.tab + ':' + document.getElementById('view-home').style.display), 'home:flex');
    });
  });

  it('uploads the console text to the log-paste service', async () => {
    const results = [
      [{ success: true, url: 'https://mclo.gs/abc123' }, 'Loglar mclo.gs üzerine yüklendi; bağlantı panoya kopyalandı! 🔗'],
      [{ success: false, error: 'Çok büyük' }, 'mclo.gs yükleme hatası: Çok büyük'],
      [{ success: false }, 'mclo.gs yükleme hatası: Bilinmeyen hata'],
    ];
    let answer = null;
    await withPage({ answers: { 'upload-mclogs': () => answer } }, async (s) => {
      await s.page.evaluate(() => { zarno.activateGameRunningView('', ''); zarno.resetLiveConsole(); zarno.appendLiveLogLine('data', 'kısa'); });
      await press(s.page, '#live-upload-mclogs-btn');
      assert.deepEqual(await toast(s.page), { text: 'Yüklenecek yeterli log bulunamadı.', type: 'warning' });
      assert.deepEqual(s.host.invokes('upload-mclogs'), []);

      await s.page.evaluate(() => zarno.appendLiveLogLine('data', '[main/INFO]: yeterince uzun bir satır'));
      for (const [result, text] of results) {
        answer = result;
        const count = s.host.invokes('upload-mclogs').length;
        await press(s.page, '#live-upload-mclogs-btn');
        await waitFor(async () => (await toast(s.page))?.text === text, text);
        assert.equal(s.host.invokes('upload-mclogs').length, count + 1);
      }
      assert.deepEqual(s.host.invokes('upload-mclogs')[0].args, ['kısa\n[main/INFO]: yeterince uzun bir satır']);
      assert.deepEqual(s.host.sends('open-external').map((m) => m.payload), ['https://mclo.gs/abc123']);
      assert.equal(await clipboard(s.page), 'https://mclo.gs/abc123');
      assert.equal(await s.page.evaluate(() => document.getElementById('live-upload-mclogs-btn').disabled), false);
    });
  });
});

describe('log upload answer', () => {
  it('opens and copies only an http(s) address from the answer', async () => {
    let answer = null;
    await withPage({ answers: { 'upload-mclogs': () => answer } }, async (s) => {
      await s.page.evaluate(() => { zarno.activateGameRunningView('', ''); zarno.resetLiveConsole(); zarno.appendLiveLogLine('data', '[main/INFO]: yeterince uzun bir satır'); });
      for (const url of ['javascript:alert(1)', 'file:///etc/passwd', 'zarevuvo://localhost/index.html', 'mclo.gs/abc', '']) {
        answer = { success: true, url };
        const count = s.host.invokes('upload-mclogs').length;
        await press(s.page, '#live-upload-mclogs-btn');
        await waitFor(() => s.host.invokes('upload-mclogs').length === count + 1, 'the upload of ' + url);
        await waitFor(() => s.page.evaluate(() => !document.getElementById('live-upload-mclogs-btn').disabled), 'the answer to ' + url);
        assert.deepEqual(await toast(s.page), { text: 'mclo.gs yükleme hatası: Bilinmeyen hata', type: 'error' }, url);
      }
      assert.deepEqual(s.host.sends('open-external'), []);
      answer = { success: true, url: 'http://mclo.gs/x' };
      await press(s.page, '#live-upload-mclogs-btn');
      await waitFor(() => s.host.sends('open-external').length === 1, 'the opened address');
      assert.equal(s.host.sends('open-external')[0].payload, 'http://mclo.gs/x');
    });
  });
});
