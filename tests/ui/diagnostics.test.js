// Diagnostics and play statistics: the crash analyzer and its quick fixes, the live performance
// drawer and its polling, the play statistics chip and dialog.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { waitFor } = require('./support/harness');
const { signedInPageRunner, flush, press, toast } = require('./support/launch_pages');


const withPage = signedInPageRunner(test);

const crashView = (page) => page.evaluate(() => {
  const text = (id) => document.getElementById(id).textContent;
  const card = document.getElementById('crash-diag-card');
  const fix = document.getElementById('crash-quickfix-btn');
  const keys = document.getElementById('crash-diag-keylines');
  return {
    shown: document.getElementById('crash-reporter-overlay').style.display,
    title: text('crash-title'),
    subtitle: text('crash-subtitle'),
    badge: text('crash-diag-badge'),
    look: ['is-healthy', 'is-warning'].filter((c) => card.classList.contains(c)).join(' '),
    healthyDialog: document.getElementById('crash-reporter-card').classList.contains('is-healthy-look'),
    category: text('crash-diag-category'),
    diagTitle: text('crash-diag-title'),
    culprit: text('crash-diag-culprit'),
    summary: text('crash-diag-summary'),
    solutions: [...document.querySelectorAll('#crash-diag-solutions li')].map((li) => li.textContent),
    keyLines: keys.style.display === 'none' ? null : keys.textContent,
    path: text('crash-diag-logpath'),
    pathTitle: document.getElementById('crash-diag-logpath').title,
    fix: fix.style.display === 'none' ? null : text('crash-quickfix-label'),
    log: text('crash-log-content'),
  };
});

function diagnosisAnswer(diagnosis, log = 'latest.log içeriği') {
  return { success: true, log, diagnosis };
}

