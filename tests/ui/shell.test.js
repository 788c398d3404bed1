// Page shell: start-up order and timing, splash, views, Escape chain, window controls, EULA gate.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { pageRunner, waitFor } = require('./support/harness');

const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const ONLINE_SESSION = { username: 'Deniz', token: 'tok-1', credits: '10', isOffline: false };
// Signed in: the sign-in overlay does not cover the page.
const SIGNED_IN = Object.assign({ 'zarno-session': ONLINE_SESSION }, ACCEPTED);

const withPage = pageRunner(test, { settle: false });

const splashState = (page) => page.evaluate(() => {
  const splash = document.getElementById('splash-screen');
  return splash && {
    status: document.getElementById('splash-status-text').textContent,
    bar: document.getElementById('splash-bar-fill').style.width,
    hidden: splash.classList.contains('is-hidden'),
  };
});

// Bridge messages arrive through an asynchronous binding; a round trip flushes them.
const flush = (s) => s.page.evaluate('0');

describe('start-up', () => {
  it('takes the splash away once the first screen is in place, so the frame that brings the window in shows that screen', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      await flush(s);
      assert.deepEqual(s.host.sends('app-ready'), [], 'no frame has been drawn yet');
      const shown = () => s.page.evaluate(() => ({
        splash: !!document.getElementById('splash-screen'),
        booting: document.documentElement.classList.contains('is-booting'),
        signIn: getComputedStyle(document.getElementById('auth-overlay')).display,
        shell: getComputedStyle(document.querySelector('.app-wrapper')).visibility,
      }));
      assert.deepEqual(await shown(), { splash: false, booting: false, signIn: 'flex', shell: 'visible' });

      await s.tick(40);
      await waitFor(() => s.host.sends('app-ready').length === 1, 'app-ready');
      assert.equal(s.host.sends('app-ready')[0].payload, null);
      await s.tick(5000);
      assert.equal(s.host.sends('app-ready').length, 1);
      assert.deepEqual(await shown(), { splash: false, booting: false, signIn: 'flex', shell: 'visible' });
    });
  });

  // The window comes in with the frame after app-ready: a first screen caught in its fade-in would show
  // the page beneath it through the overlay.
  for (const [screen, storage, overlay] of [['the agreement', {}, 'eula-overlay'], ['the sign-in', ACCEPTED, 'auth-overlay']]) {
    it(`shows ${screen} settled when the window comes in, with no entrance animation still running`, async () => {
      await withPage({ storage }, async (s) => {
        await flush(s);
        assert.deepEqual(s.host.sends('app-ready'), [], 'no frame has been drawn yet');
        assert.deepEqual(await s.page.evaluate((id) => {
          const shown = document.getElementById(id);
          return {
            display: getComputedStyle(shown).display,
            opacity: getComputedStyle(shown).opacity,
            card: getComputedStyle(shown.querySelector('.modal-card')).opacity,
            running: shown.getAnimations({ subtree: true })
              .filter((a) => a.playState === 'running')
              .map((a) => `${a.effect.target.id || a.effect.target.className} ${a.animationName || a.transitionProperty}`),
          };
        }, overlay), { display: 'flex', opacity: '1', card: '1', running: [] });
      });
    });
  }

  it('takes the splash away at 1,800 ms when the page scripts fail before finishing it', async () => {
    const broken = { match: /\/js\/startup\.js$/, body: 'throw new Error("kırık betik")', type: 'application/javascript' };
    await withPage({ storage: ACCEPTED, routes: [broken], allowPageErrors: true }, async (s) => {
      await s.tick(100);
      assert.deepEqual(await splashState(s.page), { status: 'Modüller ve hesaplar yükleniyor...', bar: '60%', hidden: false });
      await s.tick(1699);
      assert.equal((await splashState(s.page)).status, 'Modüller ve hesaplar yükleniyor...');
      await s.tick(1);
      assert.equal((await splashState(s.page)).status, 'Hazır!');
      await s.tick(460);
      assert.equal(await splashState(s.page), null);
      assert.match(s.pageErrors.join('\n'), /kırık betik/);
    });
  });

  it('paints the splash only once the palette module has set the stored accent and font', async () => {
    const storage = Object.assign({ 'zarno-selected-accent': '#10b981', 'zarno-ui-font': 'Rubik' }, ACCEPTED);
    const look = (page) => page.evaluate(() => {
      const root = document.documentElement;
      const splash = document.getElementById('splash-screen');
      return { palette: root.classList.contains('has-palette'), accent: root.style.getPropertyValue('--acc-face'),
        font: root.style.getPropertyValue('--zarno-ui-font').split(',')[0], splash: splash && getComputedStyle(splash).visibility };
    });
    // Without the modules (nor the tests' hook, which would load them) the splash stays unpainted until
    // its own timer ends the boot.
    const noModules = { match: /\/js\/(main|test-hook)\.js$/, body: '// nothing', type: 'application/javascript' };
    await withPage({ storage, routes: [noModules] }, async (s) => {
      await s.tick(100);
      assert.deepEqual(await look(s.page), { palette: false, accent: '', font: '', splash: 'hidden' });
      await s.tick(1800);
      assert.equal((await look(s.page)).splash, 'visible');
    });
    await withPage({ storage }, async (s) => {
      assert.deepEqual(await look(s.page), { palette: true, accent: '#10b981', font: "'Rubik'", splash: null });
    });
  });

  it('shows the version of the newest changelog entry, and 2.7.3 without one', async () => {
    const changelog = { match: /\/changelog\.json$/, json: [{ version: '2.8.0', date: '01.08.2026' }, { version: '2.7.3' }] };
    await withPage({ storage: ACCEPTED, routes: [changelog] }, async (s) => {
      await s.settle();
      assert.equal(await s.page.textContent('.spatial-brand-ver'), 'v2.8.0');
    });
    const missing = { match: /\/changelog\.json$/, status: 404, body: 'Not found' };
    await withPage({ storage: ACCEPTED, routes: [missing] }, async (s) => {
      await s.settle();
      assert.equal(await s.page.textContent('.spatial-brand-ver'), 'v2.7.3');
      const labels = await s.page.evaluate(() => {
        const plain = document.createElement('span');
        plain.className = 'sys-client-version-text';
        const brand = document.createElement('span');
        brand.className = 'spatial-brand-ver';
        brand.textContent = 'Zarno Launcher v2.7.3';
        document.body.append(plain, brand);
        zarno.applyClientVersionLabels('2.9.1');
        const before = [plain.textContent, brand.textContent];
        zarno.trimBrandVersionLabels('2.9.1');
        return before.concat(brand.textContent);
      });
      assert.deepEqual(labels, ['Zarno Launcher v2.9.1', 'Zarno Launcher v2.7.3', 'v2.9.1']);
    });
  });
});

