// Keeps every file of the game from the first visit on, so that the next visit plays with
// the network off. make_page.py fills in the version and the list.
'use strict';
const VERSION = '__VERSION__';
const FILES = __FILES__;
const CACHE = 'partygame-' + VERSION;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
                      .then((cache) => cache.addAll(FILES.map((f) => new Request(f, {cache: 'reload'}))))
                      .then(() => self.skipWaiting()));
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
