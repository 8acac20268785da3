// Keeps every file of the game from the first visit on, so that the next visit plays with
// the network off. make_page.py fills in the version and the list.
'use strict';
const VERSION = '__VERSION__';
// [path, density]: pictures of one density (the device's, which the page names when it
// registers this worker: sw.js?density=2) and every other file.
const FILES = __FILES__;
const DENSITY = Number(new URL(self.location.href).searchParams.get('density')) || 0;
const CACHE = 'partygame-' + VERSION + '-' + DENSITY;

self.addEventListener('install', (event) => {
  const kept = FILES.filter(([, d]) => d === 0 || d === DENSITY).map(([f]) => new Request(f, {cache: 'reload'}));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(kept)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('partygame-') && k !== CACHE)
                                                      .map((k) => caches.delete(k))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page's address carries its options (?seed=..&script=..): it is the same page.
  const options = {ignoreSearch: request.mode === 'navigate'};
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(request, options)).then(
      (hit) => hit || fetch(request)));
});
