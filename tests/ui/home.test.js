// Home dashboard: news cards, player count and status pill, community links, and the skin viewers.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { FIGURE_COVERS } = require('./support/covers');
const { pageRunner, waitFor, NETWORK } = require('./support/harness');

const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const SIGNED_IN = Object.assign({ 'zarno-session': { username: 'Deniz', token: 'tok-1', credits: '10', isOffline: false } }, ACCEPTED);

const withPage = pageRunner(test);

const text = (s, selector) => s.page.evaluate((sel) => document.querySelector(sel)?.textContent.replace(/\s+/g, ' ').trim() ?? null, selector);
const newsCards = (s) => s.page.$$eval('#news-container > *', (els) => els.map((el) => ({
  cls: el.className,
  badge: el.querySelector('.news-card-badge')?.textContent,
  title: el.querySelector('.news-card-title')?.textContent,
  desc: el.querySelector('.news-card-desc')?.textContent,
  bg: el.style.backgroundImage,
})));

// Stand-in for the 3D library: records what the page asks of each viewer.
const FAKE_SKIN_LIBRARY = () => {
  window.__viewers = [];
  window.skinview3d = {
    WalkingAnimation: class { constructor() { this.speed = 1; } },
    SkinViewer: class {
      constructor(options) {
        this.options = options;
        this.calls = [];
        this.renderPaused = false;
        this.autoRotate = false;
        this.animation = null;
        const calls = this.calls;
        this.camera = { position: { set: (...a) => calls.push(['camera', ...a]) }, lookAt: (...a) => calls.push(['lookAt', ...a]) };
        this.renderer = { setPixelRatio: (r) => calls.push(['pixelRatio', r]) };
        this.controls = { addEventListener() {}, update() {} };
        window.__viewers.push(this);
      }
      loadSkin(url) { this.calls.push(['skin', url]); return url.includes('MHF_Steve') ? Promise.resolve() : Promise.reject(new Error('yok')); }
      loadCape(url) { this.calls.push(['cape', url]); return Promise.reject(new Error('yok')); }
      setSize(w, h) { this.calls.push(['size', w, h]); }
      render() { this.calls.push(['render']); }
      dispose() { this.disposed = true; }
    },
  };
};

