// The server a page test's browser context uses as its proxy: every request the page makes, to its
// own origin over plain HTTP and to outside services over TLS behind CONNECT (with a throwaway
// certificate the context accepts), is answered in this process by the harness's handler.
// Unlike request interception it leaves Chromium's cache on, so a page started again gets its
// unchanged files as 304s and keeps their parsed styles, decoded fonts and compiled scripts; and no
// file crosses the DevTools pipe.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const tls = require('node:tls');
const { execFileSync } = require('node:child_process');

let certificate = null;

function throwawayCertificate() {
  if (!certificate) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zarno-page-tests-'));
    try {
      const key = path.join(dir, 'key.pem');
      const cert = path.join(dir, 'cert.pem');
      execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
        '-subj', '/CN=page-tests', '-days', '2', '-keyout', key, '-out', cert], { stdio: 'pipe' });
      certificate = { key: fs.readFileSync(key), cert: fs.readFileSync(cert) };
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  }
  return certificate;
}

// Playwright's names for what a request is for, from the browser's own Sec-Fetch-Dest.
const RESOURCE_TYPES = { style: 'stylesheet', empty: 'fetch', iframe: 'document' };

// One request as a handler sees it: the part of Playwright's Route the tests use.
class ServedRequest {
  constructor(req, res, url) {
    this.req = req;
    this.res = res;
    this.url = url;
  }

  request() {
    const dest = this.req.headers['sec-fetch-dest'] || '';
    return { url: () => this.url, method: () => this.req.method, resourceType: () => RESOURCE_TYPES[dest] || dest };
  }

  // cache: the page may keep the body and ask again with its tag (a file that only changes when a
  // test replaces it); anything else is fetched afresh every time.
  fulfill({ status = 200, body = '', contentType = 'text/plain', headers = {}, cache = false }) {
    const head = Object.assign({ 'Content-Type': contentType, 'Cache-Control': 'no-store' }, headers);
    if (cache) {
      head['Cache-Control'] = 'no-cache';
      head.ETag = '"' + crypto.createHash('sha1').update(body).digest('hex') + '"';
      if (this.req.headers['if-none-match'] === head.ETag) {
        this.res.writeHead(304, { ETag: head.ETag, 'Cache-Control': head['Cache-Control'] });
        return void this.res.end();
      }
    }
    this.res.writeHead(status, head);
    this.res.end(body);
  }

  // A network failure, as the page sees one: the connection closes without an answer.
  abort() {
    this.res.destroy();
  }
}

// Starts a server that answers each request with handle(request, url); handler failures go to
// failed(url, error) and the request is aborted.
async function startPageServer(handle, failed) {
  const { key, cert } = throwawayCertificate();
  const answer = (scheme) => (req, res) => {
    const url = scheme === 'https' ? 'https://' + req.headers.host + req.url : req.url;
    const request = new ServedRequest(req, res, url);
    Promise.resolve().then(() => handle(request, url)).catch((err) => {
      failed(url, err);
      request.abort();
    });
  };
  const sockets = new Set();
  const track = (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  };
  const tunnelled = http.createServer(answer('https'));
  const server = http.createServer(answer('http'));
  server.on('connection', track);
  server.on('connect', (req, socket, head) => {
    if (head.length) socket.unshift(head);
    socket.write('HTTP/1.1 200 Connection Established\r\n\r\n');
    tunnelled.emit('connection', new tls.TLSSocket(socket, { isServer: true, key, cert }));
  });
  await new Promise((resolve, reject) => server.once('error', reject).listen(0, '127.0.0.1', resolve));
  // A session a test leaves open does not keep the test process running.
  server.unref();
  return {
    address: 'http://127.0.0.1:' + server.address().port,
    close() {
      for (const socket of sockets) socket.destroy();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

module.exports = { startPageServer };
