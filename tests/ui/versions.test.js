// Versions and instances: the protected pack, the selection and its migration, the versions view
// with filter, search and spotlight stage, deleting, the home picker and the add dialog.
'use strict';

const test = require('node:test');
const { describe, it } = test;
const assert = require('node:assert/strict');
const { waitFor, loadJsonFixture, finishAnimations } = require('./support/harness');
const { SIGNED_IN: BASE, signedInPageRunner, press, toast } = require('./support/launch_pages');

const PACK = {
  id: '26.2', type: 'Sodium', name: 'Zarno Pack', banner: 'assets/versions/1.png', uuid: 'zarno-pack-default', locked: true,
  desc: 'Özel Zarno Edition (zarno-26.2) sürümü. ModMenü, mods klasörü ve kaynak paketi müdahalesine kapalıdır.',
};
const OPTIFINE = { id: '1.20.1', type: 'OptiFine', name: 'PvP Kurulumu', banner: 'assets/versions/5.png', uuid: 'inst_ab12cd34', desc: 'PvP için.' };
const VANILLA = { id: '1.8.9', type: 'Vanilla', uuid: 'inst_zz99yy88' };
const SODIUM = { id: '1.21.4', type: 'Sodium', name: 'Yaratıcı', banner: 'assets/versions/9.png', uuid: 'inst_q1w2e3r4' };
const HOSTILE = loadJsonFixture('hostile-strings.json');

const withPage = signedInPageRunner(test);

// The instance list behaves like the native store: saves replace it.
function instanceStore(initial) {
  const store = { list: JSON.parse(JSON.stringify(initial)), saves: [] };
  store.answers = {
    'get-custom-instances': () => JSON.parse(JSON.stringify(store.list)),
    'save-custom-instances': (list) => { store.list = list; store.saves.push(list); return { success: true }; },
  };
  return store;
}

const rows = (page) => page.evaluate(() => [...document.querySelectorAll('#versions-list-grid .ver-card')].map((r) => ({
  id: r.dataset.version, name: r.querySelector('.ver-card__name').textContent, active: r.classList.contains('is-active'),
  shown: r.style.display !== 'none', locked: !!r.querySelector('.ver-card__lock'), button: r.querySelector('.ver-card__play').textContent,
})));
const selection = (page) => page.evaluate(() => ({
  stored: localStorage.getItem('zarno-selected-version'),
  active: zarno.getActiveVersionFullId(),
  select: document.getElementById('version-select').value,
  badge: document.getElementById('home-engine-badge').textContent,
  title: document.getElementById('home-hero-title').textContent,
  desc: document.getElementById('home-hero-desc').textContent,
  pill: document.getElementById('home-version-pill-text').textContent,
}));

