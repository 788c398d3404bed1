// Page test harness: Debian's Chromium driven by playwright-core, the ui/ folder served under the
// launcher's page origin (by a local proxy server, support/page_server.js), the bridge script over a
// recording mock of the native host, every outside request answered from a fixture or failing the
// test, a fixed clock and the Turkish locale.
// A page runner keeps one browser context per test file and reopens the page in it for each test
// (storage, host, routes and clock reset), which costs a fraction of a new context.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const { startPageServer } = require('./page_server');

const REPO = path.resolve(__dirname, '..', '..', '..');
const UI_DIR = path.join(REPO, 'ui');
const FIXTURES = path.join(__dirname, '..', 'fixtures');
const NODE_MODULES = path.join(__dirname, '..', 'node_modules');

// The launcher answers the page under this origin (the asset server accepts it as a prefix, and the
// bridge treats its host as the app's own); a proxy only sees http(s), and *.localhost is a secure
// context, like the launcher's own scheme.
const ORIGIN = 'http://zarevuvo.localhost';
const PAGE_URL = ORIGIN + '/index.html';

// The libraries the launcher serves with the page (ui/assets/libs): the icon font and the 3D skin
// viewer, each with the npm package its files come from.
const LIBRARIES = {
  icons: { path: '/assets/libs/fontawesome/', npm: '@fortawesome/fontawesome-free' },
  viewer: { path: '/assets/libs/skinview3d/', npm: 'skinview3d' },
};
// Which of them a page gets (the option "libraries"). The 3D viewer only where a test asks for it:
// it draws every animation frame in software WebGL while a test advances the clock.
const LIBRARY_SETS = { icons: ['icons'], all: ['icons', 'viewer'], none: [] };

// An empty page of the same origin, where storage is reset between two tests.
const BLANK_PATH = '/__blank.html';

