// Mods manager: installed mods, drag and drop, Modrinth search and install, updates, pack store.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { pageRunner, waitFor, loadJsonFixture } = require('./support/harness');
const { FakeModrinth, HELD } = require('./support/modrinth');

// Signed in, so that the sign-in overlay does not cover the page.
const SIGNED_IN = { 'zarno-eula-accepted': 'true', 'zarno-session': { username: 'Deniz', token: 'tok-1', credits: '10', isOffline: false } };
const SODIUM = { id: '1.21.4', type: 'Sodium', name: 'Benim Profilim', uuid: 'inst_abc12345', banner: 'assets/versions/3.png' };
const SODIUM_ID = '1.21.4-Sodium-inst_abc12345';
const PACK = { id: '26.2', type: 'Sodium', name: 'Zarno Pack', uuid: 'zarno-pack-default', locked: true };
const HOSTILE = loadJsonFixture('hostile-strings.json');

const withPage = pageRunner({ before, after });

// Opens the page with the fake Modrinth and host answers, then the mods manager on the instance.
async function withManager({ instance = SODIUM, answers = {}, modrinth = new FakeModrinth(), storage = {} }, body) {
  await withPage({
    storage: Object.assign({}, SIGNED_IN, storage),
    answers: Object.assign({
      'get-installed-mods': [],
      'get-instance-assets': [],
      'check-mod-updates': { success: true, checkedCount: 0, updates: [] },
    }, answers),
    routes: modrinth.routes,
  }, async (s) => {
    await s.page.evaluate((inst) => zarno.openModManagerModal(inst), instance);
    await flush(s);
    await body(s, modrinth);
  });
}

