// The page server: the game's folder served as a static host serves it, to this machine or
// to the local network.  `node serve.mjs [DIR] [PORT] [HOST]`.
//
// The libraries (pinned by the lock file at the top of the tree) do the parts with rules of
// their own: resolve-path joins a decoded path to the folder, refusing null bytes, absolute
// paths and every climb out; range-parser reads Range, fresh the conditional headers,
// negotiator Accept-Encoding, mime-types the types. The file itself is served here, from
// one descriptor: the file that is checked to be inside the folder is the file that is sent
// (a library that opens it again by name would send whatever a link swapped in between).
//
// What is served: a file, or the compressed copy make_page.py wrote beside it (FILE.br,
// FILE.gz) to a browser that takes it, as nginx's gzip_static does; nothing is compressed
// here. Validators are of the content (a hash), so an update whose files keep their sizes
// and times is still seen. On top of that: a Host check (DNS rebinding), nosniff, and limits
// on what a network can make the server hold (LIMITS). For the tests, what a path answers
// may be changed (missing or damaged files, a server gone) and a bounded log of what was
// asked is kept.
import { createServer } from 'node:http';
import { networkInterfaces, hostname } from 'node:os';
import { open, readlink, realpath, stat as statOf } from 'node:fs/promises';
import { constants, existsSync, readFileSync, readdirSync, realpathSync, statSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { isIP } from 'node:net';
import { extname, join, relative, sep } from 'node:path';
import { pipeline } from 'node:stream';
import { pathToFileURL } from 'node:url';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import fresh from 'fresh';
import { contentType } from 'mime-types';
import Negotiator from 'negotiator';
import parseurl from 'parseurl';
import rangeParser from 'range-parser';
import resolvePath from 'resolve-path';

const LOOPBACK = new Set(['127.0.0.1', '::1', 'localhost']);
const LOGGED_PATH = 256;  // characters of a path kept in the log

// What one client, or a whole network of them, can make the server hold. Node's own limits,
// set tighter (nginx's are the model): a socket is answered and let go once its headers take
// too long, its request takes too long, it is idle between requests or nothing moves on it
// (a client that stops reading); the headers are bounded, and so is the number of sockets.
// A body is streamed from its file in blocks of STREAM_BLOCK, so a socket costs at most a
// block or two and its socket buffers, however many there are.
export const LIMITS = {
  maxConnections: 256,       // beyond them a new socket is closed at once
  headersTimeout: 20000,     // ms for the request's headers: then 408
  requestTimeout: 30000,     // ms for the whole request: then 408
  keepAliveTimeout: 5000,    // ms an idle socket is kept between requests
  idleTimeout: 60000,        // ms with nothing moving on a socket, an answer under way included
  maxHeaderSize: 8192,       // bytes of headers: beyond them 431
};
const STREAM_BLOCK = 64 * 1024;
const HASHES_KEPT = 4096;    // files whose content hash is remembered

// The compressed copies a browser may be sent, in the order the server prefers them.
const SUFFIX = { br: '.br', gzip: '.gz' };
const ENCODINGS = [...Object.keys(SUFFIX), 'identity'];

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

const inside = (root, path) => path === root || path.startsWith(root + sep);

// The file a descriptor is open on, as the system names it now; null where the system does
// not say (there, the checks by name before the open are all there is).
async function descriptorPath(fd) {
  try {
    return (await readlink(`/proc/self/fd/${fd}`)).replace(/ \(deleted\)$/, '');
  } catch {
    return null;
  }
}

// Opens what a path inside the folder names, once: every link on the way is followed by
// realpath and must end inside the folder; the open itself follows no link (a link put in
// the file's place since is refused) and the descriptor is checked again (a folder on the
// way swapped for a link since is caught). O_NONBLOCK: a FIFO never holds the open.
// Resolves to {file, stat} or {status}.
async function openInside(root, path) {
  let real;
  try {
    real = await realpath(path);
  } catch {
    return { status: 404 };
  }
  if (!inside(root, real)) return { status: 403 };
  let file;
  try {
    file = await open(real, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
  } catch (e) {
    return { status: e.code === 'ELOOP' ? 403 : 404 };
  }
  try {
    const where = await descriptorPath(file.fd);
    if (where !== null && !inside(root, where)) {
      await file.close();
      return { status: 403 };
    }
    return { file, stat: await file.stat({ bigint: true }) };
  } catch (e) {
    await file.close();
    throw e;
  }
}

function answer(res, status, text, headers = {}) {
  res.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': Buffer.byteLength(text), ...headers });
  res.end(text);
}

// The raw answer to a socket whose request node could not take (it has no response object).
const CLIENT_ERRORS = {
  HPE_HEADER_OVERFLOW: '431 Request Header Fields Too Large',
  ERR_HTTP_REQUEST_TIMEOUT: '408 Request Timeout',
  HPE_CHUNK_EXTENSIONS_OVERFLOW: '413 Content Too Large',
};

// serve(dir, {port, host, log, limits}): resolves to the server's state once it listens.
//   overrides: path -> Buffer (served instead) or null (404); `down` answers nothing at all;
//   `delay(path)` may hold an answer back for some milliseconds, or until a promise it returns
//   settles; `headers` go on every answer.
//   log: how many requests to remember (0, the default: none), each {method, path, status,
//   bytes, encoding}, `bytes` the body as sent (compressed, where it was), the path cut to
//   LOGGED_PATH characters; `count` counts them all.
//   limits: any of LIMITS, changed.
export function serve(dir, { port = 0, host = '127.0.0.1', log = 0, limits = {} } = {}) {
  const root = realpathSync(dir);
  const lan = !(LOOPBACK.has(host) || host.startsWith('127.'));
  const limit = { ...LIMITS, ...limits };
  const state = { lan, overrides: new Map(), down: false, delay: () => 0, headers: {}, requests: [], count: 0 };
  const hashes = new Map();  // dev:ino -> {key, etag}, the oldest first
  const answering = new WeakMap();  // socket -> the response under way on it

  // A strong validator of the file's content. Kept while the file's size and times stay
  // (ctime too, which no one sets back by hand: a file rewritten with its old size and
  // mtime still gets a new hash); one reading at a time for each file.
  function etagOf(file, stat) {
    const id = `${stat.dev}:${stat.ino}`;
    const key = `${stat.size}:${stat.mtimeNs}:${stat.ctimeNs}`;
    const known = hashes.get(id);
    hashes.delete(id);
    if (known && known.key === key) {
      hashes.set(id, known);
      return known.etag;
    }
    const etag = (async () => {
      const hash = createHash('sha256');
      for await (const block of file.createReadStream({ start: 0, autoClose: false, highWaterMark: STREAM_BLOCK })) hash.update(block);
      return `"${hash.digest('base64url').slice(0, 27)}"`;
    })();
    etag.catch(() => hashes.get(id)?.etag === etag && hashes.delete(id));
    hashes.set(id, { key, etag });
    if (hashes.size > HASHES_KEPT) hashes.delete(hashes.keys().next().value);
    return etag;
  }

  const server = createServer({
    maxHeaderSize: limit.maxHeaderSize,
    headersTimeout: limit.headersTimeout,
    requestTimeout: limit.requestTimeout,
    connectionsCheckingInterval: Math.min(1000, Math.ceil(limit.headersTimeout / 4)),
  }, (req, res) => handle(req, res).catch((e) => {
    if (res.headersSent) res.destroy();
    else answer(res, 500, 'Internal Server Error\n');
    console.error(`serve.mjs: ${req.method} ${String(req.url).slice(0, LOGGED_PATH)}: ${e.message}`);
  }));
  server.keepAliveTimeout = limit.keepAliveTimeout;
  server.timeout = limit.idleTimeout;  // then the socket is destroyed
  server.maxConnections = limit.maxConnections;

  async function handle(req, res) {
    state.count++;
    answering.set(req.socket, res);
    res.on('finish', () => answering.delete(req.socket));
    let path = null;
    try {
      path = decodeURIComponent(parseurl(req).pathname);
    } catch { /* answered 400 below */ }
    if (log) {
      const entry = { method: req.method, path: (path ?? req.url).slice(0, LOGGED_PATH), status: 0, bytes: 0, encoding: '' };
      state.requests.push(entry);
      if (state.requests.length > log) state.requests.shift();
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
    if (state.down) { req.socket.destroy(); return; }
    res.setHeader('X-Content-Type-Options', 'nosniff');
    for (const [k, v] of Object.entries(state.headers)) res.setHeader(k, v);

    // One Host, and every name the request gives (the Host header, and the authority of a
    // request line in absolute form, which a proxy's client sends) one of this server's.
    const hosts = req.rawHeaders.filter((h, i) => i % 2 === 0 && h.toLowerCase() === 'host').length;
    if (hosts > 1) {
      answer(res, 400, 'One Host header, please.\n', { Connection: 'close' });
      return;
    }
    let names = [req.headers.host];
    if (!req.url.startsWith('/')) {
      let target = null;
      try { target = new URL(req.url); } catch { /* not a URL either */ }
      if (!target || !/^https?:$/.test(target.protocol)) {
        answer(res, 400, 'Bad Request\n', { Connection: 'close' });
        return;
      }
      names.push(target.host);
    }
    if (!names.every((n) => allowedHost(n, lan))) {
      answer(res, 403, 'This server answers to localhost and to its addresses only.\n');
      return;
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      // Whatever body it came with is not waited for.
      answer(res, 405, 'Method Not Allowed\n', { Allow: 'GET, HEAD', Connection: 'close' });
      return;
    }
    if (path === null) {
      answer(res, 400, 'Bad Request\n');
      return;
    }

    const wait = state.delay(path);
    if (wait && typeof wait.then === 'function') await wait;
    else if (wait > 0) await new Promise((r) => setTimeout(r, wait));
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
    let name;
    try {
      name = resolvePath(root, path.slice(1));
    } catch (e) {
      answer(res, e.status || 400, (e.status === 403 ? 'Forbidden' : 'Bad Request') + '\n');
      return;
    }
    // Dot files (.env, .git) are not the game's: as if they were not there.
    if (relative(root, name).split(sep).some((part) => part.startsWith('.'))) {
      answer(res, 404, 'Not Found\n');
      return;
    }
    await sendFile(req, res, path.endsWith('/') ? join(name, 'index.html') : name);
  }

  async function sendFile(req, res, name) {
    const found = await openInside(root, name);
    if (found.status) {
      answer(res, found.status, found.status === 403 ? 'Forbidden\n' : 'Not Found\n');
      return;
    }
    let { file, stat } = found;
    let handedOn = false;
    try {
      if (stat.isDirectory()) {
        // A folder named without its slash: to its address with it, as a static host does.
        const { pathname, search } = parseurl(req);
        const location = '/' + pathname.replace(/^\/+/, '') + '/' + (search || '');
        answer(res, 301, 'Moved Permanently\n', { Location: location });
        return;
      }
      if (!stat.isFile()) {
        answer(res, 404, 'Not Found\n');
        return;
      }
      const type = contentType(extname(name)) || 'application/octet-stream';
      const lastModified = new Date(Number(stat.mtimeMs)).toUTCString();

      // The compressed copy the browser takes first, if there is one; a range is of the
      // file's own bytes.
      let encoding = null;
      const wanted = req.headers.range ? [] : new Negotiator(req).encodings(ENCODINGS, { preferred: ENCODINGS });
      for (const coding of wanted) {
        if (coding === 'identity') break;
        const copy = await openInside(root, name + SUFFIX[coding]);
        if (copy.file && copy.stat.isFile()) {
          await file.close();
          ({ file, stat } = copy);
          encoding = coding;
          break;
        }
        if (copy.file) await copy.file.close();
      }
      const hasCopies = encoding !== null || (await Promise.all(Object.values(SUFFIX).map(
          (suffix) => statOf(name + suffix).then((s) => s.isFile(), () => false)))).some(Boolean);

      const etag = await etagOf(file, stat);
      const size = Number(stat.size);
      const headers = {
        'Content-Type': type,
        'ETag': etag,
        'Last-Modified': lastModified,
        // Asked again each time (a 304 when unchanged): the names carry no version.
        'Cache-Control': 'no-cache',
      };
      if (hasCopies) headers.Vary = 'Accept-Encoding';
      if (encoding) headers['Content-Encoding'] = encoding;
      else headers['Accept-Ranges'] = 'bytes';

      const ifMatch = req.headers['if-match'];
      const ifUnmodified = Date.parse(req.headers['if-unmodified-since']);
      if ((ifMatch && ifMatch.trim() !== '*' && !ifMatch.split(',').map((t) => t.trim()).includes(etag)) ||
          (!ifMatch && ifUnmodified && Number(stat.mtimeMs) > ifUnmodified + 999)) {
        answer(res, 412, 'Precondition Failed\n', headers);
        return;
      }
      if (fresh(req.headers, { etag, 'last-modified': lastModified })) {
        res.writeHead(304, headers);
        res.end();
        return;
      }

      let start = 0;
      let end = size - 1;
      let status = 200;
      // A range is taken only of the very content the client has: If-Range with this strong
      // validator, or no If-Range at all. A weak one, or a date, gets the whole file.
      const ifRange = req.headers['if-range'];
      if (!encoding && req.headers.range && (!ifRange || ifRange.trim() === etag)) {
        const ranges = rangeParser(size, req.headers.range, { combine: true });
        if (ranges === -1) {
          answer(res, 416, 'Range Not Satisfiable\n', { ...headers, 'Content-Type': 'text/plain; charset=utf-8', 'Content-Range': `bytes */${size}` });
          return;
        }
        if (ranges !== -2 && ranges.type === 'bytes' && ranges.length === 1) {
          ({ start, end } = ranges[0]);
          status = 206;
          headers['Content-Range'] = `bytes ${start}-${end}/${size}`;
        }
      }
      headers['Content-Length'] = size === 0 ? 0 : end - start + 1;
      res.writeHead(status, headers);
      if (req.method === 'HEAD' || size === 0) {
        res.end();
        return;
      }
      handedOn = true;
      pipeline(file.createReadStream({ start, end, highWaterMark: STREAM_BLOCK }), res, () => {});
    } finally {
      if (!handedOn) await file.close();
    }
  }

  // A request node could not take: answered, and its socket let go at once, whatever the
  // client does with its end (it may never close it).
  server.on('clientError', (err, socket) => {
    const under = answering.get(socket);
    if (socket.writable && !(under && under.headersSent) && err.code !== 'ECONNRESET') {
      const status = CLIENT_ERRORS[err.code] || '400 Bad Request';
      socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`, () => socket.destroy());
      setTimeout(() => socket.destroy(), 1000).unref();
    } else {
      socket.destroy();
    }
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

// What in a folder no longer matches the version make_page.py stamped into its sw.js: files
// changed, added to the list's places or gone since (a browser then refuses to keep the
// copy offline), and compressed copies that are not of their file (an edit since they were
// made). Null for a folder with no stamp.
export function stampReport(dir) {
  const sw = join(dir, 'sw.js');
  if (!existsSync(sw)) return null;
  const list = readFileSync(sw, 'utf8').match(/const FILES = (\[[\s\S]*?\n\]);/);
  if (!list) return null;
  const differ = [];
  for (const [path, , hash] of JSON.parse(list[1])) {
    const file = join(dir, path === './' ? 'index.html' : path);
    if (!existsSync(file) || createHash('sha256').update(readFileSync(file)).digest('hex') !== hash) differ.push(path === './' ? 'index.html' : path);
  }
  const staleCopies = [];
  const walk = (at) => {
    for (const e of readdirSync(join(dir, at), { withFileTypes: true })) {
      const rel = at ? `${at}/${e.name}` : e.name;
      if (e.isDirectory()) { walk(rel); continue; }
      const coding = Object.keys(SUFFIX).find((c) => rel.endsWith(SUFFIX[c]));
      const of = coding && join(dir, rel.slice(0, -SUFFIX[coding].length));
      if (!coding || !existsSync(of) || !statSync(of).isFile()) continue;
      const decode = coding === 'br' ? brotliDecompressSync : gunzipSync;
      let same = false;
      try { same = decode(readFileSync(join(dir, rel))).equals(readFileSync(of)); } catch { /* not a copy at all */ }
      if (!same) staleCopies.push(rel);
    }
  };
  walk('');
  return { differ, staleCopies: staleCopies.sort() };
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
  const report = existsSync(dir) ? stampReport(dir) : null;
  if (report && report.differ.length) {
    const n = report.differ.length;
    console.log(`serve.mjs: ${n} ${n === 1 ? 'file differs' : 'files differ'} from the version stamped in sw.js, so no browser can keep`);
    console.log(`this copy offline: ${report.differ.slice(0, 10).join(', ')}${report.differ.length > 10 ? ', ...' : ''}`);
    console.log(`After changing files by hand: python3 tools/web/make_page.py --stamp ${dir}`);
  }
  if (report && report.staleCopies.length) {
    console.log(`serve.mjs: compressed copies that are not of their file (made before an edit): ${report.staleCopies.slice(0, 10).join(', ')}`);
    console.log(`python3 tools/web/make_page.py --stamp ${dir} makes them again.`);
  }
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