describe('instance list', () => {
  it('inserts the protected pack first and saves before anything is shown; migrates the old selection', async () => {
    const store = instanceStore([OPTIFINE, VANILLA]);
    const storage = Object.assign({ 'zarno-selected-version': '1.21.4-TexturePack' }, BASE);
    await withPage({ storage, answers: store.answers }, async (s) => {
      assert.equal(store.saves.length, 1);
      assert.deepEqual(store.saves[0], [PACK, OPTIFINE, VANILLA]);
      const saveAt = s.host.messages.findIndex((m) => m.channel === 'save-custom-instances');
      assert.ok(saveAt > s.host.messages.findIndex((m) => m.channel === 'get-custom-instances'));
      assert.deepEqual((await rows(s.page)).map((r) => [r.id, r.active, r.locked]), [
        ['26.2-Sodium-zarno-pack-default', true, true],
        ['1.20.1-OptiFine-inst_ab12cd34', false, false],
        ['1.8.9-Vanilla-inst_zz99yy88', false, false],
      ]);
      assert.deepEqual(await selection(s.page), {
        stored: '26.2-Sodium-zarno-pack-default', active: '26.2-Sodium-zarno-pack-default', select: '26.2-Sodium-zarno-pack-default',
        badge: 'SODIUM', title: 'Zarno Network', desc: PACK.desc, pill: '26.2 · Sodium',
      });
      assert.equal(await s.page.textContent('#ver-rail-count'), '3');
      assert.deepEqual(await s.page.evaluate(() => [...document.getElementById('version-select').options].map((o) => o.text)),
        ['Zarno Pack', 'PvP Kurulumu', 'Minecraft 1.8.9 Vanilla']);
    });
  });

  it('repairs a stored protected pack in place and leaves a canonical one alone', async () => {
    const tampered = { ...PACK, desc: 'Modlara açık!', banner: 'assets/versions/7.png' };
    const store = instanceStore([OPTIFINE, tampered, VANILLA]);
    await withPage({ answers: store.answers }, async (s) => {
      assert.deepEqual(store.saves, [[OPTIFINE, PACK, VANILLA]]);
      assert.equal((await rows(s.page))[1].id, '26.2-Sodium-zarno-pack-default');
    });
    const canonical = instanceStore([PACK, OPTIFINE]);
    await withPage({ answers: canonical.answers }, async () => {
      assert.deepEqual(canonical.saves, []);
    });
  });

  it('shows the pack alone when the list cannot be read', async () => {
    const saves = [];
    const answers = { 'get-custom-instances': { success: false, error: 'okunamadı' }, 'save-custom-instances': (l) => { saves.push(l); return { success: true }; } };
    await withPage({ answers }, async (s) => {
      assert.deepEqual(saves, [[PACK]]);
      assert.deepEqual((await rows(s.page)).map((r) => r.id), ['26.2-Sodium-zarno-pack-default']);
    });
  });

  it('restores a vanished selection to the entry with the same version and engine, else the first', async () => {
    const cases = [
      ['1.20.1-OptiFine-inst_ab12cd34', '1.20.1-OptiFine-inst_ab12cd34'],
      ['1.20.1-OptiFine-inst_silindi', '1.20.1-OptiFine-inst_ab12cd34'],
      ['1.8.9-Vanilla-7', '1.8.9-Vanilla-inst_zz99yy88'],
      ['1.12.2-Forge-inst_yok', '26.2-Sodium-zarno-pack-default'],
      ['1.21.4-Sodium-zarno-pack-default', '26.2-Sodium-zarno-pack-default'],
    ];
    const store = instanceStore([PACK, OPTIFINE, VANILLA]);
    await withPage({ answers: store.answers }, async (s) => {
      for (const [stored, expected] of cases) {
        await s.page.evaluate((v) => { localStorage.setItem('zarno-selected-version', v); return zarno.populateVersionUI(); }, stored);
        assert.equal((await selection(s.page)).stored, expected, stored);
      }
    });
  });

  it('names entries without a uuid by their list position and texture packs by their version', async () => {
    await withPage({}, async (s) => {
      const ids = await s.page.evaluate(() => [
        zarno.getVersionFullId({ id: '1.16.5', type: 'Vanilla' }, 3),
        zarno.getVersionFullId({ id: '1.8.9', type: 'Sodium', uuid: 'x', special: true }, 1),
        zarno.getVersionFullId({ id: '26.2', type: 'Sodium', uuid: 'zarno-pack-default' }, 0),
        zarno.isProtectedZarnoPack('26.2-Sodium-ZARNO-PACK-DEFAULT'), zarno.isProtectedZarnoPack('eski zarno_pack_default'),
        zarno.isProtectedZarnoPack('1.8.9-TexturePack'), zarno.isProtectedZarnoPack('1.20.1-OptiFine-inst_ab12cd34'),
        zarno.isProtectedZarnoPack({ id: '1', locked: true }), zarno.isProtectedZarnoPack({ id: '1', uuid: 'inst_1' }),
      ]);
      assert.deepEqual(ids, ['1.16.5-Vanilla-3', '1.8.9-TexturePack', '26.2-Sodium-zarno-pack-default', true, true, true, false, true, false]);
    });
  });
});