// Bridge messages and answers travel through asynchronous bindings; a few round trips flush them
// (the page clock is paused, so page timers are no help here).
const flush = async (s) => { for (let i = 0; i < 4; i++) await s.page.evaluate('0'); };
const texts = (page, selector) => page.$$eval(selector, (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
const toast = (page) => page.evaluate(() => document.querySelector('#custom-toast .custom-toast__text')?.textContent || '');
const waitToast = (s, text) => waitFor(async () => (await toast(s.page)) === text, 'toast "' + text + '"');
const pwned = (page) => page.evaluate(() => window.__zarnoPwned);
const argsOf = (s, channel) => s.host.invokes(channel).map((m) => m.args);

describe('installed mods', () => {
  it('lists the files of the instance with labels, states and the count, and filters them', async () => {
    const files = ['sodium-fabric-0.6.0.jar', 'Iris_Shaders--1.8.jar.disabled', HOSTILE[0] + '.jar'];
    await withManager({ answers: { 'get-installed-mods': files } }, async (s, modrinth) => {
      await waitFor(async () => (await texts(s.page, '#mods-installed-list .mod-row__label')).length === 3, 'rows');
      assert.deepEqual(argsOf(s, 'get-installed-mods'), [[SODIUM_ID]]);
      assert.equal(await s.page.textContent('#mods-manager-title'), 'Benim Profilim · Mod & Paket Yöneticisi');
      assert.equal(await s.page.textContent('#mods-manager-subtitle'), 'İzole profil mods/ · shaderpacks/ · resourcepacks/ · Modrinth V2');
      assert.equal(await s.page.textContent('#mods-target-pill'), '1.21.4 · Fabric (Sodium)');
      assert.equal(await s.page.isVisible('#mods-loader-warning'), false);
      assert.equal(await s.page.textContent('#mods-installed-count'), '3');
      assert.deepEqual(modrinth.requests, []);
      const labels = await texts(s.page, '#mods-installed-list .mod-row__label');
      assert.deepEqual(labels.slice(0, 2), ['sodium fabric 0.6.0', 'Iris Shaders 1.8']);
      assert.deepEqual(await texts(s.page, '#mods-installed-list .state-pill'), ['Aktif', 'Devre Dışı', 'Aktif']);
      assert.deepEqual(await s.page.$$eval('#mods-installed-list [data-file-toggle]', (els) => els.map((e) => e.checked)), [true, false, true]);
      assert.equal((await texts(s.page, '#mods-installed-list .mod-row__file'))[2], HOSTILE[0] + '.jar');
      assert.equal(await pwned(s.page), undefined);

      await s.page.fill('#mods-search-input', 'IRIS');
      assert.deepEqual(await texts(s.page, '#mods-installed-list .mod-row__file'), ['Iris_Shaders--1.8.jar.disabled']);
      await s.page.fill('#mods-search-input', 'optifine');
      assert.deepEqual(await texts(s.page, '#mods-installed-list .mods-empty__title'), ['"optifine" için yüklü mod bulunamadı']);
      assert.equal(await s.page.textContent('#mods-installed-list .mods-empty__text'), "Farklı bir arama kelimesi deneyin veya Modrinth'ten yeni mod ekleyin.");
      assert.equal(await s.page.textContent('#mods-installed-count'), '3');
    });
  });

  it('shows the empty state, whose button opens the Modrinth tab and searches', async () => {
    await withManager({}, async (s, modrinth) => {
      await waitFor(() => s.page.isVisible('#mods-installed-list .mods-empty'), 'empty state');
      assert.equal(await s.page.textContent('#mods-installed-list .mods-empty__title'), 'Bu sürümde henüz yüklü mod yok');
      assert.match(await s.page.textContent('#mods-installed-list .mods-empty__text'), /^Bilgisayarınızdan \.jar dosyası seçebilir/);
      await s.page.click('#mods-installed-list [data-mods-goto="modrinth"]');
      assert.equal(await s.page.isVisible('#mods-panel-modrinth'), true);
      await waitFor(() => modrinth.searches('mod').length === 1, 'a mod search');
    });
  });

  it('switches a mod with the switch disabled meanwhile, and restores it when the host refuses', async () => {
    let answer = { success: true, newFilename: 'a.jar.disabled' };
    const answers = { 'get-installed-mods': ['a.jar'], 'toggle-mod-state': () => answer };
    await withManager({ answers }, async (s) => {
      await waitFor(() => s.page.isVisible('#mods-installed-list .zarno-toggle'), 'row');
      await s.page.click('#mods-installed-list .zarno-toggle');
      await waitToast(s, 'Mod devre dışı bırakıldı.');
      assert.deepEqual(argsOf(s, 'toggle-mod-state'), [[SODIUM_ID, 'a.jar', false]]);
      await waitFor(() => argsOf(s, 'get-installed-mods').length === 2, 'a reload');

      answer = { success: false, error: 'Dosya kilitli' };
      await s.page.click('#mods-installed-list .zarno-toggle');
      await waitToast(s, 'Durum güncellenemedi: Dosya kilitli');
      assert.deepEqual(await s.page.$eval('[data-file-toggle]', (e) => [e.checked, e.disabled]), [true, false]);
      assert.equal(await s.page.$eval('#custom-toast', (e) => e.dataset.type), 'error');
    });
  });

  it('removes a mod after the confirmation and drops it from the slug map', async () => {
    let answer = { success: true };
    const storage = { ['zarno-mr-slugmap-' + SODIUM_ID]: { lithium: 'lithium-0.15.jar', sodium: 'sodium.jar' } };
    const answers = { 'get-installed-mods': ['lithium-0.15.jar.disabled'], 'delete-mod': () => answer };
    await withManager({ answers, storage }, async (s) => {
      await waitFor(() => s.page.isVisible('[data-file-remove]'), 'row');
      await s.page.click('[data-file-remove]');
      assert.equal(await s.page.textContent('#confirm-title'), 'MODU KALDIR');
      assert.equal(await s.page.textContent('#confirm-text'), '"lithium-0.15.jar.disabled" modunu bu profilden kaldırmak istiyor musunuz?');
      await s.page.click('#confirm-cancel-btn');
      await flush(s);
      assert.deepEqual(argsOf(s, 'delete-mod'), []);

      await s.page.click('[data-file-remove]');
      await s.page.click('#confirm-ok-btn');
      await waitToast(s, 'Mod kaldırıldı.');
      assert.deepEqual(argsOf(s, 'delete-mod'), [[SODIUM_ID, 'lithium-0.15.jar.disabled']]);
      assert.deepEqual(await s.page.evaluate((k) => JSON.parse(localStorage.getItem(k)), 'zarno-mr-slugmap-' + SODIUM_ID), { sodium: 'sodium.jar' });

      answer = { success: false, error: 'Erişim reddedildi' };
      await s.page.click('[data-file-remove]');
      await s.page.click('#confirm-ok-btn');
      await waitToast(s, 'Mod silinemedi: Erişim reddedildi');
    });
  });

  it('adds mods through the file dialog and opens the folder', async () => {
    let answer = { success: true, copiedCount: 2 };
    await withManager({ answers: { 'add-mods-dialog': () => answer } }, async (s) => {
      await s.page.click('#btn-add-mod-file');
      await waitToast(s, '2 mod başarıyla eklendi!');
      assert.deepEqual(argsOf(s, 'add-mods-dialog'), [[SODIUM_ID]]);
      answer = { success: false, error: 'Klasör oluşturulamadı' };
      await s.page.click('#btn-add-mod-file');
      await waitToast(s, 'Mod ekleme hatası: Klasör oluşturulamadı');
      await s.page.click('#btn-open-mods-folder');
      await waitFor(() => s.host.sends('open-mods-folder').length === 1, 'open-mods-folder');
      assert.equal(s.host.sends('open-mods-folder')[0].payload, SODIUM_ID);
    });
  });
});

// Drops files on the dialog card the way the browser does; files: [{ name, size, path }].
function dropFiles(page, files) {
  return page.evaluate((list) => {
    const card = document.getElementById('mods-manager-card');
    const dt = new DataTransfer();
    for (const f of list) {
      const bytes = new Uint8Array(f.size || 4).map((_, i) => (i * 31 + 7) % 256);
      const file = new File([bytes], f.name);
      if (f.path) Object.defineProperty(file, 'path', { value: f.path });
      dt.items.add(file);
    }
    card.dispatchEvent(new DragEvent('dragenter', { dataTransfer: dt, bubbles: true, cancelable: true }));
    const highlighted = card.classList.contains('is-drag-over');
    card.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
    return { highlighted, after: card.classList.contains('is-drag-over') };
  }, files);
}

describe('dropped mod files', () => {
  it('refuses files that are not mods', async () => {
    await withManager({}, async (s) => {
      const state = await dropFiles(s.page, [{ name: 'pack.zip' }, { name: 'notes.txt' }]);
      assert.deepEqual(state, { highlighted: true, after: false });
      await waitToast(s, 'Lütfen sadece geçerli .jar uzantılı mod dosyalarını sürükleyin!');
      assert.deepEqual(s.host.invokes('install-dropped-mods').concat(s.host.invokes('install-dropped-mods-data')), []);
    });
  });

  it('sends local paths when every kept file has one', async () => {
    const answers = { 'install-dropped-mods': { success: true, copiedCount: 2 } };
    await withManager({ answers }, async (s) => {
      // Chromium keeps the dropped File objects, so a path set on them is what the page sees.
      const probe = await s.page.evaluate(() => {
        const dt = new DataTransfer();
        const f = new File(['x'], 'a.jar');
        Object.defineProperty(f, 'path', { value: '/p/a.jar' });
        dt.items.add(f);
        return dt.files[0].path;
      });
      const files = [{ name: 'a.jar', path: '/home/oyuncu/a.jar' }, { name: 'B.JAR.disabled', path: '/home/oyuncu/B.JAR.disabled' }, { name: 'x.zip', path: '/home/oyuncu/x.zip' }];
      if (probe !== '/p/a.jar') {
        await s.page.evaluate((list) => zarno.installDroppedModFiles(list.map((f) => Object.assign(new File(['x'], f.name), { path: f.path }))), files);
      } else {
        await dropFiles(s.page, files);
      }
      await waitToast(s, '2 adet mod başarıyla yüklendi!');
      assert.deepEqual(argsOf(s, 'install-dropped-mods'), [[SODIUM_ID, ['/home/oyuncu/a.jar', '/home/oyuncu/B.JAR.disabled']]]);
      assert.deepEqual(s.host.invokes('install-dropped-mods-data'), []);
    });
  });

  it('sends the bytes as Base64 when a file has no local path, also across the 32 KiB slices', async () => {
    let answer = { success: true, copiedCount: 2 };
    await withManager({ answers: { 'install-dropped-mods-data': () => answer } }, async (s) => {
      await dropFiles(s.page, [{ name: 'big.jar', size: 100003 }, { name: 'small.jar', size: 5 }]);
      await waitToast(s, '2 adet mod başarıyla yüklendi!');
      const [[id, items]] = argsOf(s, 'install-dropped-mods-data');
      assert.equal(id, SODIUM_ID);
      assert.deepEqual(items.map((i) => i.name), ['big.jar', 'small.jar']);
      const expected = (size) => Buffer.from(Array.from({ length: size }, (_, i) => (i * 31 + 7) % 256));
      assert.ok(Buffer.from(items[0].dataBase64, 'base64').equals(expected(100003)));
      assert.ok(Buffer.from(items[1].dataBase64, 'base64').equals(expected(5)));
      await waitFor(() => argsOf(s, 'get-installed-mods').length === 2, 'a reload');

      answer = { success: false };
      await dropFiles(s.page, [{ name: 'c.jar' }]);
      await waitToast(s, 'Mod yükleme hatası: Bilinmeyen hata');
    });
  });
});

describe('protected pack', () => {
  it('offers only the pack tabs, loads the shader store and refuses every mod change', async () => {
    await withManager({ instance: PACK }, async (s, modrinth) => {
      assert.equal(await s.page.textContent('#mods-manager-title'), 'Zarno Pack · Shader & Kaynak Paketleri');
      assert.equal(await s.page.textContent('#mods-manager-subtitle'), 'Zarno Pack korumalıdır (modlar kilitli) · Shader ve Kaynak Paketi kurabilirsiniz');
      assert.deepEqual(await texts(s.page, '.mods-tab:visible'), ['Shader Paketleri 0', 'Kaynak Paketleri 0']);
      assert.equal(await s.page.isVisible('#mods-panel-shaders'), true);
      await waitFor(() => modrinth.searches('shader').length === 1, 'the shader store');
      await waitFor(async () => (await texts(s.page, '#asset-store-shader .mr-card__title')).length === 3, 'store cards');
      assert.deepEqual(s.host.invokes('get-installed-mods'), []);
      assert.deepEqual(s.host.invokes('check-mod-updates'), []);
      assert.deepEqual(argsOf(s, 'get-instance-assets').map((a) => a[0]),
        [{ instanceId: '26.2-Sodium-zarno-pack-default', assetType: 'shader' }, { instanceId: '26.2-Sodium-zarno-pack-default', assetType: 'resourcepack' }]);

      await s.page.evaluate(() => zarno.onAddModFile());
      assert.equal(await toast(s.page), 'Zarno Pack korumalı sürümdür; ekstra mod eklenemez.');
      await s.page.evaluate(() => zarno.onOpenModsFolder());
      assert.equal(await toast(s.page), 'Zarno Pack korumalı sürümdür; klasör değiştirilemez.');
      await dropFiles(s.page, [{ name: 'a.jar' }]);
      await waitToast(s, 'Zarno Pack korumalı sürümdür; mod sürüklenip eklenemez.');
      await s.page.evaluate(() => zarno.installModrinthMod({ slug: 'lithium', title: 'Lithium' }, document.createElement('button')));
      assert.equal(await toast(s.page), 'Zarno Pack korumalı sürümdür; harici mod eklenemez.');
      await flush(s);
      assert.deepEqual(s.host.channels().filter((c) => /mod/.test(c) && c !== 'get-instance-assets'), []);
      assert.equal(modrinth.requests.filter((u) => u.pathname.includes('/project/')).length, 0);
    });
  });
});

describe('Modrinth mods', () => {
  const params = (u) => Object.fromEntries(u.searchParams.entries());

  it('searches the instance loader and version on an OptiFine profile and warns about it', async () => {
    const optifine = { id: '1.20.1', type: 'OptiFine', name: 'PvP', uuid: 'inst_opt00001' };
    await withManager({ instance: optifine }, async (s, modrinth) => {
      assert.equal(await s.page.textContent('#mods-loader-warning'),
        'OptiFine profilleri Fabric modlarını doğrudan yüklemez; Modrinth modları için Sodium profili önerilir.');
      assert.equal(await s.page.isVisible('#mods-loader-warning'), true);
      assert.equal(await s.page.textContent('#mods-target-pill'), '1.20.1 · OptiFine');
      await s.page.click('[data-mods-tab="modrinth"]');
      await waitFor(() => modrinth.searches().length === 1, 'search');
      assert.deepEqual(params(modrinth.searches()[0]), {
        query: '', limit: '12', offset: '0', index: 'downloads',
        facets: '[["project_type:mod"],["categories:fabric"],["versions:1.20.1"]]',
      });
      assert.equal(await s.page.textContent('#mr-loose-label'), '1.20.1 Kilitli');
    });
  });

  it('shows the hits escaped, with downloads, loader and the installed file', async () => {
    const answers = { 'get-installed-mods': ['sodium-fabric-0.6.0.jar', 'FerriteCore-Fabric-6.jar'] };
    await withManager({ answers }, async (s) => {
      await s.page.click('[data-mods-tab="modrinth"]');
      await waitFor(async () => (await texts(s.page, '#mr-results .mr-card')).length === 6, 'cards');
      const titles = await texts(s.page, '.mr-card__title');
      assert.deepEqual(titles.slice(0, 5), ['Sodium', 'Lithium', 'Mod Menu', 'FerriteCore', 'Entity Culling']);
      assert.equal(titles[5], '<img src=x onerror="window.__zarnoPwned=1">');
      assert.equal((await texts(s.page, '.mr-card__author'))[5], 'by <script>window.__zarnoPwned=2</script>');
      assert.equal((await texts(s.page, '.mr-card__desc'))[4], 'Açıklama bulunmuyor.');
      const downloads = await s.page.$$eval('.mr-card', (cards) => cards.map((c) => c.querySelector('.mr-tag').textContent.trim()));
      assert.deepEqual(downloads, ['51.2M', '23.5M', '34.6K', '987', '12.5M', '5']);
      assert.equal(await s.page.$eval('.mr-card:nth-child(6) .mr-card__icon', (e) => e.querySelector('img') === null), true);
      assert.deepEqual(await texts(s.page, '.mr-tag--installed'), ['Yüklü (sodium-fabric-0.6.0.jar)', 'Yüklü (FerriteCore-Fabric-6.jar)']);
      assert.deepEqual(await texts(s.page, '.mr-card__actions button'),
        ['Yüklü · Kaldır', 'İndir & Kur', 'İndir & Kur', 'Yüklü · Kaldır', 'İndir & Kur', 'İndir & Kur']);
      assert.equal((await texts(s.page, '.mr-tag--loader'))[0], 'Fabric (Sodium)');
      assert.equal(await pwned(s.page), undefined);
      assert.equal(await s.page.textContent('#mr-total-label'), '1.234 uyumlu mod · Modrinth API');
    });
  });

  it('pages, searches by text, category and loose version', async () => {
    await withManager({}, async (s, modrinth) => {
      await s.page.click('[data-mods-tab="modrinth"]');
      await waitFor(async () => !(await s.page.isDisabled('#mr-next-btn')), 'next enabled');
      assert.equal(await s.page.textContent('#mr-page-label'), 'Sayfa 1');
      assert.equal(await s.page.isDisabled('#mr-prev-btn'), true);
      await s.page.click('#mr-next-btn');
      await waitFor(async () => (await s.page.textContent('#mr-page-label')) === 'Sayfa 2', 'page 2');
      assert.equal(params(modrinth.searches()[1]).offset, '12');
      await waitFor(async () => !(await s.page.isDisabled('#mr-prev-btn')), 'prev enabled');

      await s.page.fill('#mr-search-input', '  lith ');
      await s.page.press('#mr-search-input', 'Enter');
      await waitFor(() => modrinth.searches().length === 3, 'text search');
      assert.deepEqual([params(modrinth.searches()[2]).query, params(modrinth.searches()[2]).index, params(modrinth.searches()[2]).offset], ['lith', 'relevance', '0']);

      await s.page.click('[data-mr-cat="optimization"]');
      await waitFor(() => modrinth.searches().length === 4, 'category search');
      assert.equal(params(modrinth.searches()[3]).facets,
        '[["project_type:mod"],["categories:fabric"],["versions:1.21.4"],["categories:optimization"]]');
      assert.deepEqual(await texts(s.page, '.mr-chip.active'), ['Optimizasyon']);

      await s.page.click('#mr-loose-toggle');
      await waitFor(() => modrinth.searches().length === 5, 'loose search');
      assert.equal(params(modrinth.searches()[4]).facets, '[["project_type:mod"],["categories:fabric"],["categories:optimization"]]');
      assert.equal(await s.page.textContent('#mr-loose-label'), 'Tüm MC Sürümleri');
      assert.equal(params(modrinth.searches()[4]).query, 'lith');
    });
  });

  it('drops an answer that arrives after a newer search was started', async () => {
    const modrinth = new FakeModrinth();
    modrinth.override = (u) => (modrinth.searches('mod').length === 1 && u.searchParams.get('query') === '' ? HELD : undefined);
    await withManager({ modrinth }, async (s) => {
      await s.page.click('[data-mods-tab="modrinth"]');
      await waitFor(() => modrinth.held.length === 1, 'the first search held');
      assert.equal(await s.page.textContent('#mr-results .mods-empty__title'), 'Modrinth kütüphanesi taranıyor...');
      assert.equal(await s.page.textContent('#mr-results .mods-empty__text'), '1.21.4 · Fabric (Sodium) uyumlu modlar getiriliyor.');
      assert.equal(await s.page.isDisabled('#mr-next-btn'), true);
      await s.page.fill('#mr-search-input', 'lithium');
      await s.page.click('#mr-search-btn');
      await waitFor(async () => (await texts(s.page, '.mr-card__title')).length === 6, 'the newer answer');
      await modrinth.release(0, { json: { total_hits: 1, hits: [{ slug: 'eski', title: 'Eski Sonuç' }] } });
      await flush(s);
      assert.equal((await texts(s.page, '.mr-card__title'))[0], 'Sodium');
      assert.equal(await s.page.textContent('#mr-total-label'), '1.234 uyumlu mod · Modrinth API');
    });
  });

  it('shows a failure with a retry of the same page, and the empty states', async () => {
    const modrinth = new FakeModrinth();
    let answer = { status: 503, json: {} };
    modrinth.override = (u) => (u.pathname === '/v2/search' ? answer : undefined);
    await withManager({ modrinth }, async (s) => {
      await s.page.click('[data-mods-tab="modrinth"]');
      await waitFor(() => s.page.isVisible('[data-mr-retry]'), 'retry');
      assert.equal(await s.page.textContent('#mr-results .mods-empty__title'), 'Modrinth bağlantısı kurulamadı');
      assert.equal(await s.page.textContent('#mr-results .mods-empty__text'), 'Sunucu hata yanıtı verdi (HTTP 503).');
      assert.equal(await s.page.textContent('#mr-total-label'), 'Modrinth V2 API · Doğrulanmış .jar');

      answer = { json: { total_hits: 0, hits: [] } };
      await s.page.click('[data-mr-retry]');
      await waitFor(() => s.page.isVisible('[data-mr-loose-search]'), 'loose button');
      assert.equal(await s.page.textContent('#mr-results .mods-empty__title'), 'Eşleşen Modrinth modu bulunamadı');
      assert.equal(await s.page.textContent('#mr-results .mods-empty__text'), "Modrinth'te 1.21.4 etiketi henüz eklenmemiş olabilir.");
      await s.page.click('[data-mr-loose-search]');
      await waitFor(async () => (await s.page.textContent('#mr-results .mods-empty__text')) === 'Farklı bir arama kelimesi veya kategori deneyin.', 'loose empty');
      assert.equal(await s.page.isVisible('[data-mr-loose-search]'), false);
      assert.equal(modrinth.searches().length, 3);
      assert.ok(!modrinth.searches()[2].searchParams.get('facets').includes('versions:'));
    });
  });

  it('installs a mod, remembers its slug and still knows it once disabled', async () => {
    let installed = [];
    const answers = {
      'get-installed-mods': () => installed,
      'install-instance-mod': ({ filename }) => { installed = ['mm-9.0.jar']; return { success: true, filename: 'mm-9.0.jar', path: '/x/' + filename }; },
    };
    await withManager({ answers }, async (s, modrinth) => {
      await s.page.click('[data-mods-tab="modrinth"]');
      await waitFor(() => s.page.isVisible('.mr-card:nth-child(3) [data-mr-install]'), 'cards');
      await s.page.click('.mr-card:nth-child(3) [data-mr-install]');
      await waitToast(s, 'Mod Menu (mm-9.0.jar) profile kuruldu!');
      const versions = modrinth.requests.find((u) => u.pathname.startsWith('/v2/project/'));
      assert.equal(versions.pathname, '/v2/project/modmenu/version');
      assert.deepEqual(params(versions), { loaders: '["fabric"]', game_versions: '["1.21.4"]' });
      assert.deepEqual(argsOf(s, 'install-instance-mod'), [[{ instanceId: SODIUM_ID,
        url: 'https://cdn.modrinth.com/data/gvQqBUqZ/versions/v2/lithium-fabric-0.15.0.jar', filename: 'lithium-fabric-0.15.0.jar' }]]);
      assert.deepEqual(await s.page.evaluate((k) => JSON.parse(localStorage.getItem(k)), 'zarno-mr-slugmap-' + SODIUM_ID), { modmenu: 'mm-9.0.jar' });
      await waitFor(async () => (await texts(s.page, '.mr-tag--installed')).includes('Yüklü (mm-9.0.jar)'), 'installed mark');

      installed = ['mm-9.0.jar.disabled'];
      await s.page.evaluate(() => zarno.refreshInstalledModsList());
      assert.deepEqual(await texts(s.page, '.mr-tag--installed'), ['Yüklü (mm-9.0.jar.disabled)']);
      assert.equal((await texts(s.page, '.mr-card:nth-child(3) .mr-card__actions button'))[0], 'Yüklü · Kaldır');
    });
  });

  it('reports a mod without a fitting version or a refused install and restores the button', async () => {
    const modrinth = new FakeModrinth();
    let versions = [];
    modrinth.override = (u) => (u.pathname.startsWith('/v2/project/') ? { json: versions } : undefined);
    const answers = { 'install-instance-mod': { success: false, error: 'Güvenlik nedeniyle yalnızca Modrinth (HTTPS) mod indirmelerine izin verilir.' } };
    await withManager({ modrinth, answers }, async (s) => {
      await s.page.click('[data-mods-tab="modrinth"]');
      const button = '.mr-card:nth-child(2) [data-mr-install]';
      await waitFor(() => s.page.isVisible(button), 'cards');
      await s.page.click(button);
      await waitToast(s, '"Lithium" modunun 1.21.4 (Fabric (Sodium)) sürümü henüz yok. Üstteki "1.21.4 Kilitli" filtresini kapatıp tekrar deneyin.');
      assert.equal((await s.page.textContent(button)).trim(), 'İndir & Kur');
      assert.equal(await s.page.isDisabled(button), false);

      versions = [{ files: [{ url: '', filename: 'x.jar' }] }];
      await s.page.click(button);
      await waitToast(s, 'İndirilebilir .jar dosyası bulunamadı.');

      versions = loadJsonFixture('modrinth.json').modVersions;
      await s.page.click(button);
      await waitToast(s, 'Güvenlik nedeniyle yalnızca Modrinth (HTTPS) mod indirmelerine izin verilir.');

      versions = [];
      await s.page.click('#mr-loose-toggle');
      await waitFor(() => s.page.isVisible(button), 'cards again');
      await s.page.click(button);
      await waitToast(s, '"Lithium" için Fabric (Sodium) uyumlu .jar bulunamadı.');
    });
  });
});

describe('mod updates', () => {
  const UPDATES = [
    { currentFilename: 'sodium-0.5.jar', newFilename: 'sodium-0.6.jar', downloadUrl: 'https://cdn.modrinth.com/a.jar', newSha1: 'a'.repeat(40) },
    { currentFilename: 'lithium-0.14.jar', newFilename: 'lithium-0.15.jar', downloadUrl: 'https://cdn.modrinth.com/b.jar', newSha1: 'b'.repeat(40) },
  ];

  it('checks silently on opening, shows the banner and applies the pending updates', async () => {
    let check = { success: true, checkedCount: 14, updates: UPDATES };
    const answers = {
      'check-mod-updates': () => check,
      'apply-mod-updates': { success: false, updatedCount: 1, failed: [{ filename: 'lithium-0.14.jar', error: 'SHA-1 uyuşmuyor' }] },
    };
    await withManager({ answers }, async (s) => {
      await waitFor(() => s.page.isVisible('#mods-update-banner'), 'banner');
      assert.deepEqual(argsOf(s, 'check-mod-updates'), [[{ instanceId: SODIUM_ID, mcVersion: '1.21.4', loader: 'fabric' }]]);
      assert.equal(await s.page.textContent('#mods-update-banner-text'), '2 mod güncellemesi var (14 mod tarandı) → Tek tıkla güncelleyebilirsiniz');
      assert.equal(await toast(s.page), '');

      await s.page.click('#btn-apply-mod-updates');
      await waitToast(s, '1 mod güncellendi, 1 mod güncellenemedi.');
      assert.equal(await s.page.$eval('#custom-toast', (e) => e.dataset.type), 'warning');
      assert.deepEqual(argsOf(s, 'apply-mod-updates'), [[{ instanceId: SODIUM_ID, updates: UPDATES }]]);
      assert.equal(await s.page.isVisible('#mods-update-banner'), false);
      assert.equal((await s.page.textContent('#btn-apply-mod-updates')).trim(), 'Hepsini Güncelle');

      check = { success: true, checkedCount: 14, updates: [] };
      await s.page.click('#btn-check-mod-updates');
      await waitToast(s, 'Tüm modlar güncel! (14 mod kontrol edildi)');
      check = { success: false, error: 'Modrinth yanıt vermedi', updates: [] };
      await s.page.click('#btn-check-mod-updates');
      await waitToast(s, 'Mod güncelleme kontrolü başarısız oldu.');
      check = { success: true, checkedCount: 3, updates: UPDATES.slice(0, 1) };
      await s.page.click('#btn-check-mod-updates');
      await waitToast(s, '1 mod için yeni Modrinth sürümü bulundu!');
      assert.equal((await s.page.textContent('#btn-check-mod-updates')).trim(), 'Güncelleme Tara');
    });
  });

  it('says so when every update was applied', async () => {
    const answers = {
      'check-mod-updates': { success: true, checkedCount: 2, updates: UPDATES },
      'apply-mod-updates': { success: true, updatedCount: 2, failed: [] },
    };
    await withManager({ answers }, async (s) => {
      await waitFor(() => s.page.isVisible('#btn-apply-mod-updates'), 'banner');
      await s.page.click('#btn-apply-mod-updates');
      await waitToast(s, '2 mod başarıyla en güncel sürüme yükseltildi!');
      await waitFor(() => argsOf(s, 'get-installed-mods').length === 2, 'a reload');
    });
  });
});

describe('shader and resource pack store', () => {
  it('lists, searches, installs, switches and removes packs', async () => {
    let shaders = ['bsl-shaders_v9.zip', 'Old_Pack.zip.disabled'];
    const answers = {
      'get-instance-assets': ({ assetType }) => (assetType === 'shader' ? shaders : []),
      'install-instance-asset': () => { shaders = shaders.concat(['BSL_v10.zip']); return { success: true, filename: 'BSL_v10.zip', folder: 'shaderpacks' }; },
      'toggle-instance-asset': { success: true, newFilename: 'Old_Pack.zip' },
      'delete-instance-asset': { success: true },
    };
    await withManager({ answers }, async (s, modrinth) => {
      await s.page.click('[data-mods-tab="shaders"]');
      await waitFor(async () => (await texts(s.page, '#asset-store-shader .mr-card__title')).length === 3, 'store');
      assert.equal(await s.page.textContent('#asset-count-shader'), '2');
      const search = modrinth.searches('shader').at(-1);
      assert.deepEqual(Object.fromEntries(search.searchParams.entries()),
        { query: '', limit: '14', index: 'downloads', facets: '[["project_type:shader"]]' });
      assert.deepEqual(await texts(s.page, '#asset-store-shader .mr-card__actions button'), ['Kur', 'Yüklü', 'Kur']);
      assert.deepEqual(await texts(s.page, '#asset-store-shader .mr-tag--loader'), ['shaderpacks/', 'shaderpacks/', 'shaderpacks/']);
      await s.page.click('#asset-store-shader .mr-card:nth-child(2) button');
      assert.equal(await toast(s.page), 'Bu paket zaten yüklü.');

      await s.page.click('#asset-store-shader .mr-card:nth-child(1) [data-asset-install]');
      await waitToast(s, 'Complementary Shaders - Reimagined (BSL_v10.zip) kuruldu!');
      const versions = modrinth.requests.find((u) => u.pathname.startsWith('/v2/project/'));
      assert.equal(versions.href, 'https://api.modrinth.com/v2/project/complementary-reimagined/version');
      assert.deepEqual(argsOf(s, 'install-instance-asset'), [[{ instanceId: SODIUM_ID, assetType: 'shader',
        url: 'https://cdn.modrinth.com/data/Q1vvjJYV/versions/p1/BSL_v10.zip', filename: 'BSL_v10.zip' }]]);
      await waitFor(async () => (await s.page.textContent('#asset-count-shader')) === '3', 'count after install');

      await s.page.fill('#asset-search-shader', 'bsl');
      await s.page.press('#asset-search-shader', 'Enter');
      await waitFor(() => modrinth.searches('shader').at(-1).searchParams.get('query') === 'bsl', 'text search');
      assert.equal(modrinth.searches('shader').at(-1).searchParams.get('index'), 'relevance');

      await s.page.click('[data-asset-kind="shader"][data-asset-mode="installed"]');
      assert.equal(await s.page.isVisible('#asset-installed-shader'), true);
      assert.equal(await s.page.isVisible('#asset-store-shader'), false);
      assert.deepEqual(await texts(s.page, '#asset-installed-shader .mod-row__label'), ['bsl shaders v9', 'Old Pack', 'BSL v10']);
      await s.page.click('#asset-installed-shader .mod-row:nth-child(2) .zarno-toggle');
      await waitFor(() => argsOf(s, 'toggle-instance-asset').length === 1, 'toggle');
      assert.deepEqual(argsOf(s, 'toggle-instance-asset')[0], [{ instanceId: SODIUM_ID, assetType: 'shader', filename: 'Old_Pack.zip.disabled', enable: true }]);
      await s.page.click('#asset-installed-shader .mod-row:nth-child(1) [data-file-remove]');
      await waitToast(s, 'bsl shaders v9 kaldırıldı.');
      assert.deepEqual(argsOf(s, 'delete-instance-asset'), [[{ instanceId: SODIUM_ID, assetType: 'shader', filename: 'bsl-shaders_v9.zip' }]]);

      await s.page.click('[data-asset-folder="shader"]');
      await waitFor(() => argsOf(s, 'open-asset-folder').length === 1, 'folder');
      assert.deepEqual(argsOf(s, 'open-asset-folder')[0], [{ instanceId: SODIUM_ID, assetType: 'shader' }]);

      await s.page.click('[data-mods-tab="resourcepacks"]');
      await s.page.click('[data-asset-kind="resourcepack"][data-asset-mode="installed"]');
      await waitFor(() => s.page.isVisible('#asset-installed-resourcepack .mods-empty'), 'empty packs');
      assert.equal(await s.page.textContent('#asset-installed-resourcepack .mods-empty__title'), 'Bu profilde yüklü kaynak paketi yok');
      assert.equal(await s.page.textContent('#asset-installed-resourcepack .mods-empty__text'), 'Modrinth Mağaza sekmesinden tek tıkla kurabilirsiniz.');
    });
  });

  it('reports a pack without a zip and a store that cannot be reached', async () => {
    const modrinth = new FakeModrinth();
    modrinth.override = (u) => {
      if (u.pathname.startsWith('/v2/project/')) return { json: [{ files: [] }] };
      if ((u.searchParams.get('facets') || '').includes('resourcepack')) return { status: 500, json: {} };
      return undefined;
    };
    await withManager({ modrinth }, async (s) => {
      await s.page.click('[data-mods-tab="shaders"]');
      await waitFor(() => s.page.isVisible('#asset-store-shader [data-asset-install]'), 'store');
      await s.page.click('#asset-store-shader .mr-card:nth-child(1) [data-asset-install]');
      await waitToast(s, 'Geçerli .zip sürümü bulunamadı.');
      assert.equal((await s.page.textContent('#asset-store-shader .mr-card:nth-child(1) [data-asset-install]')).trim(), 'Kur');
      await s.page.click('[data-mods-tab="resourcepacks"]');
      await waitFor(() => s.page.isVisible('#asset-store-resourcepack .mods-empty'), 'failure');
      assert.deepEqual(await texts(s.page, '#asset-store-resourcepack .mods-empty > div'), ['Modrinth bağlantısı kurulamadı', 'Sunucu hata yanıtı verdi (HTTP 500).']);
    });
  });
});

describe('closing the mods manager', () => {
  it('closes on Escape unless the confirmation is open, on the backdrop and on its button', async () => {
    await withManager({ answers: { 'get-installed-mods': ['a.jar'] } }, async (s) => {
      await waitFor(() => s.page.isVisible('[data-file-remove]'), 'row');
      await s.page.click('[data-file-remove]');
      await s.page.keyboard.press('Escape');
      assert.equal(await s.page.isVisible('#mods-manager-overlay'), true);
      await s.page.click('#confirm-cancel-btn');
      await s.page.keyboard.press('Escape');
      assert.equal(await s.page.isVisible('#mods-manager-overlay'), false);

      await s.page.evaluate(() => zarno.openModManagerModal(null));
      assert.equal(await s.page.textContent('#mods-target-pill'), '26.2 · Fabric');
      await s.page.mouse.click(5, 400);
      assert.equal(await s.page.isVisible('#mods-manager-overlay'), false);
      await s.page.evaluate(() => zarno.openModManagerModal(null));
      await s.page.click('#mods-manager-close');
      assert.equal(await s.page.isVisible('#mods-manager-overlay'), false);
      assert.equal(argsOf(s, 'get-installed-mods').at(-1)[0], 'default');
    });
  });
});
