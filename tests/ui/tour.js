// Screenshot tour: one PNG per screen, for a reviewer to look at every screen of the page.
// Usage: node tour.js [output folder] [part k/n]   (default: build/ui-tour in the repository, the whole tour)
// Later front-end features add their screens to SCREENS. A screen marked samePage is shot on the page
// of the screen before it (no new page start): its act must bring the page to its screen both from
// there and from a fresh page, with the same storage, answers and routes.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { launchBrowser, openPage, loadJsonFixture, finishAnimations, NETWORK, REPO, UI_DIR } = require('./support/harness');
const { FakeModrinth } = require('./support/modrinth');

const OUT = path.resolve(process.argv[2] || process.env.ZARNO_TOUR_DIR || path.join(REPO, 'build', 'ui-tour'));
const ACCEPTED = { 'zarno-eula-accepted': 'true' };
const SESSION = { username: 'Deniz', token: 'tok', credits: '250', isOffline: false };

const PALETTES = [
  ['#38bdf8', 'gokyuzu-mavisi'], ['#facc15', 'pop-altin'], ['#10b981', 'zumrut-yesili'], ['#ff4d52', 'alev-kirmizisi'],
  ['#818cf8', 'discord-indigo'], ['#fb923c', 'neon-turuncu'], ['#a855f7', 'ametist-moru'], ['#ec4899', 'kiraz-cicegi'],
];

const TOUR_INSTANCES = {
  'get-custom-instances': [
    { id: '26.2', type: 'Sodium', name: 'Zarno Pack', banner: 'assets/versions/1.png', uuid: 'zarno-pack-default', locked: true,
      desc: 'Özel Zarno Edition (zarno-26.2) sürümü. ModMenü, mods klasörü ve kaynak paketi müdahalesine kapalıdır.' },
    { id: '1.20.1', type: 'OptiFine', name: 'PvP Kurulumu', banner: 'assets/versions/11.png', uuid: 'inst_ab12cd34',
      desc: 'OptiFine motoru ile güçlendirilmiş 1.20.1 sürümü özel profil.' },
    { id: '1.21.4', type: 'Sodium', name: 'Yaratıcı Dünyam', banner: 'assets/versions/6.png', uuid: 'inst_q1w2e3r4',
      desc: 'Sodium motoru ile güçlendirilmiş 1.21.4 sürümü özel profil.' },
    { id: '1.8.9', type: 'Vanilla', name: 'Klasik PvP', banner: 'assets/versions/8.png', uuid: 'inst_zz99yy88' },
  ],
};
const TOUR_LOG = [
  ['data', '[12:00:01] [main/INFO]: Loading Minecraft 26.2 with Fabric Loader 0.16.14'],
  ['data', '[12:00:02] [main/INFO]: Loading 38 mods:\n\t- fabricloader 0.16.14\n\t- sodium 0.6.13\n\t- zarno-core 2.7.3'],
  ['data', '[12:00:03] [main/WARN]: Mod resource pack "morvadi" uses an older pack format'],
  ['data', '[12:00:04] [Render thread/INFO]: Setting user: Deniz'],
  ['data', '[12:00:05] [Render thread/DEBUG]: GL caps: OpenGL 4.6 (Mesa)'],
  ['data', '[12:00:06] [Render thread/INFO]: Sodium renderer initialised'],
  ['data', '[12:00:07] [Render thread/INFO]: Connecting to ' + 'play.morvadi.example, 25565'],
  ['error', '[12:00:08] [Render thread/ERROR]: Failed to load skin texture for Steve'],
  ['data', '[12:00:09] [Render thread/INFO]: [CHAT] Zarno Network\'e hoş geldin!'],
];
const TOUR_CRASH = {
  success: true,
  log: '[12:04:11] [Render thread/ERROR]: Unreported exception thrown!\njava.lang.OutOfMemoryError: Java heap space\n\tat net.minecraft.client.renderer.LevelRenderer.compileSections(LevelRenderer.java:1842)\n\tat net.minecraft.client.Minecraft.runTick(Minecraft.java:1290)',
  diagnosis: {
    category: 'ram', title: 'Oyun belleği yetersiz kaldı', severity: 'critical', culprit: 'Java Heap (4 GB)',
    summary: 'Minecraft kendisine ayrılan belleğin tamamını kullandı ve kapandı. Yüksek görüş mesafesi ve çok sayıda mod belleği hızla doldurabilir.',
    solutions: ['Ayrılan RAM miktarını 2 GB artırın.', 'Görüş mesafesini 12 parçaya düşürün.', 'Kullanmadığınız kaynak paketlerini kapatın.'],
    quickFixAction: 'increase-ram', quickFixLabel: 'RAM\'i 6 GB Yap',
    logPath: '/home/oyuncu/.morvadi/logs/latest.log', crashReportPath: '/home/oyuncu/.morvadi/crash-reports/crash-2026-08-03_12.04.11-client.txt',
    keyLines: ['java.lang.OutOfMemoryError: Java heap space', '\tat net.minecraft.client.renderer.LevelRenderer.compileSections'],
  },
};
const TOUR_STATS = {
  totalPlaytimeMinutes: 1985, sessionsCount: 23, activeDays: ['2026-07-28', '2026-07-29', '2026-07-31', '2026-08-01', '2026-08-02', '2026-08-03'],
  versionStats: {},
  topVersions: [
    { versionName: 'Zarno Network', instanceId: '26.2-Sodium-zarno-pack-default', totalMinutes: 1540, sessionsCount: 17, lastPlayedAt: '03.08.2026 11:20' },
    { versionName: 'PvP Kurulumu', instanceId: '1.20.1-OptiFine-inst_ab12cd34', totalMinutes: 330, sessionsCount: 4, lastPlayedAt: '01.08.2026 21:05' },
    { versionName: 'Yaratıcı Dünyam', instanceId: '1.21.4-Sodium-inst_q1w2e3r4', totalMinutes: 115, sessionsCount: 2, lastPlayedAt: '29.07.2026 18:40' },
  ],
  recentSessions: [
    { versionName: 'Zarno Network', startedAt: '03.08.2026 10:05', durationMinutes: 75 },
    { versionName: 'Zarno Network', startedAt: '02.08.2026 20:30', durationMinutes: 142 },
    { versionName: 'PvP Kurulumu', startedAt: '01.08.2026 19:10', durationMinutes: 115 },
  ],
  liveSession: { versionName: 'Zarno Network', elapsedMinutes: 18 },
};