describe('versions view', () => {
  it('selects a row: home hero, pill, storage, stage and row labels follow', async () => {
    const store = instanceStore([PACK, OPTIFINE, VANILLA]);
    await withPage({ answers: store.answers }, async (s) => {
      // Each save writes the stored settings once.
      await s.page.evaluate(() => {
        window.__saves = 0;
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key, value) {
          if (key === 'zarno-settings') window.__saves += 1;
          return setItem.call(this, key, value);
        };
      });
      await press(s.page, '.nav-tab[data-tab="versions"]');
      await press(s.page, '.ver-card[data-version="1.8.9-Vanilla-inst_zz99yy88"] .ver-card__name');
      assert.deepEqual(await selection(s.page), {
        stored: '1.8.9-Vanilla-inst_zz99yy88', active: '1.8.9-Vanilla-inst_zz99yy88', select: '1.8.9-Vanilla-inst_zz99yy88',
        badge: 'VANILLA', title: 'Minecraft 1.8.9', desc: 'Zarno Network için optimize edilmiş modern Minecraft sürümü.', pill: '1.8.9 · Vanilla',
      });
      assert.deepEqual((await rows(s.page)).map((r) => [r.active, r.button]), [[false, 'Seç ve Başlat'], [false, 'Seç ve Başlat'], [true, 'Seçili · Oyna']]);
      const stage = () => s.page.evaluate(() => {
        const t = (id) => document.getElementById(id).textContent;
        const shown = (id) => document.getElementById(id).style.display !== 'none';
        return {
          engine: t('ver-stage-engine'), title: t('ver-stage-title'), desc: t('ver-stage-desc'), version: t('ver-stage-version'),
          engineLine: t('ver-stage-engine-line'), origin: t('ver-stage-origin'),
          shown: ['ver-stage-lock', 'ver-stage-locked-note', 'ver-stage-mods-btn', 'ver-stage-folder-btn', 'ver-stage-delete-btn'].filter(shown),
          banner: document.getElementById('ver-stage-banner').style.backgroundImage.includes('assets/versions/3.png'),
        };
      });
      assert.deepEqual(await stage(), {
        engine: 'Vanilla', title: 'Minecraft 1.8.9', desc: 'Vanilla motoru ile hazırlanmış Minecraft 1.8.9 kurulumu.', version: 'Minecraft 1.8.9',
        engineLine: 'Vanilla', origin: 'Özel Profil', shown: ['ver-stage-folder-btn', 'ver-stage-delete-btn'], banner: true,
      });
      await press(s.page, '.ver-card[data-version="1.20.1-OptiFine-inst_ab12cd34"]');
      assert.deepEqual(((st) => [st.engineLine, st.shown])(await stage()), ['OptiFine HD', ['ver-stage-mods-btn', 'ver-stage-folder-btn', 'ver-stage-delete-btn']]);
      await press(s.page, '.ver-card[data-version="26.2-Sodium-zarno-pack-default"]');
      assert.deepEqual(await stage(), {
        engine: 'Zarno 26.2', title: 'Zarno Pack', desc: PACK.desc, version: 'Zarno Edition 26.2', engineLine: 'Zarno Core (Kapalı)',
        origin: 'Özel Sürüm (zarno-26.2)', shown: ['ver-stage-lock', 'ver-stage-locked-note'], banner: false,
      });
      assert.equal(await s.page.evaluate(() => window.__saves), 3, 'every selection saves the settings');
      assert.equal(await s.page.evaluate(() => zarno.getActiveVersionBanner()), 'assets/versions/1.png');
    });
  });

  it('filters by engine chip and search and counts visible of total', async () => {
    const store = instanceStore([PACK, OPTIFINE, VANILLA, SODIUM]);
    await withPage({ answers: store.answers }, async (s) => {
      await press(s.page, '.nav-tab[data-tab="versions"]');
      const visible = async () => (await rows(s.page)).filter((r) => r.shown).map((r) => r.name);
      await press(s.page, '.horizon-filter-chip[data-vfilter="sodium"]');
      assert.deepEqual(await visible(), ['Zarno Pack', 'Yaratıcı']);
      assert.equal(await s.page.textContent('#ver-rail-count'), '2/4');
      await s.page.fill('#versions-search-input', '1.21');
      assert.deepEqual(await visible(), ['Yaratıcı']);
      assert.equal(await s.page.textContent('#ver-rail-count'), '1/4');
      await press(s.page, '.horizon-filter-chip[data-vfilter="all"]');
      await s.page.fill('#versions-search-input', 'PVP');
      assert.deepEqual(await visible(), ['PvP Kurulumu']);
      await s.page.fill('#versions-search-input', '');
      assert.equal(await s.page.textContent('#ver-rail-count'), '4');
    });
  });

  it('deletes a profile without confirmation and refuses the protected pack', async () => {
    const store = instanceStore([PACK, OPTIFINE, VANILLA]);
    await withPage({ answers: store.answers }, async (s) => {
      await press(s.page, '.ver-card[data-version="1.20.1-OptiFine-inst_ab12cd34"] .ver-card__delete');
      await waitFor(async () => (await rows(s.page)).length === 2, 'row removed');
      assert.deepEqual(store.list, [PACK, VANILLA]);
      assert.deepEqual(await toast(s.page), { text: 'PvP Kurulumu silindi.', type: 'info' });
      assert.equal(await s.page.evaluate(() => document.getElementById('confirm-overlay').style.display), 'none');

      const saves = store.saves.length;
      for (const uuid of ['zarno-pack-default', 'inst_kilitli']) {
        if (uuid === 'inst_kilitli') store.list.push({ id: '1.19', type: 'Sodium', uuid, locked: true });
        await s.page.evaluate((u) => zarno.deleteCustomVersion(u), uuid);
        assert.deepEqual(await toast(s.page), { text: 'Zarno Pack resmi korumalı bir sürümdür; silinemez.', type: 'warning' });
      }
      assert.equal(store.saves.length, saves);
      await s.page.evaluate(() => zarno.deleteCustomVersion('inst_yok'));
      assert.deepEqual(await toast(s.page), { text: 'Sürüm silindi.', type: 'info' });
    });
  });

  it('stage buttons: folder, mods manager and play from the versions view', async () => {
    const store = instanceStore([PACK, OPTIFINE]);
    await withPage({ answers: store.answers }, async (s) => {
      await press(s.page, '.nav-tab[data-tab="versions"]');
      await press(s.page, '.ver-card[data-version="1.20.1-OptiFine-inst_ab12cd34"]');
      await press(s.page, '#ver-stage-mods-btn');
      await press(s.page, '#ver-stage-folder-btn');
      assert.deepEqual(await s.page.evaluate(() => [zarno.modsManager.instance?.uuid, document.getElementById('mods-manager-overlay').style.display]),
        ['inst_ab12cd34', 'flex']);
      await waitFor(() => s.host.sends('open-game-folder').length === 1, 'open-game-folder');
      await press(s.page, '#ver-stage-play-btn');
      assert.equal(await s.page.evaluate(() => document.querySelector('.nav-tab.active').dataset.tab), 'home');
      await s.tick(219);
      await s.page.evaluate('0');
      assert.deepEqual(s.host.invokes('leaderos-login'), []);
      await s.tick(1);
      await waitFor(() => s.host.sends('launch-game').length === 1, 'launch 220 ms later');
      assert.equal(s.host.sends('launch-game')[0].payload.version, '1.20.1-OptiFine-inst_ab12cd34');
    });
  });

  it('renders hostile instance names and descriptions as text', async () => {
    const list = HOSTILE.map((text, i) => ({ id: '1.20.' + i, type: 'Vanilla', name: text, desc: text, uuid: 'inst_h' + i, banner: text }));
    const store = instanceStore([PACK, ...list]);
    await withPage({ answers: store.answers }, async (s) => {
      await press(s.page, '.nav-tab[data-tab="versions"]');
      for (let i = 0; i < list.length; i++) await press(s.page, '.ver-card[data-index="' + (i + 1) + '"]');
      await press(s.page, '#home-version-picker-btn');
      await s.tick(200);
      const result = await s.page.evaluate(() => ({
        pwned: window.__zarnoPwned || 0,
        foreign: document.querySelectorAll('#versions-list-grid script, #versions-list-grid iframe, #versions-list-grid svg, #home-version-dropdown-menu script, #home-version-dropdown-menu svg, #home-version-dropdown-menu iframe').length,
        names: [...document.querySelectorAll('#versions-list-grid .ver-card__name')].slice(1).map((n) => n.textContent),
        title: document.getElementById('ver-stage-title').textContent,
      }));
      assert.deepEqual(result, { pwned: 0, foreign: 0, names: HOSTILE, title: HOSTILE.at(-1) });
    });
  });
});

