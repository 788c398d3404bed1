// Settings and stored keys: the settings object and its restore, RAM and resolution rules, panes and
// search, the update check and its dialog, the Java runtimes and storage panes, the changelog.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { FIGURE_COVERS } = require('./support/covers');
const { pageRunner, waitFor, HOLD } = require('./support/harness');

const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const SESSION = { username: 'Deniz', token: 'tok', credits: '0', isOffline: false };

const withPage = pageRunner(test, {
  prepare: (options) => Object.assign({}, options, { storage: Object.assign({ 'zarno-session': SESSION }, ACCEPTED, options.storage) }),
  settle: false,
});

const flush = (s) => s.page.evaluate('0');
const settings = (s) => s.page.evaluate(() => JSON.parse(localStorage.getItem('zarno-settings')));
const toastText = (s) => s.page.evaluate(() => document.querySelector('#custom-toast .custom-toast__text')?.textContent ?? '');
const text = (s, id) => s.page.evaluate((i) => document.getElementById(i).textContent, id);
const openPane = (s, key) => s.page.evaluate((k) => {
  document.getElementById('nav-tab-settings').click();
  document.querySelector('.zarno-set-item[data-settab="' + k + '"]').click();
}, key);
const ramState = (s) => s.page.evaluate(() => ({
  slider: document.getElementById('set-ram-slider').value,
  max: document.getElementById('set-ram-slider').max,
  display: document.getElementById('ram-value-display').textContent,
  preset: document.getElementById('ram-preset-select').value,
}));

const KEY_ORDER = ['version', 'ram', 'jvmArgs', 'autoLogin', 'ostrelUrl', 'minimizeToTray', 'closeOnLaunch', 'hudLayout', 'fontScale',
  'uiFont', 'wallpaper', 'bgBlur', 'bgBrightness', 'parallaxBg', 'animations', 'crashReporting', 'startMaximized', 'autoUpdateCheck',
  'customUpdateUrl', 'fullscreen', 'compatibleOnly', 'logDebug', 'discordRpc', 'networkMode', 'loginMode', 'javaPath', 'gcMode',
  'resolution', 'launcherTheme', 'accentColor', 'lowSpecMode', 'extraMods'];

describe('selects', () => {
  it('open a list in the page\'s look whose choice sets the select as the system list would', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      await openPane(s, 'minecraft');
      await s.page.click('#ram-preset-select');
      assert.deepEqual(await s.page.$$eval('#zarno-select-list .zarno-select-list__item', (items) => items.map((i) => i.textContent)),
        ['2 GB', '4 GB', '6 GB', '8 GB', '12 GB', '16 GB']);
      assert.equal(await s.page.textContent('.zarno-select-list__item.is-selected'), '4 GB');
      await s.page.click('.zarno-select-list__item:text-is("12 GB")');
      assert.equal(await s.page.$('#zarno-select-list'), null);
      assert.deepEqual(await ramState(s), { slider: '12288', max: '16384', display: '12288 MB', preset: '12288' });
      assert.equal((await settings(s)).ram, 12288);

      await s.page.click('#ram-preset-select');
      await s.page.click('#view-settings .settings-pane:not([style*="none"])', { position: { x: 5, y: 5 } });
      assert.equal(await s.page.$('#zarno-select-list'), null, 'a press elsewhere closes the list');
    });
  });

  it('open their list from the keyboard too, where the arrows choose and Escape leaves it unchanged', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      await openPane(s, 'minecraft');
      await s.page.focus('#ram-preset-select');
      await s.page.keyboard.press('Space');
      assert.equal(await s.page.evaluate(() => document.activeElement.textContent), '4 GB');
      await s.page.keyboard.press('ArrowDown');
      await s.page.keyboard.press('Enter');
      assert.equal(await s.page.$('#zarno-select-list'), null);
      assert.equal((await ramState(s)).preset, '6144');
      assert.equal(await s.page.evaluate(() => document.activeElement.id), 'ram-preset-select');

      await s.page.keyboard.press('Enter');
      await s.page.keyboard.press('ArrowUp');
      await s.page.keyboard.press('Escape');
      assert.equal(await s.page.$('#zarno-select-list'), null);
      assert.equal((await ramState(s)).preset, '6144');
      assert.equal(await s.page.evaluate(() => document.activeElement.id), 'ram-preset-select');
    });
  });
});