describe('views', () => {
  const viewState = (page) => page.evaluate(() => ({
    views: [...document.querySelectorAll('.tab-view')]
      .filter((v) => v.classList.contains('active') || v.style.display !== 'none')
      .map((v) => v.id + ':' + v.style.display + ':' + v.classList.contains('active')),
    tabs: [...document.querySelectorAll('.nav-tab.active')].map((t) => t.dataset.tab),
  }));

  it('shows exactly one view per tab and marks its tab', async () => {
    await withPage({ storage: Object.assign({ 'zarno-session': ONLINE_SESSION }, ACCEPTED) }, async (s) => {
      await s.settle();
      assert.deepEqual(await viewState(s.page), { views: ['view-home:flex:true'], tabs: ['home'] });
      for (const tab of ['versions', 'servers', 'settings', 'profile', 'home']) {
        await s.page.evaluate((t) => document.querySelector('.nav-tab[data-tab="' + t + '"]').click(), tab);
        assert.deepEqual(await viewState(s.page), { views: ['view-' + tab + ':flex:true'], tabs: [tab] }, tab);
      }
    });
  });

  it('re-renders the accounts pane on entering the settings and resyncs the skin viewers on every switch', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      await s.settle();
      // A stand-in accounts-pane viewer shows each resync (its pause flag set again, here to paused: the
      // pane is not the settings' first); a session stored behind the page's back shows when the pane is
      // rendered again.
      const seen = await s.page.evaluate(() => {
        const viewer = { renderPaused: null, autoRotate: null };
        zarno.sessionState.accountsPaneViewer = viewer;
        const look = () => [document.getElementById('acc-pane-current-name').textContent, viewer.renderPaused];
        const seen = [];
        localStorage.setItem('zarno-session', JSON.stringify({ username: 'Ayla', token: 't', credits: '0', isOffline: false }));
        document.querySelector('.nav-tab[data-tab="versions"]').click();
        seen.push(look());
        viewer.renderPaused = null;
        document.getElementById('nav-tab-settings').click();
        seen.push(look());
        zarno.sessionState.accountsPaneViewer = null;
        return seen;
      });
      assert.deepEqual(seen, [['OYUNCU', true], ['Ayla', true]]);
    });
  });

  it('refuses the profile in an offline session: view and tabs stay, later listeners never run', async () => {
    const offline = { username: 'Deniz', token: '', credits: '0', isOffline: false };
    await withPage({ storage: SIGNED_IN }, async (s) => {
      await s.settle();
      // Start-up drops an offline session, so it is stored afterwards.
      const result = await s.page.evaluate((session) => {
        localStorage.setItem('zarno-session', JSON.stringify(session));
        const opener = document.getElementById('survival-profile-toggle-btn');
        let laterListenerRan = false;
        opener.addEventListener('click', () => { laterListenerRan = true; });
        document.getElementById('accounts-switcher-dropdown').style.display = 'block';
        opener.click();
        return {
          laterListenerRan,
          popover: document.getElementById('accounts-switcher-dropdown').style.display,
          home: document.getElementById('view-home').classList.contains('active'),
          profile: document.getElementById('view-profile').style.display,
          tabs: [...document.querySelectorAll('.nav-tab.active')].map((t) => t.dataset.tab),
          toast: document.querySelector('#custom-toast .custom-toast__text').textContent,
          toastType: document.getElementById('custom-toast').dataset.type,
        };
      }, offline);
      assert.deepEqual(result, {
        laterListenerRan: false,
        popover: 'none',
        home: true,
        profile: 'none',
        tabs: ['home'],
        toast: 'Profil sistemi çevrimdışı modda devre dışıdır. Zarno Resmi Hesabı ile giriş yapın.',
        toastType: 'warning',
      });
    });
  });

  it('keeps the friends, shoutbox and gallery drawers exclusive; a chat closes only the friends drawer', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      await s.settle();
      const open = (id) => s.page.evaluate((d) => {
        zarno.openDrawer(d);
        return [...document.querySelectorAll('.side-drawer.active')].map((e) => e.id).sort();
      }, id);
      assert.deepEqual(await open('friends-drawer'), ['friends-drawer']);
      assert.deepEqual(await open('shoutbox-drawer'), ['shoutbox-drawer']);
      assert.deepEqual(await open('gallery-drawer'), ['gallery-drawer']);
      assert.deepEqual(await open('friends-drawer'), ['friends-drawer']);
      assert.deepEqual(await open('chat-drawer'), ['chat-drawer']);
      assert.deepEqual(await open('shoutbox-drawer'), ['chat-drawer', 'shoutbox-drawer']);
    });
  });
});