// A game in progress with in-game telemetry; the figures wander a little from poll to poll.
let tourPerfTick = 0;
function tourPerfSample() {
  tourPerfTick += 1;
  const wave = Math.sin(tourPerfTick / 3);
  return {
    gameRunning: true, gamePid: 48213, gameRamMb: Math.round(3300 + 260 * wave + tourPerfTick * 8), gameCpuPct: 31.4 + 6 * wave, uptimeSec: 1325 + tourPerfTick,
    sysRamUsedMb: 9830, sysRamTotalMb: 16384, sysCpuPct: 24.6, cpuCores: 8, inGameActive: true,
    inGameFps: Math.round(132 + 22 * wave + (tourPerfTick % 4) * 3), heapUsedMb: 2140, heapMaxMb: 4096, inGamePingMs: 38, inGameServer: 'play.morvadi.example',
  };
}

// Forty polls; the clock jumps between them, so the 3D viewer behind draws one frame per poll.
async function openPerfDrawer(page, skip) {
  await page.click('#perf-header-pill');
  for (let i = 0; i < 40; i++) await skip(1200);
}

// The events of one launch as the native pipeline sends them.
async function replayLaunch(page, host, tick) {
  await page.click('#play-btn');
  await tick(10);
  for (const text of ['Sürüm dosyaları hazırlanıyor...', 'Zarno Edition çekirdeği ve koruma modülleri doğrulanıyor...', 'Java kontrol ediliyor...']) {
    await host.emit('launch-status-update', text);
  }
  await host.emit('launch-progress', { type: 'assets', task: 2170, total: 2170 });
  await host.emit('launch-status-update', 'OYUN BAŞLATILDI');
  for (const [type, text] of TOUR_LOG) await host.emit('game-log', { type, text });
}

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
  { name: 'web-sso-dialog', storage: ACCEPTED, act: async (page) => { await page.evaluate(() => zarno.openWebSsoModal()); await page.fill('#web-sso-code-input', 'AB12CD34'); } },
  { name: 'account-popover', storage: SIGNED_IN, act: (page) => page.click('#account-dropdown-btn') },
  { name: 'account-manager', storage: SIGNED_IN, answers: { 'get-user-role': 'ZarnoVIP+' }, act: (page) => page.evaluate(() => zarno.openAccountManagerModal()) },
  { name: 'account-manager-add', storage: SIGNED_IN, answers: { 'get-user-role': 'ZarnoVIP+' }, samePage: true, act: (page) => page.evaluate(() => { zarno.openAccountManagerModal(); zarno.switchAccountManagerTab('add'); }) },
  ...SETTINGS_PANES.map((key, i) => ({
    name: 'settings-pane-' + key,
    storage: SIGNED_IN,
    answers: Object.assign({}, JAVA_ANSWERS, STORAGE_ANSWERS),
    samePage: i > 0,
    act: async (page) => {
      await clickSettingsPane(page, key);
      if (key === 'changelog') await page.click('.changelog-entry__head');
    },
  })),
  {
    name: 'settings-search',
    storage: SIGNED_IN,
    answers: Object.assign({}, JAVA_ANSWERS, STORAGE_ANSWERS),
    samePage: true,
    act: async (page) => { await clickSettingsPane(page, 'general'); await page.fill('#settings-search-input', 'güncelleme'); },
  },
  { name: 'update-dialog', storage: SIGNED_IN, answers: UPDATE_ANSWERS, act: (page) => page.evaluate(() => zarno.performUpdateCheck({ manual: true })) },
];

