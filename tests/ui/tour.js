// Screenshot tour: one PNG per screen, for a reviewer to look at every screen of the page.
// Usage: node tour.js [output folder]   (default: build/ui-tour in the repository)
// Later front-end features add their screens to SCREENS.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, openPage, REPO, UI_DIR } = require('./support/harness');
const { FakeModrinth } = require('./support/modrinth');

const OUT = path.resolve(process.argv[2] || process.env.ZARNO_TOUR_DIR || path.join(REPO, 'build', 'ui-tour'));
const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const SESSION = { username: 'Deniz', token: 'tok', credits: '250', isOffline: false };

const PALETTES = [
  ['#38bdf8', 'gokyuzu-mavisi'], ['#facc15', 'pop-altin'], ['#10b981', 'zumrut-yesili'], ['#ff4d52', 'alev-kirmizisi'],
  ['#818cf8', 'discord-indigo'], ['#fb923c', 'neon-turuncu'], ['#a855f7', 'ametist-moru'], ['#ec4899', 'kiraz-cicegi'],
];

// CSS transitions run on real time, the page timers on the paused clock.
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const showSettingsPane = (page, key) => page.evaluate((k) => {
  document.getElementById('nav-tab-settings').click();
  const item = document.querySelector('.zarno-set-item[data-settab="' + k + '"]');
  document.querySelectorAll('.zarno-set-item').forEach((i) => i.classList.toggle('active', i === item));
  document.querySelectorAll('.settings-pane').forEach((p) => { p.style.display = p.id === 'setpane-' + k ? 'flex' : 'none'; });
  const crumb = document.getElementById('settings-active-breadcrumb');
  if (crumb && item) crumb.textContent = 'Ayarlar › ' + item.textContent.trim();
}, key);

// ---- Session, accounts and settings ----
const SAVED = [
  { username: 'Deniz', token: 't1', credits: '250', isOffline: false, uuid: '8667ba71-b85a-4004-af54-457a9734eed7' },
  { username: 'KaanYildiz', token: 't2', credits: '0', isOffline: false },
  { username: 'Ayse_Kaya', token: 't3', credits: '12', isOffline: false },
];
const SIGNED_IN = Object.assign({ 'zarno-session': SESSION, 'zarno-saved-accounts': SAVED }, ACCEPTED);
const JAVA_ANSWERS = {
  'list-java-runtimes': { success: true, runtimes: [
    { path: '/usr/lib/jvm/java-17-openjdk-amd64/bin/java', versionString: '17.0.13', vendor: 'Debian', majorVersion: 17, managed: false },
    { path: '/home/oyuncu/.morvadi/java/jdk-21.0.5+11/bin/java', versionString: '21.0.5', vendor: 'Eclipse Adoptium', majorVersion: 21, managed: true },
    { path: '/opt/zulu8/bin/java', versionString: '1.8.0_432', vendor: 'Azul Zulu', majorVersion: 8, managed: false },
  ] },
};
const STORAGE_ANSWERS = {
  'get-storage-stats': { success: true, totalBytes: 9019431321, reclaimableBytes: 385875968, cacheFiles: 42, cacheBytes: 314572800,
    leftoverFiles: 7, leftoverBytes: 71303168, instancesBytes: 4617089843, sharedBytes: 1932735283, assetsBytes: 1503238553, javaBytes: 966367641 },
};
const UPDATE_ANSWERS = {
  'check-for-updates': { success: true, updateAvailable: true, version: '2.8.0', currentVersion: '2.7.3', url: 'https://files.morvadi.example/ZarnoSetup',
    changeLog: 'Yeni sunucu merkezi ve hızlı bağlanma\nJava seçimi sürüme göre otomatik\nİndirmelerde yedek sunucu desteği' },
};
const clickSettingsPane = (page, key) => page.evaluate((k) => {
  document.getElementById('nav-tab-settings').click();
  document.querySelector('.zarno-set-item[data-settab="' + k + '"]').click();
}, key);
const SETTINGS_PANES = ['general', 'language', 'minecraft', 'ram', 'storage', 'accounts', 'apis', 'devopts', 'changelog'];