describe('Escape chain', () => {
  const state = (page) => page.evaluate(() => ({
    popover: document.getElementById('accounts-switcher-dropdown').style.display,
    emoji: document.getElementById('emoji-popover').style.display,
    drawers: [...document.querySelectorAll('.side-drawer.active')].map((e) => e.id).sort(),
  }));

  it('closes the account popover first, then the emoji popover, then every drawer', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      await s.settle();
      await s.page.evaluate(() => {
        document.getElementById('accounts-switcher-dropdown').style.display = 'block';
        document.getElementById('emoji-popover').style.display = 'block';
        for (const id of ['chat-drawer', 'shoutbox-drawer', 'perf-monitor-drawer']) document.getElementById(id).classList.add('active');
      });
      await s.page.keyboard.press('Escape');
      assert.deepEqual(await state(s.page), { popover: 'none', emoji: 'block', drawers: ['chat-drawer', 'perf-monitor-drawer', 'shoutbox-drawer'] });
      await s.page.keyboard.press('Escape');
      assert.deepEqual(await state(s.page), { popover: 'none', emoji: 'none', drawers: ['chat-drawer', 'perf-monitor-drawer', 'shoutbox-drawer'] });
      await s.page.keyboard.press('Escape');
      assert.deepEqual(await state(s.page), { popover: 'none', emoji: 'none', drawers: [] });
    });
  });
});

