// The libraries the launcher serves with the page (pinned by hash, optional) and the harness's own
// guarantees.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, openPage, waitFor, UI_DIR, NODE_MODULES, LIBRARIES, ORIGIN } = require('./support/harness');

const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const SIGNED_IN = Object.assign({ 'zarno-session': { username: 'Deniz', token: 'tok', credits: '0', isOffline: false } }, ACCEPTED);
const INDEX = fs.readFileSync(path.join(UI_DIR, 'index.html'), 'utf8');

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser.close(); });

const sha384 = (bytes) => 'sha384-' + crypto.createHash('sha384').update(bytes).digest('base64');

// Every file under a folder, relative to it.
const filesUnder = (dir) => fs.readdirSync(dir, { recursive: true }).filter((f) => fs.statSync(path.join(dir, f)).isFile()).sort();

describe('libraries served by the launcher', () => {
  it('the page loads style sheets, scripts and fonts only from its own folder', () => {
    const references = [...INDEX.matchAll(/<(?:link|script)\b[^>]*\b(?:href|src)="([^"]+)"/g)].map((m) => m[1]);
    assert.ok(references.length >= 5, references.join(', '));
    for (const ref of references) {
      assert.doesNotMatch(ref, /^(?:[a-z][a-z0-9+.-]*:|\/\/)/i, ref);
      assert.ok(fs.existsSync(path.join(UI_DIR, ref)), 'a file of the page: ' + ref);
    }
    const css = fs.readFileSync(path.join(UI_DIR, 'style.css'), 'utf8');
    assert.doesNotMatch(css, /@import|url\(\s*['"]?(?:https?:)?\/\//i);
  });

  it('every library reference carries the sha384 of the committed file, which is the pinned npm package\'s own', () => {
    const tags = INDEX.match(/<(?:link|script)\b[^>]*assets\/libs\/[^>]*>/g) || [];
    assert.equal(tags.length, 3, 'the icon font (and its noscript copy) and the skin viewer');
    for (const tag of tags) {
      const url = tag.match(/(?:href|src)="([^"]+)"/)[1];
      const bytes = fs.readFileSync(path.join(UI_DIR, url));
      assert.equal(tag.match(/integrity="([^"]+)"/)?.[1], sha384(bytes), url);
    }
    // The committed files are the packages' files, byte for byte (scripts/update-web-libs).
    const fromPackage = {
      icons: { 'LICENSE.txt': 'LICENSE.txt', 'css/all.min.css': 'css/all.min.css',
        ...Object.fromEntries(['brands-400', 'regular-400', 'solid-900', 'v4compatibility'].map((f) => ['webfonts/fa-' + f + '.woff2', 'webfonts/fa-' + f + '.woff2'])) },
      viewer: { LICENSE: 'LICENSE', 'skinview3d.bundle.js': 'bundles/skinview3d.bundle.js' },
    };
    for (const [key, files] of Object.entries(fromPackage)) {
      const dir = path.join(UI_DIR, LIBRARIES[key].path);
      assert.deepEqual(filesUnder(dir), Object.keys(files).sort(), key);
      for (const [committed, original] of Object.entries(files)) {
        assert.ok(fs.readFileSync(path.join(dir, committed)).equals(fs.readFileSync(path.join(NODE_MODULES, LIBRARIES[key].npm, original))), committed);
      }
    }
  });

  it('icon-only buttons draw their glyph from the icon font with every outside request refused', async () => {
    const refused = [];
    const offline = { match: /^(?!http:\/\/zarevuvo\.localhost\/)/, handle: (route, url) => { refused.push([route.request().resourceType(), url]); return route.abort('internetdisconnected'); } };
    const s = await openPage(browser, { storage: SIGNED_IN, routes: [offline] });
    try {
      await s.settle();
      await s.page.evaluate(() => document.fonts.ready);
      const icons = await s.page.evaluate(() => {
        // Buttons whose only content is an icon, as the user sees them.
        const buttons = [...document.querySelectorAll('button')].filter((b) => b.offsetParent && !b.textContent.trim() && b.querySelector('i'));
        return buttons.map((b) => {
          const style = getComputedStyle(b.querySelector('i'), '::before');
          const glyph = style.content.replace(/^"|"$/g, '');
          const font = style.fontWeight + ' 32px ' + style.fontFamily;
          // The glyph drawn in the icon font differs from the same character in a fallback font.
          const draw = (family) => {
            const canvas = document.createElement('canvas');
            canvas.width = 48;
            canvas.height = 48;
            const ctx = canvas.getContext('2d');
            ctx.font = family;
            ctx.fillText(glyph, 4, 36);
            return Array.from(ctx.getImageData(0, 0, 48, 48).data);
          };
          const drawn = draw(font);
          return {
            id: b.id || b.className,
            glyph: [...glyph].map((c) => c.codePointAt(0)),
            loaded: document.fonts.check(font, glyph),
            inked: drawn.some((v, i) => i % 4 === 3 && v > 0),
            ownShape: drawn.join() !== draw(style.fontWeight + ' 32px monospace').join(),
          };
        });
      });
      assert.ok(icons.length >= 8, 'visible icon-only buttons: ' + icons.length);
      for (const icon of icons) {
        assert.equal(icon.glyph.length, 1, icon.id);
        assert.ok(icon.glyph[0] >= 0xe000 && icon.glyph[0] <= 0xf8ff, icon.id + ': a private-use glyph');
        assert.deepEqual([icon.loaded, icon.inked, icon.ownShape], [true, true, true], icon.id);
      }
      assert.deepEqual(refused.filter(([type]) => ['stylesheet', 'script', 'font'].includes(type)), []);
    } finally {
      await s.close();
    }
  });

  it('skin boxes and heads show the launcher\'s own pictures when the skin service cannot be reached', async () => {
    const picture = (s, id) => s.page.evaluate((i) => {
      const img = document.getElementById(i);
      return { src: img.getAttribute('src'), drawn: img.complete && img.naturalWidth > 0 };
    }, id);
    const placeholder = { src: 'assets/skin-placeholder.svg', drawn: true };
    const shows = async (s, id) => {
      await waitFor(async () => (await picture(s, id)).drawn, id + ' drawn').catch(() => {});
      assert.deepEqual(await picture(s, id), placeholder, id);
    };
    // The sign-in overlay (before and after a name is typed) and the home showcase.
    for (const [storage, id, name] of [[ACCEPTED, 'auth-skin-fallback', 'Deniz'], [SIGNED_IN, 'home-skin-fallback-img', null]]) {
      const refused = [];
      const offline = { match: /^(?!http:\/\/zarevuvo\.localhost\/)/, handle: (route, url) => { refused.push(url); return route.abort('internetdisconnected'); } };
      const s = await openPage(browser, { storage, routes: [offline] });
      try {
        await s.settle();
        await shows(s, id);
        if (!name) {
          // Heads (the account pill) get the launcher's own face.
          await waitFor(async () => (await picture(s, 'user-avatar-badge-home')).drawn, 'the pill drawn').catch(() => {});
          assert.deepEqual(await picture(s, 'user-avatar-badge-home'), { src: 'assets/head-placeholder.svg', drawn: true });
        }
        if (name) {
          // Typed key by key: the pictures follow the name once it rests, never a part of it.
          await s.page.type('#login-username', name);
          await s.tick(1000);
          await shows(s, id);
        }
        const bodies = refused.filter((url) => url.includes('/armor/body/'));
        assert.ok(bodies.some((url) => url.includes('/MHF_Steve/')), 'Steve\'s picture is tried before the placeholder: ' + bodies.join(', '));
        if (name) {
          assert.ok(bodies.some((url) => url.includes('/' + name + '/')), 'the typed name\'s picture is tried: ' + bodies.join(', '));
          const parts = [...name].map((_, i) => '/' + name.slice(0, i) + '/').slice(1);
          assert.deepEqual(refused.filter((url) => parts.some((part) => url.includes(part))), [], 'pictures of a part of the name');
        }
      } finally {
        await s.close();
      }
    }
  });

  it('loads both libraries and tells the page when the skin viewer is ready', async () => {
    const s = await openPage(browser, { storage: ACCEPTED, libraries: 'all' });
    try {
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

  it('works without the libraries: no script errors, navigation and helpers still run', async () => {
    const s = await openPage(browser, { storage: SIGNED_IN, libraries: 'none' });
    try {
      await s.settle();
      await s.page.click('.nav-tab[data-tab="versions"]');
      await s.page.evaluate(() => zarno.showToast('Bağlantı yok'));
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
    const s = await openPage(browser, { storage: ACCEPTED, libraries: 'all', routes: [tampered] });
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