describe('news', () => {
  it('an empty answer shows the built-in items cut to two cards', async () => {
    await withPage({ storage: ACCEPTED, answers: { 'get-db-news': { success: true, news: [] } } }, async (s) => {
      assert.deepEqual(await newsCards(s), [
        { cls: 'news-card-bento', badge: 'Duyuru', title: 'SEZON 4 BAŞLADI!', desc: 'Yeni zindanlar, Zarno zırhları ve geliştirilmiş ekonomi aktif edildi.', bg: 'url("assets/sized/640/assets/versions/2.png")' },
        { cls: 'news-card-bento', badge: 'Güncelleme', title: 'Zarno Pack Sürüm Güncellemesi', desc: 'FPS optimizasyonları ve yeni shader paketleri kütüphaneye eklendi.', bg: 'url("assets/sized/640/assets/versions/3.png")' },
      ]);
    });
  });

  it('uses the answer\'s items, escaped, with a day and month from their text and defaults for missing fields', async () => {
    const news = [
      { title: '<img src=x onerror=alert(1)>Bakım\nikinci satır', desc: 'Sunucular 12 Ağustos gecesi kapalı.', date: '' },
      { title: '', desc: '', date: '5 march' },
      { title: 'Üçüncü', desc: 'görünmez', date: '' },
    ];
    await withPage({ storage: ACCEPTED, answers: { 'get-db-news': { success: true, news } } }, async (s) => {
      const cards = await newsCards(s);
      assert.deepEqual(cards.map((c) => [c.badge, c.title, c.desc]), [
        ['Duyuru · 12 Ağustos', '<img src=x onerror=alert(1)>Bakım', 'Sunucular 12 Ağustos gecesi kapalı.'],
        ['Güncelleme · 5 march', 'Zarno Network Duyuru', 'Zarno Network hakkında en güncel gelişmeler ve yama notları.'],
      ]);
      assert.equal(await s.page.$$eval('#news-container img', (els) => els.length), 0);
      // Raw items put into the container later are normalised the same way.
      await s.page.evaluate(() => {
        document.getElementById('news-container').insertAdjacentHTML('beforeend', '<div><h3>Ek</h3><p>Ek metin 1 Ocak</p></div>');
      });
      await waitFor(() => newsCards(s).then((c) => c.length === 2 && c.every((x) => x.cls === 'news-card-bento')), 'the normalised cards');
    });
  });

  it('leaves the cards as they are when the minute\'s refresh brings the same news, and redraws changed news', async () => {
    let news = [{ title: 'Bakım', desc: 'Sunucular 12 Ağustos gecesi kapalı.', date: '' }];
    await withPage({ storage: ACCEPTED, answers: { 'get-db-news': () => ({ success: true, news }) } }, async (s) => {
      const loads = () => s.host.invokes('get-db-news').length;
      await waitFor(async () => (await newsCards(s))[0]?.title === 'Bakım', 'the first news');
      await s.page.evaluate(() => { window.__firstCard = document.querySelector('#news-container > *'); });
      const sameCard = () => s.page.evaluate(() => document.querySelector('#news-container > *') === window.__firstCard);
      const before = loads();
      await s.tick(60000);
      await waitFor(() => loads() === before + 1, 'the refresh');
      await s.page.evaluate('0');
      assert.equal(await sameCard(), true);
      news = [{ title: 'Etkinlik', desc: 'Cuma akşamı.', date: '' }];
      await s.tick(60000);
      await waitFor(async () => (await newsCards(s))[0]?.title === 'Etkinlik', 'the changed news');
      assert.equal(await sameCard(), false);
    });
  });

  it('finds a day and month in Turkish or English in any letter case, and nothing inside longer numbers or words', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      const cases = [
        ['Sunucular 12 Ağustos gecesi kapalı.', '12 Ağustos'], ['BAKIM 12 KASIM', '12 KASIM'], ['3 HAZİRAN ETKİNLİĞİ', '3 HAZİRAN'],
        ['1 ARALIK', '1 ARALIK'], ['20 ŞUBAT', '20 ŞUBAT'], ["9 Mayıs'ta", '9 Mayıs'], ['5 APRIL', '5 APRIL'], ['on 7 march', '7 march'],
        ['123 Ocak', ''], ['8 Kasımda', ''], ['2 Marta', ''], ['Bugün', ''],
      ];
      const got = await s.page.evaluate((list) => list.map(([t]) => zarno.newsDateOf(t)), cases);
      assert.deepEqual(got, cases.map((c) => c[1]));
    });
  });
});

