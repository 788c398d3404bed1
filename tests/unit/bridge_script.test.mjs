// The injected bridge script as the build makes it from the channel table, in a bare script context.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { loadBridge, tableRows } from './bridge_sandbox.mjs';

const plain = (value) => JSON.parse(JSON.stringify(value));

test('electronAPI has one method for each row of the channel table that names one', () => {
  const { context } = loadBridge();
  const methods = tableRows().filter((row) => row.method !== '-').map((row) => row.method);
  assert.equal(new Set(methods).size, methods.length);
  assert.deepEqual(Object.keys(context.electronAPI).sort(), [...methods].sort());
});

// What each row's argument form means, read independently of the build's generator: a value for
// each parameter goes in, the message the form describes comes out.
function expectedCall(row) {
  const form = row.arguments;
  if (form === '-') return { call: ['ignored'], payload: row.kind === 'send' ? null : [] };
  if (form === '...values') return { call: ['a', 'b', 'c'], payload: ['a', 'b', 'c'] };
  if (/^\w+$/.test(form)) {
    return { call: [{ value: form }, 'extra'], payload: row.kind === 'send' ? { value: form } : [{ value: form }] };
  }
  const parameters = form.replace(/^\{|\}$/g, '').split(',').map((item) => {
    const [, name, as] = item.trim().match(/^(\w+)(?: = .+?)?(?: as (bool|text))?$/);
    return { name, as };
  });
  const packed = Object.fromEntries(parameters.map(({ name, as }) => [name, as === 'bool' ? true : `v-${name}`]));
  const call = parameters.map(({ name, as }) => (as === 'bool' ? 'yes' : `v-${name}`));
  return { call, payload: row.kind === 'send' ? packed : [packed] };
}

test('every send and invoke posts on its channel in the form its row gives', () => {
  const { context, messages } = loadBridge();
  const rows = tableRows().filter((row) => row.kind !== 'event' && row.method !== '-');
  const expected = rows.map((row) => {
    const { call, payload } = expectedCall(row);
    context.electronAPI[row.method](...call);
    if (row.kind === 'send') return { kind: 'send', channel: row.channel, payload };
    return { kind: 'invoke', channel: row.channel, args: payload };
  });
  const posted = plain(messages()).map(({ id, ...message }) => message);
  assert.deepEqual(posted, expected);
  const ids = messages().filter((m) => m.kind === 'invoke').map((m) => m.id);
  assert.deepEqual(ids, ids.map((_, i) => i + 1));
});

test('left-out and odd arguments post what the page has always sent', () => {
  const { context, messages } = loadBridge();
  const api = context.electronAPI;
  const cases = [
    [() => api.openExternal(), { kind: 'send', channel: 'open-external', payload: null }],
    [() => api.setDiscordActivity('Ali'),
      { kind: 'send', channel: 'set-discord-activity', payload: { username: 'Ali' } }],
    [() => api.getFriends(), { kind: 'invoke', channel: 'get-friends', args: [null] }],
    [() => api.deleteMod('mine'), { kind: 'invoke', channel: 'delete-mod', args: ['mine'] }],
    [() => api.addFriend('Ali'), { kind: 'invoke', channel: 'add-friend', args: [{ username: 'Ali' }] }],
    [() => api.checkForUpdates(1, null), { kind: 'invoke', channel: 'check-for-updates', args: [{ force: true, customUrl: '' }] }],
    [() => api.checkForUpdates(), { kind: 'invoke', channel: 'check-for-updates', args: [{ force: false, customUrl: '' }] }],
    [() => api.getSurvivalProfile('ali', 'yes'), { kind: 'invoke', channel: 'get-survival-profile', args: [{ username: 'ali', force: true }] }],
    [() => api.getServerStats('ali', 0), { kind: 'invoke', channel: 'get-server-stats', args: [{ username: 'ali', force: false }] }],
    [() => api.getSurvivalLeaderboards('kills'),
      { kind: 'invoke', channel: 'get-survival-leaderboards', args: [{ category: 'kills', username: '', force: false }] }],
    [() => api.pingMcServer('play.example'), { kind: 'invoke', channel: 'ping-mc-server', args: [{ host: 'play.example', port: 25565 }] }],
    [() => api.pingMcServer('play.example', null), { kind: 'invoke', channel: 'ping-mc-server', args: [{ host: 'play.example', port: null }] }],
    [() => api.cleanStorageCache(), { kind: 'invoke', channel: 'clean-storage-cache', args: [{ kind: 'cache' }] }],
  ];
  for (const [call] of cases) call();
  assert.deepEqual(plain(messages()).map(({ id, ...message }) => message), cases.map(([, message]) => message));
});

test('an event method adds a listener for its channel only', () => {
  const { context } = loadBridge();
  const events = tableRows().filter((row) => row.kind === 'event');
  const seen = [];
  for (const row of events) {
    context.electronAPI[row.method]((data) => seen.push([row.channel, data]));
    context.__zarnoEmit(row.channel, row.method);
  }
  assert.ok(events.length > 0);
  assert.deepEqual(seen, events.map((row) => [row.channel, row.method]));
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