describe('settings object', () => {
  it('saves what the user chose in key order and restores it after a reload', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      await openPane(s, 'minecraft');
      await s.page.selectOption('#ram-preset-select', '8192');
      await s.page.fill('#res-w', 'abc');
      await s.page.fill('#res-h', '100');
      await s.page.dispatchEvent('#res-h', 'change');
      assert.deepEqual([await s.page.inputValue('#res-w'), await s.page.inputValue('#res-h')], ['1280', '480']);
      await s.page.click('label:has(#settings-fullscreen-checkbox)');
      await s.page.fill('#set-jvm-args', '  -Xss2M  ');
      await s.page.dispatchEvent('#set-jvm-args', 'change');
      await openPane(s, 'general');
      await s.page.click('label:has(#set-discord-rpc)');
      await openPane(s, 'devopts');
      await s.page.click('label:has(#set-log-debug)');
      assert.equal(await s.page.textContent('label:has(#set-log-debug) .zarno-toggle__label'), 'Açık');

      const saved = await settings(s);
      assert.deepEqual(Object.keys(saved), KEY_ORDER);
      assert.deepEqual(
        [saved.version, saved.ram, saved.jvmArgs, saved.resolution, saved.fullscreen, saved.discordRpc, saved.logDebug, saved.ostrelUrl, saved.autoLogin],
        ['26.2-Sodium-zarno-pack-default', 8192, '-Xss2M', '1280x480', true, false, true, 'http://play.morvadi.example:8080', true]);

      await s.page.reload();
      await s.settle();
      assert.deepEqual(await ramState(s), { slider: '8192', max: '16384', display: '8192 MB', preset: '8192' });
      assert.deepEqual(await s.page.evaluate(() => ({
        res: [document.getElementById('res-w').value, document.getElementById('res-h').value],
        fullscreen: document.getElementById('settings-fullscreen-checkbox').checked,
        discord: document.getElementById('set-discord-rpc').checked,
        debug: document.getElementById('set-log-debug').checked,
        jvm: document.getElementById('set-jvm-args').value,
      })), { res: ['1280', '480'], fullscreen: true, discord: false, debug: true, jvm: '-Xss2M' });
      assert.deepEqual(await settings(s), saved);
    });
  });

  it('restores before anything can save: a save at start keeps the stored choices', async () => {
    const stored = { version: '1.21.4-TexturePack', ram: 6, autoLogin: false, resolution: '1920 × 1080', javaPath: ' /opt/jdk/bin/java ',
      animations: false, wallpaper: 'assets/versions/3.png', bgBlur: 4, bgBrightness: 80, fontScale: '1.08' };
    await withPage({ storage: { 'zarno-settings': stored } }, async (s) => {
      await s.settle();
      assert.deepEqual(await ramState(s), { slider: '6144', max: '16384', display: '6144 MB', preset: '6144' });
      assert.deepEqual(await s.page.evaluate(() => ({
        res: [document.getElementById('res-w').value, document.getElementById('res-h').value],
        autoLogin: document.getElementById('set-auto-login').checked,
        noAnimations: document.body.classList.contains('no-animations'),
        blur: localStorage.getItem('zarno-bg-blur'),
        pill: document.getElementById('active-java-selection-pill').textContent,
      })), { res: ['1920', '1080'], autoLogin: false, noAnimations: true, blur: '4', pill: '/opt/jdk/bin/java' });
      // A font card saves the whole object from the controls.
      await s.page.evaluate(() => document.querySelector('.font-choice-card[data-font="Rubik"]').click());
      const saved = await settings(s);
      assert.deepEqual(
        [saved.version, saved.ram, saved.autoLogin, saved.resolution, saved.javaPath, saved.animations, saved.wallpaper, saved.bgBlur, saved.bgBrightness, saved.fontScale, saved.uiFont],
        ['26.2-Sodium-zarno-pack-default', 6144, false, '1920x1080', '/opt/jdk/bin/java', false, 'assets/versions/3.png', 4, 80, '1.08', 'Rubik']);
    });
  });

  it('treats an unreadable object as absent and writes nothing until the user changes something', async () => {
    await withPage({ storage: { 'zarno-settings': '{kırık' } }, async (s) => {
      await s.settle();
      assert.equal(await s.page.evaluate(() => localStorage.getItem('zarno-settings')), '{kırık');
      assert.deepEqual(await ramState(s), { slider: '4096', max: '16384', display: '4096 MB', preset: '4096' });
      await openPane(s, 'general');
      await s.page.click('label:has(#set-minimize-to-tray)');
      assert.equal((await settings(s)).minimizeToTray, true);
    });
  });

  it('fits the RAM slider to the machine: 7.6 GB gives 8192 and a stored 12288 shows 8192', async () => {
    const answers = { 'get-system-info': { success: true, cpuModel: 'Intel Core i5', totalMemory: 7.6, gameRoot: '/home/oyuncu/.morvadi' } };
    await withPage({ storage: { 'zarno-settings': { ram: 12288 } }, answers }, async (s) => {
      await s.settle();
      assert.deepEqual(await ramState(s), { slider: '8192', max: '8192', display: '8192 MB', preset: '8192' });
      assert.deepEqual([await text(s, 'sys-cpu-name'), await text(s, 'sys-total-ram'), await text(s, 'sys-launcher-path')],
        ['Intel Core i5', '7.6 GB', '/home/oyuncu/.morvadi']);
    });
    await withPage({ storage: { 'zarno-settings': { ram: 10752 } } }, async (s) => {
      await s.settle();
      assert.deepEqual(await ramState(s), { slider: '10752', max: '16384', display: '10752 MB', preset: '10752' });
      assert.equal(await s.page.textContent('#ram-preset-select option[value="10752"]'), '10.5 GB');
    });
  });
});

