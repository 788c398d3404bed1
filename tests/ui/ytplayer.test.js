// The local API server's video page in Chromium: the API's address sends it on to an origin of its own,
// only the launcher's page may frame it, it reports to that page alone, takes commands from it alone,
// and drives the video service's player as told.
'use strict';

const test = require('node:test');
const { describe, it, before, after } = test;
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { ORIGIN, REPO, launchBrowser, waitFor } = require('./support/harness');

// The launcher's page origin as the server names it; the harness serves the page at ORIGIN instead.
const APP_PAGE_ORIGIN = 'zarevuvo://localhost';
const FOREIGN = 'http://other.localhost';
const PLAYER_API = 'https://www.youtube.com/iframe_api';

// Stands in for the video service's player API: keeps the player's settings and calls, and lets the
// test fire the player's events.
const FAKE_PLAYER_API = `
window.YT = { Player: function (elementId, options) {
  var self = this;
  window.__player = { elementId: elementId, options: JSON.parse(JSON.stringify(options)), calls: [], events: options.events };
  ['playVideo', 'pauseVideo', 'setVolume', 'loadVideoById'].forEach(function (name) {
    self[name] = function () { window.__player.calls.push([name].concat([].slice.call(arguments))); };
  });
  setTimeout(function () { options.events.onReady({ target: self }); }, 0);
} };
window.onYouTubeIframeAPIReady();
`;

// A page framing the player (and, when asked, a frame of another site beside it); it keeps the
// player's messages with their sender's origin.
function parentPage(playerUrl, withForeignFrame) {
  return `<!DOCTYPE html><html><body>
<iframe id="player" src="${playerUrl}"></iframe>
${withForeignFrame ? `<iframe id="other" src="${FOREIGN}/sender.html"></iframe>` : ''}
<script>
window.__messages = [];
window.__frameLoaded = false;
var frame = document.getElementById('player');
frame.addEventListener('load', function () { window.__frameLoaded = true; });
window.addEventListener('message', function (event) {
  if (event.source === frame.contentWindow) window.__messages.push({ origin: event.origin, data: event.data });
});
</script></body></html>`;
}

// Another site's frame that talks to its sibling, the player.
const SENDER_PAGE = `<!DOCTYPE html><script>
window.send = function (message) { window.parent.frames[0].postMessage(message, '*'); };
</script>`;

let server;
let port;
let home;
let browser;
let context;
let page;
// What the routes serve for the current test.
let scenario;

function startServer() {
  const program = process.env.ZARNO_LOCAL_API_SERVER || path.join(REPO, 'build', 'tests', 'local-api-server');
  home = fs.mkdtempSync(path.join(os.tmpdir(), 'zarno-ytplayer-'));
  const env = Object.assign({}, process.env, { HOME: home });
  delete env.APPDATA;
  delete env.USERPROFILE;
  server = spawn(program, [], { env, stdio: ['pipe', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error('local-api-server ended with ' + code)));
    server.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(Number(out.trim()));
    });
  });
}

// The parent pages and the fake player API from here; the video page from the real server, with its
// frame-ancestors origin mapped to the harness's page origin when the scenario says so.
async function serve(route) {
  const url = route.request().url();
  const { seen } = scenario;
  if (url === scenario.parentOrigin + '/parent.html') {
    return route.fulfill({ contentType: 'text/html; charset=utf-8', body: parentPage(scenario.playerUrl, scenario.withForeignFrame) });
  }
  if (url === FOREIGN + '/sender.html') return route.fulfill({ contentType: 'text/html; charset=utf-8', body: SENDER_PAGE });
  if (url === PLAYER_API) {
    seen.apiRequests += 1;
    return route.fulfill({ contentType: 'application/javascript', body: FAKE_PLAYER_API });
  }
  if (url.startsWith(scenario.playerUrl)) {
    const response = await route.fetch();
    const headers = response.headers();
    const policy = headers['content-security-policy'];
    seen.policies.push(policy);
    if (scenario.mapOrigin) headers['content-security-policy'] = policy.split(APP_PAGE_ORIGIN).join(ORIGIN);
    return route.fulfill({ response, headers });
  }
  seen.unexpected.push(url);
  return route.abort('blockedbyclient');
}

// One browser context and page for the file: making them is the slow part.
before(async () => {
  port = await startServer();
  browser = await launchBrowser();
  context = await browser.newContext();
  await context.route('**/*', serve);
  page = await context.newPage();
});

after(async () => {
  await browser.close();
  server.stdin.end();
  fs.rmSync(home, { recursive: true, force: true });
});

// Where the API's address of the video page sends a frame.
function videoPageAddress(query) {
  return new Promise((resolve, reject) => {
    http.get(`http://127.0.0.1:${port}/ytplayer${query}`, (response) => {
      response.resume();
      if (response.statusCode !== 302) reject(new Error('the video page answered ' + response.statusCode));
      else resolve(response.headers.location);
    }).on('error', reject);
  });
}