describe('home version picker', () => {
  const menuState = (page) => page.evaluate(() => {
    const menu = document.getElementById('home-version-dropdown-menu');
    return {
      open: menu.style.display !== 'none',
      parent: menu.parentElement === document.body,
      options: [...menu.querySelectorAll('.home-ver-option')].map((o) => [o.querySelector('.home-ver-option__name').textContent.trim(),
        (o.querySelector('.home-ver-option__tag') || {}).textContent || '', o.classList.contains('active')]),
    };
  });

  it('lists the instances, selects one, closes on a tab or outside click and manages versions', async () => {
    const store = instanceStore([PACK, OPTIFINE, { id: '1.8.9', type: 'Vanilla', name: 'Doku', uuid: 'inst_tp', special: true }]);
    await withPage({ answers: store.answers }, async (s) => {
      await press(s.page, '#home-version-picker-btn');
      assert.deepEqual(await menuState(s.page), {
        open: true, parent: true,
        options: [['Zarno Pack', '26.2 · Sodium', true], ['PvP Kurulumu', '1.20.1 · OptiFine', false], ['Doku', 'Paket', false], ['Sürümleri yönet', '', false]],
      });
      await press(s.page, '.home-ver-option[data-index="1"]');
      assert.equal((await menuState(s.page)).open, false);
      assert.equal((await selection(s.page)).pill, '1.20.1 · OptiFine');
      await press(s.page, '#home-version-picker-btn');
      assert.deepEqual((await menuState(s.page)).options.map((o) => o[2]), [false, true, false, false]);
      await press(s.page, '.home-ver-option[data-index="2"]');
      assert.deepEqual(((st) => [st.badge, st.stored])(await selection(s.page)), ['TEXTURE PACK', '1.8.9-TexturePack']);

      await press(s.page, '#home-version-picker-btn');
      await press(s.page, '#home-hero-desc');
      assert.equal((await menuState(s.page)).open, false, 'outside click');
      await press(s.page, '#home-version-picker-btn');
      await press(s.page, '.nav-tab[data-tab="servers"]');
      assert.equal((await menuState(s.page)).open, false, 'tab click');
      await press(s.page, '.nav-tab[data-tab="home"]');
      await press(s.page, '#home-version-picker-btn');
      await press(s.page, '.home-ver-option[data-manage]');
      assert.equal(await s.page.evaluate(() => document.getElementById('view-versions').style.display), 'flex');
    });
  });

  it('opens below when there is room, above otherwise, within the window edges', async () => {
    const store = instanceStore([PACK, OPTIFINE]);
    await withPage({ answers: store.answers }, async (s) => {
      // The view's entrance moves it with a transform, which fixed children follow while it runs.
      await finishAnimations(s.page);
      const place = (top, left) => s.page.evaluate(([t, l]) => {
        const btn = document.getElementById('home-version-picker-btn');
        Object.assign(btn.style, { position: 'fixed', top: t + 'px', left: l + 'px' });
        zarno.closeHomeVersionMenu();
        btn.click();
        const menu = document.getElementById('home-version-dropdown-menu');
        const b = btn.getBoundingClientRect();
        const m = menu.getBoundingClientRect();
        return { below: m.top >= b.bottom, gap: Math.round(m.top >= b.bottom ? m.top - b.bottom : b.top - m.bottom),
          left: Math.round(m.left), maxHeight: menu.style.maxHeight };
      }, [top, left]);
      const high = await place(100, 1200);
      assert.deepEqual(high, { below: true, gap: 8, left: 1280 - 340, maxHeight: '286px' });
      const low = await place(600, 2);
      assert.deepEqual([low.below, low.gap, low.left], [false, 8, 12]);
    });
  });
});