describe('player count and status pill', () => {
  it('shows the two status services\' figures; the second one\'s round trip as ping', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      await waitFor(() => text(s, '#global-players').then((t) => t === '137'), 'the player count');
      assert.equal(await text(s, '#home-stat-players'), '42');
      assert.match(await text(s, '#home-stat-ping'), /^(1[2-9]|[2-3]\d|4[0-5]) ms$/);
      assert.deepEqual(await s.page.evaluate(() => zarno.homeState.activePlayerNames), ['Deniz', 'Ayla', 'Kerem']);
    });
  });

  it('a list without names shows the demonstration names and 48 players; a failure leaves 48 in place of 0', async () => {
    const host = encodeURIComponent(NETWORK.ZARNO_GAME_HOST).replace(/\./g, '\\.');
    const empty = { match: new RegExp('^https://api\\.mcstatus\\.io/v2/status/' + host + '$'), json: { online: true, players: { online: 0, max: 100 } } };
    const down = { match: /^https:\/\/api\.mcsrvstat\.us\/2\//, status: 503, body: 'down' };
    await withPage({ storage: ACCEPTED, routes: [empty, down] }, async (s) => {
      await waitFor(() => text(s, '#home-stat-players').then((t) => t === '48'), 'the fallback count');
      assert.equal((await s.page.evaluate(() => zarno.homeState.activePlayerNames)).length, 8);
      assert.equal(await text(s, '#global-players'), '0');
    });
    const failing = { match: /^https:\/\/api\.mcstatus\.io\//, status: 500, body: 'x' };
    await withPage({ storage: ACCEPTED, routes: [failing] }, async (s) => {
      await waitFor(() => text(s, '#home-stat-players').then((t) => t === '48'), 'the count after a failure');
      assert.equal(await text(s, '#home-stat-ping'), '-- ms');
    });
  });

  it('lists the community links and opens them through the host', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      await waitFor(() => s.page.$$('#home-community-links .community-link').then((l) => l.length === 4), 'the links');
      assert.deepEqual(await s.page.$$eval('#home-community-links .community-link', (els) => els.map((e) => e.textContent)),
        ['Discord', 'Instagram', 'YouTube', new URL(NETWORK.ZARNO_WEB_ORIGIN).hostname]);
      await s.page.evaluate(() => document.querySelector('#home-community-links .community-link').click());
      await waitFor(() => s.host.sends('open-external').length === 1, 'the open request');
      assert.equal(s.host.sends('open-external')[0].payload, 'https://discord.gg/zarno');
    });
  });
});

