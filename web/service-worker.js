// The page's service worker: keeps the page's files, fetched when it installs, in a cache named for
// the build (scripts/build-web.sh writes the build's version and the list of files below), and
// serves them from there, so that the page starts without the server. A new build is a new worker:
// it fetches its files anew and drops the caches of the builds before it.
"use strict";

const Build = "@BUILD@";
const Files = [@FILES@];
const Cache = "vorla-" + Build;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(Cache).then((cache) => cache.addAll(["./", ...Files])).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("vorla-") && n !== Cache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's own files from the cache (its address with any query is the page); everything else,
// and whatever the cache lacks, from the network.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(caches.open(Cache)
    .then((cache) => cache.match(request, { ignoreSearch: request.mode === "navigate" }))
    .then((cached) => cached || fetch(request)));
});