describe('add-version dialog', () => {
  it('filters by era and search, and creates the profile from the choice', async () => {
    const store = instanceStore([PACK]);
    await withPage({ answers: store.answers }, async (s) => {
      await press(s.page, '#btn-add-version-modal');
      const choices = () => s.page.evaluate(() => [...document.querySelectorAll('#add-version-choice-list .add-ver-choice')]
        .map((c) => c.querySelector('.add-ver-choice__name').textContent + ' | ' + c.querySelector('.add-ver-choice__sub').textContent));
      assert.equal((await choices()).length, 67);
      assert.deepEqual((await choices()).slice(0, 5), ['Minecraft 26.3 | Standart Sürüm', 'Minecraft 26.2 | Standart Sürüm',
        'Minecraft 26.1.2 | Standart Sürüm', 'Minecraft 26.1.1 | Standart Sürüm', 'Minecraft 26.1 | Tiny Takeover']);
      const counts = {};
      for (const era of ['modern', 'mid', 'classic']) {
        await press(s.page, '.add-ver-era-chip[data-era="' + era + '"]');
        counts[era] = await choices();
      }
      assert.equal(counts.modern.length, 15);
      assert.equal(counts.mid.length, 23);
      assert.equal(counts.classic.length, 29);
      assert.equal(counts.mid[0], 'Minecraft 1.20.6 | Armored Paws');
      assert.equal(counts.classic.at(-1), 'Minecraft 1.2.5 | Classic');

      await press(s.page, '.add-ver-era-chip[data-era="all"]');
      await s.page.fill('#add-version-search-input', 'pvp');
      assert.deepEqual(await choices(), ['Minecraft 1.8.9 | PvP Standard']);
      await s.page.fill('#add-version-search-input', 'yok böyle');
      assert.equal(await s.page.textContent('#add-version-choice-list'), 'Aramanızla eşleşen Minecraft sürümü bulunamadı.');
      await s.page.fill('#add-version-search-input', '1.20.1');
      await press(s.page, '.add-ver-choice[data-id="1.20.1"]');
      await press(s.page, '.add-ver-engine-card[data-engine="OptiFine"]');
      assert.deepEqual(await s.page.evaluate(() => [document.getElementById('add-version-summary-id').textContent,
        document.getElementById('add-version-summary-text').textContent]), ['1.20.1', 'Minecraft 1.20.1 · OptiFine']);

      await press(s.page, '#btn-save-new-version');
      await waitFor(async () => (await rows(s.page)).length === 2, 'new row');
      const created = store.list[1];
      assert.match(created.uuid, /^inst_[0-9a-z]{8}$/);
      assert.match(created.banner, /^assets\/versions\/([1-9]|1[0-2])\.png$/);
      assert.deepEqual({ ...created, uuid: '', banner: '' }, {
        id: '1.20.1', type: 'OptiFine', name: 'Minecraft 1.20.1 OptiFine', uuid: '', banner: '',
        desc: 'OptiFine motoru ile güçlendirilmiş 1.20.1 sürümü özel profil.',
      });
      assert.deepEqual(await toast(s.page), { text: 'Minecraft 1.20.1 OptiFine profili başarıyla oluşturuldu!', type: 'success' });
      assert.equal(await s.page.evaluate(() => document.getElementById('add-version-overlay').style.display), 'none');

      await press(s.page, '#btn-add-version-modal');
      assert.deepEqual(await s.page.evaluate(() => [document.getElementById('add-version-search-input').value,
        document.querySelector('.add-ver-era-chip.active').dataset.era, document.querySelector('.add-ver-engine-card.active').dataset.engine]),
      ['', 'all', 'OptiFine']);
      await s.page.fill('#new-version-name-input', '  Hayatta Kalma  ');
      await press(s.page, '#btn-save-new-version');
      await waitFor(async () => (await rows(s.page)).length === 3, 'named row');
      assert.equal(store.list[2].name, 'Hayatta Kalma');
      assert.equal(await s.page.inputValue('#new-version-name-input'), '');

      await press(s.page, '#btn-add-version-modal');
      await press(s.page, '#add-version-overlay');
      assert.equal(await s.page.evaluate(() => document.getElementById('add-version-overlay').style.display), 'none', 'backdrop click closes');
    });
  });
});
