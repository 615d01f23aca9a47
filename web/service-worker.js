// The page's service worker: keeps the page's files in a cache named for the build
// (scripts/build-web.sh writes the build's version and its lists of files below) and serves them
// from there, so that the page starts without the server. A new build is a new worker: it fetches
// its files anew and drops the caches of the builds before it.
//
// What it keeps when it installs is what a visit of this browser runs: the files the page itself
// loads and the core its page chose (service-worker.js?core=simd or ?core=plain); any other file of
// the build (the other core, the larger icons) is kept once something asks for it. Every file is
// fetched past the browser's HTTP cache's freshness ("no-cache": the server is asked, and answers
// "not modified" for what the browser holds already), so that a server's max-age never hands the
// new build the old build's files.
"use strict";

const Build = "@BUILD@";
const Cache = "vorla-" + Build;
const PageFiles = [@PAGE_FILES@];
const CoreFiles = { @CORE_FILES@ };
const BuildFiles = new Set([@BUILD_FILES@].map((file) => new URL(file, location).href));
const Core = new URL(location.href).searchParams.get("core") === "plain" ? "plain" : "simd";

const fresh = (address) => fetch(address, { cache: "no-cache" });

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(Cache)
    .then((cache) => Promise.all(["./", ...PageFiles, ...CoreFiles[Core]].map(async (file) => {
      const response = await fresh(new URL(file, location).href);
      if (!response.ok) throw new Error(`${file}: ${response.status}`);
      await cache.put(file, response);
    })))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith("vorla-") && n !== Cache).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's own files from the cache (its address with any query is the page); a file of the
// build the cache lacks from the server, kept; everything else from the network.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== location.origin) return;
  event.respondWith(caches.open(Cache).then(async (cache) => {
    const page = request.mode === "navigate" && url.pathname.endsWith("/index.html") ? "./" : request;
    const cached = await cache.match(page, { ignoreSearch: request.mode === "navigate" });
    if (cached) return cached;
    url.search = "";
    url.hash = "";
    if (request.mode === "navigate" || !BuildFiles.has(url.href)) return fetch(request);
    const response = await fresh(url.href);
    if (response.ok) await cache.put(url.href, response.clone());
    return response;
  }));
});
