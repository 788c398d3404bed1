// Calls methods of the page's api and prints the messages they post, one JSON list: for tests that hand
// what the page sends to the native commands. The calls come as a JSON list of [method, ...arguments]
// in the first argument; "undefined" stands for a left-out argument.
import { loadBridge } from './bridge_sandbox.mjs';

const { context, messages } = loadBridge();
for (const [method, ...args] of JSON.parse(process.argv[2])) {
  context.electronAPI[method](...args.map((value) => (value === 'undefined' ? undefined : value)));
}
process.stdout.write(JSON.stringify(messages()));