describe('settings view', () => {
  it('switches panes with the breadcrumb and filters the rows of the active pane', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      await openPane(s, 'devopts');
      assert.equal(await text(s, 'settings-active-breadcrumb'), 'Ayarlar › Geliştirici');
      const visible = () => s.page.evaluate(() => [...document.querySelectorAll('.settings-pane')].filter((p) => p.style.display === 'flex').map((p) => p.id));
      assert.deepEqual(await visible(), ['setpane-devopts']);
      await s.page.fill('#settings-search-input', 'KONSOL');
      const rows = () => s.page.evaluate(() => [...document.querySelectorAll('#setpane-devopts .zarno-card-row')]
        .filter((r) => r.style.display !== 'none').map((r) => r.querySelector('.zarno-card-row__label').textContent));
      assert.deepEqual(await rows(), ['Log Konsolu']);
      assert.equal(await s.page.isVisible('#settings-search-clear'), true);
      await s.page.fill('#settings-search-input', 'yokböyleayar');
      assert.equal(await s.page.isVisible('#settings-search-empty'), true);
      await s.page.click('#settings-search-clear');
      assert.equal((await rows()).length, 4);
      assert.equal(await s.page.isVisible('#settings-search-empty'), false);
      await s.page.click('#btn-open-devtools');
      await waitFor(() => s.host.invokes('open-devtools').length === 1, 'open-devtools');
    });
  });

  it('turns the accounts pane\'s skin only while that pane is shown and nothing stands over it', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      await openPane(s, 'accounts');
      // A stand-in viewer in place of the 3D one: its pause and rotation flags as the panes change.
      const turning = () => s.page.evaluate(() => {
        const viewer = zarno.sessionState.accountsPaneViewer;
        return [!viewer.renderPaused, viewer.autoRotate];
      });
      await s.page.evaluate(() => { zarno.sessionState.accountsPaneViewer = { renderPaused: true, autoRotate: false }; });
      await openPane(s, 'accounts');
      assert.deepEqual(await turning(), [true, true]);
      await openPane(s, 'minecraft');
      assert.deepEqual(await turning(), [false, false]);
      await openPane(s, 'accounts');
      assert.deepEqual(await turning(), [true, true]);
      for (const cover of FIGURE_COVERS) {
        await s.page.evaluate(cover.show);
        await waitFor(async () => String(await turning()) === 'false,false', cover.name + ' pauses it');
        await s.page.evaluate(cover.hide);
        await waitFor(async () => String(await turning()) === 'true,true', cover.name + ' gone, it turns again');
      }
      await s.page.evaluate(() => { zarno.sessionState.accountsPaneViewer = null; });
    });
  });

  it('lists Java runtimes, chooses, resets and adds one from a file', async () => {
    const runtimes = [
      { path: '/usr/lib/jvm/java-17/bin/java', versionString: '17.0.9', vendor: 'Eclipse Adoptium', majorVersion: 17, managed: false },
      { path: '/home/oyuncu/.morvadi/java/21/bin/java', versionString: '', vendor: '', majorVersion: 21, managed: true },
    ];
    const answers = {
      'list-java-runtimes': { success: true, runtimes },
      'browse-java-exe': { canceled: false, success: true, runtime: { path: '/opt/zulu/bin/java', versionString: '21.0.1', vendor: 'Azul Zulu', majorVersion: 21, managed: false } },
    };
    await withPage({ answers }, async (s) => {
      await s.settle();
      await openPane(s, 'ram');
      await waitFor(async () => (await s.page.$$('.java-runtime-row')).length === 2, 'the runtime rows');
      assert.deepEqual(await s.page.$$eval('.java-runtime-row', (rows) => rows.map((r) => r.innerText.replace(/\s+/g, ' ').trim())), [
        'Eclipse Adoptium 17.0.9 /usr/lib/jvm/java-17/bin/java Seç',
        'OpenJDK Dahili Java 21 /home/oyuncu/.morvadi/java/21/bin/java Seç',
      ]);
      await s.page.click('.java-runtime-row[data-path="/usr/lib/jvm/java-17/bin/java"]');
      assert.equal(await toastText(s), 'Seçili Java yolu kaydedildi.');
      assert.equal((await settings(s)).javaPath, '/usr/lib/jvm/java-17/bin/java');
      assert.equal(await s.page.textContent('.java-runtime-row.is-selected .java-runtime-row__pick'), 'Seçili');
      await s.page.click('#btn-reset-auto-java');
      assert.equal(await toastText(s), 'Otomatik Java seçimi etkinleştirildi.');
      assert.equal(await text(s, 'active-java-selection-pill'), 'Otomatik (Minecraft sürümüne göre en uygun Java seçilir)');
      assert.equal((await settings(s)).javaPath, '');
      await s.page.click('#btn-add-java-folder');
      await waitFor(async () => (await toastText(s)) === 'Azul Zulu (21.0.1) eklendi ve seçildi.', 'added');
      assert.equal(await s.page.getAttribute('.java-runtime-row', 'data-path'), '/opt/zulu/bin/java');
      assert.equal((await settings(s)).javaPath, '/opt/zulu/bin/java');
      await s.page.click('#btn-detect-java');
      await waitFor(async () => (await toastText(s)) === '2 Java çalışma ortamı tespit edildi.', 'detect toast');
    });
    await withPage({ answers: { 'list-java-runtimes': { success: true, runtimes: [] } } }, async (s) => {
      await s.settle();
      await openPane(s, 'ram');
      await waitFor(async () => /Sistemde kayıtlı Java bulunamadı/.test(await text(s, 'java-runtime-list')), 'empty text');
      // The Java program goes by the name the native side gives for this system.
      assert.equal(await text(s, 'java-runtime-list'),
        'Sistemde kayıtlı Java bulunamadı. Oyun başlatıldığında uygun Java otomatik indirilir veya "java Seç" ile ekleyebilirsin.');
      assert.equal((await s.page.textContent('#btn-add-java-folder')).trim(), 'java Seç');
    });
  });

  it('shows storage figures and bars, and cleans with the numbers the host answers', async () => {
    const stats = { success: true, totalBytes: 5368709120, reclaimableBytes: 52428800, cacheFiles: 3, cacheBytes: 52428800,
      leftoverFiles: 0, leftoverBytes: 0, instancesBytes: 4294967296, sharedBytes: 1073741824, assetsBytes: 10240, javaBytes: 0 };
    const cleaned = Object.assign({}, stats, { reclaimableBytes: 0, cacheFiles: 0, cacheBytes: 0 });
    const answers = { 'get-storage-stats': stats, 'clean-storage-cache': { success: true, deletedFiles: 3, freedBytes: 52428800, stats: cleaned } };
    await withPage({ answers }, async (s) => {
      await s.settle();
      await openPane(s, 'storage');
      await waitFor(async () => (await text(s, 'storage-total-val')) === '5.00 GB', 'the total');
      const view = () => s.page.evaluate(() => ({
        reclaim: document.getElementById('storage-reclaimable-text').textContent,
        cache: document.getElementById('storage-cache-desc').textContent,
        leftovers: document.getElementById('storage-leftovers-desc').textContent,
        cacheBtn: document.getElementById('btn-clean-cache').disabled,
        leftoverBtn: document.getElementById('btn-clean-leftovers').disabled,
        bars: ['instances', 'shared', 'assets', 'java'].map((k) => document.getElementById('storage-bar-' + k).style.width),
        sizes: ['instances', 'shared', 'assets', 'java'].map((k) => document.getElementById('storage-size-' + k).textContent),
      }));
      assert.deepEqual(await view(), {
        reclaim: 'Güvenli temizlikle 50.0 MB alan boşaltılabilir',
        cache: '3 geçici dosya bulundu (50.0 MB) — güvenle temizlenebilir.',
        leftovers: 'Eski çökme raporu veya arşivlenmiş log artığı bulunmuyor.',
        cacheBtn: false, leftoverBtn: true,
        bars: ['80%', '20%', '2%', '0%'], sizes: ['4.00 GB', '1.00 GB', '10 KB', '0 B'],
      });
      await s.page.click('#btn-clean-cache');
      await waitFor(async () => (await toastText(s)) === '3 dosya temizlendi (50.0 MB boşaltıldı).', 'clean toast');
      assert.deepEqual(s.host.invokes('clean-storage-cache').map((m) => m.args), [[{ kind: 'cache' }]]);
      const after = await view();
      assert.equal(after.reclaim, 'Gereksiz önbellek veya artık dosya bulunmuyor');
      assert.equal(after.cacheBtn, true);
    });
  });

  it('lists the changelog with the installed mark and opens one entry at a time', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      await openPane(s, 'changelog');
      await waitFor(async () => (await s.page.$$('.changelog-entry')).length > 1, 'the entries');
      const heads = await s.page.$$eval('.changelog-entry__head', (h) => h.map((e) => e.innerText.replace(/\s+/g, ' ').trim()));
      assert.match(heads[0], /^v2\.7\.3 \(Şu Anda Yüklü\) 2026-12-01$/);
      const bodies = () => s.page.$$eval('.changelog-entry__body', (b) => b.map((e) => e.style.display));
      await s.page.click('.changelog-entry:nth-child(1) .changelog-entry__head');
      await s.page.click('.changelog-entry:nth-child(2) .changelog-entry__head');
      assert.deepEqual((await bodies()).slice(0, 2), ['none', 'flex']);
      const sections = await s.page.$$eval('.changelog-entry:nth-child(2) .changelog-section__title', (t) => t.map((e) => e.textContent));
      assert.ok(!sections.includes('İyileştirmeler'));
      await s.page.click('.changelog-entry:nth-child(2) .changelog-entry__head');
      assert.ok((await bodies()).every((d) => d === 'none'));
    });
    await withPage({ routes: [{ match: /\/changelog\.json$/, json: [] }] }, async (s) => {
      await s.settle();
      assert.equal(await text(s, 'changelog-list'), 'Değişiklik günlüğü yüklenemedi.');
    });
  });
});

