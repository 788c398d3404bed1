// Theme, fonts and backdrop: palette engine, boot before first paint, pickers, font scale, wallpaper.
'use strict';

const { describe, it, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchBrowser, openPage } = require('./support/harness');

const ACCEPTED = { 'zarno-eula-accepted': 'true' };

let browser;
let s;
before(async () => {
  browser = await launchBrowser();
  // Signed in, so the sign-in overlay leaves the controls clickable.
  s = await openPage(browser, { storage: Object.assign({ 'zarno-session': { username: 'Deniz', token: 'tok', credits: '0', isOffline: false } }, ACCEPTED) });
  await s.settle();
});
after(async () => {
  await s.close();
  await browser.close();
});

const palette = (input, hint) => s.page.evaluate(([i, h]) => zarno.computePalette(i, h), [input, hint]);
const pick = (p, keys) => Object.fromEntries(keys.map((k) => [k, p[k]]));
const SHADES = ['key', 'name', 'face', 'depth', 'light', 'rim', 'edge', 'text'];

describe('palette engine', () => {
  it('derives the shades of a custom colour (dark input lifted to a readable face)', async () => {
    assert.deepEqual(pick(await palette('#123456'), SHADES), {
      key: '#123456', name: 'Özel Renk', face: '#3585d4', depth: '#0b2250', light: '#81b3e4', rim: '#bcd6f1', edge: '#5f9edd', text: '#ffffff',
    });
  });

  it('keeps a light face and picks dark text on bright colours', async () => {
    const p = await palette('#ffcc00', 'Limon');
    assert.deepEqual(pick(p, SHADES), {
      key: '#ffcc00', name: 'Limon', face: '#ffcc00', depth: '#9b5903', light: '#fade6b', rim: '#fcedb1', edge: '#f9d543', text: '#0b1120',
    });
    assert.deepEqual(pick(p, ['rgb', 'deepRgb', 'lightRgb', 'rimRgb', 'border', 'glow']), {
      rgb: '255, 204, 0', deepRgb: '155, 89, 3', lightRgb: '250, 222, 107', rimRgb: '252, 237, 177',
      border: 'rgba(255, 204, 0, 0.5)', glow: 'rgba(255, 204, 0, 0.42)',
    });
  });

  it('normalises inputs: aliases, bare and short hex, case, and invalid values', async () => {
    const cases = [
      ['gold', '#facc15', 'Pop Altın'],
      ['#FDE047', '#facc15', 'Pop Altın'],
      ['fde047', '#facc15', 'Pop Altın'],
      ['  Nether ', '#ff4d52', 'Alev Kırmızısı'],
      ['#3B82F6', '#38bdf8', 'Gökyüzü Mavisi'],
      ['space', '#a855f7', 'Ametist Moru'],
      ['#abc', '#aabbcc', 'Özel Renk'],
      ['abc', '#aabbcc', 'Özel Renk'],
      ['blue', '#38bdf8', 'Gökyüzü Mavisi'],
      ['#abcd', '#38bdf8', 'Gökyüzü Mavisi'],
      [42, '#38bdf8', 'Gökyüzü Mavisi'],
      [null, '#38bdf8', 'Gökyüzü Mavisi'],
    ];
    for (const [input, key, name] of cases) {
      assert.deepEqual(pick(await palette(input), ['key', 'name']), { key, name }, String(input));
    }
  });

  it('copies a named palette as it is, whatever the name hint', async () => {
    assert.deepEqual(pick(await palette('#ec4899', 'Başka Ad'), SHADES), {
      key: '#ec4899', name: 'Kiraz Çiçeği', face: '#f472b6', depth: '#be185d', light: '#fbcfe8', rim: '#fce7f3', edge: '#f9a8d4', text: '#ffffff',
    });
  });

  it('writes the CSS variables and remembers the active palette', async () => {
    const vars = await s.page.evaluate(() => {
      zarno.writePaletteTokens('#10b981');
      const st = getComputedStyle(document.documentElement);
      const names = ['--acc-face', '--acc-depth', '--acc-light', '--acc-rim', '--acc-edge', '--acc-border', '--acc-text',
        '--acc-rgb', '--acc-deep-rgb', '--acc-light-rgb', '--acc-rim-rgb', '--accent', '--accent-glow'];
      return { vars: names.map((n) => st.getPropertyValue(n).trim()), active: zarno.getActivePalette().key };
    });
    assert.deepEqual(vars, {
      vars: ['#10b981', '#047857', '#6ee7b7', '#a7f3d0', '#34d399', 'rgba(16, 185, 129, 0.5)', '#ffffff',
        '16, 185, 129', '4, 120, 87', '110, 231, 183', '167, 243, 208', '#6ee7b7', 'rgba(16, 185, 129, 0.42)'],
      active: '#10b981',
    });
  });
});

