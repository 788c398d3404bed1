// Page test harness: Debian's Chromium driven by playwright-core, the ui/ folder served under the
// launcher's page origin, the bridge script over a recording mock of the native host, every outside
// request answered from a fixture or failing the test, a fixed clock and the Turkish locale.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const REPO = path.resolve(__dirname, '..', '..', '..');
const UI_DIR = path.join(REPO, 'ui');
const FIXTURES = path.join(__dirname, '..', 'fixtures');
const NODE_MODULES = path.join(__dirname, '..', 'node_modules');

// The launcher answers the page under this origin (the asset server accepts it as a prefix, and the
// bridge treats its host as the app's own); Chromium only lets tests route http(s), and *.localhost
// is a secure context, like the launcher's own scheme.
const ORIGIN = 'http://zarevuvo.localhost';
const PAGE_URL = ORIGIN + '/index.html';

// The two libraries the page loads from a public CDN, served from the same npm packages' files.
const CDN_PACKAGES = [
  { prefix: 'https://cdn.jsdelivr.net/npm/@fortawesome/fontawesome-free@6.4.0/', dir: '@fortawesome/fontawesome-free' },
  { prefix: 'https://cdn.jsdelivr.net/npm/skinview3d@3.4.2/', dir: 'skinview3d' },
];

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

// The launcher's bridge script, called the way the host calls it (the test host's ipc channel is in
// place first, so the script uses it).
function bridgeScriptSource() {
  const script = fs.readFileSync(path.join(REPO, 'src', 'core', 'bridge_script.js'), 'utf8').trim().replace(/;$/, '');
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

async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.ZARNO_CHROMIUM || '/usr/bin/chromium',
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

// Opens the page. Options: storage (local-storage values before the first script), answers (host
// answers by channel), routes ([{ match: RegExp, json | body | file, status, type } or
// { match, handle(route, url) } that answers the request itself], also over page
// files), cdn (false: the CDN does not answer), clock (false: real time; else the clock is paused at
// the fixed time and tests advance it), allowPageErrors, viewport.
async function openPage(browser, options = {}) {
  const context = await browser.newContext({
    locale: 'tr-TR',
    timezoneId: 'Europe/Istanbul',
    viewport: options.viewport || { width: 1280, height: 720 },
    deviceScaleFactor: 1,
    serviceWorkers: 'block',
  });
  const page = await context.newPage();
  const host = new MockHost(page, options.answers || {});
  const unexpected = [];
  const pageErrors = [];
  page.on('pageerror', (err) => pageErrors.push(String(err && err.stack || err)));

  await context.route('**/*', (route) => serveRequest(route, options, unexpected));
  await page.exposeBinding('__zarnoTestHostPost', (source, text) => host.receive(String(text)));
  await page.addInitScript(() => {
    window.ipc = { postMessage: (text) => window.__zarnoTestHostPost(String(text)) };
  });
  await page.addInitScript({ content: bridgeScriptSource() });
  await page.addInitScript((seed) => {
    if (sessionStorage.getItem('__zarnoSeeded')) return;
    sessionStorage.setItem('__zarnoSeeded', '1');
    localStorage.clear();
    for (const [key, value] of Object.entries(seed)) {
      localStorage.setItem(key, typeof value === 'string' ? value : JSON.stringify(value));
    }
  }, options.storage || {});
  if (options.clock !== false) {
    // Paused: page timers run only when a test advances the clock.
    // (Installed a little earlier: the clock runs until pauseAt, which cannot go back in time.)
    const start = options.time || FIXED_TIME;
    await page.clock.install({ time: new Date(start.getTime() - 60000) });
    await page.clock.pauseAt(start);
  }

  await page.goto(PAGE_URL, { waitUntil: 'load' });

  return {
    page,
    host,
    unexpected,
    pageErrors,
    // Advances the page's fake clock.
    tick: (ms) => page.clock.runFor(ms),
    // Lets the page settle: pending answers delivered and the splash gone.
    settle: async () => { await page.clock.runFor(2000); },
    async close() {
      await context.close();
      const problems = [];
      if (unexpected.length) problems.push('outside requests without a fixture:\n  ' + unexpected.join('\n  '));
      if (pageErrors.length && !options.allowPageErrors) problems.push('uncaught page errors:\n  ' + pageErrors.join('\n  '));
      if (host.failures.length) problems.push(host.failures.join('\n'));
      if (problems.length) throw new Error(problems.join('\n'));
    },
  };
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
    const configured = configuredUiFile(path.join(UI_DIR, pathname.replace(/^\/+/, '')));
    if (configured !== null) return route.fulfill({ status: 200, contentType: mimeOf(pathname), body: configured });
    const file = fileUnder(UI_DIR, pathname === '/' ? '/index.html' : pathname);
    if (!file) return route.fulfill({ status: 404, contentType: 'text/plain; charset=utf-8', body: 'Not found' });
    return route.fulfill({ status: 200, contentType: mimeOf(file), body: fs.readFileSync(file),
      headers: { 'Access-Control-Allow-Origin': '*', 'Cache-Control': 'no-store' } });
  }
  const cdn = CDN_PACKAGES.find((p) => url.startsWith(p.prefix));
  if (cdn) {
    if (options.cdn === false) return route.abort('internetdisconnected');
    const file = fileUnder(path.join(NODE_MODULES, cdn.dir), url.slice(cdn.prefix.length).split('?')[0]);
    if (!file) { unexpected.push(url); return route.abort('failed'); }
    return route.fulfill({ status: 200, contentType: mimeOf(file), body: fs.readFileSync(file),
      headers: { 'Access-Control-Allow-Origin': '*' } });
  }
  const fixture = OUTSIDE_FIXTURES.find((f) => f.match.test(url));
  if (fixture) {
    return route.fulfill({ status: 200, contentType: fixture.type, body: readFixture(fixture.file),
      headers: { 'Access-Control-Allow-Origin': '*' } });
  }
  if (url.startsWith('data:') || url.startsWith('blob:')) return route.continue();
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

// One browser per test file. withPage(options, body) opens a page with prepare(options), grants the
// permissions, settles it unless told not to, runs body and always closes the page.
function pageRunner({ before, after }, { prepare = (options) => options, settle = true, permissions = [] } = {}) {
  let browser;
  before(async () => { browser = await launchBrowser(); });
  after(async () => { await browser.close(); });
  return async function withPage(options, body) {
    const s = await openPage(browser, prepare(options));
    try {
      if (permissions.length) await s.page.context().grantPermissions(permissions);
      if (settle) await s.settle();
      await body(s);
    } finally {
      await s.close();
    }
  };
}

module.exports = {
  NETWORK, ORIGIN, PAGE_URL, UI_DIR, REPO, FIXTURES, NODE_MODULES, CDN_PACKAGES, FIXED_TIME, HOLD,
  launchBrowser, openPage, pageRunner, loadJsonFixture, readFixture, waitFor,
};