describe('update check', () => {
  it('makes no call for an automatic check with the switch off', async () => {
    await withPage({ storage: { 'zarno-settings': { autoUpdateCheck: false } } }, async (s) => {
      await s.settle();
      await s.tick(3000);
      await flush(s);
      assert.equal(s.host.invokes('check-for-updates').length, 0);
      assert.equal(await text(s, 'update-check-status-desc'), 'Otomatik güncelleme kontrolü kapalı.');
    });
  });

  it('shows a found update, downloads it with progress and shows the actions again after an error', async () => {
    const answers = { 'check-for-updates': { success: true, updateAvailable: true, version: '2.8.0', currentVersion: '2.7.3', changeLog: '<b>Yeni</b> özellikler', url: 'https://files.morvadi.example/ZarnoSetup' } };
    await withPage({ answers }, async (s) => {
      await s.settle();
      await s.tick(1000);
      await waitFor(async () => (await s.page.evaluate(() => document.getElementById('update-overlay').style.display)) === 'flex', 'the dialog');
      assert.deepEqual(s.host.invokes('check-for-updates')[0].args, [{ force: false, customUrl: '' }]);
      assert.equal(await text(s, 'update-version-text'), 'v2.7.3 → v2.8.0');
      assert.equal(await text(s, 'update-changelog-text'), '<b>Yeni</b> özellikler');
      assert.equal(await text(s, 'update-check-status-desc'), 'Yeni sürüm hazır: v2.8.0 (Son kontrol: 12:00)');
      await s.page.click('#update-now-btn');
      await waitFor(() => s.host.invokes('start-update-download').length === 1, 'the download');
      assert.deepEqual(s.host.invokes('start-update-download')[0].args, ['https://files.morvadi.example/ZarnoSetup']);
      assert.equal(await s.page.isVisible('#update-actions'), false);
      await s.host.emit('update-progress', 42);
      assert.equal(await text(s, 'update-progress-text'), '42%');
      assert.equal(await s.page.evaluate(() => document.getElementById('update-progress-bar').style.width), '42%');
      await s.host.emit('update-error', 'imza uyuşmadı');
      assert.equal(await toastText(s), 'Güncelleme hatası: imza uyuşmadı');
      assert.equal(await s.page.isVisible('#update-actions'), true);
      assert.equal(await s.page.isVisible('#update-progress-wrap'), false);
      await s.page.click('#update-cancel-btn');
      assert.equal(await s.page.isVisible('#update-overlay'), false);
    });
  });

  it('reports up to date, unreachable and failing manual checks', async () => {
    const cases = [
      { answer: { success: true, updateAvailable: false, currentVersion: '2.7.3' }, status: 'En güncel sürüm kullanılıyor: v2.7.3 (Son kontrol: 12:00)', toast: 'Zarno Launcher v2.7.3 zaten güncel!' },
      { answer: { success: false, error: 'Sunucu 503 döndü' }, status: 'Kontrol edilemedi (12:00) • Bağlantı sağlanamadı', toast: 'Sunucu 503 döndü' },
      { answer: { success: false }, status: 'Kontrol edilemedi (12:00) • Bağlantı sağlanamadı', toast: 'Güncelleme sunucusuna ulaşılamadı.' },
      { answer: 'throw', status: 'Güncellemeler denetleniyor...', toast: 'Güncelleme kontrolü sırasında hata oluştu.' },
    ];
    // One page: each case clicks again with its own answer (every case's toast differs).
    await withPage({ storage: { 'zarno-settings': { autoUpdateCheck: false } } }, async (s) => {
      await s.settle();
      await openPane(s, 'general');
      for (const [i, c] of cases.entries()) {
        s.host.answers['check-for-updates'] = c.answer === 'throw' ? HOLD : c.answer;
        await s.page.click('#btn-check-updates-now');
        if (c.answer === 'throw') {
          await waitFor(() => s.host.held.size === 1, 'the held check');
          assert.equal(await text(s, 'btn-check-updates-now'), 'Denetleniyor...');
          const [id] = s.host.held.keys();
          await s.page.evaluate((i) => window.__zarnoRejectRpc(i, 'koptu'), id);
        }
        await waitFor(async () => (await toastText(s)) === c.toast, c.toast);
        assert.equal(await text(s, 'update-check-status-desc'), c.status);
        assert.equal((await text(s, 'btn-check-updates-now')).trim(), 'Şimdi Denetle');
        assert.deepEqual(s.host.invokes('check-for-updates').map((m) => m.args), Array(i + 1).fill([{ force: true, customUrl: '' }]), c.toast);
      }
    });
  });

  it('checks a custom update address, refuses other schemes and clears it', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      await openPane(s, 'apis');
      await s.page.fill('#set-custom-update-url', 'ftp://ornek.com/update.json');
      await s.page.click('#btn-save-custom-update-url');
      assert.equal(await toastText(s), 'Geçerli bir http:// veya https:// update.json adresi girin.');
      assert.equal(s.host.invokes('check-for-updates').length, 0);
      await s.page.fill('#set-custom-update-url', ' HTTPS://ornek.com/update.json ');
      await s.page.click('#btn-save-custom-update-url');
      await waitFor(() => s.host.invokes('check-for-updates').length === 1, 'the check');
      assert.deepEqual(s.host.invokes('check-for-updates')[0].args, [{ force: true, customUrl: 'HTTPS://ornek.com/update.json' }]);
      assert.equal(await s.page.evaluate(() => localStorage.getItem('zarno-custom-update-url')), 'HTTPS://ornek.com/update.json');
      assert.equal((await settings(s)).customUpdateUrl, 'HTTPS://ornek.com/update.json');
      await s.page.click('#btn-clear-custom-update-url');
      assert.equal(await toastText(s), 'Özel güncelleme adresi temizlendi; varsayılan kaynaklar kullanılacak.');
      assert.equal(await s.page.evaluate(() => localStorage.getItem('zarno-custom-update-url')), null);
      assert.equal((await settings(s)).customUpdateUrl, '');
    });
  });
});