const SESSION_SCREENS = [
  { name: 'auth-sign-in', storage: Object.assign({ 'zarno-saved-accounts': SAVED, 'zarno-remember-me': 'true', 'zarno-login-user': 'Deniz' }, ACCEPTED) },
  { name: 'auth-sign-in-empty', storage: ACCEPTED, act: (page) => page.click('#do-login-btn') },
  {
    name: 'auth-register',
    storage: ACCEPTED,
    act: async (page) => {
      await page.click('#auth-tab-register');
      await page.fill('#register-username', 'Ayse_Kaya');
      await page.fill('#register-email', 'ayse@ornek.com');
      await page.fill('#register-password', 'bir');
      await page.fill('#register-password-confirm', 'iki');
      await page.click('#do-register-btn');
    },
  },
  { name: 'web-sso-dialog', storage: ACCEPTED, act: async (page) => { await page.evaluate(() => openWebSsoModal()); await page.fill('#web-sso-code-input', 'AB12CD34'); } },
  { name: 'account-popover', storage: SIGNED_IN, act: (page) => page.click('#account-dropdown-btn') },
  { name: 'account-manager', storage: SIGNED_IN, answers: { 'get-user-role': 'ZarnoVIP+' }, act: (page) => page.evaluate(() => openAccountManagerModal()) },
  { name: 'account-manager-add', storage: SIGNED_IN, act: (page) => page.evaluate(() => { openAccountManagerModal(); switchAccountManagerTab('add'); }) },
  ...SETTINGS_PANES.map((key) => ({
    name: 'settings-pane-' + key,
    storage: SIGNED_IN,
    answers: Object.assign({}, JAVA_ANSWERS, STORAGE_ANSWERS),
    act: async (page) => {
      await clickSettingsPane(page, key);
      if (key === 'changelog') await page.click('.changelog-entry__head');
    },
  })),
  { name: 'settings-search', storage: SIGNED_IN, act: async (page) => { await clickSettingsPane(page, 'general'); await page.fill('#settings-search-input', 'güncelleme'); } },
  { name: 'update-dialog', storage: SIGNED_IN, answers: UPDATE_ANSWERS, act: (page) => page.evaluate(() => performUpdateCheck({ manual: true })) },
];

// Shell screens are signed in, so the sign-in overlay does not cover them.
const SHELL = Object.assign({ 'zarno-session': SESSION }, ACCEPTED);

const SCREENS = [
  { name: 'shell-home', storage: SHELL },
  { name: 'eula-gate', storage: {} },
  ...PALETTES.map(([accent, slug]) => ({
    name: 'theme-' + slug,
    storage: Object.assign({ 'zarno-selected-accent': accent }, SHELL),
  })),
  { name: 'settings-appearance', storage: SHELL, act: (page) => showSettingsPane(page, 'hud') },
  {
    name: 'settings-appearance-custom',
    storage: Object.assign({ 'zarno-selected-accent': '#22d3ee', 'zarno-ui-font': 'Outfit' }, SHELL),
    act: async (page) => {
      await showSettingsPane(page, 'hud');
      await page.evaluate(() => { document.querySelector('.settings-main').scrollTop = 420; });
    },
  },
  {
    name: 'wallpaper-blurred',
    storage: Object.assign({ 'zarno-wallpaper-pref': 'assets/versions/9.png', 'zarno-bg-blur': '6', 'zarno-bg-brightness': '70' }, SHELL),
  },
  { name: 'view-versions', storage: SHELL, act: (page) => page.click('.nav-tab[data-tab="versions"]') },
  {
    name: 'view-game-console',
    storage: SHELL,
    act: (page) => page.evaluate(() => {
      document.querySelectorAll('.tab-view').forEach((v) => { v.classList.remove('active'); v.style.display = 'none'; });
      document.querySelectorAll('.nav-tab').forEach((t) => t.classList.remove('active'));
      const view = document.getElementById('view-game-running');
      view.classList.add('active');
      view.style.display = 'flex';
      document.getElementById('live-terminal-container').textContent =
        "['Zarno Network' sürümü başlatma süreci devrede...]\n[12:00:04] [main/INFO]: Loading Minecraft 26.2 with Fabric Loader\n[12:00:06] [Render thread/INFO]: Sodium yüklendi";
    }),
  },
  {
    name: 'confirm-dialog',
    storage: SHELL,
    act: (page) => page.evaluate(() => { showConfirm('Deniz adlı arkadaşınızı silmek istediğinize emin misiniz?', 'ARKADAŞI SİL'); }),
  },
  { name: 'toast', storage: SHELL, act: (page) => page.click('#btn-copy-ip') },
  {
    name: 'account-popover-and-drawer',
    storage: SHELL,
    act: (page) => page.evaluate(() => {
      document.getElementById('accounts-switcher-dropdown').style.display = 'block';
      openDrawer('friends-drawer');
    }),
  },
  // ---- Session, accounts and settings ----
  ...SESSION_SCREENS,
];

