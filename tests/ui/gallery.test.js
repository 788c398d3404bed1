// Gallery drawer: screenshots with the lightbox, and the skin library.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { pageRunner, waitFor, loadJsonFixture, readFixture } = require('./support/harness');

// Signed in, so that the sign-in overlay does not cover the page.
const SIGNED_IN = { 'zarno-eula-accepted': 'true', 'zarno-session': { username: 'Deniz', token: 'tok-1', credits: '10', isOffline: false } };
const HOSTILE = loadJsonFixture('hostile-strings.json');
const shotUrl = (name) => 'http://zarevuvo.localhost/local-file?path=%2Fhome%2Foyuncu%2F.morvadi%2Fscreenshots%2F' + encodeURIComponent(name);
// The asset server's local-file answers, stood in by the avatar fixture.
const LOCAL_FILES = { match: /^http:\/\/zarevuvo\.localhost\/local-file\?/, file: 'avatar.png' };

const withPage = pageRunner(test, { prepare: (options) => Object.assign({ routes: [LOCAL_FILES] }, options, { storage: Object.assign({}, SIGNED_IN, options.storage) }) });

const texts = (page, selector) => page.$$eval(selector, (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
const toast = (page) => page.evaluate(() => document.querySelector('#custom-toast .custom-toast__text')?.textContent || '');
const waitToast = (s, text) => waitFor(async () => (await toast(s.page)) === text, 'toast "' + text + '"');
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

describe('screenshots', () => {
  it('opens from the account popover over the other drawers and shows the native addresses', async () => {
    const shots = [
      { url: shotUrl('2026-08-01_20.15.33.png'), filename: '2026-08-01_20.15.33.png' },
      { url: shotUrl('x.png'), filename: HOSTILE[2] },
      { url: 'javascript:window.__zarnoPwned=9', filename: 'kötü.png' },
    ];
    await withPage({ answers: { 'get-screenshots': shots } }, async (s) => {
      await s.page.evaluate(() => zarno.openDrawer('friends-drawer'));
      await s.page.evaluate(() => { document.getElementById('accounts-switcher-dropdown').style.display = 'block'; });
      await s.page.$eval('#account-media-gallery-btn', (e) => e.click());
      await waitFor(async () => (await s.page.$$('.shot-thumb')).length === 2, 'thumbnails');
      assert.equal(await s.page.$eval('#gallery-drawer', (e) => e.classList.contains('active')), true);
      assert.equal(await s.page.$eval('#friends-drawer', (e) => e.classList.contains('active')), false);
      assert.equal(await s.page.isVisible('#accounts-switcher-dropdown'), false);
      assert.deepEqual(await texts(s.page, '.gallery-tab.active'), ['Ekran Görüntüleri']);
      assert.deepEqual(await s.page.$$eval('.shot-thumb img', (imgs) => imgs.map((i) => i.getAttribute('src'))), [shots[0].url, shots[1].url]);
      assert.deepEqual(await texts(s.page, '.shot-thumb__name'), [shots[0].filename, HOSTILE[2]]);
      assert.equal(await s.page.evaluate(() => window.__zarnoPwned), undefined);
    });
  });

  it('shows the hint without screenshots, and opens the folder', async () => {
    await withPage({ answers: { 'get-screenshots': [], 'open-screenshots-folder': { success: true } } }, async (s) => {
      await s.page.$eval('#home-spotlight-shot-btn', (e) => e.click());
      await waitFor(() => s.page.isVisible('#screenshots-grid .mods-empty'), 'hint');
      assert.equal(await s.page.textContent('#screenshots-grid .mods-empty__title'), 'Henüz ekran görüntüsü yok');
      assert.equal(await s.page.innerHTML('#screenshots-grid .mods-empty__text'), 'Oyun içindeyken <b>F2</b> tuşuna basarak anı yakalayabilirsiniz.');
      await s.page.click('#btn-open-screenshots-folder');
      await waitToast(s, 'Ekran görüntüleri klasörü açıldı!');
      assert.equal(s.host.invokes('open-screenshots-folder').length, 1);
    });
  });

  it('deletes a screenshot from the lightbox after the confirmation', async () => {
    let shots = [
      { url: shotUrl('a.png'), filename: 'b.png', path: '/data/screenshots/b.png' },
      { url: shotUrl('b.png'), filename: 'b.png', path: '/data/instances/pvp/screenshots/b.png' },
    ];
    let answer = { success: false, message: 'Dosya kullanımda' };
    const answers = {
      'get-screenshots': () => shots,
      'delete-screenshot': (path) => { if (answer.success) shots = shots.filter((x) => x.path !== path); return answer; },
    };
    await withPage({ answers }, async (s) => {
      await s.page.evaluate(() => zarno.openGalleryDrawer());
      await waitFor(async () => (await s.page.$$('.shot-thumb')).length === 2, 'thumbnails');
      await s.page.click('.shot-thumb:nth-child(2)');
      assert.equal(await s.page.isVisible('#lightbox-modal'), true);
      assert.equal(await s.page.getAttribute('#lightbox-img', 'src'), shots[1].url);
      assert.equal(await s.page.textContent('#lightbox-filename'), 'b.png');

      await s.page.click('#lightbox-delete-btn');
      assert.equal(await s.page.textContent('#confirm-title'), 'EKRAN GÖRÜNTÜSÜNÜ SİL');
      assert.equal(await s.page.textContent('#confirm-text'), 'Bu ekran görüntüsünü silmek istediğinize emin misiniz? Bu işlem geri alınamaz.');
      await s.page.click('#confirm-ok-btn');
      await waitToast(s, 'Dosya silinemedi: Dosya kullanımda');
      assert.equal(await s.page.isVisible('#lightbox-modal'), true);

      answer = { success: true };
      await s.page.click('#lightbox-delete-btn');
      await s.page.click('#confirm-ok-btn');
      await waitToast(s, 'Ekran görüntüsü başarıyla silindi!');
      const picked = '/data/instances/pvp/screenshots/b.png';
      assert.deepEqual(s.host.invokes('delete-screenshot').map((m) => m.args), [[picked], [picked]]);
      assert.equal(await s.page.isVisible('#lightbox-modal'), false);
      await waitFor(async () => (await s.page.$$('.shot-thumb')).length === 1, 'the reloaded grid');
    });
  });
});

describe('skin library', () => {
  it('applies a player name, a preset and an uploaded PNG', async () => {
    await withPage({}, async (s) => {
      await s.page.$eval('#home-spotlight-skin-btn', (e) => e.click());
      await waitFor(() => s.page.isVisible('#preset-skins-grid .preset-skin'), 'presets');
      assert.deepEqual(await texts(s.page, '.gallery-tab.active'), ['Skin Kütüphanesi']);
      assert.equal((await texts(s.page, '.preset-skin__label')).length, 6);
      assert.deepEqual((await texts(s.page, '.preset-skin__label')).slice(0, 2), ['Steve Skin', 'Alex Skin']);
      assert.equal(await s.page.getAttribute('.preset-skin:nth-child(2) img', 'src'), 'https://minotar.net/armor/body/MHF_Alex/100.png');

      await s.page.click('#skin-name-apply-btn');
      await waitToast(s, 'Lütfen geçerli bir isim girin!');
      await s.page.fill('#skin-name-input', '  Dream ');
      await s.page.press('#skin-name-input', 'Enter');
      await waitToast(s, 'Dream skini başarıyla uygulandı!');
      assert.equal(await stored(s.page, 'zarno-custom-skin'), 'https://minotar.net/skin/Dream');
      assert.equal(await stored(s.page, 'zarno-custom-skin-name'), 'Dream');

      await s.page.click('.preset-skin:nth-child(2) .preset-skin__btn');
      await waitToast(s, 'Alex Skin skini başarıyla uygulandı!');
      assert.equal(await stored(s.page, 'zarno-custom-skin'), 'https://minotar.net/skin/MHF_Alex');
      assert.equal(await stored(s.page, 'zarno-custom-skin-name'), 'MHF_Alex');
      assert.deepEqual(await texts(s.page, '.preset-skin.is-active .preset-skin__label'), ['Alex Skin']);

      const png = readFixture('avatar.png');
      await s.page.setInputFiles('#skin-upload-input', { name: 'benim-skinim.png', mimeType: 'image/png', buffer: png });
      await waitToast(s, 'Özel skin başarıyla yüklendi ve uygulandı!');
      assert.equal(await stored(s.page, 'zarno-custom-skin'), 'data:image/png;base64,' + png.toString('base64'));
      assert.equal(await stored(s.page, 'zarno-custom-skin-name'), null);

      await s.page.setInputFiles('#skin-upload-input', { name: 'notlar.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
      await waitToast(s, 'Lütfen .png formatında bir skin dosyası seçin.');
      assert.equal(await stored(s.page, 'zarno-custom-skin'), 'data:image/png;base64,' + png.toString('base64'));
    });
  });
});
