// The offline copy of one copy of the game: the files of its own folder (the worker's scope),
// in caches named after that scope, one per version. make_page.py fills in the version and
// the list. Two copies on one site (/games/party/ and /games/party2/) never touch each
// other's caches; a new version is fetched in the background, only the files whose content
// changed, and is used whole from the next launch, never mixed into a game that is running.
'use strict';
const VERSION = '__VERSION__';
// [path, density, sha-256 of its content]: pictures of each density (d), every other file (0).
// A device keeps the pictures of every density its stages can take, held upright or
// sideways, which the page names when it registers this worker (sw.js?densities=1,2): a turn
// of the phone then finds its pictures here, offline too, and moves nothing.
const FILES = __FILES__;
// The files the page asks for under their content's hash: path -> 'partygame.wasm?v=HASH'.
const VERSIONED = __VERSIONED__;
const DENSITIES = (new URL(self.location.href).searchParams.get('densities') || '')
    .split(',').map(Number).filter((d) => d > 0);
const SCOPE = self.registration.scope;
// 'partygame SCOPE VERSION DENSITIES': a space never appears in a URL, so the scope is read
// back exactly and a copy at /games/party/ never takes /games/party2/'s caches for its own.
const CACHE = ['partygame', SCOPE, VERSION, DENSITIES.join(',')].join(' ');
const KEPT = FILES.filter(([, d]) => d === 0 || DENSITIES.includes(d));
const HASHES = new Map(FILES.map(([path, , hash]) => [path, hash]));

function ownCache(name) {
  const [tag, scope] = name.split(' ');
  return tag === 'partygame' && scope === SCOPE;
}

async function sha256(bytes) {
  const d = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(d, (b) => b.toString(16).padStart(2, '0')).join('');
}

// A file's bytes from the first place that has this very content: a cache of this copy (the
// version in use, or a try that was cut short), the browser's HTTP cache (the page has just
// fetched every file it plays with), the server last, past the HTTP cache ('reload': a
// host whose validators are the file's size and time would answer 304 to a file that
// changed but kept them). Each candidate is checked against the build's hash, so an old
// file in the HTTP cache, or a server half-way through an upload, never gets into the new
// version.
async function take(path, hash, stores) {
  const url = new URL(path, SCOPE).href;
  for (const cache of stores) {
    const hit = await cache.match(url);
    if (!hit) continue;
    const body = await hit.arrayBuffer();
    if (await sha256(body) === hash) return {hit, body};
  }
  let failure = '';
  // The page fetched a versioned file under its versioned name: the HTTP cache has it there.
  const asked = new URL(VERSIONED[path] || path, SCOPE).href;
  for (const mode of ['force-cache', 'reload']) {
    let r;
    try {
      r = await fetch(asked, {cache: mode});
    } catch (e) {
      failure = 'could not be fetched (' + e.message + ')';
      continue;
    }
    if (!r.ok) { failure = 'answered ' + r.status; continue; }
    const body = await r.arrayBuffer();
    if (await sha256(body) === hash) return {hit: r, body};
    failure = 'is not the file this version was built with';
  }
  throw new Error(path + ' ' + failure);
}

async function fill(cache, files) {
  const older = [];
  for (const name of await self.caches.keys()) {
    if (ownCache(name) && name !== CACHE) older.push(await self.caches.open(name));
  }
  await Promise.all(files.map(async ([path, , hash]) => {
    const {hit, body} = await take(path, hash, [cache, ...older]);
    // The body is kept as the browser decoded it: a server's gzip no longer describes it.
    const headers = new Headers(hit.headers);
    headers.delete('Content-Encoding');
    headers.delete('Content-Length');
    await cache.put(new URL(path, SCOPE).href,
                    new Response(body, {status: hit.status, statusText: hit.statusText, headers}));
  }));
}

