// The injected bridge script against the channel list kept as data, in a bare script context.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

const source = fs.readFileSync(new URL('../../src/core/bridge_script.js', import.meta.url), 'utf8');
const channels = JSON.parse(fs.readFileSync(new URL('../../src/core/bridge_channels.json', import.meta.url), 'utf8'));
const KEY = 'k3y';

function camel(channel) {
  return channel.replace(/-([a-z])/g, (_, c) => c.toUpperCase());
}
function methodName(channel) {
  return channels.methodNameExceptions[channel] ?? camel(channel);
}
function eventMethod(event) {
  const c = camel(event);
  return 'on' + c[0].toUpperCase() + c.slice(1);
}

function loadBridge({ protocol = 'zarevuvo:', inFrame = false, readyState = 'complete', runTwice = false } = {}) {
  const posted = [];
  const timers = [];
  const frames = [];
  const documentListeners = {};
  const errors = [];
  const sandbox = {
    console: { error: (...args) => errors.push(args), log() {} },
    setTimeout: (fn, ms) => timers.push({ fn, ms }),
    requestAnimationFrame: (fn) => frames.push(fn),
    URL,
    Element: class {},
  };
  const context = vm.createContext(sandbox);
  context.window = context;
  context.top = inFrame ? {} : context;
  context.location = { protocol, href: `${protocol}//localhost/index.html` };
  context.webkit = { messageHandlers: { ipc: { postMessage: (text) => posted.push(text) } } };
  context.document = {
    readyState,
    addEventListener: (type, fn) => (documentListeners[type] ||= []).push(fn),
  };
  const host = JSON.stringify({ protocol: 'zarevuvo:', key: KEY, webMapAddress: 'map.example:8123' });
  vm.runInContext(`${source}(${host});`, context);
  if (runTwice) vm.runInContext(`${source}(${host});`, context);
  const messages = () =>
    posted.map((text) => {
      assert.ok(text.startsWith(KEY + ':'), 'every message carries the key');
      return JSON.parse(text.slice(KEY.length + 1));
    });
  return { context, posted, messages, timers, frames, documentListeners, errors };
}

function expectedMethods() {
  const names = [];
  for (const form of ['none', 'single']) names.push(...channels.send[form].map(methodName));
  names.push(...Object.keys(channels.send.packed).map(methodName));
  names.push(...channels.events.map(eventMethod));
  names.push(...channels.invoke.none.map(methodName), ...channels.invoke.single.map(methodName));
  for (const form of ['positional', 'packed', 'withDefaults']) names.push(...Object.keys(channels.invoke[form]).map(methodName));
  return names;
}

test('electronAPI has exactly the methods of the channel list', () => {
  const { context } = loadBridge();
  const expected = expectedMethods();
  assert.equal(expected.length, 111);
  assert.equal(new Set(expected).size, 111);
  assert.deepEqual(Object.keys(context.electronAPI).sort(), [...expected].sort());
});

test('send methods post their channel and payload form', () => {
  const { context, messages } = loadBridge();
  const api = context.electronAPI;
  const expected = [];
  for (const channel of channels.send.none) {
    api[methodName(channel)]('ignored');
    expected.push({ kind: 'send', channel, payload: null });
  }
  for (const channel of channels.send.single) {
    api[methodName(channel)]({ value: channel });
    expected.push({ kind: 'send', channel, payload: { value: channel } });
  }
  for (const [channel, names] of Object.entries(channels.send.packed)) {
    api[methodName(channel)](...names.map((n) => `v-${n}`));
    expected.push({ kind: 'send', channel, payload: Object.fromEntries(names.map((n) => [n, `v-${n}`])) });
  }
  const sent = messages().filter((m) => m.channel !== 'app-ready');
  assert.deepEqual(JSON.parse(JSON.stringify(sent)), expected);
});

test('invoke methods post their channel, a fresh id and their argument form', () => {
  const { context, messages } = loadBridge();
  const api = context.electronAPI;
  const expected = [];
  const call = (channel, callArgs, args) => {
    api[methodName(channel)](...callArgs);
    expected.push({ channel, args });
  };
  for (const channel of channels.invoke.none) call(channel, [], []);
  for (const channel of channels.invoke.single) call(channel, [{ x: 1 }], [{ x: 1 }]);
  for (const [channel, count] of Object.entries(channels.invoke.positional)) {
    const values = Array.from({ length: count }, (_, i) => `a${i}`);
    call(channel, values, values);
  }
  for (const [channel, names] of Object.entries(channels.invoke.packed)) {
    call(channel, names.map((n) => `v-${n}`), [Object.fromEntries(names.map((n) => [n, `v-${n}`]))]);
  }
  for (const [channel, spec] of Object.entries(channels.invoke.withDefaults)) {
    const required = spec.params.filter((p) => !(p in spec.defaults));
    call(channel, required.map((p) => `v-${p}`),
      [Object.fromEntries(spec.params.map((p) => [p, p in spec.defaults ? spec.defaults[p] : `v-${p}`]))]);
  }
  const invokes = messages().filter((m) => m.kind === 'invoke');
  assert.deepEqual(invokes.map((m) => m.id), invokes.map((_, i) => i + 1));
  assert.deepEqual(JSON.parse(JSON.stringify(invokes.map(({ channel, args }) => ({ channel, args })))), expected);
});