describe('system optimiser', () => {
  const optimiserText = (s) => s.page.evaluate(() => ({
    tier: document.getElementById('sys-optimize-tier').textContent,
    hardware: document.getElementById('sys-optimize-hardware').textContent,
    chips: [...document.querySelectorAll('#sys-optimize-chips .sp-pill')].map((c) => c.textContent.trim()),
  }));

  it('previews the tier, the hardware and the recommendation at start, with defaults and a failure line', async () => {
    const hardware = { cpuModel: 'Intel Core i5-8250U', cpuCores: 4, totalRamGb: 8, availableRamGb: 3.2 };
    const cases = [
      { answer: { success: true, tier: 'Dengeli', hardware, recommendedRamMb: 5000 },
        want: { tier: 'Dengeli', hardware: 'Intel Core i5-8250U · 4 Çekirdek · 8 GB RAM (3.2 GB boş)',
          chips: ['Önerilen RAM: 4.9 GB (5000 MB)', 'Optimize G1GC Bayrakları', 'Alt+Tab 15 FPS + Lobi Optimizasyonu'] } },
      { answer: { success: true, hardware },
        want: { tier: 'Önerilen', hardware: 'Intel Core i5-8250U · 4 Çekirdek · 8 GB RAM (3.2 GB boş)',
          chips: ['Önerilen RAM: 4 GB (4096 MB)', 'Optimize G1GC Bayrakları', 'Alt+Tab 15 FPS + Lobi Optimizasyonu'] } },
      { answer: { success: false }, want: { tier: 'Önerilen', hardware: 'Donanım bilgisi alınamadı.', chips: [] } },
    ];
    for (const c of cases) {
      await withPage({ answers: { 'get-system-optimization': c.answer } }, async (s) => {
        await s.settle();
        assert.equal(s.host.invokes('get-system-optimization').length, 1);
        assert.deepEqual(await optimiserText(s), c.want);
      });
    }
  });

  it('applies the recommendation to the RAM controls and the JVM field and saves them', async () => {
    const jvm = '-XX:+UseG1GC -XX:MaxGCPauseMillis=50';
    await withPage({ answers: { 'apply-system-optimization': HOLD } }, async (s) => {
      await s.settle();
      await openPane(s, 'minecraft');
      await s.page.evaluate(() => { document.getElementById('set-ram-slider').min = '2048'; });
      await s.page.click('#btn-apply-sys-optimize');
      await waitFor(() => s.host.held.size === 1, 'the held optimisation');
      assert.equal(await s.page.isDisabled('#btn-apply-sys-optimize'), true);
      const [id] = s.host.held.keys();
      await s.host.resolve(id, { success: true, recommendedRamMb: 20480, recommendedJvmArgs: jvm });
      await waitFor(async () => (await toastText(s)) === 'Sisteminize göre optimize edildi! (20 GB RAM + G1GC bayrakları + performans ayarları)', 'the toast');
      assert.deepEqual(await ramState(s), { slider: '20480', max: '20480', display: '20480 MB', preset: '20480' });
      assert.equal(await s.page.$eval('#set-ram-slider', (el) => el.min), '1024');
      assert.equal(await s.page.textContent('#ram-preset-select option[value="20480"]'), '20 GB (Önerilen)');
      assert.equal(await s.page.inputValue('#set-jvm-args'), jvm);
      assert.deepEqual([(await settings(s)).ram, (await settings(s)).jvmArgs], [20480, jvm]);
      assert.equal(await s.page.isDisabled('#btn-apply-sys-optimize'), false);
    });
    // A recommendation with a preset of its own selects it; no JVM arguments keep the field.
    await withPage({ answers: { 'apply-system-optimization': { success: true, recommendedRamMb: 8192, recommendedJvmArgs: '' } } }, async (s) => {
      await s.settle();
      await openPane(s, 'minecraft');
      const before = await s.page.inputValue('#set-jvm-args');
      await s.page.click('#btn-apply-sys-optimize');
      await waitFor(async () => /8 GB RAM/.test(await toastText(s)), 'the toast');
      assert.deepEqual(await ramState(s), { slider: '8192', max: '16384', display: '8192 MB', preset: '8192' });
      assert.equal(await s.page.$$eval('#ram-preset-select option', (list) => list.length), 6);
      assert.equal(await s.page.inputValue('#set-jvm-args'), before);
      assert.equal((await settings(s)).ram, 8192);
    });
  });

  it('reports a refused or failed optimisation and changes nothing', async () => {
    const cases = [
      { answer: { success: false, error: 'yok' }, toast: 'Optimizasyon uygulanamadı: Optimizasyon hesaplanamadı' },
      { answer: 'throw', toast: 'Optimizasyon uygulanamadı: bağlantı koptu' },
    ];
    // One page: nothing changes after a case, so the next one starts as the first did.
    await withPage({}, async (s) => {
      await s.settle();
      await openPane(s, 'minecraft');
      const before = await ramState(s);
      for (const c of cases) {
        s.host.answers['apply-system-optimization'] = c.answer === 'throw' ? HOLD : c.answer;
        await s.page.click('#btn-apply-sys-optimize');
        if (c.answer === 'throw') {
          await waitFor(() => s.host.held.size === 1, 'the held optimisation');
          const [id] = s.host.held.keys();
          await s.page.evaluate((i) => window.__zarnoRejectRpc(i, 'bağlantı koptu'), id);
        }
        await waitFor(async () => (await toastText(s)) === c.toast, c.toast);
        assert.deepEqual(await ramState(s), before, c.toast);
        assert.equal(await s.page.isDisabled('#btn-apply-sys-optimize'), false);
      }
    });
  });
});