describe('boot before the first paint', () => {
  // A second page, reopened with each case's storage.
  let boot = null;
  after(async () => { if (boot) await boot.close(); });
  const bootState = async (storage) => {
    const options = { storage: Object.assign({}, ACCEPTED, storage) };
    if (boot) await boot.reopen(options);
    else boot = await openPage(browser, options);
    const state = await boot.page.evaluate(() => ({
      face: document.documentElement.style.getPropertyValue('--acc-face'),
      font: document.documentElement.style.getPropertyValue('--zarno-ui-font'),
      bodyFont: getComputedStyle(document.body).fontFamily.split(',')[0].replace(/"/g, ''),
    }));
    boot.check();
    return state;
  };

  it('applies the stored accent and font, else the settings object, else the defaults', async () => {
    assert.deepEqual(await bootState({ 'zarno-selected-accent': '#a855f7', 'zarno-ui-font': 'Inter' }),
      { face: '#a855f7', font: "'Inter', 'Segoe UI Variable', 'Segoe UI', system-ui, -apple-system, sans-serif", bodyFont: 'Inter' });
    assert.deepEqual(await bootState({ 'zarno-settings': { accentColor: '#10b981', uiFont: 'JetBrains Mono' } }),
      { face: '#10b981', font: "'JetBrains Mono', 'Consolas', 'Courier New', monospace", bodyFont: 'JetBrains Mono' });
    assert.deepEqual(await bootState({ 'zarno-settings': '{bozuk' }),
      { face: '#38bdf8', font: "'Shantell Sans', 'Segoe UI Variable', 'Segoe UI', system-ui, -apple-system, sans-serif", bodyFont: 'Shantell Sans' });
  });
});

describe('theme controls', () => {
  const stored = () => s.page.evaluate(() => ({
    accent: localStorage.getItem('zarno-selected-accent'),
    glow: localStorage.getItem('zarno-selected-glow'),
    name: localStorage.getItem('zarno-selected-theme-name'),
    marked: [...document.querySelectorAll('.theme-preview-card.active')].map((c) => c.dataset.name),
    checks: document.querySelectorAll('.theme-preview-card__check').length,
    hex: document.getElementById('custom-accent-hex-input').value,
    picker: document.getElementById('accent-color-picker').value,
    toast: document.querySelector('#custom-toast .custom-toast__text')?.textContent,
  }));
  const openAppearance = () => s.page.evaluate(() => {
    document.getElementById('nav-tab-settings').click();
    document.querySelectorAll('.settings-pane').forEach((p) => { p.style.display = p.id === 'setpane-hud' ? 'flex' : 'none'; });
  });

  it('a theme card applies its palette, marks itself and patches the settings object', async () => {
    await openAppearance();
    await s.page.evaluate(() => localStorage.setItem('zarno-settings', JSON.stringify({ accentColor: '#38bdf8', ram: 4096 })));
    await s.page.click('.theme-preview-card[data-name="Zümrüt Yeşili"]');
    assert.deepEqual(await stored(), {
      accent: '#10b981', glow: 'rgba(16, 185, 129, 0.42)', name: 'Zümrüt Yeşili', marked: ['Zümrüt Yeşili'], checks: 1,
      hex: '#10B981', picker: '#10b981', toast: 'Tema uygulandı: Zümrüt Yeşili ✨',
    });
    assert.deepEqual(await s.page.evaluate(() => JSON.parse(localStorage.getItem('zarno-settings'))), { accentColor: '#10b981', ram: 4096 });
  });

  it('the hex field applies 3 or 6 digits while typing and marks a matching card; leaving shows the key', async () => {
    await openAppearance();
    await s.page.fill('#custom-accent-hex-input', '');
    await s.page.type('#custom-accent-hex-input', 'abc');
    let now = await stored();
    assert.deepEqual(pick(now, ['accent', 'name', 'marked', 'hex']), { accent: '#aabbcc', name: 'Özel Renk', marked: [], hex: 'abc' });
    await s.page.type('#custom-accent-hex-input', 'd');
    assert.equal((await stored()).accent, '#aabbcc');
    await s.page.fill('#custom-accent-hex-input', 'FDE047');
    now = await stored();
    assert.deepEqual(pick(now, ['accent', 'name', 'marked']), { accent: '#facc15', name: 'Özel Renk', marked: ['Pop Altın'] });
    await s.page.click('#setpane-hud .set-card__title');
    assert.equal((await stored()).hex, '#FACC15');
  });

  it('the colour picker applies a custom colour and the reset restores the default palette', async () => {
    await openAppearance();
    await s.page.$eval('#accent-color-picker', (el) => { el.value = '#123456'; el.dispatchEvent(new Event('input', { bubbles: true })); });
    assert.deepEqual(pick(await stored(), ['accent', 'name', 'marked', 'hex']), { accent: '#123456', name: 'Özel Renk', marked: [], hex: '#123456' });
    assert.equal(await s.page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--acc-face').trim()), '#3585d4');
    await s.page.click('#theme-reset-btn');
    assert.deepEqual(pick(await stored(), ['accent', 'name', 'marked', 'toast']), {
      accent: '#38bdf8', name: 'Gökyüzü Mavisi', marked: ['Gökyüzü Mavisi'], toast: 'Varsayılan tema (Gökyüzü Mavisi) geri yüklendi.',
    });
  });

  it('applyTheme maps the legacy names to the stored accent and uses anything else as a colour', async () => {
    const got = await s.page.evaluate(() => {
      localStorage.setItem('zarno-selected-accent', '#fb923c');
      const out = ['pop', 'cyberpunk', 'default', ''].map((n) => zarno.applyTheme(n).key);
      out.push(zarno.applyTheme('crimson').key);
      out.push(zarno.setLauncherAccentColor('', null, 'x'));
      return out;
    });
    assert.deepEqual(got, ['#fb923c', '#fb923c', '#fb923c', '#fb923c', '#ff4d52', null]);
  });
});

describe('fonts', () => {
  const fontState = () => s.page.evaluate(() => ({
    stack: document.documentElement.style.getPropertyValue('--zarno-ui-font'),
    stored: localStorage.getItem('zarno-ui-font'),
    marked: [...document.querySelectorAll('.font-choice-card.active')].map((c) => c.dataset.font),
    name: document.getElementById('active-font-name-label').textContent,
    tag: document.getElementById('active-font-tag-label').textContent,
    preview: document.getElementById('font-preview-headline').style.fontFamily.split(',')[0],
  }));

  it('applyUiFont falls back to Shantell Sans for unknown names and stores only when asked', async () => {
    await s.page.evaluate(() => { localStorage.removeItem('zarno-ui-font'); zarno.applyUiFont('Comic Sans MS', false); });
    assert.deepEqual(await fontState(), {
      stack: "'Shantell Sans', 'Segoe UI Variable', 'Segoe UI', system-ui, -apple-system, sans-serif", stored: null,
      marked: ['Shantell Sans'], name: 'Shantell Sans', tag: 'El Yazısı • Doğal & Dinamik', preview: '"Shantell Sans"',
    });
    assert.equal(await s.page.evaluate(() => zarno.getActiveUiFontName()), 'Shantell Sans');
  });

  it('a font card applies, stores and saves the settings; hovering previews and leaving restores', async () => {
    await s.page.evaluate(() => {
      document.getElementById('nav-tab-settings').click();
      document.querySelectorAll('.settings-pane').forEach((p) => { p.style.display = p.id === 'setpane-hud' ? 'flex' : 'none'; });
      // Each save writes the stored settings once.
      window.__saves = 0;
      window.__setItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key === 'zarno-settings') window.__saves++;
        return window.__setItem.call(this, key, value);
      };
    });
    await s.page.click('.font-choice-card[data-font="Space Grotesk"]');
    assert.deepEqual(await fontState(), {
      stack: "'Space Grotesk', 'Segoe UI Variable', 'Segoe UI', system-ui, -apple-system, sans-serif", stored: 'Space Grotesk',
      marked: ['Space Grotesk'], name: 'Space Grotesk', tag: 'Fütüristik • Tekno Arayüz', preview: '"Space Grotesk"',
    });
    assert.equal(await s.page.textContent('#custom-toast .custom-toast__text'), 'Yazı tipi uygulandı: Space Grotesk ✨');
    assert.equal(await s.page.evaluate(() => window.__saves), 1);

    await s.page.hover('.font-choice-card[data-font="JetBrains Mono"]');
    assert.deepEqual(pick(await fontState(), ['name', 'preview', 'stored']), { name: 'JetBrains Mono', preview: '"JetBrains Mono"', stored: 'Space Grotesk' });
    await s.page.hover('#setpane-hud .set-card__title');
    assert.deepEqual(pick(await fontState(), ['name', 'preview']), { name: 'Space Grotesk', preview: '"Space Grotesk"' });
    await s.page.evaluate(() => { Storage.prototype.setItem = window.__setItem; });
  });

  it('the font scale rewrites text sizes only: empty at 1.0 and for non-numbers', async () => {
    const got = await s.page.evaluate(() => {
      const rules = () => document.getElementById('dynamic-font-scale-style').textContent;
      const playSize = () => getComputedStyle(document.querySelector('#play-btn .play-label')).fontSize;
      const heroHeight = () => document.querySelector('.mh-slim-rail').getBoundingClientRect().width;
      zarno.applyFontScale('1.08');
      const large = { css: rules(), play: playSize(), rail: heroHeight() };
      zarno.applyFontScale('abc');
      const fallback = rules();
      zarno.applyFontScale(0.92);
      const small = playSize();
      zarno.applyFontScale('1.0');
      return { large, fallback, small, reset: rules(), play: playSize() };
    });
    assert.match(got.large.css, /#play-btn \.play-label \{ font-size: calc\(16px \* 1\.08\) !important; \}/);
    assert.match(got.large.css, /#launch-status \{ font-size: calc\(11px \* 1\.08\) !important; \}/);
    assert.equal(got.large.play, '17.28px');
    assert.equal(got.large.rail, 64);
    assert.equal(got.fallback, '');
    assert.equal(got.small, '14.72px');
    assert.equal(got.reset, '');
  });

  it('a scale button sets the hidden select and marks itself', async () => {
    await s.page.evaluate(() => document.querySelector('.font-scale-btn[data-scale="0.92"]').click());
    const got = await s.page.evaluate(() => ({
      select: document.getElementById('set-font-scale').value,
      marked: [...document.querySelectorAll('.font-scale-btn.active')].map((b) => b.dataset.scale),
      css: document.getElementById('dynamic-font-scale-style').textContent.includes('* 0.92'),
    }));
    assert.deepEqual(got, { select: '0.92', marked: ['0.92'], css: true });
    await s.page.evaluate(() => document.querySelector('.font-scale-btn[data-scale="1.0"]').click());
  });
});

describe('wallpaper', () => {
  const backdrop = () => s.page.evaluate(() => {
    const el = document.querySelector('.horizon-bg-canvas');
    return { image: el.style.backgroundImage, filter: el.style.filter };
  });

  it('builds the filter from blur and brightness, clamped, with a dead zone around 100 %', async () => {
    const cases = [
      [0, 98, 'none'], [0, 94, 'brightness(0.94)'], [0, 104, 'none'], [0, 105, 'brightness(1.05)'],
      [3, 96, 'blur(3px) brightness(0.96)'], [20, 200, 'blur(14px) brightness(1.15)'], [-5, 10, 'brightness(0.40)'],
      ['abc', 'xyz', 'none'], ['', 60, 'brightness(0.60)'],
    ];
    for (const [blur, brightness, filter] of cases) {
      const got = await s.page.evaluate(([b, l]) => zarno.applyWallpaper('assets/versions/6.png', b, l).filter, [blur, brightness]);
      assert.equal(got, filter, blur + '/' + brightness);
    }
  });

  it('resolves the mode: the instance banner by default, gradients by name, "custom" as default', async () => {
    const got = await s.page.evaluate(() => {
      localStorage.setItem('zarno-custom-wallpaper-url', 'x');
      localStorage.setItem('zarno-custom-wallpaper-name', 'y');
      zarno.setActiveVersionBanner('assets/versions/7.png');
      const out = {};
      out.custom = zarno.applyWallpaper('custom', 0, 100).mode;
      out.customImage = document.querySelector('.horizon-bg-canvas').style.backgroundImage;
      out.pref = localStorage.getItem('zarno-wallpaper-pref');
      out.cleared = [localStorage.getItem('zarno-custom-wallpaper-url'), localStorage.getItem('zarno-custom-wallpaper-name')];
      zarno.applyWallpaper('space');
      out.space = document.querySelector('.horizon-bg-canvas').style.backgroundImage.startsWith('radial-gradient');
      zarno.setActiveVersionBanner('');
      zarno.applyWallpaper('default');
      out.fallback = document.querySelector('.horizon-bg-canvas').style.backgroundImage;
      localStorage.setItem('zarno-bg-blur', '5');
      localStorage.setItem('zarno-bg-brightness', '60');
      out.storedFilter = zarno.applyWallpaper().filter;
      return out;
    });
    assert.deepEqual(got, {
      custom: 'default', customImage: 'url("assets/sized/1440/assets/versions/7.png")', pref: 'default', cleared: [null, null],
      space: true, fallback: 'url("assets/sized/1440/assets/versions/1.png")', storedFilter: 'blur(5px) brightness(0.60)',
    });
  });

  it('a preset card applies, stores and toasts; the sliders store and apply at once', async () => {
    await s.page.evaluate(() => {
      document.getElementById('nav-tab-settings').click();
      document.querySelectorAll('.settings-pane').forEach((p) => { p.style.display = p.id === 'setpane-hud' ? 'flex' : 'none'; });
    });
    await s.page.click('.wallpaper-preset-card[data-wallpaper="assets/versions/9.png"]');
    assert.equal(await s.page.textContent('#custom-toast .custom-toast__text'), 'Arka plan değiştirildi: Gökyüzü Kalesi');
    assert.equal(await s.page.inputValue('#settings-wallpaper'), 'assets/versions/9.png');
    assert.deepEqual(await s.page.$$eval('.wallpaper-preset-card.active', (c) => c.map((x) => x.dataset.wallpaper)), ['assets/versions/9.png']);

    await s.page.$eval('#set-bg-blur', (el) => { el.value = '4'; el.dispatchEvent(new Event('input', { bubbles: true })); });
    await s.page.$eval('#set-bg-brightness', (el) => { el.value = '80'; el.dispatchEvent(new Event('input', { bubbles: true })); });
    assert.deepEqual(await backdrop(), { image: 'url("assets/sized/1440/assets/versions/9.png")', filter: 'blur(4px) brightness(0.8)' });
    assert.deepEqual(await s.page.evaluate(() => [
      localStorage.getItem('zarno-wallpaper-pref'), localStorage.getItem('zarno-bg-blur'), localStorage.getItem('zarno-bg-brightness'),
      document.getElementById('bg-blur-value').textContent, document.getElementById('bg-brightness-value').textContent,
    ]), ['assets/versions/9.png', '4', '80', '4 px', '%80']);
  });

  it('a quote in a stored wallpaper address cannot leave the CSS url()', async () => {
    const got = await s.page.evaluate(() => {
      zarno.applyWallpaper('x.png") , url("https://evil.example/a.png', 0, 100);
      return document.querySelector('.horizon-bg-canvas').style.backgroundImage;
    });
    assert.doesNotMatch(got, /url\("https:\/\/evil/);
  });

  it('shows the copy of a built-in picture nearest its size; a larger window swaps backdrop and hero to the picture itself', async () => {
    const picked = await s.page.evaluate(() => [
      zarno.sizedImage('assets/versions/12.png', 74), zarno.sizedImage('assets/versions/3.png', 520), zarno.sizedImage('wallpaper-pop.jpg', 1423),
      zarno.sizedImage('assets/versions/3.png', 1500), zarno.sizedImage('assets/versions/13.png', 74), zarno.sizedImage('https://cdn.example/a.png', 74),
      zarno.sizedImage(new URL('assets/versions/12.png', location.href).href, 74), zarno.sizedImage('https://cdn.example/assets/versions/12.png', 74),
    ]);
    assert.deepEqual(picked, ['assets/sized/192/assets/versions/12.png', 'assets/sized/640/assets/versions/3.png',
      'assets/sized/1440/wallpaper-pop.jpg', 'assets/versions/3.png', 'assets/versions/13.png', 'https://cdn.example/a.png',
      'assets/sized/192/assets/versions/12.png', 'https://cdn.example/assets/versions/12.png']);
    // The version cards pass their pictures through safeUrl (absolute addresses) and still get the small copy.
    await s.page.evaluate(() => zarno.clickTab('versions'));
    const thumbs = await s.page.$$eval('.ver-card__thumb', (els) => els.map((el) => el.getAttribute('src')));
    assert.ok(thumbs.length > 0 && thumbs.every((src) => src.startsWith('assets/sized/192/assets/versions/')), thumbs.join(' '));
    await s.page.evaluate(() => zarno.clickTab('home'));

    const images = () => s.page.evaluate(() => ['.horizon-bg-canvas', '.bento-hero-bg'].map((sel) => document.querySelector(sel).style.backgroundImage));
    await s.page.evaluate(() => { zarno.applyWallpaper('default', 0, 100); zarno.showVersionBanner('assets/versions/5.png'); });
    assert.deepEqual(await images(), Array(2).fill('url("assets/sized/1440/assets/versions/5.png")'));
    await s.page.setViewportSize({ width: 1920, height: 1080 });
    await s.page.waitForFunction(() => document.querySelector('.bento-hero-bg').style.backgroundImage === 'url("assets/versions/5.png")');
    assert.deepEqual(await images(), Array(2).fill('url("assets/versions/5.png")'));
    await s.page.setViewportSize({ width: 1280, height: 720 });
  });
});

describe('parallax and particles', () => {
  it('moves the backdrop with the mouse only while the switch is on and the home view is active', async () => {
    await s.page.evaluate(() => {
      document.querySelector('.nav-tab[data-tab="home"]').click();
      document.getElementById('set-parallax-bg').checked = true;
    });
    await s.page.mouse.move(0, 0);
    await s.tick(20);
    const topLeft = await s.page.$eval('.horizon-bg-canvas', (e) => e.style.transform);
    await s.page.mouse.move(1279, 719);
    await s.tick(20);
    const bottomRight = await s.page.$eval('.horizon-bg-canvas', (e) => e.style.transform);
    await s.page.evaluate(() => { document.getElementById('set-parallax-bg').checked = false; });
    await s.page.mouse.move(640, 360);
    await s.tick(20);
    const off = await s.page.$eval('.horizon-bg-canvas', (e) => e.style.transform);
    assert.deepEqual([topLeft, bottomRight, off], [
      'scale(1.025) translate3d(5px, 3.5px, 0px)', 'scale(1.025) translate3d(-5px, -3.5px, 0px)', '']);
  });

  it('does not start particles while the style sheet hides their canvas', async () => {
    const got = await s.page.evaluate(() => {
      zarno.initBackgroundParticles();
      return [getComputedStyle(document.getElementById('bg-canvas')).display, zarno.backdropState.particlesStarted];
    });
    assert.deepEqual(got, ['none', false]);
  });
});

describe('chosen wallpaper on the home view', () => {
  // The hero's own art is drawn over the backdrop unless it is out of the layout.
  const heroShows = () => s.page.evaluate(() => {
    document.querySelector('.nav-tab[data-tab="home"]').click();
    // The view's fade-in runs on real time: end it, so a loaded machine does not see it half done.
    for (const a of document.getAnimations()) if (a.effect.getComputedTiming().endTime !== Infinity) a.finish();
    const art = document.querySelector('.bento-hero-bg');
    return art.checkVisibility({ opacityProperty: true }) && art.getBoundingClientRect().width > 0 ? 'hero art' : 'backdrop';
  });

  it('shows through the hero for any choice but the version default', async () => {
    const cases = [['space', 'backdrop'], ['assets/versions/9.png', 'backdrop'], ['default', 'hero art'], ['wallpaper-pop.jpg', 'backdrop']];
    for (const [choice, shown] of cases) {
      await s.page.evaluate((c) => zarno.applyWallpaper(c, 0, 100), choice);
      assert.equal(await heroShows(), shown, choice);
    }
    await s.page.evaluate(() => zarno.applyWallpaper('default', 0, 100));
  });
});