async function openParent({ parentOrigin, mapOrigin, withForeignFrame = false, query = '?videoId=abc' }) {
  const playerUrl = await videoPageAddress(query);
  scenario = { parentOrigin, mapOrigin, withForeignFrame, playerUrl, seen: { apiRequests: 0, policies: [], unexpected: [] } };
  await page.goto(parentOrigin + '/parent.html');
  const playerFrame = () => page.frames().find((f) => f.url().startsWith(playerUrl));
  return { page, seen: scenario.seen, playerFrame, playerOrigin: new URL(playerUrl).origin };
}

const messages = (page) => page.evaluate(() => window.__messages);
const calls = (frame) => frame.evaluate(() => window.__player.calls);

describe('video page', () => {
  it('is shown only inside the launcher\'s page', async () => {
    const foreign = await openParent({ parentOrigin: FOREIGN, mapOrigin: false });
    await waitFor(() => foreign.page.evaluate(() => window.__frameLoaded), 'the frame to finish');
    assert.deepEqual(foreign.seen.policies, ['frame-ancestors ' + APP_PAGE_ORIGIN]);
    assert.equal(foreign.seen.apiRequests, 0, 'the player page must not run in another site\'s frame');
    assert.deepEqual(await messages(foreign.page), []);
    assert.deepEqual(foreign.seen.unexpected, []);
  });

  it('reports to its parent and obeys the parent alone', async () => {
    const app = await openParent({ parentOrigin: ORIGIN, mapOrigin: true, withForeignFrame: true });
    const { playerOrigin } = app;
    assert.notEqual(playerOrigin, `http://127.0.0.1:${port}`, 'the video page must not run in the API\'s origin');
    assert.match(playerOrigin, /^http:\/\/127\.0\.0\.1:\d+$/);
    await waitFor(async () => (await messages(app.page)).length > 0, 'the ready message');
    assert.deepEqual(await messages(app.page), [{ origin: playerOrigin, data: { type: 'ready' } }]);
    const frame = app.playerFrame();
    const player = await frame.evaluate(() => ({ elementId: window.__player.elementId, options: window.__player.options }));
    assert.deepEqual(player, {
      elementId: 'player',
      options: {
        videoId: 'abc',
        playerVars: { autoplay: 0, controls: 0, disablekb: 1, fs: 0, modestbranding: 1, rel: 0, showinfo: 0, iv_load_policy: 3 },
        events: {},
      },
    });
    assert.deepEqual(await calls(frame), [['setVolume', 40]]);

    // Another site's frame beside it is ignored.
    const other = app.page.frames().find((f) => f.url() === FOREIGN + '/sender.html');
    await other.evaluate(() => {
      window.send({ command: 'pause' });
      window.send({ command: 'loadVideo', videoId: 'evil' });
    });
    await new Promise((resolve) => setTimeout(resolve, 200));

    await app.page.evaluate(() => {
      const player = document.getElementById('player').contentWindow;
      player.postMessage({ command: 'play' }, '*');
      player.postMessage({ command: 'setVolume', volume: 15 }, '*');
      player.postMessage({ command: 'loadVideo', videoId: 'next1' }, '*');
      player.postMessage({ command: 'seek' }, '*');
      player.postMessage('play', '*');
    });
    await waitFor(async () => (await calls(frame)).length >= 4, 'the commands');
    assert.deepEqual(await calls(frame), [['setVolume', 40], ['playVideo'], ['setVolume', 15], ['loadVideoById', 'next1']]);

    // State changes go to the parent; an ended video also reports the end.
    await frame.evaluate(() => {
      window.__player.events.onStateChange({ data: 1 });
      window.__player.events.onStateChange({ data: 0 });
    });
    await waitFor(async () => (await messages(app.page)).length >= 4, 'the state messages');
    assert.deepEqual((await messages(app.page)).map((m) => [m.origin, m.data]), [
      [playerOrigin, { type: 'ready' }],
      [playerOrigin, { type: 'stateChange', state: 1 }],
      [playerOrigin, { type: 'stateChange', state: 0 }],
      [playerOrigin, { type: 'trackEnded' }],
    ]);
    assert.deepEqual(app.seen.unexpected, []);
  });

  it('starts the built-in track with autoplay only for "1"', async () => {
    const app = await openParent({ parentOrigin: ORIGIN, mapOrigin: true, query: '?videoId=%27%3C%3E&autoplay=1' });
    await waitFor(async () => (await messages(app.page)).length > 0, 'the ready message');
    const options = await app.playerFrame().evaluate(() => window.__player.options);
    assert.equal(options.videoId, 'jfKfPfyJRdk');
    assert.equal(options.playerVars.autoplay, 1);
  });
});