describe('crash analyzer', () => {
  it('renders each diagnosis category and severity', async () => {
    const categories = [
      ['ram', 'BELLEK'], ['mixin', 'MİXİN'], ['mods', 'MODLAR'], ['graphics', 'GRAFİK'], ['java', 'JAVA'], ['api', 'API'],
      ['healthy', 'SAĞLIKLI'], ['unknown', 'GENEL'], ['toString', 'GENEL'], [undefined, 'GENEL'],
    ];
    const severities = [['critical', 'KRİTİK', ''], ['warning', 'UYARI', 'is-warning'], ['healthy', 'TEMİZ', 'is-healthy'], ['başka', 'UYARI', 'is-warning']];
    let answer = null;
    await withPage({ answers: { 'analyze-crash-log': () => answer } }, async (s) => {
      for (const [category, label] of categories) {
        answer = diagnosisAnswer({ category, severity: 'critical', title: 'Başlık ' + label });
        await s.page.evaluate(() => zarno.openCrashAnalyzerModal(1));
        await waitFor(async () => (await crashView(s.page)).diagTitle === 'Başlık ' + label, String(category));
        assert.equal((await crashView(s.page)).category, label, String(category));
      }
      for (const [severity, badge, look] of severities) {
        answer = diagnosisAnswer({ category: 'mods', severity, title: 'Şiddet ' + severity });
        await s.page.evaluate(() => zarno.openCrashAnalyzerModal(1));
        await waitFor(async () => (await crashView(s.page)).diagTitle === 'Şiddet ' + severity, severity);
        const view = await crashView(s.page);
        assert.deepEqual([view.badge, view.look, view.healthyDialog], [badge, look, false], severity);
      }
    });
  });

  it('shows a crash with its diagnosis, key lines, short log path and quick fix', async () => {
    const diagnosis = {
      category: 'ram', title: 'Bellek yetersiz', severity: 'critical', culprit: 'Java Heap', summary: 'Oyun belleği doldu.',
      solutions: ['RAM artırın', '<b>Modları</b> azaltın'], quickFixAction: 'increase-ram', quickFixLabel: 'RAM\'i Artır',
      logPath: 'C:\\Users\\Deniz\\AppData\\Roaming\\.zarno\\logs\\latest.log',
      crashReportPath: 'C:\\Users\\Deniz\\crash-reports\\crash-2026-08-03.txt',
      keyLines: ['java.lang.OutOfMemoryError: Java heap space', '\tat net.minecraft.Main'], logTail: 'kuyruk',
    };
    await withPage({ answers: { 'analyze-crash-log': diagnosisAnswer(diagnosis, '') } }, async (s) => {
      await s.page.evaluate(() => zarno.openCrashAnalyzerModal(-1));
      await waitFor(async () => (await crashView(s.page)).diagTitle === 'Bellek yetersiz', 'diagnosis');
      assert.deepEqual(s.host.invokes('analyze-crash-log')[0].args, [{ exitCode: -1 }]);
      assert.deepEqual(await crashView(s.page), {
        shown: 'flex', title: 'MINECRAFT ÇÖKTÜ!', subtitle: 'ÇIKIŞ KODU: -1', badge: 'KRİTİK', look: '', healthyDialog: false,
        category: 'BELLEK', diagTitle: 'Bellek yetersiz', culprit: 'Java Heap', summary: 'Oyun belleği doldu.',
        solutions: ['RAM artırın', '<b>Modları</b> azaltın'],
        keyLines: 'java.lang.OutOfMemoryError: Java heap space\n\tat net.minecraft.Main',
        path: 'Deniz/crash-reports/crash-2026-08-03.txt', pathTitle: diagnosis.crashReportPath,
        fix: 'RAM\'i Artır', log: 'kuyruk',
      });
    });
  });

  it('runs an on-demand analysis without a code and falls back when no log exists', async () => {
    let answer = diagnosisAnswer({ category: 'healthy', severity: 'healthy', title: 'Sorun yok', solutions: [], keyLines: [] });
    await withPage({ answers: { 'analyze-crash-log': () => answer } }, async (s) => {
      await press(s.page, '#perf-header-pill');
      await press(s.page, '#btn-open-crash-analyzer');
      await waitFor(async () => (await crashView(s.page)).diagTitle === 'Sorun yok', 'diagnosis');
      assert.deepEqual(s.host.invokes('analyze-crash-log')[0].args, [{ exitCode: null }]);
      assert.equal(await s.page.evaluate(() => document.getElementById('perf-monitor-drawer').classList.contains('is-open')), false);
      let view = await crashView(s.page);
      assert.deepEqual([view.title, view.subtitle, view.badge, view.look, view.healthyDialog, view.keyLines, view.path, view.fix, view.culprit],
        ['OYUN GÜNLÜĞÜ TEŞHİSİ', 'OTOMATİK LOG & MİXİN TARAMASI', 'TEMİZ', 'is-healthy', true, null, 'logs/latest.log', null, 'Bilinmiyor']);

      answer = { success: false, error: '' };
      await press(s.page, '#crash-reanalyze-btn');
      await waitFor(async () => (await crashView(s.page)).diagTitle === 'Log Dosyası Bulunamadı', 'fallback');
      assert.deepEqual(s.host.invokes('analyze-crash-log')[1].args, [{ exitCode: null }], 're-analyse keeps the code');
      view = await crashView(s.page);
      assert.deepEqual([view.log, view.badge, view.culprit, view.summary, view.solutions, view.fix], [
        'Hata logları okunamadı: Log dosyası bulunamadı.', 'TEMİZ', 'Henüz kayıtlı oturum yok', 'Log dosyası bulunamadı.',
        ['Oyunu bir kez başlattıktan sonra bu ekrandan otomatik teşhis çalıştırabilirsin.'], 'Log Klasörünü Aç']);
      await press(s.page, '#crash-quickfix-btn');
      await flush(s);
      assert.equal(s.host.invokes('open-latest-log-folder').length, 1);
      assert.deepEqual(await toast(s.page), { text: 'Log klasörü açıldı.', type: 'success' });

      await s.page.evaluate(() => zarno.openCrashAnalyzerModal(137));
      await waitFor(async () => (await crashView(s.page)).subtitle === 'ÇIKIŞ KODU: 137', 'crash fallback');
      await waitFor(async () => (await crashView(s.page)).diagTitle === 'Log Dosyası Bulunamadı', 'crash fallback');
      assert.equal((await crashView(s.page)).badge, 'UYARI', 'a crash without a log is a warning');
      await press(s.page, '#crash-close-btn');
      assert.equal((await crashView(s.page)).shown, 'none');
    });
  });

  it('raises the memory by the quick fix, never beyond what the machine can spare', async () => {
    const raised = (from, to) => 'Ayrılan RAM ' + from + ' GB -> ' + to + ' GB olarak artırıldı!';
    const atLimit = (gb) => 'Ayrılan RAM (' + gb + ' GB) bu bilgisayarın güvenle ayırabileceği sınırda; daha fazla artırılamaz.';
    const cases = [
      // stored ram, machine GB, stored ram after, slider and preset after (null: untouched), toast
      [12288, 16, 14, '14336', '2048', raised(12, 14)],
      [undefined, 16, 6, '6144', '6144', raised(4, 6)],
      [2048, 32, 4, '4096', '4096', raised(2, 4)],
      [4, 7, 5, '5120', '2048', raised(4, 5)],
      [6, 7, 6, null, null, atLimit(6)],
      [14336, 16, 14336, null, null, atLimit(14)],
    ];
    let machine = 16;
    const answers = {
      'analyze-crash-log': diagnosisAnswer({ category: 'ram', severity: 'critical', title: 'Bellek', quickFixAction: 'increase-ram' }),
      'get-system-info': () => ({ success: true, totalMemory: machine }),
    };
    await withPage({ answers }, async (s) => {
      await s.page.evaluate(() => zarno.openCrashAnalyzerModal(1));
      await waitFor(async () => (await crashView(s.page)).fix === 'Hızlı Çözüm Uygula', 'quick fix');
      for (const [stored, total, after, slider, preset, text] of cases) {
        machine = total;
        await s.page.evaluate((ram) => {
          localStorage.setItem('zarno-settings', JSON.stringify(ram === null ? { jvmArgs: '-Xss1M' } : { jvmArgs: '-Xss1M', ram }));
          document.getElementById('ram-preset-select').value = '2048';
          document.getElementById('set-ram-slider').value = '1024';
        }, stored ?? null);
        await press(s.page, '#crash-quickfix-btn');
        await waitFor(async () => (await toast(s.page))?.text === text, text);
        const state = await s.page.evaluate(() => ({
          settings: JSON.parse(localStorage.getItem('zarno-settings')),
          slider: document.getElementById('set-ram-slider').value,
          preset: document.getElementById('ram-preset-select').value,
        }));
        assert.deepEqual(state, { settings: { jvmArgs: '-Xss1M', ram: after }, slider: slider ?? '1024', preset: preset ?? '2048' }, text);
      }
    });
  });

  it('copies the log and tells that the report could not be sent', async () => {
    const refusal = 'Destek ekibine rapor gönderme hizmeti yok. Günlüğü kopyalayıp paylaşabilir ya da '
      + 'canlı konsoldaki Yükle düğmesiyle bir bağlantı alabilirsiniz.';
    let submit = { success: false, error: refusal };
    const answers = {
      'analyze-crash-log': diagnosisAnswer({ category: 'mods', severity: 'warning', title: 'Mod' }, 'satır 1\nsatır 2'),
      'submit-crash-report': () => submit,
    };
    await withPage({ answers }, async (s) => {
      await s.page.evaluate(() => zarno.openCrashAnalyzerModal(1));
      await waitFor(async () => (await crashView(s.page)).log === 'satır 1\nsatır 2', 'log');
      await press(s.page, '#crash-copy-btn');
      await waitFor(async () => (await toast(s.page))?.text === 'Günlük içeriği panoya kopyalandı.', 'copy');
      assert.equal(await s.page.evaluate(() => navigator.clipboard.readText()), 'satır 1\nsatır 2');

      // The native side sends nothing and says so: the dialog never claims the report went out.
      await press(s.page, '#crash-submit-btn');
      await waitFor(async () => (await toast(s.page))?.text === 'Çökme raporu gönderilemedi: ' + refusal, 'not sent');
      assert.deepEqual(s.host.invokes('submit-crash-report')[0].args, [{ logContent: 'satır 1\nsatır 2', username: 'Deniz' }]);
      assert.deepEqual(await s.page.evaluate(() => [document.getElementById('crash-submit-btn').disabled,
        document.getElementById('crash-submit-btn').textContent.trim()]), [false, 'DESTEĞE GÖNDER']);
      await s.tick(2000);
      assert.equal((await crashView(s.page)).shown, 'flex');

      submit = { success: false };
      await press(s.page, '#crash-submit-btn');
      await waitFor(async () => (await toast(s.page))?.text === 'Çökme raporu gönderilemedi: Bilinmeyen hata', 'no reason');

      submit = { success: true };
      await press(s.page, '#crash-submit-btn');
      await waitFor(async () => (await toast(s.page))?.text === 'Çökme raporu destek ekibine iletildi.', 'sent');
      await s.tick(1500);
      assert.equal((await crashView(s.page)).shown, 'none');
    });
  });
});

