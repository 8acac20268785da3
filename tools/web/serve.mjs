// The page server: the game's folder served as a static host serves it, to this machine or
// to the local network.  `node serve.mjs [DIR] [PORT] [HOST]`.
//
// serve-static (pinned by package-lock.json beside this file) does the path handling, the
// types, HEAD, ranges, the 405 and the redirect of a folder named without its slash;
// compression gzips what gzips (the wasm, the script, files.json) for a browser that asks,
// as a static host does: on a slow phone the wasm alone is most of the wait. On top of them,
// only what the game needs: nothing outside the folder, symlinks included; a Host
// check (DNS rebinding); nosniff; and, for the tests, what a path answers may be changed
// (missing or damaged files, a server gone) and a bounded log of what was asked.
import { createServer } from 'node:http';
import { networkInterfaces, hostname } from 'node:os';
import { realpath } from 'node:fs/promises';
import { realpathSync } from 'node:fs';
import { isIP } from 'node:net';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';
import { contentType } from 'mime-types';
import parseurl from 'parseurl';
import serveStatic from 'serve-static';
import compression from 'compression';

const LOOPBACK = new Set(['127.0.0.1', '::1', 'localhost']);
const UP_PATH = /(?:^|[\\/])\.\.(?:[\\/]|$)/;  // what the library refuses with 403 itself
const LOGGED_PATH = 256;  // characters of a path kept in the log

// The names a browser may use for this server. A DNS rebinding attack reaches it through a
// name of the attacker's, never through an address, so an address is always allowed.
function allowedHost(header, lan) {
  if (!header) return false;
  const name = header.startsWith('[') ? header.slice(1, header.indexOf(']')) : header.replace(/:\d*$/, '');
  if (isIP(name)) return true;
  const n = name.toLowerCase().replace(/\.$/, '');
  if (n === 'localhost' || n.endsWith('.localhost')) return true;
  if (!lan) return false;
  const me = hostname().toLowerCase();
  return n === me || n === me + '.local';
}

// The file behind a decoded path, as the library finds it, is inside the folder once every
// symlink on the way is followed. Paths the library refuses by itself are left to it.
async function insideRoot(root, path) {
  if (path.includes('\0')) return true;
  const rel = normalize('.' + sep + path);
  if (UP_PATH.test(rel)) return true;
  let real;
  try {
    real = await realpath(join(root, rel));
  } catch {
    return true;  // not there: the library answers 404
  }
  if (real !== root && !real.startsWith(root + sep)) return false;
  // A folder is answered with its index.html, which may itself be a link.
  return realpath(join(real, 'index.html')).then(
      (index) => index.startsWith(root + sep), () => true);
}

function answer(res, status, text, headers = {}) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text), ...headers });
  res.end(text);
}