// Shell screens are signed in, so the sign-in overlay does not cover them.
const SHELL = Object.assign({ 'zarno-session': SESSION }, ACCEPTED);
// Social screens: a signed-in user with friends, requests, a conversation and the shoutbox.
const SOCIAL_SESSION = Object.assign({ 'zarno-session': SESSION, 'zarno-custom-status': 'Skyblock adasında' }, ACCEPTED);
const minutesAgo = (m) => new Date(Date.parse('2026-08-03T09:00:00Z') - m * 60000).toISOString();
const SOCIAL_ANSWERS = {
  'get-friends': {
    success: true,
    friends: [
      { username: 'Şule', status: 'online', role: 'VIP', unreadCount: 2, activity: 'server', serverName: 'Survival' },
      { username: 'Ceren', status: 'online', activity: 'game' },
      { username: 'ali', status: 'away', activity: 'menu' },
      { username: 'Kuzey', status: 'online', activity: 'menu' },
      { username: 'Zeynep', status: 'offline', lastSeen: minutesAgo(35) },
      { username: 'Emre', status: 'offline', lastSeen: minutesAgo(60 * 26) },
    ],
    requests: [{ id: 7, fromUsername: 'Mert' }],
    pendingInvites: [],
  },
  'get-blocked-users': { success: true, blockedUsers: ['Troll'] },
  'get-messages': {
    success: true,
    messages: [
      { id: 1, sender: 'Şule', text: 'Selam! Akşam survival etkinliğine geliyor musun?', time: minutesAgo(14), is_read: true, reactions: [] },
      { id: 2, sender: 'Deniz', text: 'Tabii, 9 gibi girerim 🎮', time: minutesAgo(13), is_read: true, reactions: [{ emoji: '🎉', count: 1, reactedByMe: false }] },
      { id: 3, sender: 'Şule', text: '[INVITE:zarno]', time: minutesAgo(12), is_read: true, reactions: [] },
      { id: 4, sender: 'Şule', text: 'https://media.tenor.com/zarno/dans.gif', time: minutesAgo(11), is_read: true, reactions: [{ emoji: '😂', count: 2, reactedByMe: true }] },
      { id: 5, sender: 'Deniz', text: 'Geliyorum, bekle beni!', time: minutesAgo(2), is_read: false, reactions: [] },
    ],
  },
  'get-shoutbox-messages': {
    success: true,
    messages: [
      { id: 1, username: 'Kuzey', message: 'Bu akşam 21:00\'de survival etkinliği var, kaçırmayın!', created_at: minutesAgo(30) },
      { id: 2, username: 'Şule', message: 'Takım arıyorum, Skyblock için 2 kişi lazım 🏝️', created_at: minutesAgo(21) },
      { id: 3, username: 'Deniz', message: 'Ben varım Şule 👋', created_at: minutesAgo(20) },
      { id: 4, username: 'Ceren', message: 'Yeni sezon ödülleri çok iyi olmuş 🔥', created_at: minutesAgo(8) },
      { id: 5, username: 'ali', message: 'gg herkese', created_at: minutesAgo(3) },
    ],
  },
};
const GIF_ROUTE = [{ match: /^https:\/\/media\.tenor\.com\//, body: fs.readFileSync(path.join(REPO, 'ui', 'wallpaper-pop.jpg')), type: 'image/jpeg' }];

const SCREENS = [
  { name: 'shell-home', storage: SHELL },
  { name: 'eula-gate', storage: {} },
  ...PALETTES.map(([accent, slug], i) => ({
    name: 'theme-' + slug,
    storage: SHELL,
    samePage: i > 0,
    // The palette tokens as the page's first script writes them from the stored accent.
    act: (page) => page.evaluate((color) => zarno.writePaletteTokens(color, ''), accent),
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
  // Versions and instances, launch and console, diagnostics.
  { name: 'view-versions', storage: SIGNED_IN, answers: TOUR_INSTANCES, act: (page) => page.click('.nav-tab[data-tab="versions"]') },
  {
    name: 'add-version-dialog',
    storage: SIGNED_IN,
    answers: TOUR_INSTANCES,
    samePage: true,
    act: async (page) => {
      await page.click('.nav-tab[data-tab="versions"]');
      await page.click('#btn-add-version-modal');
      await page.click('.add-ver-choice[data-id="1.20.1"]');
    },
  },
  {
    name: 'view-versions-custom-profile',
    storage: Object.assign({ 'zarno-selected-version': '1.20.1-OptiFine-inst_ab12cd34' }, SIGNED_IN),
    answers: TOUR_INSTANCES,
    act: (page) => page.click('.nav-tab[data-tab="versions"]'),
  },
  { name: 'home-version-picker', storage: SIGNED_IN, answers: TOUR_INSTANCES, act: (page) => page.click('#home-version-picker-btn') },
  { name: 'view-game-console', storage: SIGNED_IN, answers: TOUR_INSTANCES, act: (page, host, tick) => replayLaunch(page, host, tick) },
  {
    name: 'launch-downloading',
    storage: SIGNED_IN,
    answers: TOUR_INSTANCES,
    act: async (page, host, tick) => {
      await replayLaunch(page, host, tick);
      await page.click('#live-back-home-btn');
      await host.emit('launch-progress', { type: 'assets', task: 1240, total: 2170 });
    },
  },
  {
    name: 'crash-dialog',
    storage: SIGNED_IN,
    answers: Object.assign({ 'analyze-crash-log': TOUR_CRASH }, TOUR_INSTANCES),
    act: async (page, host, tick) => {
      await replayLaunch(page, host, tick);
      await host.emit('launch-closed', 1);
    },
  },
  {
    name: 'crash-dialog-on-demand',
    storage: SIGNED_IN,
    act: async (page) => {
      await page.click('#perf-header-pill');
      await page.click('#btn-open-crash-analyzer');
    },
  },
  { name: 'perf-drawer', storage: SIGNED_IN, answers: { 'get-live-perf': tourPerfSample }, act: (page, host, tick, skip) => openPerfDrawer(page, skip) },
  { name: 'playtime-stats', storage: SIGNED_IN, answers: { 'get-play-stats': TOUR_STATS }, act: (page) => page.click('#home-playtime-chip-btn') },
  {
    name: 'confirm-dialog',
    storage: SHELL,
    act: (page) => page.evaluate(() => { zarno.showConfirm('Deniz adlı arkadaşınızı silmek istediğinize emin misiniz?', 'ARKADAŞI SİL'); }),
  },
  { name: 'toast', storage: SHELL, act: (page) => page.click('#btn-copy-ip') },
  {
    name: 'account-popover-and-drawer',
    storage: SHELL,
    act: (page) => page.evaluate(() => {
      document.getElementById('accounts-switcher-dropdown').style.display = 'block';
      zarno.openDrawer('friends-drawer');
    }),
  },
  // ---- Session, accounts and settings ----
  ...SESSION_SCREENS,
  { name: 'social-friends-drawer', storage: SOCIAL_SESSION, answers: SOCIAL_ANSWERS, act: (page) => page.click('#friends-toggle-btn') },
  {
    name: 'social-chat',
    storage: SOCIAL_SESSION,
    answers: SOCIAL_ANSWERS,
    routes: GIF_ROUTE,
    act: (page) => page.evaluate(() => zarno.openChat('Şule', 'online', 'VIP')),
  },
  {
    name: 'social-emoji-picker',
    storage: SOCIAL_SESSION,
    answers: SOCIAL_ANSWERS,
    routes: GIF_ROUTE,
    samePage: true,
    act: async (page) => {
      await page.evaluate(() => zarno.openChat('Şule', 'online', 'VIP'));
      await page.click('#emoji-toggle-btn');
    },
  },
  { name: 'social-shoutbox', storage: SOCIAL_SESSION, answers: SOCIAL_ANSWERS, act: (page) => page.click('#shoutbox-toggle-btn') },
  {
    name: 'social-invite-toast',
    storage: SOCIAL_SESSION,
    answers: Object.assign({}, SOCIAL_ANSWERS, {
      'get-friends': Object.assign({}, SOCIAL_ANSWERS['get-friends'], { pendingInvites: [{ id: 9, fromUsername: 'Şule', serverName: 'survival.morvadi.example' }] }),
    }),
  },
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
  await page.evaluate((inst) => zarno.openModManagerModal(inst), instance);
  if (tab) await page.click('[data-mods-tab="' + tab + '"]');
  await pause(1500);
};
const MOD_SCREEN = { storage: SHELL, answers: MOD_ANSWERS, modrinth: true };
// The mods manager screens share one page and the gallery screens another (the drawer is shot over the
// home screen, not over the manager); the empty OptiFine profile has answers of its own.
const MOD_SCREENS = [
  { name: 'mods-installed', act: openMods(null) },
  { name: 'mods-modrinth', act: openMods('modrinth') },
  { name: 'mods-shaders', act: openMods('shaders') },
  { name: 'mods-resourcepacks', act: openMods('resourcepacks') },
  { name: 'mods-protected-pack', act: openMods(null, { id: '26.2', type: 'Sodium', name: 'Zarno Pack', uuid: 'zarno-pack-default', locked: true }) },
  { name: 'gallery-screenshots', samePage: false, act: async (page) => { await page.evaluate(() => zarno.openGalleryDrawer('screenshots')); await pause(1500); } },
  { name: 'gallery-skins', act: async (page) => { await page.evaluate(() => zarno.openGalleryDrawer('skins')); await pause(1000); } },
  {
    name: 'gallery-lightbox',
    act: async (page) => {
      await page.evaluate(() => zarno.openGalleryDrawer('screenshots'));
      await page.click('.shot-thumb:nth-child(2)');
      await pause(1000);
    },
  },
  {
    name: 'mods-optifine-empty',
    samePage: false,
    answers: Object.assign({}, MOD_ANSWERS, { 'get-installed-mods': [], 'check-mod-updates': { success: true, checkedCount: 0, updates: [] } }),
    act: openMods(null, { id: '1.20.1', type: 'OptiFine', name: 'OptiFine 1.20.1', uuid: 'inst_tour0002' }),
  },
].map((screen, i) => Object.assign({ samePage: i > 0 }, MOD_SCREEN, screen));
SCREENS.push(...MOD_SCREENS);

// Profile, realms, leaderboards and the servers hub with the mock host's answers.
const PROFILE_ANSWERS = {
  'get-survival-profile': loadJsonFixture('survival-profile.json'),
  'get-survival-leaderboards': loadJsonFixture('survival-leaderboard.json'),
};
const openProfile = (tab, realm) => (page) => page.evaluate(([t, r]) => {
  zarno.openSurvivalProfileModal(t);
  if (r) zarno.selectServerStatsRealm(r);
}, [tab, realm]);
const FAVOURITES = [
  { id: 'zarno', name: 'Zarno Network', host: NETWORK.ZARNO_GAME_HOST, port: 25565, pinned: true },
  { id: 'srv-1', name: 'Arkadaşlarla Survival', host: 'mc.example.net', port: 25570, pinned: false },
  { id: 'srv-2', name: 'Uzak Sunucu', host: 'far.example.net', port: 25565, pinned: false },
  { id: 'srv-3', name: 'Eski Sunucu', host: 'old.example.net', port: 25565, pinned: false },
];
const PINGS = {
  [NETWORK.ZARNO_GAME_HOST]: { online: true, latencyMs: 28, motd: 'Zarno Network · Sezon 4 başladı!', playersOnline: 137, playersMax: 500 },
  'mc.example.net': { online: true, latencyMs: 96, motd: 'Hafta sonu etkinliği', playersOnline: 6, playersMax: 20 },
  'far.example.net': { online: true, latencyMs: 182, motd: '', playersOnline: 41, playersMax: 100 },
};
const HUB_ANSWERS = {
  'get-favorite-servers': { servers: FAVOURITES },
  'ping-mc-server': (arg) => PINGS[arg.host] || { online: false, latencyMs: -1, error: 'Sunucuya ulaşılamadı' },
};
SCREENS.push(
  { name: 'home-dashboard', storage: SIGNED_IN, answers: HUB_ANSWERS },
  { name: 'servers-hub', storage: SIGNED_IN, answers: HUB_ANSWERS, samePage: true, act: (page) => page.click('#servers-hub-toggle-btn') },
  { name: 'profile-overview', storage: SIGNED_IN, answers: PROFILE_ANSWERS, act: openProfile('overview') },
  { name: 'profile-realms', storage: SIGNED_IN, answers: PROFILE_ANSWERS, samePage: true, act: openProfile('servers') },
  { name: 'profile-realm-duels', storage: SIGNED_IN, answers: PROFILE_ANSWERS, samePage: true, act: openProfile('servers', 'duels') },
  { name: 'profile-leaderboards', storage: SIGNED_IN, answers: PROFILE_ANSWERS, samePage: true, act: openProfile('leaderboards') },
  { name: 'profile-history', storage: SIGNED_IN, answers: PROFILE_ANSWERS, samePage: true, act: openProfile('history') },
);

// The page settles as in the tests (splash gone, answers delivered), but in 100 ms jumps: the 3D skin
// viewers draw in software WebGL on every animation frame the clock runs, 20 frames instead of 120.
async function settleInJumps(s) {
  for (let i = 0; i < 20; i++) await s.skip(100);
}

// What a page is opened with, as text (answer functions and route patterns by their source).
const pageSetup = (screen) => JSON.stringify([screen.storage, screen.answers, screen.routes, !!screen.modrinth],
  (key, value) => (typeof value === 'function' || value instanceof RegExp ? String(value) : value));

// The screens in runs that share one page: each run starts with a screen not marked samePage.
function pageRuns(screens) {
  const runs = [];
  for (const screen of screens) {
    if (!screen.samePage || !runs.length) { runs.push([screen]); continue; }
    if (pageSetup(screen) !== pageSetup(runs.at(-1)[0])) throw new Error(screen.name + ': samePage with another page setup');
    runs.at(-1).push(screen);
  }
  return runs;
}

// ZARNO_TOUR_ONLY=<regular expression> limits the tour to the screens whose names match; a part
// "k/n" (third argument) takes every n-th run of screens from the k-th, so pieces of the tour run
// side by side.
function chosenRuns(part) {
  const only = process.env.ZARNO_TOUR_ONLY ? new RegExp(process.env.ZARNO_TOUR_ONLY) : null;
  const [k, n] = (part || '1/1').split('/').map(Number);
  if (!(n >= 1 && k >= 1 && k <= n)) throw new Error('tour part must be k/n: ' + part);
  return pageRuns(SCREENS).filter((run, i) => i % n === k - 1)
    .map((run) => run.filter((sc) => !only || only.test(sc.name))).filter((run) => run.length);
}

async function main() {
  fs.mkdirSync(OUT, { recursive: true });
  const browser = await launchBrowser();
  const problems = [];
  let session = null;
  // Opens the run's page, in the last run's context unless that run changed the context.
  const startPage = async (options) => {
    if (session && session.reusableFor(options)) {
      await session.reopen(options);
    } else {
      if (session) await session.close().catch((err) => problems.push(err.message));
      session = await openPage(browser, options);
      await session.grant(['clipboard-read', 'clipboard-write']);
    }
    await settleInJumps(session);
  };
  try {
    for (const run of chosenRuns(process.argv[3])) {
      const first = run[0];
      const modrinth = first.modrinth ? new FakeModrinth() : null;
      const routes = modrinth ? modrinth.routes.concat([LOCAL_FILES]) : first.routes || [];
      const options = { storage: first.storage, answers: first.answers, routes, libraries: 'all' };
      for (const screen of run) {
        try {
          if (screen === first || !session) await startPage(options);
          const s = session;
          if (screen.act) await screen.act(s.page, s.host, s.tick, s.skip);
          await s.tick(50);
          await finishAnimations(s.page);
          await pause(150);
          const file = path.join(OUT, screen.name + '.png');
          await s.page.screenshot({ path: file });
          console.log('tour: ' + file);
          s.check();
        } catch (err) {
          problems.push(screen.name + ': ' + err.message);
          if (session) await session.close().catch(() => {});
          session = null;
        }
      }
    }
  } finally {
    if (session) await session.close().catch((err) => problems.push(err.message));
    await browser.close();
  }
  if (problems.length) throw new Error(problems.join('\n'));
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