describe('live performance', () => {
  const IDLE = { gameRunning: false, gamePid: 0, gameRamMb: 0, gameCpuPct: 0, uptimeSec: 0, sysRamUsedMb: 6144, sysRamTotalMb: 16384,
    sysCpuPct: 7.5, cpuCores: 8, inGameActive: false, inGameFps: 0, heapUsedMb: 0, heapMaxMb: 0, inGamePingMs: -1, inGameServer: '' };
  const drawer = (page) => page.evaluate(() => {
    const t = (id) => document.getElementById(id).textContent;
    return {
      pill: t('perf-pill-label'), live: document.getElementById('perf-pill-dot').classList.contains('is-live'),
      badge: t('perf-drawer-badge'), uptime: t('perf-uptime'),
      fps: [t('perf-fps-value'), t('perf-fps-line')], ram: [t('perf-ram-value'), t('perf-ram-line')],
      cpu: [t('perf-cpu-value'), t('perf-cpu-line')], server: [t('perf-server-value'), t('perf-server-line')],
      sys: [t('perf-sysram-value'), document.getElementById('perf-sysram-bar').style.width],
    };
  });

  it('polls every 3 s while closed, every 1.2 s while open, at once on opening, also while hidden', async () => {
    await withPage({}, async (s) => {
      const polls = () => s.host.invokes('get-live-perf').length;
      const first = polls();
      assert.ok(first >= 1, 'first poll at start');
      await s.tick(3000);
      await waitFor(() => polls() === first + 1, 'closed interval');
      await s.page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await s.tick(3000);
      await waitFor(() => polls() === first + 2, 'hidden poll');
      await press(s.page, '#perf-header-pill');
      await waitFor(() => polls() === first + 3, 'poll on opening');
      assert.equal(await s.page.evaluate(() => document.getElementById('perf-monitor-drawer').getAttribute('aria-hidden')), 'false');
      await s.tick(1200);
      await waitFor(() => polls() === first + 4, 'open interval');
      await s.tick(1200);
      await waitFor(() => polls() === first + 5, 'open interval');
      await press(s.page, '#home-hero-title');
      assert.equal(await s.page.evaluate(() => document.getElementById('perf-monitor-drawer').getAttribute('aria-hidden')), 'true');
      await s.tick(1200);
      await waitFor(() => polls() === first + 6, 'the poll scheduled while open');
      await s.tick(2999);
      await flush(s);
      assert.equal(polls(), first + 6);
      await s.tick(1);
      await waitFor(() => polls() === first + 7, 'back to the closed interval');
    });
  });

  it('renders idle, waiting-for-telemetry and live samples', async () => {
    let sample = IDLE;
    await withPage({ answers: { 'get-live-perf': () => sample } }, async (s) => {
      await press(s.page, '#perf-header-pill');
      await waitFor(async () => (await drawer(s.page)).badge === 'Hazırda Bekliyor', 'idle');
      assert.deepEqual(await drawer(s.page), {
        pill: 'Performans', live: false, badge: 'Hazırda Bekliyor', uptime: 'Oyun başlatılmadı',
        fps: ['--', 'Oyun başlatılmadı'], ram: ['6.0 GB', 'Sistem RAM kullanımı'], cpu: ['7.5%', 'Sistem: 8% • 8 Çekirdek'],
        server: ['-', 'Bağlantı yok'], sys: ['6.0 GB / 16.0 GB (38%)', '38%'],
      });

      sample = { ...IDLE, gameRunning: true, gamePid: 4242, gameRamMb: 900, gameCpuPct: 23.456, uptimeSec: 75 };
      await s.tick(1200);
      await waitFor(async () => (await drawer(s.page)).badge === 'Oyun Aktif', 'waiting');
      assert.deepEqual(await drawer(s.page), {
        pill: 'Oyun • 900 MB', live: true, badge: 'Oyun Aktif', uptime: '01:15 • PID 4242',
        fps: ['Aktif', 'Oyun içi telemetri bekleniyor'], ram: ['900 MB', 'Süreç RSS belleği'], cpu: ['23.5%', 'Sistem: 8% • 8 Çekirdek'],
        server: ['Tek Oyunculu / Menü', 'Sunucu pingi bekleniyor'], sys: ['6.0 GB / 16.0 GB (38%)', '38%'],
      });

      sample = { ...sample, inGameActive: true, inGameFps: 144, gameRamMb: 3072, heapUsedMb: 1500, heapMaxMb: 4096, inGamePingMs: 0,
        inGameServer: 'oyun.morvadi.example', uptimeSec: 3725 };
      await s.tick(1200);
      await waitFor(async () => (await drawer(s.page)).fps[0] === '144 FPS', 'live');
      const live = await drawer(s.page);
      assert.deepEqual([live.pill, live.uptime, live.fps[1], live.ram, live.server], ['144 FPS • 3.0 GB', '1:02:05 • PID 4242',
        'Oyun içi canlı akış', ['3.0 GB', 'Heap: 1.5 GB / 4.0 GB'], ['oyun.morvadi.example', 'Ping: 0 ms']]);
    });
  });

  it('while closed changes nothing on screen, however the figures move, and shows the last sample on opening', async () => {
    let sample = IDLE;
    await withPage({ answers: { 'get-live-perf': () => sample } }, async (s) => {
      const polls = () => s.host.invokes('get-live-perf').length;
      await waitFor(() => polls() >= 1, 'the first poll');
      await s.tick(3000);
      await s.page.evaluate(() => {
        window.__perfChanges = [];
        const observer = new MutationObserver((list) => list.forEach((m) => window.__perfChanges.push((m.target.id || m.target.parentElement?.id) + ' ' + m.type)));
        for (const id of ['perf-header-pill', 'perf-monitor-drawer']) {
          observer.observe(document.getElementById(id), { subtree: true, childList: true, attributes: true, characterData: true });
        }
      });
      const before = polls();
      sample = { ...IDLE, sysRamUsedMb: 8192, sysCpuPct: 42 };
      for (const n of [1, 2]) {
        await s.tick(3000);
        await waitFor(() => polls() === before + n, 'poll ' + n + ' while closed');
      }
      assert.deepEqual(await s.page.evaluate(() => window.__perfChanges), []);
      await press(s.page, '#perf-header-pill');
      assert.deepEqual((await drawer(s.page)).cpu, ['42.0%', 'Sistem: 42% • 8 Çekirdek']);
    });
  });

  it('draws the sparklines right-aligned over the last 40 values', async () => {
    await withPage({}, async (s) => {
      await press(s.page, '#perf-header-pill');
      const result = await s.page.evaluate(() => ({
        short: zarno.sparklinePoints([0, 60, 240], 120).map(([x, y]) => [Math.round(x * 10) / 10, y]),
        full: zarno.sparklinePoints(Array.from({ length: 40 }, (_, i) => i * 100), 4096).length,
        first: zarno.sparklinePoints(Array.from({ length: 40 }, () => 0), 120)[0],
      }));
      assert.deepEqual(result.short, [[303.6, 57], [311.8, 31], [320, 5]]);
      assert.equal(result.full, 40);
      assert.deepEqual(result.first, [0, 57]);
      let sample = 0;
      await s.page.evaluate(() => { zarno.livePerf.fps.length = 0; zarno.livePerf.ram.length = 0; });
      for (let i = 0; i < 45; i++) {
        sample = i;
        await s.page.evaluate((fps) => zarno.renderLivePerf({ gameRunning: true, inGameActive: true, inGameFps: fps, gameRamMb: 1000 + fps, sysRamTotalMb: 8192 }), sample);
      }
      const spark = await s.page.evaluate(() => ({ fps: zarno.livePerf.fps.length, ram: zarno.livePerf.ram.length, oldest: zarno.livePerf.fps[0],
        segments: document.getElementById('perf-fps-spark').getAttribute('d').split(/[ML]/).filter((p) => p.trim()).length }));
      assert.deepEqual(spark, { fps: 40, ram: 40, oldest: 5, segments: 40 });
    });
  });
});

