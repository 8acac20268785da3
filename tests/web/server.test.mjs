// The page server as a host would try it: every hostile request gets its status, and the
// server still answers afterwards. Run on a folder of its own, with a neighbour beside it
// whose name starts the same and links that lead out of it.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { serve } from 'partygame-page-server';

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
    });
    r.on('error', fail);
    r.end();
  });
}

// Bytes that are not HTTP at all.
function raw(text) {
  return new Promise((done) => {
    const s = connect(server.port, '127.0.0.1', () => s.end(text));
    let got = '';
    s.on('data', (d) => { got += d; });
    s.on('close', () => done(got.split('\r\n')[0]));
    s.on('error', () => done(got.split('\r\n')[0]));
  });
}

async function stillUp() {
  const r = await ask('GET', '/games/party/');
  assert.equal(r.status, 200, 'the server still answers');
  assert.match(r.body, /party/);
}

const HOSTILE = [
  // [what, method, path, status, extra check]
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
];

describe('the page server', { concurrency: false }, () => {
  for (const [what, method, path, status] of HOSTILE) {
    test(`${what}: ${status}, and the server goes on`, async () => {
      const r = await ask(method, path);
      assert.equal(r.status, status, `${method} ${path.slice(0, 60)}`);
      assert.doesNotMatch(r.body, /secret|root:/, 'nothing from outside the folder');
      assert.equal(r.headers['x-content-type-options'], 'nosniff');
      if (status === 405) assert.equal(r.headers.allow, 'GET, HEAD');
      await stillUp();
    });
  }

  test('a request that is not HTTP: 400, and the server goes on', async () => {
    assert.equal(await raw('HELLO\r\n\r\n'), 'HTTP/1.1 400 Bad Request');
    await stillUp();
  });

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

  test('what compresses is compressed for a browser that asks, byte for byte the file, and logged as sent', async () => {
    const gzip = { 'accept-encoding': 'gzip, deflate' };
    const decode = { gzip: gunzipSync, br: brotliDecompressSync };
    const cases = [
      // [path, request headers, status, encoding, body as decoded]
      ['/games/party/big.wasm', gzip, 200, 'gzip', BIG],
      ['/games/party/big.wasm', { 'accept-encoding': 'gzip, deflate, br' }, 200, 'br', BIG],
      ['/games/party/big.wasm', {}, 200, undefined, BIG],
      ['/games/party/big.png', gzip, 200, undefined, BIG],
      ['/games/party/big.wasm', { ...gzip, range: 'bytes=100-199' }, 206, undefined, BIG.subarray(100, 200)],
    ];
    for (const [path, headers, status, encoding, want] of cases) {
      const what = `${path} ${JSON.stringify(headers)}`;
      const r = await ask('GET', path, { headers });
      assert.equal(r.status, status, what);
      assert.equal(r.headers['content-encoding'], encoding, what);
      assert.ok((encoding ? decode[encoding](r.bytes) : r.bytes).equals(want), what);
      if (encoding) {
        assert.ok(r.bytes.length < BIG.length / 4, `${what}: ${r.bytes.length} bytes`);
        assert.equal(r.headers['content-length'], undefined, 'no length of the file for the gzip of it');
        assert.match(r.headers.vary, /accept-encoding/i);
      } else {
        assert.equal(Number(r.headers['content-length']), want.length, what);
      }
      const logged = server.requests.at(-1);
      assert.deepEqual([logged.path, logged.status, logged.bytes, logged.encoding], [path, status, r.bytes.length, encoding ?? ''], what);
    }
    const head = await ask('HEAD', '/games/party/big.wasm', { headers: gzip });
    assert.equal(head.bytes.length, 0);
    assert.equal(server.requests.at(-1).bytes, 0);
  });
});