// Mods manager and gallery: the fake Modrinth, and screenshots stood in by the instance banners.
const MOD_INSTANCE = { id: '1.21.4', type: 'Sodium', name: 'Sodium PvP', uuid: 'inst_tour0001' };
const MOD_ANSWERS = {
  'get-installed-mods': ['sodium-fabric-0.6.0+mc1.21.4.jar', 'lithium-fabric-0.15.0.jar', 'modmenu-13.0.0.jar',
    'iris-fabric-1.8.1.jar.disabled', 'entityculling-fabric-1.7.2.jar', 'ferritecore-7.1.1-fabric.jar'],
  'get-instance-assets': ({ assetType }) => (assetType === 'shader' ? ['bsl-shaders_v10.zip', 'ComplementaryUnbound_r5.2.zip.disabled'] : ['Faithful 32x - 1.21.4.zip']),
  'check-mod-updates': { success: true, checkedCount: 6, updates: [{ currentFilename: 'lithium-fabric-0.15.0.jar' }, { currentFilename: 'modmenu-13.0.0.jar' }] },
  'get-screenshots': ['3', '6', '8', '9', '11', '2'].map((n, i) => ({
    url: 'http://zarevuvo.localhost/local-file?path=' + encodeURIComponent('/home/oyuncu/.morvadi/screenshots/' + n + '.png'),
    filename: '2026-08-0' + (i + 1) + '_21.14.0' + i + '.png',
  })),
};
const LOCAL_FILES = {
  match: /^http:\/\/zarevuvo\.localhost\/local-file\?/,
  handle: (route, url) => route.fulfill({ status: 200, contentType: 'image/png',
    body: fs.readFileSync(path.join(UI_DIR, 'assets', 'versions', path.basename(new URL(url).searchParams.get('path'))))}),
};
const openMods = (tab, instance = MOD_INSTANCE) => async (page) => {
  await page.evaluate((inst) => openModManagerModal(inst), instance);
  if (tab) await page.click('[data-mods-tab="' + tab + '"]');
  await pause(1500);
};
const MOD_SCREEN = { storage: SHELL, answers: MOD_ANSWERS, modrinth: true };
const MOD_SCREENS = [
  { name: 'mods-installed', act: openMods(null) },
  { name: 'mods-modrinth', act: openMods('modrinth') },
  { name: 'mods-shaders', act: openMods('shaders') },
  { name: 'mods-resourcepacks', act: openMods('resourcepacks') },
  { name: 'mods-protected-pack', act: openMods(null, { id: '26.2', type: 'Sodium', name: 'Zarno Pack', uuid: 'zarno-pack-default', locked: true }) },
  {
    name: 'mods-optifine-empty',
    answers: Object.assign({}, MOD_ANSWERS, { 'get-installed-mods': [], 'check-mod-updates': { success: true, checkedCount: 0, updates: [] } }),
    act: openMods(null, { id: '1.20.1', type: 'OptiFine', name: 'OptiFine 1.20.1', uuid: 'inst_tour0002' }),
  },
  { name: 'gallery-screenshots', act: async (page) => { await page.evaluate(() => openGalleryDrawer('screenshots')); await pause(1500); } },
  { name: 'gallery-skins', act: async (page) => { await page.evaluate(() => openGalleryDrawer('skins')); await pause(1000); } },
  {
    name: 'gallery-lightbox',
    act: async (page) => {
      await page.evaluate(() => openGalleryDrawer('screenshots'));
      await page.click('.shot-thumb:nth-child(2)');
      await pause(1000);
    },
  },
].map((screen) => Object.assign({}, MOD_SCREEN, screen));
SCREENS.push(...MOD_SCREENS);

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  const browser = await launchBrowser();
  const problems = [];
  try {
    // ZARNO_TOUR_ONLY=<regular expression> limits the tour to the screens whose names match.
    const only = process.env.ZARNO_TOUR_ONLY ? new RegExp(process.env.ZARNO_TOUR_ONLY) : null;
    for (const screen of SCREENS.filter((sc) => !only || only.test(sc.name))) {
      const modrinth = screen.modrinth ? new FakeModrinth() : null;
      const routes = modrinth ? modrinth.routes.concat([LOCAL_FILES]) : [];
      const s = await openPage(browser, { storage: screen.storage, answers: screen.answers, routes });
      try {
        await s.page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
        await s.settle();
        if (screen.act) await screen.act(s.page);
        await s.tick(50);
        await pause(600);
        const file = path.join(OUT, screen.name + '.png');
        await s.page.screenshot({ path: file });
        console.log('tour: ' + file);
      } finally {
        await s.close().catch((err) => problems.push(screen.name + ': ' + err.message));
      }
    }
  } finally {
    await browser.close();
  }
  if (problems.length) throw new Error(problems.join('\n'));
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