describe('window and page controls', () => {
  it('sends the window channels with a null payload', async () => {
    await withPage({ storage: SIGNED_IN }, async (s) => {
      await s.settle();
      for (const id of ['minimize-btn', 'maximize-btn', 'close-btn']) await s.page.click('#' + id);
      await waitFor(() => s.host.sends('close-app').length === 1, 'close-app');
      assert.deepEqual(
        s.host.messages.filter((m) => m.channel !== 'app-ready' && m.kind === 'send').map((m) => [m.channel, m.payload]),
        [['minimize-app', null], ['maximize-app', null], ['close-app', null]]);
    });
  });

  it('turns the maximise button into a restore button while the window says it is maximised', async () => {
    await withPage({ storage: SIGNED_IN }, async (s) => {
      await s.settle();
      const button = () => s.page.$eval('#maximize-btn', (b) => ({ restore: b.classList.contains('is-maximized'), title: b.title }));
      assert.deepEqual(await button(), { restore: false, title: 'Büyüt' });
      await s.host.emit('window-maximized', true);
      assert.deepEqual(await button(), { restore: true, title: 'Önceki Boyut' });
      await s.host.emit('window-maximized', false);
      assert.deepEqual(await button(), { restore: false, title: 'Büyüt' });
    });
  });

  it('marks the rail button of the open drawer, whichever way the drawer opened or closed', async () => {
    await withPage({ storage: SIGNED_IN }, async (s) => {
      await s.settle();
      const marked = () => s.page.$$eval('.rail-btn.is-open', (b) => b.map((x) => x.id));
      await s.page.evaluate(() => zarno.openDrawer('shoutbox-drawer'));
      assert.deepEqual(await marked(), ['shoutbox-toggle-btn']);
      await s.page.evaluate(() => zarno.openDrawer('chat-drawer'));
      assert.deepEqual(await marked(), ['friends-toggle-btn', 'shoutbox-toggle-btn']);
      await s.page.keyboard.press('Escape');
      assert.deepEqual(await marked(), []);
      // The view's own tab keeps its mark beside it.
      assert.deepEqual(await s.page.$$eval('.nav-tab.active', (t) => t.map((x) => x.dataset.tab)), ['home']);
    });
  });

  it('the auth overlay close button quits without a stored session and only hides the overlay with one', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      await s.settle();
      await s.page.evaluate(() => { document.getElementById('auth-overlay').style.display = 'flex'; });
      await s.page.click('#auth-close-btn');
      await waitFor(() => s.host.sends('close-app').length === 1, 'close-app');
      assert.equal(await s.page.$eval('#auth-overlay', (e) => e.style.display), 'flex');
    });
    await withPage({ storage: Object.assign({ 'zarno-session': ONLINE_SESSION }, ACCEPTED) }, async (s) => {
      await s.settle();
      await s.page.evaluate(() => { document.getElementById('auth-overlay').style.display = 'flex'; });
      await s.page.click('#auth-close-btn');
      await flush(s);
      assert.equal(await s.page.$eval('#auth-overlay', (e) => e.style.display), 'none');
      assert.deepEqual(s.host.sends('close-app'), []);
    });
  });

  it('copies the configured game host and toasts', async () => {
    const config = { match: /\/config\.json$/, json: { socials: {}, updateUrls: [], network: { gameHost: 'oyna.zarno.example' } } };
    await withPage({ storage: SIGNED_IN, routes: [config] }, async (s) => {
      await s.page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      await s.settle();
      assert.equal(await s.page.textContent('#server-ip-text'), 'oyna.zarno.example');
      await s.page.click('#btn-copy-ip');
      await waitFor(() => s.page.evaluate(() => document.querySelector('#custom-toast .custom-toast__text')?.textContent), 'toast');
      assert.equal(await s.page.textContent('#custom-toast .custom-toast__text'), 'Sunucu IP adresi kopyalandı!');
      assert.equal(await s.page.evaluate(() => navigator.clipboard.readText()), 'oyna.zarno.example');
    });
  });

  it('the settings back button and the theme rail button switch views', async () => {
    await withPage({ storage: SIGNED_IN }, async (s) => {
      await s.settle();
      await s.page.click('#rail-theme-btn');
      assert.equal(await s.page.$eval('#view-settings', (e) => e.style.display), 'flex');
      await s.page.click('#settings-back-home-btn');
      assert.equal(await s.page.$eval('#view-home', (e) => e.style.display), 'flex');
      assert.deepEqual(await s.page.$$eval('.nav-tab.active', (t) => t.map((x) => x.dataset.tab)), ['home']);
    });
  });
});