// Public services the page may reach, answered from fixtures.
const OUTSIDE_FIXTURES = [
  { match: /^https:\/\/minotar\.net\/skin\//, file: 'skin.png', type: 'image/png' },
  { match: /^https:\/\/minotar\.net\//, file: 'avatar.png', type: 'image/png' },
  { match: /^https:\/\/api\.mcsrvstat\.us\/2\//, file: 'status-players.json', type: 'application/json' },
  { match: /^https:\/\/api\.mcstatus\.io\/v2\/status\//, file: 'status-list.json', type: 'application/json' },
  { match: /^https:\/\/morvadi\.example\/uploads\/capes\//, file: 'avatar.png', type: 'image/png' },
];

// 3 August 2026, 12:00 in Istanbul.
const FIXED_TIME = new Date('2026-08-03T09:00:00Z');

const MIME = {
  '.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.js': 'application/javascript; charset=utf-8', '.json': 'application/json; charset=utf-8',
  '.png': 'image/png', '.jpg': 'image/jpeg', '.jpeg': 'image/jpeg', '.webp': 'image/webp', '.gif': 'image/gif',
  '.ico': 'image/x-icon', '.svg': 'image/svg+xml', '.woff2': 'font/woff2', '.woff': 'font/woff', '.ttf': 'font/ttf',
};

function mimeOf(file) { return MIME[path.extname(file).toLowerCase()] || 'application/octet-stream'; }

// The launcher's bridge script as the build generates it (its api comes from the channel table),
// called the way the host calls it (the test host's ipc channel is in place first, so the script uses it).
const BRIDGE_SCRIPT = process.env.ZARNO_BRIDGE_SCRIPT || path.join(REPO, 'build', 'generated', 'page_channels', 'bridge_script.js');

function bridgeScriptSource() {
  const script = fs.readFileSync(BRIDGE_SCRIPT, 'utf8').trim().replace(/;$/, '');
  const host = { protocol: new URL(ORIGIN).protocol, key: 'page-tests', webMapAddress: new URL(NETWORK.ZARNO_MAP_ORIGIN).host + ':8123' };
  return script + '(' + JSON.stringify(host) + ');\n';
}

// The build's default network values (cmake/network_config.cmake), for the page's config.json.
const NETWORK = Object.fromEntries(
  [...fs.readFileSync(path.join(REPO, 'cmake', 'network_config.cmake'), 'utf8').matchAll(/set\((ZARNO_[A-Z_]+) "([^"]*)" CACHE/g)]
    .map((m) => [m[1], m[2]]));

// config.json is configured by the build from config.json.in; the harness fills it the same way.
function configuredUiFile(file) {
  const template = file + '.in';
  if (fs.existsSync(file) || !fs.existsSync(template)) return null;
  return fs.readFileSync(template, 'utf8').replace(/@(ZARNO_[A-Z_]+)@/g, (all, name) => NETWORK[name] ?? all);
}

function readFixture(name) { return fs.readFileSync(path.join(FIXTURES, name)); }
function loadJsonFixture(name) { return JSON.parse(readFixture(name).toString('utf8')); }

// A file under root for a URL path, or null when it would leave root or does not exist.
function fileUnder(root, urlPath) {
  let rel;
  try { rel = decodeURIComponent(urlPath).replace(/^\/+/, ''); } catch (e) { return null; }
  if (!rel || rel.split('/').includes('..')) return null;
  const file = path.join(root, rel);
  return file.startsWith(root + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile() ? file : null;
}

// Debian's headless shell when installed: the same engine without the desktop browser around it,
// which costs a page start a good part less processor time.
const CHROMIUM_BINARIES = ['/usr/bin/chromium-headless-shell', '/usr/bin/chromium'];

function chromiumBinary() {
  return process.env.ZARNO_CHROMIUM || CHROMIUM_BINARIES.find((file) => fs.existsSync(file)) || CHROMIUM_BINARIES.at(-1);
}

async function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumBinary(),
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--font-render-hinting=none'],
  });
}

// Recording stand-in for the native host: keeps every posted message, answers invokes from the
// scenario (a value, a function of the arguments, or HOLD to keep the promise pending) and pushes
// events the way the launcher does (the same script texts).
const HOLD = Symbol('hold');

class MockHost {
  constructor(page, answers) {
    this.page = page;
    this.answers = Object.assign({}, loadJsonFixture('host-answers.json'), answers);
    this.messages = [];
    this.held = new Map();
    this.failures = [];
  }

  async receive(text) {
    let msg;
    try { msg = JSON.parse(text); } catch (e) { this.failures.push('unparsable message: ' + text); return; }
    this.messages.push(msg);
    if (msg.kind !== 'invoke') return;
    const answer = Object.prototype.hasOwnProperty.call(this.answers, msg.channel) ? this.answers[msg.channel] : null;
    if (answer === HOLD) { this.held.set(msg.id, msg); return; }
    const result = typeof answer === 'function' ? await answer(...(msg.args || [])) : answer;
    await this.resolve(msg.id, result);
  }

  async resolve(id, result) {
    this.held.delete(id);
    const script = 'if (window.__zarnoResolveRpc) { window.__zarnoResolveRpc(' + id + ', ' + JSON.stringify(result ?? null) + '); }';
    await this.page.evaluate(script).catch(() => {});
  }

  async emit(name, payload) {
    const script = 'if (window.__zarnoEmit) { window.__zarnoEmit(' + JSON.stringify(name) + ', ' + JSON.stringify(payload ?? null) + '); }';
    await this.page.evaluate(script);
  }

  sends(channel) { return this.messages.filter((m) => m.kind === 'send' && m.channel === channel); }
  invokes(channel) { return this.messages.filter((m) => m.kind === 'invoke' && m.channel === channel); }
  channels() { return this.messages.map((m) => m.channel); }
}

const DEFAULT_VIEWPORT = { width: 1280, height: 720 };

// Local storage as a test asks for it (a script text for the page): written once per tab, before
// the page's first script, so a reload keeps what the page stored.
function seedStorageScript(seed) {
  const write = (values) => {
    sessionStorage.setItem('__zarnoSeeded', '1');
    localStorage.clear();
    for (const [key, value] of Object.entries(values)) {
      localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
    }
  };
  return '(' + write.toString() + ')(' + JSON.stringify(seed || {}) + ');';
}

// Nothing is painted while a page loads: each frame drawn between the first byte and the load event
// (a new one for every file that arrives) would be rastered in software for nobody, a good part of
// a page start's processor time. The page is laid out and runs as usual, and shows at its load event,
// before any test or screenshot looks at it.
function hiddenUntilLoadScript() {
  const hide = () => document.documentElement.style.setProperty('visibility', 'hidden', 'important');
  if (document.documentElement) hide();
  else new MutationObserver((changes, observer) => { if (document.documentElement) { hide(); observer.disconnect(); } }).observe(document, { childList: true });
  window.addEventListener('load', () => document.documentElement.style.removeProperty('visibility'), { once: true });
}

// The page's modules for the tests: once the page's own module graph has run (DOMContentLoaded), its
// test hook module (every module's exports) is imported and kept as window.zarno; null when the
// page's modules failed. The page itself defines no globals of its own.
function testHookScript() {
  if (window.top !== window || location.pathname !== '/index.html') return;
  document.addEventListener('DOMContentLoaded', () => {
    import('/js/test-hook.js').then((hook) => { window.zarno = hook; }, () => { window.zarno = null; });
  }, { once: true });
}

// Waits for the test hook after the page has loaded (or reloaded).
// (Polled from here: the page's own timers stand still under the paused clock.)
function waitForTestHook(page) {
  return waitFor(() => page.evaluate(() => 'zarno' in window), 'the page\'s test hook');
}

// Page methods after which the context is no longer the harness's own: the next test gets a new one.
const ALTERING = new Set(['addInitScript', 'exposeBinding', 'exposeFunction', 'route', 'routeFromHAR', 'on', 'once',
  'addListener', 'prependListener', 'context', 'setExtraHTTPHeaders', 'emulateMedia', 'addLocatorHandler', 'clock']);

// Opens the page. Options: storage (local-storage values before the first script), answers (host
// answers by channel), routes ([{ match: RegExp, json | body | file, status, type } or
// { match, handle(route, url) } that answers the request itself], also over page
// files), libraries ('icons' (default), 'all' or 'none': which local libraries answer), clock
// (false: real time; else the clock is paused at the fixed time, or at time, and tests advance it),
// allowPageErrors, viewport.
async function openPage(browser, options = {}) {
  const state = { options, host: null, unexpected: [], pageErrors: [], altered: false };
  const server = await startPageServer((route, url) => serveRequest(route, state.options, state.unexpected),
    (url, err) => state.host.failures.push('answering ' + url + ' failed: ' + (err && err.stack || err)));
  const context = await browser.newContext({
    proxy: { server: server.address },
    ignoreHTTPSErrors: true,
    locale: 'tr-TR',
    timezoneId: 'Europe/Istanbul',
    viewport: options.viewport || DEFAULT_VIEWPORT,
    deviceScaleFactor: 1,
    serviceWorkers: 'block',
  });
  const page = await context.newPage();
  state.host = new MockHost(page, options.answers || {});
  page.on('pageerror', (err) => state.pageErrors.push(String(err && err.stack || err)));

  await page.exposeBinding('__zarnoTestHostPost', (source, text) => state.host.receive(String(text)));
  await page.addInitScript(() => {
    window.ipc = { postMessage: (text) => window.__zarnoTestHostPost(String(text)) };
  });
  await page.addInitScript(hiddenUntilLoadScript);
  await page.addInitScript(testHookScript);
  await page.addInitScript({ content: bridgeScriptSource() });
  await page.addInitScript({ content: 'if (!sessionStorage.getItem("__zarnoSeeded")) ' + seedStorageScript(options.storage) });
  if (options.clock !== false) {
    // Paused: page timers run only when a test advances the clock.
    // (Installed a little earlier: the clock runs until pauseAt, which cannot go back in time.)
    const start = options.time || FIXED_TIME;
    await page.clock.install({ time: new Date(start.getTime() - 60000) });
    await page.clock.pauseAt(start);
  }

  await page.goto(PAGE_URL, { waitUntil: 'load' });
  await waitForTestHook(page);

  // The test's view of the page: calls that change the context mark it as no longer reusable.
  const testPage = new Proxy(page, {
    get(target, name) {
      if (ALTERING.has(name)) state.altered = true;
      const value = Reflect.get(target, name, target);
      return typeof value === 'function' ? value.bind(target) : value;
    },
  });

  const problems = () => {
    const found = [];
    if (state.unexpected.length) found.push('outside requests without a fixture:\n  ' + state.unexpected.join('\n  '));
    if (state.pageErrors.length && !state.options.allowPageErrors) found.push('uncaught page errors:\n  ' + state.pageErrors.join('\n  '));
    if (state.host.failures.length) found.push(state.host.failures.join('\n'));
    return found;
  };

  const session = {
    page: testPage,
    host: state.host,
    unexpected: state.unexpected,
    pageErrors: state.pageErrors,
    // Advances the page's fake clock, firing every timer as often as it falls due.
    tick: (ms) => page.clock.runFor(ms),
    // Jumps the clock: each due timer fires once (for waits that do not count repeated firings).
    skip: (ms) => page.clock.fastForward(ms),
    // Lets the page settle: pending answers delivered and the splash gone.
    settle: async () => { await page.clock.runFor(2000); },
    // Fails with what went wrong on the page since it was opened.
    check() {
      const found = problems();
      if (found.length) throw new Error(found.join('\n'));
    },
    // Grants permissions without giving the context away.
    grant: (permissions) => context.grantPermissions(permissions),
    // Whether reopen(options) can serve these options.
    reusableFor(next) {
      return !state.altered && !page.isClosed() && (options.clock === false) === (next.clock === false);
    },
    // Opens the page again in the same context, as openPage(browser, next) would: storage,
    // host answers, routes, viewport and clock start afresh.
    async reopen(next) {
      for (const other of context.pages()) if (other !== page) await other.close();
      // Leave the page first, so nothing it does on the way out lands in the next test's storage.
      await page.goto(ORIGIN + BLANK_PATH, { waitUntil: 'load' });
      state.options = next;
      state.host = new MockHost(page, next.answers || {});
      state.unexpected = [];
      state.pageErrors = [];
      Object.assign(session, { host: state.host, unexpected: state.unexpected, pageErrors: state.pageErrors });
      await page.evaluate('sessionStorage.clear(); ' + seedStorageScript(next.storage));
      await context.clearCookies();
      await page.setViewportSize(next.viewport || DEFAULT_VIEWPORT);
      if (next.clock !== false) await page.clock.setSystemTime(next.time || FIXED_TIME);
      await page.goto(PAGE_URL, { waitUntil: 'load' });
      await waitForTestHook(page);
    },
    async close() {
      await context.close();
      await server.close();
      const found = problems();
      if (found.length) throw new Error(found.join('\n'));
    },
  };
  return session;
}

async function serveRequest(route, options, unexpected) {
  const url = route.request().url();
  // A test's own routes come first: they may also replace page files.
  for (const custom of options.routes || []) {
    if (!custom.match.test(url)) continue;
    if (custom.handle) return custom.handle(route, url);
    const body = custom.json !== undefined ? JSON.stringify(custom.json) : custom.file ? readFixture(custom.file) : (custom.body ?? '');
    return route.fulfill({ status: custom.status || 200, body, headers: { 'Access-Control-Allow-Origin': '*' },
      contentType: custom.type || (custom.json !== undefined ? 'application/json' : custom.file ? mimeOf(custom.file) : 'text/plain') });
  }
  if (url.startsWith(ORIGIN + '/')) {
    const { pathname } = new URL(url);
    if (pathname === BLANK_PATH) return route.fulfill({ contentType: 'text/html; charset=utf-8', body: '<!DOCTYPE html><title></title>', cache: true });
    const wanted = LIBRARY_SETS[options.libraries || 'icons'];
    if (!wanted) throw new Error('unknown libraries option: ' + options.libraries);
    const library = Object.keys(LIBRARIES).find((key) => pathname.startsWith(LIBRARIES[key].path));
    if (library && !wanted.includes(library)) return route.fulfill({ status: 404, contentType: 'text/plain; charset=utf-8', body: 'Not found' });
    const configured = configuredUiFile(path.join(UI_DIR, pathname.replace(/^\/+/, '')));
    if (configured !== null) return route.fulfill({ contentType: mimeOf(pathname), body: configured, cache: true });
    const file = fileUnder(UI_DIR, pathname === '/' ? '/index.html' : pathname);
    if (!file) return route.fulfill({ status: 404, contentType: 'text/plain; charset=utf-8', body: 'Not found' });
    return route.fulfill({ contentType: mimeOf(file), body: fs.readFileSync(file), headers: { 'Access-Control-Allow-Origin': '*' }, cache: true });
  }
  const fixture = OUTSIDE_FIXTURES.find((f) => f.match.test(url));
  if (fixture) {
    return route.fulfill({ status: 200, contentType: fixture.type, body: readFixture(fixture.file),
      headers: { 'Access-Control-Allow-Origin': '*' } });
  }
  unexpected.push(url);
  return route.abort('blockedbyclient');
}

// Polls until check() gives a truthy value (bridge messages arrive asynchronously).
async function waitFor(check, what = 'the condition', timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// One browser and one page per test file. withPage(options, body) opens the page with
// prepare(options) (reopened in the same context when the last test left it as the harness made it),
// grants the permissions, settles it unless told not to, runs body and always checks the page for
// outside requests and errors. After a failure the next test gets a new context.
function pageRunner({ before, after }, { prepare = (options) => options, settle = true, permissions = [] } = {}) {
  let browser;
  let session = null;
  const discard = async () => {
    const old = session;
    session = null;
    if (old) await old.close().catch(() => {});
  };
  before(async () => { browser = await launchBrowser(); });
  after(async () => {
    await discard();
    await browser.close();
  });
  return async function withPage(options, body) {
    const prepared = prepare(options);
    if (session && session.reusableFor(prepared)) {
      await session.reopen(prepared);
    } else {
      await discard();
      session = await openPage(browser, prepared);
      if (permissions.length) await session.grant(permissions);
    }
    const s = session;
    try {
      if (settle) await s.settle();
      await body(s);
      // Requests the page made last are routed before the check.
      await s.page.evaluate('0').catch(() => {});
      s.check();
    } catch (err) {
      await discard();
      throw err;
    }
  };
}

// Lets the page's CSS transitions and one-shot animations end now instead of waiting for them in
// real time (endless ones, like spinners, keep running).
function finishAnimations(page) {
  return page.evaluate(() => {
    for (const animation of document.getAnimations()) {
      if (animation.effect && animation.effect.getComputedTiming().endTime !== Infinity) animation.finish();
    }
  });
}

module.exports = {
  NETWORK, ORIGIN, PAGE_URL, UI_DIR, REPO, FIXTURES, NODE_MODULES, LIBRARIES, FIXED_TIME, HOLD,
  launchBrowser, openPage, pageRunner, loadJsonFixture, readFixture, waitFor, finishAnimations,
};
