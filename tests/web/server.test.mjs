// The page server as a host would try it: every hostile request gets its status, and the
// server still answers afterwards; no client holds a socket, and no crowd of them the memory;
// links swapped while it serves never let a file outside out. Run on a folder of its own,
// with a neighbour beside it whose name starts the same and links that lead out of it.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, statSync, symlinkSync, truncateSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { createHash } from 'node:crypto';
import { Worker } from 'node:worker_threads';
import { brotliCompressSync, brotliDecompressSync, constants as zlib, gunzipSync, gzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { serve } from 'partygame-page-server';
import { peakRss } from './load.mjs';

const SERVE_MJS = fileURLToPath(import.meta.resolve('partygame-page-server'));

let top, server, lanServer;
// Large enough to be compressed, and compressible.
const BIG = Buffer.from(Array.from({ length: 40000 }, (_, i) => (i * 7) % 61));
before(async () => {
  top = mkdtempSync(join(tmpdir(), 'partygame-serve-'));
  const site = join(top, 'site');
  mkdirSync(join(site, 'games/party'), { recursive: true });
  mkdirSync(join(top, 'site-private'));
  writeFileSync(join(top, 'site-private/secret.txt'), 'secret\n');
  writeFileSync(join(site, 'index.html'), '<!doctype html><title>root</title>');
  writeFileSync(join(site, 'games/party/index.html'), '<!doctype html><title>party</title>');
  writeFileSync(join(site, 'games/party/partygame.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]));
  writeFileSync(join(site, 'games/party/manifest.webmanifest'), '{}');
  writeFileSync(join(site, 'games/party/big.wasm'), BIG);
  writeFileSync(join(site, 'games/party/big.png'), BIG);
  // The compressed copies the page builder writes beside a file that compresses.
  writeFileSync(join(site, 'games/party/big.wasm.br'), brotliCompressSync(BIG, { params: { [zlib.BROTLI_PARAM_QUALITY]: 11 } }));
  writeFileSync(join(site, 'games/party/big.wasm.gz'), gzipSync(BIG, { level: 9 }));
  writeFileSync(join(site, 'games/party/same.txt'), 'the first text\n');
  writeFileSync(join(site, '.env'), 'TOKEN=1\n');
  symlinkSync('/etc/passwd', join(site, 'passwd'));
  symlinkSync('/etc', join(site, 'etc'));
  symlinkSync(join(top, 'site-private'), join(site, 'private'));
  mkdirSync(join(site, 'linked'));
  symlinkSync('/etc/passwd', join(site, 'linked/index.html'));
  symlinkSync(join(site, 'games/party/index.html'), join(site, 'inside.html'));  // stays inside: served
  server = await serve(site, { log: 50 });
  lanServer = await serve(site, { host: '0.0.0.0' });
});
after(async () => {
  await server.close();
  await lanServer.close();
  rmSync(top, { recursive: true, force: true });
});

// One request as raw as a hostile client can make it: the path is sent as it is written.
function ask(method, path, { host = `127.0.0.1:${server.port}`, port = server.port, headers = {} } = {}) {
  return new Promise((done, fail) => {
    const r = request({ host: '127.0.0.1', port, method, path, headers: { host, ...headers }, agent: false }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => {
        const bytes = Buffer.concat(chunks);
        done({ status: res.statusCode, headers: res.headers, bytes, body: bytes.toString() });
      });
      res.on('close', () => { if (!res.complete) fail(new Error(`${method} ${path.slice(0, 60)}: the answer was cut off`)); });
    });
    r.on('error', fail);
    r.end();
  });
}

// Bytes as they are written; resolves to the answer's status line ('' if none came).
function raw(text, port = server.port) {
  return new Promise((done) => {
    const s = connect(port, '127.0.0.1', () => s.write(text));
    let got = '';
    const finish = () => { s.destroy(); done(got.split('\r\n')[0]); };
    s.on('data', (d) => { got += d; if (got.includes('\r\n')) finish(); });
    s.on('close', finish);
    s.on('error', finish);
  });
}

async function stillUp() {
  const r = await ask('GET', '/games/party/');
  assert.equal(r.status, 200, 'the server still answers');
  assert.match(r.body, /party/);
}

const HOSTILE = [
  // [what, method, path, status, request headers]
  ['a lone percent sign', 'GET', '/%', 400],
  ['a cut-off UTF-8 escape', 'GET', '/%E0%A4%A', 400],
  ['a null byte', 'GET', '/index.html%00.png', 400],
  ['an encoded climb to the neighbouring folder', 'GET', '/..%2fsite-private%2fsecret.txt', 403],
  ['a plain climb', 'GET', '/games/../../site-private/secret.txt', 403],
  ['a climb with encoded dots', 'GET', '/%2e%2e/site-private/secret.txt', 403],
  ['a backslash climb', 'GET', '/..%5csite-private%5csecret.txt', 403],
  ['a symlink to a file outside', 'GET', '/passwd', 403],
  ['a file under a symlinked folder outside', 'GET', '/etc/passwd', 403],
  ['a symlink to the neighbouring folder', 'GET', '/private/secret.txt', 403],
  ['a folder whose index.html links outside', 'GET', '/linked/', 403],
  ['a dot file', 'GET', '/.env', 404],
  ['OPTIONS', 'OPTIONS', '/', 405],
  ['POST', 'POST', '/games/party/', 405],
  ['DELETE', 'DELETE', '/index.html', 405],
  ['PUT', 'PUT', '/index.html', 405],
  ['a 4 KB path', 'GET', '/' + 'a'.repeat(4096), 404],
  ['a path that names no file from the root', 'GET', '//etc/passwd', 400],
  ['a range past the end', 'GET', '/games/party/big.png', 416, { range: 'bytes=50000-' }],
  ['a range with a weak validator in If-Range: the whole file', 'GET', '/games/party/big.png', 200, { range: 'bytes=0-9', 'if-range': 'W/"x"' }],
  ['a range with a date in If-Range: the whole file', 'GET', '/games/party/big.png', 200, { range: 'bytes=0-9', 'if-range': new Date().toUTCString() }],
  ['two ranges: the whole file', 'GET', '/games/party/big.png', 200, { range: 'bytes=0-9,20-29' }],
  ['a range that is not of bytes: the whole file', 'GET', '/games/party/big.png', 200, { range: 'lines=1-2' }],
];

// Requests no HTTP client library sends: [what, bytes, the answer's status line]. PORT
// stands for the server's port.
const RAW = [
  ['not HTTP at all', 'HELLO\r\n\r\n', 'HTTP/1.1 400 Bad Request'],
  ['two Host headers, ours first', 'GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nHost: evil.example\r\n\r\n', 'HTTP/1.1 400 Bad Request'],
  ['two Host headers, ours second', 'GET / HTTP/1.1\r\nHost: evil.example\r\nHost: 127.0.0.1:PORT\r\n\r\n', 'HTTP/1.1 400 Bad Request'],
  ['another site\'s name in an absolute request line', 'GET http://evil.example/ HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n', 'HTTP/1.1 403 Forbidden'],
  ['an absolute request line of another scheme', 'GET ftp://127.0.0.1/ HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n', 'HTTP/1.1 400 Bad Request'],
  ['our name in an absolute request line', 'GET http://127.0.0.1:PORT/games/party/ HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n', 'HTTP/1.1 200 OK'],
  ['a request for "*"', 'GET * HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\n\r\n', 'HTTP/1.1 400 Bad Request'],
  ['headers larger than the limit', 'GET / HTTP/1.1\r\nHost: 127.0.0.1:PORT\r\nX-Big: ' + 'a'.repeat(9000) + '\r\n\r\n', 'HTTP/1.1 431 Request Header Fields Too Large'],
];

describe('the page server', { concurrency: false }, () => {
  for (const [what, method, path, status, headers] of HOSTILE) {
    test(`${what}: ${status}, and the server goes on`, async () => {
      const r = await ask(method, path, { headers });
      assert.equal(r.status, status, `${method} ${path.slice(0, 60)}`);
      assert.doesNotMatch(r.body, /secret|root:/, 'nothing from outside the folder');
      assert.equal(r.headers['x-content-type-options'], 'nosniff');
      if (status === 405) assert.equal(r.headers.allow, 'GET, HEAD');
      await stillUp();
    });
  }

  for (const [what, bytes, line] of RAW) {
    test(`${what}: ${line.slice(9)}, and the server goes on`, async () => {
      assert.equal(await raw(bytes.replaceAll('PORT', server.port)), line);
      await stillUp();
    });
  }

  test('another site\'s name in Host (DNS rebinding) is refused on loopback; localhost and addresses are not', async () => {
    assert.equal((await ask('GET', '/', { host: 'evil.example' })).status, 403);
    assert.equal((await ask('GET', '/', { host: `evil.example:${server.port}` })).status, 403);
    assert.equal(await raw('GET / HTTP/1.0\r\n\r\n'), 'HTTP/1.1 403 Forbidden', 'no Host at all');
    for (const host of [`localhost:${server.port}`, `127.0.0.1:${server.port}`, `[::1]:${server.port}`, 'party.localhost']) {
      assert.equal((await ask('GET', '/', { host })).status, 200, host);
    }
    // Bound to the network, the phone comes by the machine's address.
    assert.equal((await ask('GET', '/', { host: `192.168.1.20:${lanServer.port}`, port: lanServer.port })).status, 200);
    assert.equal((await ask('GET', '/', { host: 'evil.example', port: lanServer.port })).status, 403);
    await stillUp();
  });

  test('a folder named without its slash is redirected to it, as a static host does', async () => {
    const r = await ask('GET', '/games/party');
    assert.equal(r.status, 301);
    assert.equal(r.headers.location, '/games/party/');
  });

  test('the types a browser needs, HEAD, and a link that stays inside', async () => {
    assert.equal((await ask('GET', '/games/party/partygame.wasm')).headers['content-type'], 'application/wasm');
    assert.equal((await ask('GET', '/games/party/manifest.webmanifest')).headers['content-type'], 'application/manifest+json; charset=utf-8');
    const head = await ask('HEAD', '/games/party/');
    assert.equal(head.status, 200);
    assert.equal(head.body, '');
    assert.match(head.headers['content-type'], /^text\/html/);
    assert.equal((await ask('GET', '/inside.html')).status, 200);
  });

  test('the request log is kept only when asked for, and bounded', async () => {
    assert.equal(lanServer.requests.length, 0, 'no log unless the tests ask for one');
    let last;
    for (let i = 0; i < 400; i++) last = await ask('GET', '/' + 'b'.repeat(4096) + i);
    assert.equal(server.requests.length, 50);
    assert.ok(server.requests.every((r) => r.path.length <= 256));
    assert.deepEqual(server.requests.at(-1), { method: 'GET', path: ('/' + 'b'.repeat(4096)).slice(0, 256), status: 404, bytes: last.bytes.length, encoding: '' });
    await stillUp();
  });

  test('a file with compressed copies is sent as the copy a browser takes, HEAD as GET, and logged as sent', async () => {
    const decode = { gzip: gunzipSync, br: brotliDecompressSync };
    const cases = [
      // [path, request headers, status, encoding, body as decoded, Vary]
      ['/games/party/big.wasm', { 'accept-encoding': 'gzip, deflate' }, 200, 'gzip', BIG, true],
      ['/games/party/big.wasm', { 'accept-encoding': 'gzip, deflate, br' }, 200, 'br', BIG, true],
      ['/games/party/big.wasm', { 'accept-encoding': 'br;q=0.5, gzip' }, 200, 'gzip', BIG, true],
      ['/games/party/big.wasm', { 'accept-encoding': 'br;q=0, gzip;q=0' }, 200, undefined, BIG, true],
      ['/games/party/big.wasm', {}, 200, undefined, BIG, true],
      ['/games/party/big.png', { 'accept-encoding': 'gzip, br' }, 200, undefined, BIG, false],
      ['/games/party/big.wasm', { 'accept-encoding': 'br', range: 'bytes=100-199' }, 206, undefined, BIG.subarray(100, 200), true],
    ];
    const etags = new Set();
    for (const [path, headers, status, encoding, want, vary] of cases) {
      const what = `${path} ${JSON.stringify(headers)}`;
      const r = await ask('GET', path, { headers });
      assert.equal(r.status, status, what);
      assert.equal(r.headers['content-encoding'], encoding, what);
      assert.ok((encoding ? decode[encoding](r.bytes) : r.bytes).equals(want), what);
      assert.equal(Number(r.headers['content-length']), r.bytes.length, what);
      assert.equal(r.headers.vary, vary ? 'Accept-Encoding' : undefined, what);
      if (encoding) assert.ok(r.bytes.length < BIG.length / 4, `${what}: ${r.bytes.length} bytes`);
      if (status === 200 && path.endsWith('.wasm')) etags.add(r.headers.etag);
      const logged = server.requests.at(-1);
      assert.deepEqual([logged.path, logged.status, logged.bytes, logged.encoding], [path, status, r.bytes.length, encoding ?? ''], what);

      const head = await ask('HEAD', path, { headers });
      assert.equal(head.bytes.length, 0);
      assert.equal(server.requests.at(-1).bytes, 0);
      const same = (x) => [x.status, ...['content-length', 'content-encoding', 'content-type', 'etag', 'vary', 'content-range'].map((h) => x.headers[h])];
      assert.deepEqual(same(head), same(r), `HEAD ${what}`);
    }
    assert.equal(etags.size, 3, 'each of the file and its two copies has its own validator');
  });
});

// A validator of the content: [what the client has, status, body] for the same file
// before and after it is rewritten with the same size and the same modification time.
describe('validators', () => {
  test('an edit that keeps the size and the time changes the ETag; a weak one never gets a range', async () => {
    const file = join(top, 'site/games/party/same.txt');
    const path = '/games/party/same.txt';
    const before = await ask('GET', path);
    assert.match(before.headers.etag, /^"[^"]+"$/, 'a strong validator');
    const { atime, mtime } = statSync(file);
    writeFileSync(file, 'the other text\n');
    utimesSync(file, atime, mtime);
    const after = await ask('GET', path);
    assert.equal(after.body, 'the other text\n');
    assert.equal(after.headers['last-modified'], before.headers['last-modified'], 'the same time');
    assert.notEqual(after.headers.etag, before.headers.etag);
    const weak = (e) => (e.startsWith('W/') ? e : 'W/' + e);
    const cases = [
      // [request headers, status, body]
      [{ 'if-none-match': before.headers.etag }, 200, 'the other text\n'],
      [{ 'if-none-match': after.headers.etag }, 304, ''],
      [{ 'if-none-match': weak(after.headers.etag) }, 304, ''],
      [{ range: 'bytes=4-8', 'if-range': after.headers.etag }, 206, 'other'],
      [{ range: 'bytes=4-8', 'if-range': before.headers.etag }, 200, 'the other text\n'],
      [{ range: 'bytes=4-8', 'if-range': weak(after.headers.etag) }, 200, 'the other text\n'],
      [{ 'if-match': before.headers.etag }, 412, 'Precondition Failed\n'],
    ];
    for (const [headers, status, body] of cases) {
      const r = await ask('GET', path, { headers });
      assert.deepEqual([r.status, r.body], [status, body], JSON.stringify(headers));
    }
  });
});

// A client that keeps its end of the socket open whatever it is told.
function halfOpen(port, bytes) {
  const socket = connect({ port, host: '127.0.0.1', allowHalfOpen: true });
  socket.got = '';
  socket.setEncoding('latin1');
  socket.on('data', (d) => { socket.got += d; });
  socket.on('error', () => {});
  socket.on('connect', () => { if (bytes) socket.write(bytes); });
  return socket;
}

async function until(what, test, timeout = 15000) {
  const end = Date.now() + timeout;
  while (!(await test())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

const connections = (s) => new Promise((ok, fail) => s.server.getConnections((e, n) => (e ? fail(e) : ok(n))));

describe('sockets and limits', () => {
  let site, quick, huge;
  before(async () => {
    site = join(top, 'site');
    // Larger than every socket buffer between the two ends (a sparse file: zeros).
    huge = join(site, 'huge.bin');
    writeFileSync(huge, '');
    truncateSync(huge, 48 << 20);
    quick = await serve(site, { limits: { headersTimeout: 400, requestTimeout: 800, keepAliveTimeout: 300, idleTimeout: 1500 } });
  });
  after(async () => {
    await quick.close();
    rmSync(huge, { force: true });
  });

  const HELD = [
    // [what the client does, bytes it sends, the status line it is answered, if any]
    ['sends nothing', '', 'HTTP/1.1 408 Request Timeout'],
    ['never ends its headers', 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n', 'HTTP/1.1 408 Request Timeout'],
    ['sends what is not HTTP', 'HELLO\r\n\r\n', 'HTTP/1.1 400 Bad Request'],
    ['sends headers larger than the limit', 'GET / HTTP/1.1\r\nX: ' + 'a'.repeat(9000) + '\r\n\r\n', 'HTTP/1.1 431 Request Header Fields Too Large'],
    ['never sends the body it announced', 'POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n', 'HTTP/1.1 405 Method Not Allowed'],
    ['never sends the body of a GET', 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n', 'HTTP/1.1 200 OK'],
    ['keeps the socket after an answer', 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', 'HTTP/1.1 200 OK'],
    ['stops reading a large file', 'GET /huge.bin HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', 'HTTP/1.1 200 OK'],
  ];
  for (const [what, bytes, line] of HELD) {
    test(`a client that ${what} and keeps its end open is answered and let go`, async () => {
      const socket = halfOpen(quick.port, bytes);
      try {
        if (what.startsWith('stops reading')) socket.once('data', () => socket.pause());
        await until(`"${line}"`, () => socket.got.startsWith(line + '\r\n') || (socket.isPaused() && line.endsWith('OK')));
        await until('the server to let the socket go', async () => (await connections(quick)) === 0);
        assert.equal(socket.destroyed, false, 'the client never closed its end');
      } finally {
        socket.destroy();
      }
    });
  }

  test('beyond the cap, a new socket is closed at once; below it again, answered', async () => {
    const capped = await serve(site, { limits: { maxConnections: 4 } });
    const held = [];
    try {
      for (let i = 0; i < 4; i++) held.push(halfOpen(capped.port, ''));
      await until('four sockets held', async () => (await connections(capped)) === 4);
      const over = halfOpen(capped.port, 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n');
      held.push(over);
      await until('the fifth closed', () => new Promise((ok) => (over.readableEnded || over.destroyed ? ok(true) : over.once('close', () => ok(true)).once('end', () => ok(true)))));
      assert.equal(over.got, '', 'nothing was answered to it');
      for (const s of held) s.destroy();
      await until('the sockets gone', async () => (await connections(capped)) === 0);
      assert.equal((await ask('GET', '/games/party/', { host: `127.0.0.1:${capped.port}`, port: capped.port })).status, 200);
    } finally {
      for (const s of held) s.destroy();
      await capped.close();
    }
  });

  test('200 parallel requests for compressed copies stay within 4 times the memory of the same requests for the file', { timeout: 120000 }, async () => {
    // Four megabytes that compress, with their copies; each figure from a server of its own.
    // (Compressed as they were sent, the brotli answers alone took 7 times the memory.)
    const dir = mkdtempSync(join(top, 'load-'));
    const body = Buffer.from(Array.from({ length: 4 << 20 }, (_, i) => (i * i) % 251));
    writeFileSync(join(dir, 'big.wasm'), body);
    writeFileSync(join(dir, 'big.wasm.br'), brotliCompressSync(body));
    writeFileSync(join(dir, 'big.wasm.gz'), gzipSync(body));
    const peak = {};
    for (const encoding of ['', 'gzip', 'br']) {
      const r = await peakRss(dir, '/big.wasm', { encoding, clients: 200 });
      assert.ok(r.answers.every((a) => a.status === 200 && a.encoding === (encoding || undefined)), encoding);
      peak[encoding || 'identity'] = r.peakKB;
    }
    console.log(`# peak RSS under 200 parallel requests (KB): ${JSON.stringify(peak)}`);
    for (const encoding of ['gzip', 'br']) {
      assert.ok(peak[encoding] <= 4 * peak.identity, `${encoding}: ${peak[encoding]} KB against ${peak.identity} KB for the file itself`);
    }
  });
});

// A loop swaps, as fast as it can, a name inside the folder between something inside and
// something outside, while the server is asked for it: the outside file never comes back.
const SWAPPER = `
const { renameSync, symlinkSync } = require('node:fs');
const { workerData: { mode, site, outside, stop } } = require('node:worker_threads');
const halt = new Int32Array(stop);
while (Atomics.load(halt, 0) === 0) {
  if (mode === 'file') {
    // race.txt: a link to index.html, then to the file outside, each put in place at once
    symlinkSync(site + '/index.html', site + '/next-in');
    renameSync(site + '/next-in', site + '/race.txt');
    symlinkSync(outside + '/secret.txt', site + '/next-out');
    renameSync(site + '/next-out', site + '/race.txt');
  } else {
    // sub/: a folder of the site, then a link to the folder outside, both holding secret.txt
    renameSync(site + '/sub', site + '/sub-aside');
    renameSync(site + '/sub-link', site + '/sub');
    renameSync(site + '/sub', site + '/sub-link');
    renameSync(site + '/sub-aside', site + '/sub');
  }
}
`;

describe('links swapped while the server reads them', () => {
  const SWAPS = [
    // [what is swapped, mode, path asked for, what the inside answer holds]
    ['a link to a file', 'file', '/race.txt', 'root'],
    ['a folder on the way', 'folder', '/sub/secret.txt', 'inside'],
  ];
  for (const [what, mode, path, mark] of SWAPS) {
    test(`${what}: 3000 answers, none of them the file outside`, { timeout: 120000 }, async () => {
      const home = mkdtempSync(join(top, 'swap-'));
      const site = join(home, 'site');
      const outside = join(home, 'outside');
      mkdirSync(join(site, 'sub'), { recursive: true });
      mkdirSync(outside);
      writeFileSync(join(site, 'index.html'), '<!doctype html><title>root</title>');
      writeFileSync(join(site, 'sub/secret.txt'), 'inside\n');
      writeFileSync(join(outside, 'secret.txt'), 'secret\n');
      symlinkSync(join(site, 'index.html'), join(site, 'race.txt'));
      symlinkSync(outside, join(site, 'sub-link'));
      const racing = await serve(site);
      const stop = new SharedArrayBuffer(4);
      const worker = new Worker(SWAPPER, { eval: true, workerData: { mode, site, outside, stop } });
      const failed = new Promise((_, fail) => worker.once('error', fail));
      const seen = { inside: 0, outside: 0, refused: 0 };
      try {
        let left = 3000;
        const one = async () => {
          while (left-- > 0) {
            const r = await ask('GET', path, { host: `127.0.0.1:${racing.port}`, port: racing.port }).catch(() => ({ body: '' }));
            if (r.body.includes('secret')) seen.outside++;
            else if (r.status === 200 && r.body.includes(mark)) seen.inside++;
            else seen.refused++;
          }
        };
        await Promise.race([Promise.all(Array.from({ length: 8 }, one)), failed]);
      } finally {
        Atomics.store(new Int32Array(stop), 0, 1);
        await worker.terminate();
        await racing.close();
        rmSync(home, { recursive: true, force: true });
      }
      console.log(`# ${what}: ${JSON.stringify(seen)}`);
      assert.equal(seen.outside, 0, 'the file outside was sent');
      assert.ok(seen.inside > 0 && seen.refused > 0, `the loop swapped while the server answered: ${JSON.stringify(seen)}`);
    });
  }
});

// What `node serve.mjs DIR` says before it serves a folder someone changed by hand.
describe('the server at its start', () => {
  test('names the files that differ from the stamp in sw.js and the compressed copies that are not of their file', async () => {
    const dir = mkdtempSync(join(top, 'stamped-'));
    const sha = (text) => createHash('sha256').update(text).digest('hex');
    writeFileSync(join(dir, 'index.html'), '<!doctype html><title>edited by hand</title>');
    writeFileSync(join(dir, 'boot.js'), 'boot();\n');
    writeFileSync(join(dir, 'boot.js.gz'), gzipSync('boot();\n'));
    writeFileSync(join(dir, 'index.html.gz'), gzipSync('<!doctype html><title>as built</title>'));
    writeFileSync(join(dir, 'sw.js'), `const VERSION = 'v';\nconst FILES = [\n  ${[
      ['./', 0, sha('<!doctype html><title>as built</title>')],
      ['boot.js', 0, sha('boot();\n')],
      ['gone.png', 0, sha('')],
    ].map((f) => JSON.stringify(f)).join(',\n  ')}\n];\n`);
    const child = spawn(process.execPath, [SERVE_MJS, dir, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
    const said = [];
    try {
      for await (const line of createInterface({ input: child.stdout })) {
        said.push(line);
        if (line.startsWith('The game is served')) break;
      }
    } finally {
      child.kill();
    }
    const text = said.join('\n');
    assert.match(text, /2 files differ from the version stamped in sw\.js/);
    assert.match(text, /offline: index\.html, gone\.png\n/);
    assert.match(text, /--stamp /);
    assert.match(text, /not of their file \(made before an edit\): index\.html\.gz\n/);
  });
});