describe('skin viewers', () => {
  it('without the 3D library the flat body image of the player stays visible', async () => {
    await withPage({ storage: SIGNED_IN, libraries: 'none' }, async (s) => {
      await s.tick(6000);
      const img = await s.page.$eval('#home-skin-fallback-img', (el) => ({ cls: el.className, src: el.src }));
      assert.deepEqual(img, { cls: 'skin-stage__fallback is-visible', src: 'https://minotar.net/armor/body/Deniz/120.png' });
      assert.equal(await s.page.evaluate(() => zarno.homeState.showcase), null);
    });
  });

  it('the showcase tries the skins in order, covers the flat image once one loads, and pauses when covered', async () => {
    await withPage({ storage: Object.assign({ 'zarno-custom-skin': 'javascript:alert(1)' }, SIGNED_IN), libraries: 'none' }, async (s) => {
      await s.page.evaluate(FAKE_SKIN_LIBRARY);
      await s.page.evaluate(() => { zarno.clickTab('profile'); return zarno.initHomeSkinShowcase(); });
      const viewer = () => s.page.evaluate(() => {
        const v = window.__viewers[0];
        return { calls: v.calls.filter((c) => c[0] !== 'size'), paused: v.renderPaused, rotate: v.autoRotate, speed: v.animation.speed };
      });
      assert.deepEqual((await viewer()).calls, [
        ['pixelRatio', 1], ['camera', 10, 12, 44], ['lookAt', 0, 0, 0],
        ['skin', 'https://minotar.net/skin/Deniz'], ['skin', 'https://minotar.net/skin/MHF_Steve'], ['render'],
      ]);
      assert.equal(await s.page.$eval('#home-skin-fallback-img', (el) => el.classList.contains('is-3d-ready')), true);
      assert.deepEqual(await viewer().then((v) => [v.paused, v.rotate, v.speed]), [false, true, 0.42]);

      const moving = () => viewer().then((v) => String([v.paused, v.rotate, v.speed]));
      for (const cover of FIGURE_COVERS) {
        await s.page.evaluate(cover.show);
        await waitFor(async () => await moving() === 'true,false,0', cover.name + ' pauses it');
        await s.page.evaluate(cover.hide);
        await waitFor(async () => await moving() === 'false,true,0.42', cover.name + ' gone, it turns again');
      }
      await s.page.click('.nav-tab[data-tab="versions"]');
      assert.equal((await viewer()).paused, true);
      // (the sign-in screen of the last cover made a viewer of its own)
      assert.equal(await s.page.evaluate(() => window.__viewers.filter((v) => v.options.canvas.id === 'home-3d-skin-canvas').length), 1);
    });
  });

  it('a viewer is made only once it can be seen: the showcase behind a drawer, the sign-in one behind the agreement', async () => {
    await withPage({ storage: SIGNED_IN, libraries: 'none' }, async (s) => {
      await s.page.evaluate(FAKE_SKIN_LIBRARY);
      const made = () => s.page.evaluate(() => window.__viewers.map((v) => v.options.canvas.id));
      await s.page.evaluate(() => { zarno.clickTab('profile'); zarno.openDrawer('friends-drawer'); return zarno.initHomeSkinShowcase(); });
      assert.deepEqual(await made(), []);
      await s.page.evaluate(() => zarno.closeDrawer('friends-drawer'));
      await waitFor(() => made().then((ids) => ids.length === 1), 'the showcase once uncovered');

      await s.page.evaluate(() => {
        document.body.insertAdjacentHTML('beforeend', '<div id="auth-box" style="position: fixed; left: 0; top: 0; width: 200px; height: 300px"></div>');
        document.getElementById('auth-box').append(document.getElementById('auth-skin-canvas') || document.createElement('canvas'));
        document.querySelector('#auth-box canvas').id = 'auth-skin-canvas';
        document.getElementById('eula-overlay').style.display = 'flex';
        zarno.initAuthSkinViewer('Ayla');
      });
      assert.deepEqual(await made(), ['home-3d-skin-canvas']);
      await s.page.evaluate(() => { document.getElementById('eula-overlay').style.display = 'none'; });
      await waitFor(() => made().then((ids) => ids.length === 2), 'the sign-in viewer once the agreement is gone');
      assert.deepEqual(await s.page.evaluate(() => window.__viewers[1].calls.find((c) => c[0] === 'skin')), ['skin', 'https://minotar.net/skin/Ayla']);
    });
  });

  it('the sign-in viewer shows Steve for "ZarnoSkin1", asks for a cape for other names and disposes the previous one', async () => {
    await withPage({ storage: ACCEPTED, libraries: 'none' }, async (s) => {
      await s.page.evaluate(FAKE_SKIN_LIBRARY);
      await s.page.evaluate(() => {
        if (!document.getElementById('auth-skin-canvas')) {
          document.body.insertAdjacentHTML('beforeend', '<div style="position: fixed; left: 0; top: 0; width: 200px; height: 300px"><canvas id="auth-skin-canvas"></canvas></div>');
        }
        window.__viewers.length = 0;
        zarno.initAuthSkinViewer('ZarnoSkin1');
        zarno.initAuthSkinViewer('  Ayla ');
      });
      const viewers = await s.page.evaluate(() => window.__viewers.map((v) => ({
        skin: v.calls.find((c) => c[0] === 'skin')[1], disposed: !!v.disposed, capes: v.calls.filter((c) => c[0] === 'cape').map((c) => c[1]),
        speed: v.animation ? v.animation.speed : null, rotate: v.autoRotate,
      })));
      assert.deepEqual(viewers, [
        { skin: 'https://minotar.net/skin/Steve', disposed: true, capes: [], speed: null, rotate: false },
        { skin: 'https://minotar.net/skin/Ayla', disposed: false, capes: [NETWORK.ZARNO_WEB_ORIGIN + '/uploads/capes/ayla.png'], speed: null, rotate: false },
      ]);
    });
  });
});

