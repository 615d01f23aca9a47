// A small DevTools-protocol driver for Debian's chromium, headless, over --remote-debugging-pipe (no
// port, no dependencies), and a static file server for the page on 127.0.0.1.
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";

const CommandTimeoutMs = 30000;

const ContentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

// Serves root on 127.0.0.1 at a free port; resolves to { url, close, setRoot, served }. Every
// response carries an ETag (a hash of the file) and answers If-None-Match with 304, as ordinary
// servers do; headers are added to every 200 (e.g. { "Cache-Control": "max-age=600" }). served lists
// the paths answered with a body, in order; setRoot serves another directory from then on.
export function serveDirectory(root, headers = {}) {
  const served = [];
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
    const file = join(root, path.endsWith("/") ? path + "index.html" : path);
    let body;
    try {
      if (!file.startsWith(root) || !statSync(file).isFile()) throw new Error("not a file");
      body = readFileSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const etag = `"${createHash("sha256").update(body).digest("hex").slice(0, 16)}"`;
    if (request.headers["if-none-match"] === etag) {
      response.writeHead(304, { ETag: etag }).end();
      return;
    }
    served.push(path);
    response.writeHead(200, { "Content-Type": ContentTypes[extname(file)] || "application/octet-stream", ETag: etag, ...headers });
    response.end(body);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      // close() also ends the connections the browser keeps open: the server is gone for it.
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        served,
        setRoot: (directory) => { root = directory; },
        close: () => {
          server.close();
          server.closeAllConnections();
        },
      });
    });
  });
}

export class Browser {
  static async launch(executable, extraFlags = []) {
    const profile = mkdtempSync(join(tmpdir(), "vorla-chromium-"));
    const flags = [
      "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
      "--remote-debugging-pipe", ...extraFlags,
    ];
    // The sandbox cannot start as root; everywhere else it stays on.
    if (process.getuid?.() === 0) flags.push("--no-sandbox");
    const child = spawn(executable, [...flags, "about:blank"], { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    const browser = new Browser(child, profile);
    const version = await browser.send("Browser.getVersion");
    browser.version = version.product;
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = "";
    let buffered = "";
    child.stderr.on("data", (data) => { this.stderr = (this.stderr + data).slice(-4000); });
    child.stdio[4].on("data", (data) => {
      buffered += data.toString("utf8");
      let end;
      while ((end = buffered.indexOf("\0")) >= 0) {
        const message = JSON.parse(buffered.slice(0, end));
        buffered = buffered.slice(end + 1);
        this.dispatch(message);
      }
    });
    this.exited = new Promise((resolve) => child.on("exit", resolve));
    this.exited.then(() => {
      for (const { reject } of this.pending.values()) reject(new Error("chromium exited: " + this.stderr));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiter = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiter) return;
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  // A command's result; an error when chromium refuses it or has not answered in CommandTimeoutMs.
  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.pending.delete(id);
        reject(new Error(`${method}: no answer from chromium in ${CommandTimeoutMs} ms`));
      }, CommandTimeoutMs);
      const settle = (fn) => (value) => {
        clearTimeout(timer);
        fn(value);
      };
      this.pending.set(id, { resolve: settle(resolve), reject: settle(reject), method });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  onEvent(listener) {
    this.listeners.push(listener);
  }

  async newPage() {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId);
    page.targetId = targetId;
    await Promise.all(["Page.enable", "Runtime.enable", "Log.enable", "Network.enable"].map((m) => page.send(m)));
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send("Browser.close"), new Promise((r) => setTimeout(r, 2000))]);
    } catch {
      // already gone
    }
    const timeout = setTimeout(() => this.child.kill("SIGKILL"), 3000);
    await this.exited;
    clearTimeout(timeout);
    rmSync(this.profile, { recursive: true, force: true });
  }
}

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.problems = []; // console errors, uncaught exceptions, failed loads
    this.warnings = []; // console and browser warnings
    this.requests = []; // addresses the page asked for
    browser.onEvent((message) => {
      if (message.sessionId !== sessionId) return;
      const p = message.params;
      if (message.method === "Network.requestWillBeSent") this.requests.push(p.request.url);
      if (message.method === "Runtime.consoleAPICalled" && (p.type === "error" || p.type === "assert"))
        this.problems.push("console." + p.type + ": " + p.args.map((a) => a.value ?? a.description).join(" "));
      else if (message.method === "Runtime.exceptionThrown")
        this.problems.push("exception: " + (p.exceptionDetails.exception?.description || p.exceptionDetails.text));
      else if (message.method === "Log.entryAdded" && p.entry.level === "error")
        this.problems.push("log: " + p.entry.text + (p.entry.url ? " " + p.entry.url : ""));
      if (message.method === "Runtime.consoleAPICalled" && p.type === "warning")
        this.warnings.push(p.args.map((a) => a.value ?? a.description).join(" "));
      else if (message.method === "Log.entryAdded" && p.entry.level === "warning") this.warnings.push(p.entry.text);
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async close() {
    await this.browser.send("Target.closeTarget", { targetId: this.targetId });
  }

  async evaluate(expression) {
    const result = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (result.exceptionDetails)
      throw new Error(`${expression}: ${result.exceptionDetails.exception?.description || result.exceptionDetails.text}`);
    return result.result.value;
  }

  // Polls expression until it gives a truthy value; the value, or an error after timeoutMs.
  async waitFor(expression, timeoutMs = 10000, what = expression) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression).catch(() => undefined);
      if (value) return value;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  }

  // Loads url and waits for the page's start (window.vorla.ready).
  async open(url) {
    // By way of a blank page, so that an address differing only in its fragment loads anew.
    await this.send("Page.navigate", { url: "about:blank" });
    await this.waitFor("location.href === 'about:blank'", 5000, "the blank page");
    await this.send("Page.navigate", { url });
    await this.waitFor("window.vorla && window.vorla.ready && location.href !== 'about:blank'", 15000, "the page to start");
  }

  async reload() {
    await this.evaluate("window.vorla.ready = false, true");
    await this.send("Page.reload");
    await this.waitFor("window.vorla && window.vorla.ready", 15000, "the page to start again");
  }

  async bytes(expression) {
    return Buffer.from(await this.evaluate(`window.vorla.base64(${expression})`), "base64");
  }

  async setViewport(width, height) {
    await this.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: 1, mobile: false });
  }

  async screenshot() {
    return (await this.send("Page.captureScreenshot", { format: "png" })).data;
  }
}
