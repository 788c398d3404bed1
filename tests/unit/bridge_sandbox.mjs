// The injected bridge script, as the build makes it, run in a bare script context with a recording
// stand-in for the host's message handler.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

const KEY = 'k3y';

// The build's script (its path comes from the test program); the table it was made from.
const source = fs.readFileSync(process.env.ZARNO_BRIDGE_SCRIPT, 'utf8');
const tableText = fs.readFileSync(new URL('../../src/commands/page_channels.table', import.meta.url), 'utf8');

// The table's rows as {kind, method, channel, arguments, guard, command}.
export function tableRows() {
  return tableText.split('\n').filter((line) => line.trim() && !line.startsWith('#')).map((line) => {
    const [kind, method, channel, args, guard, command] = line.split('|').map((column) => column.trim());
    return { kind, method, channel, arguments: args, guard, command };
  });
}

export function loadBridge({ protocol = 'zarevuvo:', inFrame = false, readyState = 'complete', runTwice = false } = {}) {
  const posted = [];
  const frames = [];
  const documentListeners = {};
  const errors = [];
  const sandbox = {
    console: { error: (...args) => errors.push(args), log() {} },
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
  const script = source.trim().replace(/;$/, '');
  vm.runInContext(`${script}(${host});`, context);
  if (runTwice) vm.runInContext(`${script}(${host});`, context);
  // The posted messages as plain JSON values (what the host parses).
  const messages = () =>
    posted.map((text) => {
      assert.ok(text.startsWith(KEY + ':'), 'every message carries the key');
      return JSON.parse(text.slice(KEY.length + 1));
    });
  return { context, posted, messages, frames, documentListeners, errors };
}