describe('EULA gate', () => {
  const gate = (page) => page.evaluate(() => ({
    overlay: document.getElementById('eula-overlay').style.display,
    disabled: document.getElementById('eula-confirm-btn').disabled,
    opacity: document.getElementById('eula-confirm-btn').style.opacity,
    stored: localStorage.getItem('zarno-eula-accepted'),
  }));

  it('blocks until the terms are ticked and confirmed, then stays away after a reload', async () => {
    await withPage({}, async (s) => {
      await s.settle();
      assert.deepEqual(await gate(s.page), { overlay: 'flex', disabled: true, opacity: '0.35', stored: null });
      await s.page.check('#eula-accept-checkbox');
      assert.deepEqual(await gate(s.page), { overlay: 'flex', disabled: false, opacity: '1', stored: null });
      await s.page.uncheck('#eula-accept-checkbox');
      assert.equal((await gate(s.page)).disabled, true);
      await s.page.check('#eula-accept-checkbox');
      await s.page.click('#eula-confirm-btn');
      assert.equal(await s.page.textContent('#custom-toast .custom-toast__text'), 'Kullanıcı sözleşmesi kabul edildi. İyi oyunlar! 🎮');
      await s.tick(299);
      assert.equal((await gate(s.page)).overlay, 'flex');
      await s.tick(1);
      assert.deepEqual(await gate(s.page), { overlay: 'none', disabled: false, opacity: '1', stored: 'true' });

      await s.page.reload({ waitUntil: 'load' });
      await s.settle();
      assert.equal((await gate(s.page)).overlay, 'none');
    });
  });

  it('can be shown again from the general settings pane', async () => {
    await withPage({ storage: ACCEPTED }, async (s) => {
      await s.settle();
      assert.equal((await gate(s.page)).overlay, 'none');
      await s.page.evaluate(() => document.getElementById('btn-show-eula').click());
      assert.deepEqual(await gate(s.page), { overlay: 'flex', disabled: true, opacity: '0.35', stored: 'true' });
    });
  });
});