describe('settings search across cards and the Java pane failure', () => {
  const shown = (s, pane) => s.page.evaluate((id) => {
    const visible = (el) => el.getClientRects().length > 0;
    const pick = (sel) => [...document.querySelectorAll('#' + id + ' ' + sel)].filter(visible)
      .map((el) => el.textContent.replace(/\s+/g, ' ').trim());
    return {
      titles: pick('.set-card__title'),
      items: pick('.zarno-card-row__label, .theme-preview-card__name, .font-choice-card__name, .wallpaper-preset-card__label'),
      empty: visible(document.getElementById('settings-search-empty')),
    };
  }, pane);

  it('hides the cards and tiles that do not match, and shows them all again when cleared', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      await openPane(s, 'hud');
      const all = await shown(s, 'setpane-hud');
      const cases = [
        { query: 'altın', titles: ['Tema Rengi'], items: ['Pop Altın'] },
        { query: 'MONO', titles: ['Yazı Tipi'], items: ['JetBrains Mono'] },
        { query: 'yazı boyutu', titles: ['Yazı Tipi'], items: ['Yazı Boyutu'] },
        { query: 'yokböyleayar', titles: [], items: [], empty: true },
      ];
      for (const c of cases) {
        await s.page.fill('#settings-search-input', c.query);
        assert.deepEqual(await shown(s, 'setpane-hud'), { titles: c.titles, items: c.items, empty: !!c.empty }, c.query);
      }
      await s.page.click('#settings-search-clear');
      assert.deepEqual(await shown(s, 'setpane-hud'), all);
      assert.ok(all.titles.length >= 3 && all.items.length > 20);
    });
  });

  it('shows the failure of a refused runtime scan instead of scanning forever', async () => {
    for (const answer of [{ success: false, error: 'tarama hatası' }, null]) {
      await withPage({ answers: { 'list-java-runtimes': answer } }, async (s) => {
        await s.settle();
        await openPane(s, 'ram');
        await waitFor(async () => (await text(s, 'java-runtime-list')) === 'Java taraması başarısız oldu.', 'the failure line');
      });
    }
  });
});
