// The two CDN libraries (pinned by hash, optional) and the harness's own guarantees.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, openPage, waitFor, UI_DIR, NODE_MODULES, CDN_PACKAGES } = require('./support/harness');

const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const SIGNED_IN = Object.assign({ 'zarno-session': { username: 'Deniz', token: 'tok', credits: '0', isOffline: false } }, ACCEPTED);

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

describe('outside libraries', () => {
  it('every CDN reference carries crossorigin and the sha384 of the same file in its npm package', () => {
    const page = fs.readFileSync(path.join(UI_DIR, 'index.html'), 'utf8');
    const tags = page.match(/<(?:link|script)\b[^>]*https:\/\/cdn\.[^>]*>/g) || [];
    assert.equal(tags.length, 3, 'the icon font (and its noscript copy) and the skin viewer');
    for (const tag of tags) {
      const url = tag.match(/(?:href|src)="([^"]+)"/)[1];
      const pkg = CDN_PACKAGES.find((p) => url.startsWith(p.prefix));
      assert.ok(pkg, 'a known package: ' + url);
      const file = path.join(NODE_MODULES, pkg.dir, url.slice(pkg.prefix.length));
      const expected = 'sha384-' + crypto.createHash('sha384').update(fs.readFileSync(file)).digest('base64');
      assert.equal(tag.match(/integrity="([^"]+)"/)?.[1], expected, url);
      assert.match(tag, /crossorigin="anonymous"/, url);
    }
  });

  it('loads both libraries and tells the page when the skin viewer is ready', async () => {
    const s = await openPage(browser, { storage: ACCEPTED });
    try {
      await s.page.evaluate(() => { window.__zarnoOnSkinViewReady = () => { window.__viewerReadyCalls = (window.__viewerReadyCalls || 0) + 1; }; });
      await s.page.reload({ waitUntil: 'load' });
      await s.settle();
      await waitFor(() => s.page.evaluate(() => typeof window.skinview3d === 'object'), 'skinview3d');
      const got = await s.page.evaluate(() => ({
        media: document.getElementById('fa-stylesheet').media,
        iconFont: getComputedStyle(document.querySelector('.rail-btn i'), '::before').fontFamily,
        viewer: typeof window.skinview3d.SkinViewer,
      }));
      assert.equal(got.media, 'all');
      assert.match(got.iconFont, /Font Awesome/);
      assert.equal(got.viewer, 'function');
    } finally {
      await s.close();
    }
  });

  it('works without the CDN: no script errors, navigation and helpers still run', async () => {
    const s = await openPage(browser, { storage: SIGNED_IN, cdn: false });
    try {
      await s.settle();
      await s.page.click('.nav-tab[data-tab="versions"]');
      await s.page.evaluate(() => showToast('Bağlantı yok'));
      const got = await s.page.evaluate(() => ({
        versions: document.getElementById('view-versions').style.display,
        toast: document.querySelector('#custom-toast .custom-toast__text').textContent,
        viewer: typeof window.skinview3d,
        splash: !!document.getElementById('splash-screen'),
      }));
      assert.deepEqual(got, { versions: 'flex', toast: 'Bağlantı yok', viewer: 'undefined', splash: false });
      assert.deepEqual(s.pageErrors, []);
    } finally {
      await s.close();
    }
  });

  it('refuses a tampered library file', async () => {
    const tampered = { match: /skinview3d\.bundle\.js$/, body: 'window.skinview3d = { tampered: true };', type: 'application/javascript' };
    const s = await openPage(browser, { storage: ACCEPTED, routes: [tampered] });
    try {
      await s.settle();
      assert.equal(await s.page.evaluate(() => typeof window.skinview3d), 'undefined');
    } finally {
      await s.close();
    }
  });
});

describe('harness', () => {
  it('fails the test for an outside request without a fixture', async () => {
    const s = await openPage(browser, { storage: ACCEPTED });
    await s.settle();
    await s.page.evaluate(() => fetch('https://example.org/izleme.gif').catch(() => 'refused'));
    await assert.rejects(s.close(), /outside requests without a fixture:\s+https:\/\/example\.org\/izleme\.gif/);
  });

  it('fails the test for an uncaught page error', async () => {
    const s = await openPage(browser, { storage: ACCEPTED });
    await s.settle();
    await s.page.evaluate(() => { queueMicrotask(() => { throw new Error('yakalanmadı'); }); });
    await waitFor(() => s.pageErrors.length > 0, 'the page error');
    await assert.rejects(s.close(), /uncaught page errors:[\s\S]*yakalanmadı/);
  });

  it('answers invokes from the scenario, holds them on request and pushes events like the host', async () => {
    const { HOLD } = require('./support/harness');
    const s = await openPage(browser, {
      storage: ACCEPTED,
      answers: { 'get-system-info': (arg) => ({ success: true, echo: arg ?? null }), 'get-screenshots': HOLD },
    });
    try {
      await s.settle();
      const answer = await s.page.evaluate(() => window.electronAPI.getSystemInfo());
      assert.deepEqual(answer, { success: true, echo: null });
      await s.page.evaluate(() => { window.__held = 'bekliyor'; window.electronAPI.getScreenshots().then((v) => { window.__held = v; }); });
      await waitFor(() => s.host.held.size === 1, 'the held invoke');
      assert.equal(await s.page.evaluate(() => window.__held), 'bekliyor');
      const [id] = s.host.held.keys();
      await s.host.resolve(id, { screenshots: ['a.png'] });
      assert.deepEqual(await s.page.evaluate(() => window.__held), { screenshots: ['a.png'] });

      await s.page.evaluate(() => window.electronAPI.onLaunchStatusUpdate((t) => { window.__status = t; }));
      const text = 'HATA: "tırnak" \\ ters\nyeni satır ğüş';
      await s.host.emit('launch-status-update', text);
      assert.equal(await s.page.evaluate(() => window.__status), text);
      // The page asks once at start; the test's own call is the last one.
      assert.deepEqual(s.host.invokes('get-system-info').at(-1).args, []);
    } finally {
      await s.close();
    }
  });
});