describe('a still viewer at rest', () => {
  // The real library in software WebGL, each of whose frames goes through the context's draw calls.
  const COUNT_SIGN_IN_DRAWS = () => {
    window.__signInDraws = 0;
    for (const context of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
      for (const name of ['drawElements', 'drawArrays']) {
        const draw = context[name];
        context[name] = function (...args) {
          if (this.canvas.id === 'auth-skin-canvas') window.__signInDraws += 1;
          return draw.apply(this, args);
        };
      }
    }
  };
  const skinShown = (s) => s.page.evaluate(() => !!zarno.homeState.authViewer?.playerObject.skin.visible);
  const untilDrawn = (s, what) => waitFor(async () => { await s.tick(50); return skinShown(s); }, what);

  it('the sign-in viewer draws no frame while the page rests, and draws again when its skin changes', async () => {
    await withPage({ storage: ACCEPTED, libraries: 'all' }, async (s) => {
      await s.page.evaluate(COUNT_SIGN_IN_DRAWS);
      await untilDrawn(s, 'the first skin');
      await s.tick(100);
      // The figure alone shows once it has its skin: the flat picture behind it goes.
      assert.equal(await s.page.evaluate(() => getComputedStyle(document.getElementById('auth-skin-fallback')).display), 'none');
      await s.page.evaluate(() => { window.__signInDraws = 0; window.__firstViewer = zarno.homeState.authViewer; });
      await s.tick(3000);
      assert.equal(await s.page.evaluate(() => window.__signInDraws), 0);

      await s.page.fill('#login-username', 'Ayla');
      await s.tick(500);
      assert.equal(await s.page.evaluate(() => zarno.homeState.authViewer !== window.__firstViewer), true);
      await untilDrawn(s, 'the typed name\'s skin');
      await s.tick(100);
      const drawn = await s.page.evaluate(() => window.__signInDraws);
      assert.ok(drawn > 0, 'drawn ' + drawn);
      await s.tick(3000);
      assert.equal(await s.page.evaluate(() => window.__signInDraws), drawn);
    });
  });
});

describe('home layout', () => {
  const FRIENDS = { success: true, requests: [], pendingInvites: [],
    friends: ['Ali', 'Berk', 'Can', 'Deniz', 'Ece'].map((username, i) => ({ username, status: i % 2 ? 'offline' : 'online' })) };

  it('keeps friend rows and the whole greeting in view at the usual window sizes', async () => {
    // One page, resized between the cases.
    await withPage({ storage: SIGNED_IN, answers: { 'get-friends': FRIENDS } }, async (s) => {
      await waitFor(() => s.page.evaluate(() => document.querySelectorAll('#home-friends-card-body .home-friend-row').length === 5), 'the rows');
      for (const viewport of [{ width: 1280, height: 720 }, { width: 1600, height: 1000 }]) {
        await s.page.setViewportSize(viewport);
        const boxes = await s.page.evaluate(() => {
          const box = (el) => { const r = el.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, height: r.height }; };
          const body = box(document.getElementById('home-friends-card-body'));
          const rows = [...document.querySelectorAll('#home-friends-card-body .home-friend-row')].map(box);
          return { body, fullyShown: rows.filter((r) => r.top >= body.top - 0.5 && r.bottom <= body.bottom + 0.5).length,
            hero: box(document.querySelector('.home-hero')), greeting: box(document.querySelector('.home-hero__greeting')),
            windowHeight: window.innerHeight, card: box(document.getElementById('home-friends-card')) };
        });
        const where = viewport.width + 'x' + viewport.height;
        assert.ok(boxes.fullyShown >= 2, where + ': ' + JSON.stringify(boxes));
        assert.ok(boxes.card.bottom <= boxes.windowHeight, where);
        assert.ok(boxes.greeting.top >= boxes.hero.top, where + ': greeting cut off');
      }
    });
  });

  it('paints the hero art as a plain cover background, not on a layer of its own', async () => {
    await withPage({ storage: SIGNED_IN }, async (s) => {
      const art = await s.page.evaluate(() => {
        const style = getComputedStyle(document.querySelector('.bento-hero-bg'));
        return { transform: style.transform, willChange: style.willChange, size: style.backgroundSize };
      });
      assert.deepEqual(art, { transform: 'none', willChange: 'auto', size: 'cover' });
    });
  });
});