// serve(dir, {port, host, log}): resolves to the server's state once it listens.
//   overrides: path -> Buffer (served instead) or null (404); `down` answers nothing at all;
//   `delay(path)` may hold an answer back for some milliseconds, or until a promise it returns
//   settles; `headers` go on every answer.
//   log: how many requests to remember (0, the default: none), each {method, path, status,
//   bytes, encoding}, `bytes` the body as sent (compressed, where it was), the path cut to
//   LOGGED_PATH characters; `count` counts them all.
export function serve(dir, { port = 0, host = '127.0.0.1', log = 0 } = {}) {
  const root = realpathSync(dir);
  const lan = !(LOOPBACK.has(host) || host.startsWith('127.'));
  const state = { lan, overrides: new Map(), down: false, delay: () => 0, headers: {}, requests: [], count: 0 };
  const files = serveStatic(root, {
    fallthrough: false,  // the library answers 404, 405 and 400 itself
    index: ['index.html'],
    dotfiles: 'ignore',
  });
  // A range is of the file's own bytes: it is never compressed.
  const compress = compression({ filter: (req, res) => !req.headers.range && compression.filter(req, res) });

  // Whatever goes wrong in one answer ends that answer, never the server.
  const server = createServer((req, res) => handle(req, res).catch((e) => {
    if (res.headersSent) res.destroy();
    else answer(res, 500, 'Internal Server Error\n');
    console.error(`serve.mjs: ${req.method} ${String(req.url).slice(0, LOGGED_PATH)}: ${e.message}`);
  }));
  async function handle(req, res) {
    state.count++;
    let path = null;
    try {
      path = decodeURIComponent(parseurl(req).pathname);
    } catch { /* the library answers 400 */ }
    if (log) {
      const entry = { method: req.method, path: (path ?? req.url).slice(0, LOGGED_PATH), status: 0, bytes: 0, encoding: '' };
      state.requests.push(entry);
      if (state.requests.length > log) state.requests.shift();
      // Counted below the compression, which takes the place of write and end when it comes
      // next: a compressed answer has no Content-Length to read back.
      const { write, end } = res;
      const sent = (chunk, encoding) => {
        if (chunk && typeof chunk !== 'function' && req.method !== 'HEAD') {
          entry.bytes += typeof chunk === 'string' ? Buffer.byteLength(chunk, typeof encoding === 'string' ? encoding : 'utf8') : chunk.length;
        }
      };
      res.write = function (chunk, encoding, cb) { sent(chunk, encoding); return write.call(this, chunk, encoding, cb); };
      res.end = function (chunk, encoding, cb) { sent(chunk, encoding); return end.call(this, chunk, encoding, cb); };
      res.on('finish', () => {
        entry.status = res.statusCode;
        entry.encoding = String(res.getHeader('content-encoding') || '');
      });
    }
    await new Promise((next) => compress(req, res, next));
    if (state.down) { req.socket.destroy(); return; }
    res.setHeader('X-Content-Type-Options', 'nosniff');
    for (const [k, v] of Object.entries(state.headers)) res.setHeader(k, v);
    if (!allowedHost(req.headers.host, lan)) {
      answer(res, 403, 'This server answers to localhost and to its addresses only.\n');
      return;
    }
    const wait = path === null ? 0 : state.delay(path);
    if (wait && typeof wait.then === 'function') await wait;
    else if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    if (path !== null && (req.method === 'GET' || req.method === 'HEAD')) {
      const key = path.endsWith('/') ? path + 'index.html' : path;
      if (state.overrides.has(key)) {
        const body = state.overrides.get(key);
        if (body === null) answer(res, 404, 'Not Found\n');
        else {
          res.writeHead(200, { 'Content-Type': contentType(extname(key)) || 'application/octet-stream', 'Content-Length': body.length });
          res.end(req.method === 'HEAD' ? undefined : body);
        }
        return;
      }
      if (!(await insideRoot(root, path))) {
        answer(res, 403, 'Forbidden\n');
        return;
      }
    }
    files(req, res, (err) => {
      if (res.headersSent) { res.destroy(); return; }
      const status = (err && (err.statusCode || err.status)) || 404;
      answer(res, status >= 400 && status < 600 ? status : 500, (err && err.expose !== false && err.message) ? err.message + '\n' : 'Error\n');
    });
  }
  // A malformed request is answered 400 by node and its socket closed; the server goes on.
  server.on('clientError', (err, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => {
      state.server = server;
      state.port = server.address().port;
      state.url = `http://${host.includes(':') ? `[${host}]` : host}:${state.port}/`;
      state.close = () => new Promise((done) => { server.closeAllConnections(); server.close(done); });
      ok(state);
    });
  });
}

// The addresses another device on the network can open.
function lanAddresses(port) {
  const out = [];
  for (const list of Object.values(networkInterfaces())) {
    for (const a of list || []) {
      if (!a.internal && a.family === 'IPv4') out.push(`http://${a.address}:${port}/`);
    }
  }
  return out;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const dir = process.argv[2] || 'build-web';
  const port = Number(process.argv[3] || 8000);
  const host = process.argv[4] || '127.0.0.1';
  serve(dir, { port, host }).then((s) => {
    if (!s.lan) {
      console.log(`The game is served at ${s.url} on this machine only (Ctrl-C stops it).`);
      console.log('For a phone on the same network: make web-play HOST=0.0.0.0');
      return;
    }
    const local = `http://localhost:${s.port}/`;
    const phones = host === '0.0.0.0' || host === '::' ? lanAddresses(s.port) : [s.url];
    console.log(`The game is served to the local network (Ctrl-C stops it):`);
    console.log(`  on this machine:              ${local}`);
    for (const url of phones) console.log(`  on a phone on the network:    ${url}`);
    if (phones.length === 0) console.log('  (this machine has no network address: only this machine can open it)');
    console.log('A phone plays it there while this server runs. Adding it to the home screen and playing');
    console.log('offline need https or localhost: put build-web/ on an https host for that (README, "Put it online").');
  }, (e) => {
    console.error(`serve.mjs: cannot listen on ${host}:${port} (${e.message})`);
    process.exit(1);
  });
}