describe('play statistics', () => {
  it('formats durations', async () => {
    await withPage({}, async (s) => {
      const cases = [[0, '0 dk'], [59, '59 dk'], [59.6, '1 sa'], [60, '1 sa'], [120, '2 sa'], [125, '2 sa 5 dk'], [-5, '0 dk'], ['abc', '0 dk'], [null, '0 dk'], [1501, '25 sa 1 dk']];
      const got = await s.page.evaluate((inputs) => inputs.map((m) => zarno.formatPlayDurationMinutes(m)), cases.map((c) => c[0]));
      assert.deepEqual(got, cases.map((c) => c[1]));
    });
  });

  it('shows the figures on the chip and in the dialog, with the live session', async () => {
    const stats = {
      totalPlaytimeMinutes: 300, sessionsCount: 4, activeDays: ['2026-08-01', '2026-08-02', '2026-08-03'],
      versionStats: {},
      topVersions: [
        { versionName: 'Zarno Network', instanceId: '26.2-Sodium-zarno-pack-default', totalMinutes: 240, sessionsCount: 3, lastPlayedAt: '03.08.2026 11:00' },
        { versionName: '', instanceId: '1.20.1-OptiFine-inst_ab12cd34', totalMinutes: 6, sessionsCount: 1 },
        { totalMinutes: 0, sessionsCount: 0 },
      ],
      recentSessions: [{ versionName: 'Zarno Network', startedAt: '03.08.2026 10:00', durationMinutes: 65 }, { instanceId: 'x', durationMinutes: 3 }],
      liveSession: { versionName: 'Zarno Network', elapsedMinutes: 20 },
    };
    await withPage({ answers: { 'get-play-stats': stats } }, async (s) => {
      await waitFor(async () => (await s.page.textContent('#home-stat-total-playtime')) === '5 sa 20 dk', 'chip');
      await press(s.page, '#home-playtime-chip-btn');
      await waitFor(() => s.page.evaluate(() => document.querySelectorAll('#stat-versions-list .stat-row').length === 3), 'dialog');
      const view = await s.page.evaluate(() => ({
        figures: ['stat-total-playtime', 'stat-sessions', 'stat-avg-session', 'stat-active-days'].map((id) => document.getElementById(id).textContent),
        live: document.getElementById('stat-live-badge').textContent,
        versions: [...document.querySelectorAll('#stat-versions-list .stat-row')].map((r) => [
          r.querySelector('.stat-row__name').textContent, r.querySelector('.stat-row__value').textContent,
          r.querySelector('.stat-bar__fill').style.width, r.querySelector('.stat-row__meta').textContent]),
        recent: [...document.querySelectorAll('#stat-recent-list .stat-row')].map((r) => r.textContent.replace(/\s+/g, ' ').trim()),
      }));
      assert.deepEqual(view, {
        figures: ['5 sa 20 dk', '4', '1 sa 20 dk', '3'],
        live: 'Aktif: Zarno Network (20 dk)',
        versions: [
          ['Zarno Network', '4 sa', '100%', '3 oturumSon: 03.08.2026 11:00'],
          ['1.20.1-OptiFine-inst_ab12cd34', '6 dk', '6%', '1 oturum'],
          ['Minecraft', '0 dk', '6%', '0 oturum'],
        ],
        recent: ['Zarno Network 03.08.2026 10:00 1 sa 5 dk', 'x Az önce 3 dk'],
      });
      await press(s.page, '#playtime-stats-close-btn');
      assert.equal(await s.page.evaluate(() => document.getElementById('playtime-stats-overlay').style.display), 'none');
    });
  });

  it('falls back to the per-version records and shows the empty texts', async () => {
    let stats = {
      totalPlaytimeMinutes: 0, sessionsCount: 0, activeDays: [], topVersions: [], recentSessions: [], liveSession: null,
      versionStats: { a: { versionName: 'Az', totalMinutes: 10, sessionsCount: 1 }, b: { versionName: 'Çok', totalMinutes: 90, sessionsCount: 2 } },
    };
    await withPage({ answers: { 'get-play-stats': () => stats } }, async (s) => {
      await press(s.page, '#home-playtime-chip-btn');
      await waitFor(() => s.page.evaluate(() => document.querySelectorAll('#stat-versions-list .stat-row').length === 2), 'rows');
      assert.deepEqual(await s.page.evaluate(() => [...document.querySelectorAll('#stat-versions-list .stat-row__name')].map((n) => n.textContent)), ['Çok', 'Az']);
      assert.equal(await s.page.textContent('#stat-avg-session'), '0 dk');
      assert.equal(await s.page.evaluate(() => document.getElementById('stat-live-badge').style.display), 'none');
      stats = { ...stats, versionStats: {} };
      await s.page.evaluate(() => zarno.updatePlayStatsUI());
      await waitFor(async () => (await s.page.textContent('#stat-versions-list')).includes('Henüz sürüm bazlı kayıt yok.'), 'empty');
      assert.match(await s.page.textContent('#stat-versions-list'), /Bir oyun oturumu tamamladığında burada görünecek\./);
      assert.equal((await s.page.textContent('#stat-recent-list')).trim(), 'Henüz tamamlanmış oturum yok.');
    });
  });

  it('polls every 30 s only while a game runs or the dialog is open', async () => {
    await withPage({}, async (s) => {
      const polls = () => s.host.invokes('get-play-stats').length;
      const start = polls();
      await s.tick(30000);
      await flush(s);
      assert.equal(polls(), start, 'idle: no poll');
      await s.page.evaluate(() => { document.getElementById('play-btn').disabled = true; });
      await s.tick(30000);
      await waitFor(() => polls() === start + 1, 'poll while playing');
      await s.page.evaluate(() => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      });
      await s.tick(30000);
      await flush(s);
      assert.equal(polls(), start + 1, 'hidden: no poll');
    });
  });
});