// What the worker has to say goes to the console of this copy's pages: a worker has none
// that a player's tools show.
async function tell(text) {
  for (const c of await self.clients.matchAll({type: 'window', includeUncontrolled: true})) {
    if (c.url.startsWith(SCOPE)) c.postMessage({partygame: 'log', text});
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(self.caches.open(CACHE).then((cache) => fill(cache, KEPT)).then(
      // The first version has no game running on it to disturb: it takes over at once.
      () => { if (!self.registration.active) return self.skipWaiting(); },
      async (e) => {
        await self.caches.delete(CACHE);  // no half-made copy is left behind
        await tell('E/web: the offline copy could not be made: ' + e.message);
        throw e;
      }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await self.caches.keys()) {
      if ((ownCache(name) && name !== CACHE) || await earlierWorkersCache(name)) await self.caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// The caches of the worker before this one ('partygame-VERSION-DENSITY') did not say whose
// they were; one of them is this copy's when it holds this copy's page.
async function earlierWorkersCache(name) {
  if (!/^partygame-[0-9a-f]+-\d+$/.test(name)) return false;
  return !!(await (await self.caches.open(name)).match(SCOPE + 'index.html'));
}

// A page of this copy that has all its files answers 'settled' (boot.js); one still loading
// them, or an older page that does not know the question, does not.
function settled(client) {
  return new Promise((done) => {
    const channel = new MessageChannel();
    const timer = setTimeout(() => done(false), 500);
    channel.port1.onmessage = (e) => { clearTimeout(timer); done(e.data === 'settled'); };
    client.postMessage({partygame: 'settled?'}, [channel.port2]);
  });
}

// A launch (a navigation to the page) while a new version waits: the new version takes over
// if no window of this copy is still loading files, since one that is loading would get the
// rest of them from the new version. The launch is then answered with a page that comes
// again once the new version is in charge (AGAIN), to be served by it whole: the new version
// cannot start before this worker has answered. Otherwise it is served by this one, whole.
async function takeOver() {
  const waiting = self.registration.waiting;
  if (!waiting) return false;
  const windows = (await self.clients.matchAll({type: 'window'})).filter((c) => c.url.startsWith(SCOPE));
  if (!(await Promise.all(windows.map(settled))).every(Boolean)) return false;
  waiting.postMessage({partygame: 'take-over'});
  return true;
}

// Waits for the new version to be active, then loads the page again. A page that never sees
// it (the new version failed) loads again after a few seconds all the same, and is then
// served by this version: while it waits it is a window that is not settled, so it never
// makes the new version take over twice.
const AGAIN = `<!doctype html><meta name="viewport" content="width=device-width"><body style="background:#000"><script>
const again = () => location.reload();
navigator.serviceWorker.addEventListener('controllerchange', again);
setTimeout(again, 3000);
(function look() {
  navigator.serviceWorker.getRegistration().then((r) => {
    if (r && !r.waiting && r.active && r.active.state === 'activated') again(); else setTimeout(look, 50);
  });
})();
</script>`;

self.addEventListener('message', (event) => {
  // Only the worker in use asks this one to take over.
  if (event.data && event.data.partygame === 'take-over' && event.source && event.source.scriptURL) {
    event.waitUntil(self.skipWaiting());
  }
});

// At a launch, the version in charge mends its copy: a file that is not in its cache (the
// browser evicted it, or someone deleted it) is fetched, checked against the build's hash,
// and put back. What cannot be fetched now (offline) is fetched at a later launch.
let mending = null;
async function mend() {
  // Only the version in charge: a newer one may have deleted this cache on taking over.
  if (self.registration.active && self.registration.active.state !== 'activated') return;
  if (self.registration.waiting) return;
  const cache = await self.caches.open(CACHE);
  const have = new Set((await cache.keys()).map((r) => r.url));
  const missing = KEPT.filter(([path]) => !have.has(new URL(path, SCOPE).href));
  if (!missing.length) return;
  await tell('W/web: the offline copy lacks ' + missing.length + ' files: fetching them again');
  await fill(cache, missing);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  // Another copy's files, and anything not fetched with GET, go to the network untouched.
  if (request.method !== 'GET' || !request.url.startsWith(SCOPE)) return;
  const url = new URL(request.url);
  const path = url.origin + url.pathname;
  // The page's address carries its options (?seed=..&script=..): it is the same page.
  const page = request.mode === 'navigate' && (path === SCOPE || path === SCOPE + 'index.html');
  // A versioned name is this version's file only when its hash is this version's.
  const version = url.searchParams.get('v');
  const rel = path.slice(SCOPE.length);
  const ours = !version || (HASHES.has(rel) && HASHES.get(rel).startsWith(version));
  if (page && !mending) {
    mending = mend().catch((e) => tell('W/web: the offline copy could not be mended yet: ' + e.message))
        .finally(() => { mending = null; });
    event.waitUntil(mending);
  }
  event.respondWith((async () => {
    if (page && await takeOver()) {
      return new Response(AGAIN, {headers: {'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store'}});
    }
    // Not caches.open(), which would make the cache again after a newer version deleted it.
    const hit = ours && await self.caches.match(page ? SCOPE : version ? path : request, {cacheName: CACHE});
    return hit || fetch(request);
  })());
});