test('defaults coerce flags to booleans and a falsy custom address to the empty text', () => {
  const { context, messages } = loadBridge();
  const api = context.electronAPI;
  api.checkForUpdates(1, null);
  api.getSurvivalProfile('ali', 'yes');
  api.getServerStats('ali', 0);
  api.getSurvivalLeaderboards('kills');
  api.pingMcServer('play.example', 25570);
  api.cleanStorageCache('logs');
  const args = messages().filter((m) => m.kind === 'invoke').map((m) => m.args[0]);
  assert.deepEqual(JSON.parse(JSON.stringify(args)), [
    { force: true, customUrl: '' },
    { username: 'ali', force: true },
    { username: 'ali', force: false },
    { category: 'kills', username: '', force: false },
    { host: 'play.example', port: 25570 },
    { kind: 'logs' },
  ]);
});

test('answers settle the pending promise once; unknown ids are ignored', async () => {
  const { context } = loadBridge();
  const first = context.electronAPI.getConfig();
  const second = context.electronAPI.getPlayStats();
  context.__zarnoResolveRpc(99, 'nobody waits');
  context.__zarnoResolveRpc(2, { success: true });
  context.__zarnoResolveRpc(2, 'too late');
  context.__zarnoRejectRpc(1);
  assert.deepEqual(JSON.parse(JSON.stringify(await second)), { success: true });
  await assert.rejects(first, (error) => error.message === 'IPC hatasi');
});

test('events reach every listener in order, past one that throws', () => {
  const { context, errors } = loadBridge();
  const seen = [];
  context.electronAPI.onGameLog((data) => {
    seen.push(['first', data]);
    context.electronAPI.onGameLog((later) => seen.push(['added during delivery', later]));
  });
  context.electronAPI.onGameLog(() => {
    throw new Error('boom');
  });
  context.electronAPI.onGameLog((data) => seen.push(['third', data]));
  context.electronAPI.onGameLog('not a function');
  const payload = { line: 'a "quoted" \\ line\nwith ğüşİ' };
  context.__zarnoEmit('game-log', payload);
  context.__zarnoEmit('nobody-listens', 1);
  assert.deepEqual(seen, [['first', payload], ['third', payload]]);
  assert.equal(errors.length, 1);
  assert.equal(errors[0][0], '[ZarnoIPC] listener error on');
  assert.equal(errors[0][1], 'game-log');
});

test('electronAPI is frozen and cannot be replaced', () => {
  const { context } = loadBridge();
  const api = context.electronAPI;
  assert.ok(Object.isFrozen(api));
  vm.runInContext('window.electronAPI = {}; try { electronAPI.getConfig = null; } catch (e) {}', context);
  assert.equal(context.electronAPI, api);
  assert.equal(typeof context.electronAPI.getConfig, 'function');
});

test('the bridge installs only in the top frame of the launcher\'s own page, once', () => {
  assert.equal(loadBridge({ inFrame: true }).context.electronAPI, undefined);
  assert.equal(loadBridge({ protocol: 'https:' }).context.electronAPI, undefined);
  const twice = loadBridge({ runTwice: true });
  assert.equal(twice.documentListeners.mousedown.length, 1);
  assert.equal(twice.frames.length, 1);
});

test('app-ready is sent once the parsed document has drawn its first frame', () => {
  const ready = [{ kind: 'send', channel: 'app-ready', payload: null }];
  const drawFrame = (loaded) => loaded.frames.splice(0).forEach((fn) => fn());
  const loaded = loadBridge({ readyState: 'complete' });
  assert.equal(loaded.frames.length, 1);
  drawFrame(loaded);
  assert.equal(loaded.posted.length, 0, 'the first frame is only being drawn');
  drawFrame(loaded);
  assert.deepEqual(JSON.parse(JSON.stringify(loaded.messages())), ready);

  const loading = loadBridge({ readyState: 'loading' });
  assert.equal(loading.frames.length, 0);
  loading.documentListeners.DOMContentLoaded[0]();
  drawFrame(loading);
  drawFrame(loading);
  assert.deepEqual(JSON.parse(JSON.stringify(loading.messages())), ready);
});
