// A static server for the page on the loopback address, with the types a browser wants for
// the wasm and the manifest.  `node serve.mjs DIR [PORT]`; the tests import serve() and may
// change what a path answers (missing or damaged files, a server gone).
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.wav': 'audio/wav',
  '.mp3': 'audio/mpeg',
  '.txt': 'text/plain; charset=utf-8',
};

// overrides: path -> Buffer (served instead) or null (404); `down` answers nothing at all;
// `delay(path)` may hold an answer back for some milliseconds, or until a promise it returns
// settles; `headers` go on every answer.
export function serve(dir, port = 0, host = '127.0.0.1') {
  const root = resolve(dir);
  const state = { overrides: new Map(), down: false, requests: [], delay: () => 0, headers: {} };
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    state.requests.push(path);
    if (state.down) { req.socket.destroy(); return; }
    const wait = state.delay(path);
    if (wait && typeof wait.then === 'function') await wait;
    else if (wait > 0) await new Promise((r) => setTimeout(r, wait));
    const rel = path.endsWith('/') ? path + 'index.html' : path;
    let body = null;
    if (state.overrides.has(rel)) {
      body = state.overrides.get(rel);
    } else {
      const file = normalize(join(root, rel));
      if (file.startsWith(root)) body = await readFile(file).catch(() => null);
    }
    if (body === null) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    res.writeHead(200, {
      'Content-Type': TYPES[extname(rel)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-cache',
      ...state.headers,
    });
    res.end(body);
  });
  return new Promise((ok) => server.listen(port, host, () => {
    state.server = server;
    state.url = `http://${host}:${server.address().port}/`;
    state.close = () => new Promise((done) => { server.closeAllConnections(); server.close(done); });
    ok(state);
  }));
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const dir = process.argv[2] || 'build-web';
  const port = Number(process.argv[3] || 8000);
  serve(dir, port).then((s) => {
    console.log(`The game is served at ${s.url} (Ctrl-C stops it)`);
  });
}
