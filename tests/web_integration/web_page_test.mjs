// The browser form in headless chromium: the deterministic mode against vorla-render, byte for byte
// (colour values, palette entries, frame, the frame's hash and the canvas itself, through WebGL and
// the 2D canvas, with the SIMD module and the plain one), its arguments kept whole and its long runs
// in slices that can be stopped; then the live saver: a held image animates, a resize starts a new
// image of the new size, the settings form changes what runs and survives a reload, a preset is kept
// across page loads, storage that is full or unreadable is said and kept, keys, touch and the
// panel's layout; reduced motion; offline after the server stops; the page opened from disk; the
// wallpaper package (its files, and its page from disk taking the hosts' property changes); and no
// page reports a console error.
//   node web_page_test.mjs DIST_DIR VORLA_RENDER [CHROMIUM]
import { execFileSync } from "node:child_process";
import { dirname } from "node:path";
import { createHash } from "node:crypto";
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { Browser, serveDirectory } from "./chromium.mjs";

const [distArgument, render, chromium = "/usr/bin/chromium"] = process.argv.slice(2);
const dist = resolve(distArgument);
let failures = 0;
function check(ok, what) {
  if (ok) {
    console.log(`ok: ${what}`);
  } else {
    console.log(`FAILED: ${what}`);
    failures += 1;
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A key pressed and released, as a keyboard sends it.
async function pressKey(page, k, code = "Key" + k.toUpperCase()) {
  const codes = { Escape: 27, Tab: 9 };
  await page.send("Input.dispatchKeyEvent", { type: "keyDown", key: k, code, text: k.length === 1 ? k : undefined,
                                              windowsVirtualKeyCode: codes[k] || k.toUpperCase().charCodeAt(0) });
  await page.send("Input.dispatchKeyEvent", { type: "keyUp", key: k, code });
}

// The ids (or tag names) of the elements that count Tab presses reach.
async function tabStops(page, count) {
  const reached = [];
  for (let i = 0; i < count; ++i) {
    await pressKey(page, "Tab", "Tab");
    reached.push(await page.evaluate("document.activeElement.id || document.activeElement.tagName"));
  }
  return reached;
}

// Deterministic cases: the address's parameters, and the same run as vorla-render's arguments.
const Cases = [
  { name: "type 0, ramp", size: "96x64", tick: 123456, ms: 10, timers: 40, set: { Type: 0, Effect: 0 } },
  { name: "type 1, fade, 3 points", size: "80x60", tick: 777, ms: 10, timers: 30, set: { Type: 1, Effect: 1, NumPts: 3 } },
  { name: "type 2, smooth, shifted", size: "64x48", tick: 42, ms: 20, timers: 25, set: { Type: 2, Effect: 2, Shifted: 1 } },
  { name: "type 3, coarse, 4 points", size: "100x50", tick: 99999, ms: 10, timers: 20, set: { Type: 3, Effect: 3, NumPts: 4 } },
  { name: "type 4, random, density 80", size: "72x72", tick: 5, ms: 15, timers: 35, set: { Type: 4, Effect: 4, Density: 80 } },
  { name: "type 5, shifted ramp, part drawn", size: "120x90", tick: 31337, ms: 10, timers: 7, set: { Type: 5, Effect: 0, Shifted: 1 } },
  { name: "type 6 (random type per image), short hold", size: "48x40", tick: 2024, ms: 10, timers: 400, set: { Type: 6, Delay: 1 } },
  { name: "tick wrap near 2^32", size: "64x64", tick: 4294967000, ms: 10, timers: 90, set: { Type: 3, Effect: 2 } },
  { name: "new palette and cross-fade", size: "40x30", tick: 1000, ms: 40, timers: 200, set: { Tweak: 1, Effect: 1 } },
  { name: "true-colour display", size: "80x60", tick: 123, ms: 10, timers: 30, set: { Type: 2 }, display: "truecolor" },
  { name: "too small: the hot corner refuses", size: "20x20", tick: 1, ms: 10, timers: 5, set: {} },
];

function renderReference(c, dir) {
  const args = ["--size", c.size, "--start-tick", String(c.tick), "--ms-per-timer", String(c.ms), "--timers", String(c.timers),
                "--defaults", "--out", join(dir, "frame.ppm"), "--dump-palette", join(dir, "palette")];
  for (const [key, value] of Object.entries(c.set)) args.push("--set", `${key}=${value}`);
  if (c.display) args.push("--display", c.display);
  else args.push("--dump-indices", join(dir, "indices"));
  execFileSync(render, args);
  const ppm = readFileSync(join(dir, "frame.ppm"));
  const [w, h] = c.size.split("x").map(Number);
  return {
    ppm,
    frame: ppm.subarray(ppm.length - w * h * 3),
    palette: readFileSync(join(dir, "palette")),
    indices: c.display ? Buffer.alloc(w * h, 255) : readFileSync(join(dir, "indices")),
  };
}

function queryOf(c, presenter) {
  const q = new URLSearchParams({ size: c.size, tick: String(c.tick), ms: String(c.ms), timers: String(c.timers) });
  for (const [key, value] of Object.entries(c.set)) q.set(key, String(value));
  if (c.display) q.set("display", c.display);
  if (presenter) q.set("presenter", presenter);
  return "?" + q.toString();
}

async function deterministicCases(browser, base, work) {
  const page = await browser.newPage();
  for (const c of Cases) {
    const dir = mkdtempSync(join(work, "case-"));
    const reference = renderReference(c, dir);
    for (const [presenter, core] of [["webgl", "simd"], ["2d", "simd"], ["2d", "plain"]]) {
      await page.open(base + queryOf(c, presenter) + (core === "plain" ? "&core=plain" : ""));
      const error = await page.evaluate("vorla.error");
      const shown = await page.evaluate("vorla.presenter + ', ' + vorla.core + ' module'");
      const label = `${c.name} (${shown})`;
      if (error) {
        check(false, `${label}: ${error}`);
        continue;
      }
      const frame = await page.bytes("vorla.frame");
      const indices = await page.bytes("vorla.colourValues");
      const palette = await page.bytes("vorla.palette");
      const canvas = await page.bytes("vorla.readCanvas()");
      const hash = await page.evaluate("vorla.frameHash");
      if (presenter === "webgl") {
        check(indices.equals(reference.indices), `${label}: colour values as vorla-render's --dump-indices`);
        check(palette.equals(reference.palette), `${label}: palette entries as --dump-palette`);
        check(frame.equals(reference.frame), `${label}: frame as --out PPM`);
        check(hash === createHash("sha256").update(reference.ppm).digest("hex"), `${label}: frame hash is the PPM's SHA-256`);
      }
      check(canvas.equals(reference.frame), `${label}: the canvas shows the frame`);
      if (core !== (await page.evaluate("vorla.core"))) check(false, `${label}: the ${core} module was asked for`);
    }
  }

  // The deterministic page has no controls: Tab reaches none of them.
  const reached = await tabStops(page, 6);
  check(!reached.some((id) => ["motion", "full-screen", "open-settings"].includes(id)) &&
        (await page.evaluate(`getComputedStyle(document.getElementById("controls")).display`)) === "none",
        `the deterministic page shows no controls, Tab reaches none (${[...new Set(reached)].join(" ")})`);

  // A value is one argument, whatever it holds: one with a newline is refused as vorla-render
  // refuses it, never split into more arguments.
  const Refused = [
    ["?size=64x48&tick=1&ms=10&timers=5&Type=3%0A--timers%0A5", /--set "Type=3\n--timers\n5" is not Key=Value/],
    ["?size=8x8&Type=3%0A--help", /--set "Type=3\n--help" is not Key=Value/],
    ["?size=8x8%0A--help&tick=1&ms=10&timers=5", /--size/],
    ["?size=64x48&tick=1&ms=10&timers=5%0A6", /--timers "5\n6" is not a number/],
    // A name every JavaScript object answers to is no parameter of the page's.
    ["?size=8x8&tick=1&ms=10&timers=5&constructor=1", /^unknown parameter 'constructor': /],
    ["?size=8x8&tick=1&ms=10&timers=5&__proto__=1", /^unknown parameter '__proto__': /],
    // A NUL anywhere is refused as vorla-render refuses junk after a value, never cut off.
    ["?size=64x48&tick=1&ms=10&timers=5&Type=3%00junk", /^--set "Type=3\\0junk" is not Key=Value with a 32-bit decimal Value$/],
    ["?size=64x48%00zzz&tick=1&ms=10&timers=5", /^--size "64x48\\0zzz" is not WxH/],
    ["?size=64x48&tick=1&ms=10&timers=5&Type%00=3", /^unknown parameter 'Type\\0': /],
    // The renderer's numbers: no hexadecimal, fraction or other script's digit.
    ["?size=64x48&tick=1&ms=10&timers=5&Density=0x10", /^--set "Density=0x10" is not Key=Value with a 32-bit decimal Value$/],
    ["?size=64x48&tick=1&ms=10&timers=5&Type=%D9%A3", /^--set "Type=\u0663" is not Key=Value with a 32-bit decimal Value$/],
  ];
  for (const [query, message] of Refused) {
    await page.open(base + query);
    const error = await page.evaluate("vorla.error");
    check(message.test(error || ""), `${query}: refused with one message (${JSON.stringify(error)})`);
  }

  // The largest display renders (the module's memory grows past 2 GiB), the same as vorla-render's.
  {
    const dir = mkdtempSync(join(work, "largest-"));
    const args = ["--size", "16384x16384", "--start-tick", "1", "--ms-per-timer", "10", "--timers", "2", "--defaults"];
    execFileSync(render, [...args, "--out", join(dir, "frame.ppm")]);
    const expected = createHash("sha256").update(readFileSync(join(dir, "frame.ppm"))).digest("hex");
    rmSync(dir, { recursive: true, force: true });
    await page.send("Page.navigate", { url: base + "?size=16384x16384&tick=1&ms=10&timers=2" });
    await page.waitFor("window.vorla && vorla.ready && vorla.mode === 'deterministic'", 120000, "the 16384x16384 render");
    const largest = await page.evaluate("({ error: vorla.error, hash: vorla.frameHash })");
    check(!largest.error && largest.hash === expected, `a 16384x16384 render is vorla-render's (${largest.error || largest.hash})`);
  }

  // A message about a 100,000-character value stays within the screen.
  await page.open(base + "?size=64x48&tick=1&ms=10&timers=5&Type=" + "9".repeat(100000));
  const box = await page.evaluate(`(() => { const b = document.getElementById("message").getBoundingClientRect();
    return { width: b.width, height: b.height, right: b.right, bottom: b.bottom, innerWidth, innerHeight }; })()`);
  check(/is not Key=Value with a 32-bit decimal Value$/.test(await page.evaluate("vorla.error")) &&
        box.right <= box.innerWidth && box.bottom <= box.innerHeight && box.width > 0,
        `the message about a 100,000-digit value fits the screen (${Math.round(box.width)}x${Math.round(box.height)})`);

  // A render too long to wait for: the page stays responsive, shows its progress and stops when asked.
  await page.send("Page.navigate", { url: base + "?size=64x48&tick=1&ms=10&timers=1000000000000" });
  const first = await page.waitFor("window.vorla && vorla.progress && vorla.progress.done > 0 && Number(vorla.progress.done)", 15000, "the render to start");
  const later = await page.waitFor(`vorla.progress.done > ${first} && !document.getElementById("progress").hidden && Number(vorla.progress.done)`,
                                   5000, "the render to go on");
  check(later > first && (await page.evaluate("String(vorla.progress.total)")) === "1000000000000" && !(await page.evaluate("vorla.ready")),
        `a long render runs in slices, the page answering (${first}, then ${later} of 10^12 messages)`);
  await page.evaluate(`document.getElementById("stop-render").click(), true`);
  await page.waitFor("vorla.ready", 5000, "the render to stop");
  check(/^stopped after [\d,]+ of 1,000,000,000,000 timer messages$/.test(await page.evaluate("vorla.error")) &&
        (await page.evaluate(`document.getElementById("progress").hidden && !document.getElementById("message").hidden`)),
        "Stop ends the render and says where");
  check(await page.evaluate("vorla.presenter !== null && vorla.readCanvas().some((v) => v !== 0)"),
        "after Stop the picture shows as far as it got");

  // The longest run: its count exact, a percentage that moves, the time it has left.
  await page.send("Page.navigate", { url: base + "?size=64x48&tick=1&ms=10&timers=18446744073709551615" });
  const progress = await page.waitFor(`window.vorla && vorla.progress && vorla.progress.done > 100000n &&
    !document.getElementById("progress").hidden && document.querySelector("#progress span").textContent`, 15000, "the longest render's progress");
  check(/^Rendering: [\d,]+ of 18,446,744,073,709,551,615 timer messages \(0\.0*[1-9]\d%, about [\d.,e+]+ years left\)$/.test(progress),
        `the longest render's progress (${progress})`);
  await page.evaluate(`document.getElementById("stop-render").click(), true`);
  await page.waitFor("vorla.ready", 5000, "the longest render to stop");
  check(page.problems.length === 0, "deterministic pages: no console error" + (page.problems.length ? ": " + page.problems.join("; ") : ""));
  await page.close();
}

async function liveCases(browser, base) {
  const page = await browser.newPage();
  await page.setViewport(320, 200);
  // A held image: the picture's colours move, its colour values do not.
  page.requests.length = 0;
  await page.open(base + "#Delay=1000&Type=1&Tweak=1");
  const files = page.requests.filter((u) => u.startsWith(base)).map((u) => new URL(u).pathname).sort();
  const needed = ["/", "/vorla-core-simd.js", "/vorla-core-simd.wasm", "/vorla.css", "/vorla.js"];
  // (The browser's favicon and app machinery fetch icons on their own, at times twice.)
  const own = files.filter((f) => !f.startsWith("/icons/"));
  check(needed.every((f) => files.includes(f)) && new Set(own).size === own.length &&
        files.every((f) => needed.includes(f) || /^\/(manifest\.webmanifest|icons\/.*|service-worker\.js)$/.test(f)),
        `the page loads its files, each once, the SIMD module only (${files.join(" ")})`);
  check((await page.evaluate("vorla.mode")) === "live", "live mode starts without a query");
  // A first visit holds still and says why first; Animate lets the colours move and is kept.
  await page.waitFor("vorla.paused", 10000, "the first visit to hold still on its first image");
  const notice = await page.evaluate(`({ shown: !document.getElementById("flash-notice").hidden, focus: document.activeElement.id,
    text: document.getElementById("flash-notice-text").textContent, presents: vorla.stats.presents })`);
  check(notice.shown && notice.focus === "notice-still" && /more than three times a\s+second/.test(notice.text),
        `a first visit shows the flash notice before any animation, Hold still focused (${notice.focus})`);
  await page.evaluate(`document.getElementById("notice-animate").click(), true`);
  await page.waitFor(`vorla.stats.presents > ${notice.presents + 3}`, 5000, "the colours to move after the notice's Animate");
  await page.reload();
  check((await page.evaluate(`document.getElementById("flash-notice").hidden && !vorla.paused && vorla.motion === "animate"`)),
        "the notice's Animate is kept: the next visit animates without it");
  // Installable: the manifest names the app, runs it full screen and has its icons at their sizes.
  const manifest = await page.evaluate(`(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const m = await (await fetch(link.href)).json();
    const icons = [];
    for (const icon of m.icons) {
      const data = new Uint8Array(await (await fetch(new URL(icon.src, link.href))).arrayBuffer());
      const text = new TextDecoder().decode(data.subarray(0, 4000));
      const png = data[1] === 0x50 && data[2] === 0x4e && data[3] === 0x47;
      const size = png ? new DataView(data.buffer).getUint32(16) + "x" + new DataView(data.buffer).getUint32(20)
                       : /<svg/.test(text) ? "any" : "?";
      icons.push({ sizes: icon.sizes, size });
    }
    return { name: m.name, display: m.display, theme: m.theme_color, icons,
             meta: document.querySelector('meta[name="theme-color"]').content };
  })()`);
  check(manifest.name === "Kel Vorla" && manifest.display === "fullscreen" && manifest.theme === manifest.meta &&
        ["192x192", "512x512"].every((s) => manifest.icons.some((i) => i.sizes === s && i.size === s)) &&
        manifest.icons.every((i) => i.sizes === i.size),
        `the manifest: Kel Vorla, full screen, theme colour, icons ${manifest.icons.map((i) => i.size).join(", ")}`);
  await page.waitFor("vorla.status().imageComplete", 10000, "the first image to be complete");
  const valuesA = await page.bytes("vorla.colourValues()");
  const shotA = await page.screenshot();
  await sleep(400);
  const valuesB = await page.bytes("vorla.colourValues()");
  const shotB = await page.screenshot();
  const held = await page.evaluate("vorla.status()");
  check(valuesA.equals(valuesB) && held.images === 1 && held.imageComplete, "during the hold the image stays the same");
  check(shotA !== shotB, "two captures during the hold differ (the palette moves)");
  // An image covers all but the last column and row (it is computed for width - 1 by height - 1).
  let drawn = valuesA.length === 320 * 200;
  for (let y = 0; y < 199 && drawn; ++y) drawn = !valuesA.subarray(y * 320, y * 320 + 319).includes(255);
  check(drawn, "the image covers the 320x200 canvas");

  // A resize: a new session on a display of the new size, starting a new image.
  const sessions = await page.evaluate("vorla.sessions");
  await page.setViewport(240, 160);
  await page.waitFor("vorla.size[0] === 240 && vorla.size[1] === 160", 5000, "the resize to take effect");
  const resized = await page.evaluate("({ sessions: vorla.sessions, status: vorla.status(), values: vorla.colourValues().length })");
  check(resized.sessions === sessions + 1 && resized.status.rows === 159 && resized.values === 240 * 160 &&
        resized.status.images === 1, "a resize starts a new image of the new size");

  // The form: a change reaches the running saver, the address and storage, and survives a reload.
  const setForm = (key, value) => page.evaluate(`(() => {
    const input = document.querySelector('#fields [name="${key}"]');
    if (input.type === "checkbox") input.checked = ${value} !== 0; else input.value = "${value}";
    input.dispatchEvent(new Event("input")); input.dispatchEvent(new Event("change")); return true; })()`);
  await setForm("Type", 2);
  await setForm("Effect", 3);
  await page.waitFor("vorla.status().Type === 2 && vorla.status().Effect === 3", 5000, "the form's values to run");
  check(/Type=2/.test(await page.evaluate("location.hash")), "the address holds the form's settings");
  await page.reload();
  const reloaded = await page.evaluate(`({ status: vorla.status(),
    form: document.querySelector('#fields [name="Type"]').value, hash: location.hash })`);
  check(reloaded.status.Type === 2 && reloaded.status.Effect === 3 && reloaded.form === "2", "the settings survive a reload");
  // Without the address, the stored settings run.
  await page.open(base);
  check((await page.evaluate("vorla.status().Type")) === 2, "the stored settings run when the address has none");

  // One rule for the address's numbers, the renderer's: a value it refuses leaves its setting as it
  // was and a one-line note says so; a number out of range, however long, is held in range.
  const note = `document.getElementById("message").hidden ? "" : document.getElementById("message").textContent`;
  await page.open(base + "#Density=0x10&Type=3.7&NumPts=1e9&Delay=%D9%A3&Tweak=12");
  const refused = await page.evaluate(`({ status: vorla.status(), note: ${note} })`);
  check(refused.status.Density === 27 && refused.status.Type === 4 && refused.status.NumPts === 2 && refused.status.Delay === 20 &&
        refused.status.Tweak === 12 && /^vorla: Density "0x10" is not a number from 1 to 100: Density stays 27; Type "3\.7" is not/.test(refused.note),
        `refused values keep the defaults, with a note (${refused.note})`);
  await page.open(base + "#Type=" + "9".repeat(5000) + "&NumPts=-" + "9".repeat(40));
  const huge = await page.evaluate("vorla.status()");
  check(huge.Type === 6 && huge.NumPts === 2, `a 5,000-digit Type is out of range as 99 is (Type ${huge.Type}, NumPts ${huge.NumPts})`);
  await page.open(base + "#Type=1&Density=30");
  await page.evaluate("location.hash = '#Type=3%00junk&Density=31', true");
  await page.waitFor("vorla.status().Density === 31", 5000, "the new address to run");
  const nul = await page.evaluate(`({ status: vorla.status(), note: ${note}, hash: location.hash })`);
  check(nul.status.Type === 1 && /Type "3\\0junk" is not a number from 0 to 6: Type stays 1/.test(nul.note) && /Type=1&/.test(nul.hash),
        `a value with a NUL in a running page is refused, the setting keeps its value (${nul.note})`);

  // A window larger than the largest display is drawn at that display's size, scaled, with the
  // window's shape.
  await page.send("Emulation.setDeviceMetricsOverride", { width: 2100, height: 30, deviceScaleFactor: 8, mobile: false });
  await page.open(base + "#Type=3");
  await page.waitFor("vorla.stats && vorla.stats.presents > 0 && vorla.status().rowCursor > 20", 10000, "frames on the large window");
  const large = await page.evaluate(`({ size: vorla.size, error: vorla.error, canvas: document.getElementById("screen").getBoundingClientRect().width,
    drawn: vorla.colourValues().subarray(0, 1000).some((v) => v !== 255) })`);
  check(large.size[0] === 16384 && large.size[1] === 234 && large.canvas === 2100 && large.drawn && !large.error,
        `a 16800x240 window is drawn at ${large.size.join("x")}, scaled to ${large.canvas} CSS pixels`);
  await page.setViewport(320, 200);

  // A shared look: the address's settings win over the stored ones, also when it is entered into a
  // page that runs already.
  await page.open(base + "#Type=5&Density=9");
  const shared = await page.evaluate("vorla.status()");
  check(shared.Type === 5 && shared.Density === 9, "a shared address runs its own settings");
  await page.evaluate("location.hash = '#Type=1&Density=12', true");
  await page.waitFor("vorla.status().Type === 1 && vorla.status().Density === 12", 5000, "the new address to run");
  check(true, "a new address in a running page runs its settings");
  await page.evaluate("location.hash = '#Type=5&Density=9', true");
  await page.waitFor("vorla.status().Type === 5", 5000, "the address to run again");

  // A preset saved in one page load is there in the next.
  await page.evaluate(`(() => { document.getElementById("preset-name").value = "Slow waves";
    document.getElementById("save-preset").click(); return true; })()`);
  await page.open(base + "#Type=0&Density=50");
  const names = await page.evaluate("[...document.querySelectorAll('#preset-list option')].map((o) => o.value)");
  check(names.includes("Slow waves"), "a saved preset is listed after a new page load");
  await page.evaluate(`(() => { const list = document.getElementById("preset-list"); list.value = "Slow waves";
    list.dispatchEvent(new Event("change")); return true; })()`);
  await page.waitFor("vorla.status().Type === 5 && vorla.status().Density === 9", 5000, "the preset to run");
  check(true, "choosing the preset runs its settings");

  // Full storage: Save says so and changes nothing.
  await page.evaluate(`Storage.prototype.setItem = function () { throw new DOMException("full", "QuotaExceededError"); }, true`);
  await page.evaluate(`(() => { document.getElementById("preset-name").value = "Too many";
    document.getElementById("save-preset").click(); return true; })()`);
  const full = await page.evaluate(`({ message: document.getElementById("message").hidden ? "" : document.getElementById("message").textContent,
    names: [...document.querySelectorAll('#preset-list option')].map((o) => o.value) })`);
  check(/preset was not saved.*full/.test(full.message) && !full.names.includes("Too many"),
        `Save with full storage says so (${full.message})`);
  // Unreadable presets are kept aside, never overwritten, and the new preset is saved.
  await page.open(base + "#Type=0&Density=50");
  await page.evaluate(`localStorage.setItem("vorla.presets", "{not json"), localStorage.removeItem("vorla.presets.unreadable"), true`);
  await page.open(base + "#Type=0&Density=50");
  await page.evaluate(`(() => { document.getElementById("preset-name").value = "After";
    document.getElementById("save-preset").click(); return true; })()`);
  const kept = await page.evaluate(`({ kept: localStorage.getItem("vorla.presets.unreadable"),
    saved: JSON.parse(localStorage.getItem("vorla.presets")).map((p) => p.name),
    message: document.getElementById("message").textContent })`);
  check(kept.kept === "{not json" && JSON.stringify(kept.saved) === '["After"]' && /could not be read; they are kept/.test(kept.message),
        "unreadable presets are kept aside and the user told, the new preset saved");
  await page.evaluate(`localStorage.removeItem("vorla.presets.unreadable"), true`);

  // Storage that holds nonsense counts as empty: the defaults run.
  await page.evaluate(`localStorage.setItem("vorla.settings", "null"), localStorage.setItem("vorla.presets", "{"), true`);
  await page.open(base);
  const fallback = await page.evaluate(`({ status: vorla.status(), presets: document.querySelectorAll('#preset-list option').length,
    defaults: Object.fromEntries(vorla.description().map((s) => [s.key, s.default])) })`);
  check(Object.entries(fallback.defaults).every(([key, value]) => fallback.status[key] === value) && fallback.presets === 1,
        "unreadable stored settings and presets give the defaults and no presets");

  // WebGL asked for: it runs, and a lost context starts the saver again on a new canvas.
  await page.open(base + "?presenter=webgl#Type=3");
  const before = await page.evaluate("({ presenter: vorla.presenter, sessions: vorla.sessions })");
  await page.evaluate(`document.getElementById("screen").getContext("webgl").getExtension("WEBGL_lose_context").loseContext(), true`);
  await page.waitFor(`vorla.sessions === ${before.sessions + 1} && vorla.stats.frames > 0`, 5000, "the saver to start again");
  check(before.presenter === "webgl" && (await page.evaluate("vorla.status().Type")) === 3,
        "a lost WebGL context starts the saver again");

  // A tap brings the controls up (and does not switch full screen); they go again after a while.
  await page.open(base + "#Type=3");
  const opacity = `Number(getComputedStyle(document.getElementById("open-settings")).opacity)`;
  check((await page.evaluate(opacity)) === 0, "the Settings button is hidden at first");
  await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: 100, y: 80 }] });
  await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await page.waitFor(`${opacity} > 0.5`, 3000, "the Settings button after a tap");
  check(await page.evaluate(`document.fullscreenElement === null && ${opacity.replace("open-settings", "full-screen")} > 0.5`),
        "a tap shows the Settings and Full screen buttons, and does not switch full screen");
  await page.waitFor(`${opacity} === 0`, 6000, "the controls to go again");

  // A first tap on the invisible Settings button only brings the controls up; the next presses it.
  // With the panel open the controls are gone, for Tab too; Escape gives the focus back to Settings.
  const settingsOpen = `!document.getElementById("settings").hidden`;
  const centre = await page.evaluate(`(() => { const b = document.getElementById("open-settings").getBoundingClientRect();
    return [b.left + b.width / 2, b.top + b.height / 2]; })()`);
  const tap = async ([x, y]) => {
    await page.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y }] });
    await page.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  };
  await tap(centre);
  await page.waitFor(`${opacity} > 0.5`, 3000, "the controls after a tap on the Settings button's spot");
  await sleep(100);
  check(!(await page.evaluate(settingsOpen)), "a first tap on the invisible Settings button only shows the controls");
  await tap(centre);
  await page.waitFor(settingsOpen, 3000, "the second tap to open the settings");
  const reached = await tabStops(page, 30);
  check((await page.evaluate(`getComputedStyle(document.getElementById("controls")).display`)) === "none" &&
        !reached.some((id) => ["motion", "full-screen", "open-settings"].includes(id)),
        `with the panel open the controls are gone, Tab never reaches them (${[...new Set(reached)].join(" ")})`);
  await pressKey(page, "Escape", "Escape");
  check((await page.evaluate("document.activeElement.id")) === "open-settings" && !(await page.evaluate(settingsOpen)),
        "Escape closes the panel and gives the focus to the Settings button");

  // Keys while a control has focus: Escape closes the panel from a slider; S and F act from a slider
  // but not from the preset name's text field.
  const key = async (k, code = "Key" + k.toUpperCase()) => {
    await page.send("Input.dispatchKeyEvent", { type: "keyDown", key: k, code, text: k.length === 1 ? k : undefined,
                                                windowsVirtualKeyCode: k === "Escape" ? 27 : k.toUpperCase().charCodeAt(0) });
    await page.send("Input.dispatchKeyEvent", { type: "keyUp", key: k, code });
  };
  const panelOpen = `!document.getElementById("settings").hidden`;
  await key("s");
  await page.evaluate(`document.querySelector('#fields [name="Type"]').focus(), true`);
  await key("Escape", "Escape");
  check(!(await page.evaluate(panelOpen)), "Escape from a focused slider closes the panel");
  await key("s");
  await page.evaluate(`document.querySelector('#fields [name="Effect"]').focus(), true`);
  await key("s");
  check(!(await page.evaluate(panelOpen)), "S from a focused select closes the panel");
  await key("s");
  await page.evaluate(`document.getElementById("preset-name").focus(), true`);
  await key("s");
  await key("f");
  check((await page.evaluate(`${panelOpen} && document.fullscreenElement === null && document.getElementById("preset-name").value`)) === "sf",
        "S and F type into the preset name's field");
  await key("Escape", "Escape");
  check(!(await page.evaluate(panelOpen)), "Escape from the text field closes the panel");

  // The panel's layout: the type slider names its type, the effect select shows its longest name,
  // and a 60-character preset name keeps Save and Delete inside the panel, on a 360-pixel screen too.
  for (const [w, h] of [[1024, 700], [360, 640]]) {
    await page.setViewport(w, h);
    await page.evaluate(`(() => { const name = document.getElementById("preset-name"); name.value = "W".repeat(60);
      document.getElementById("save-preset").click(); document.getElementById("settings").hidden = false; return true; })()`);
    const layout = await page.evaluate(`(() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const form = box("settings");
      const panel = document.getElementById("settings");
      const fitsScreen = form.left >= 0 && form.right <= innerWidth && panel.scrollWidth <= panel.clientWidth;
      const inside = ["save-preset", "delete-preset", "preset-list", "preset-name"].every((id) => {
        const b = box(id); return b.left >= form.left && b.right <= form.right && b.width > 0; });
      const select = document.querySelector('#fields [name="Effect"]');
      const context = document.createElement("canvas").getContext("2d");
      context.font = getComputedStyle(select).font;
      const longest = Math.max(...[...select.options].map((o) => context.measureText(o.text).width));
      const type = document.querySelector('#fields [name="Type"]');
      type.value = "3"; type.dispatchEvent(new Event("input"));
      return { inside, fitsScreen, fits: select.clientWidth >= longest + 20, selectWidth: select.clientWidth, longest,
               typeShown: type.parentElement.querySelector("output").textContent,
               typeName: vorla.description().find((s) => s.key === "Type").choices[3] };
    })()`);
    check(layout.inside, `${w} px wide: a 60-character preset name keeps Save and Delete inside the panel`);
    check(layout.fitsScreen, `${w} px wide: the panel fits the screen, nothing wider than it`);
    check(layout.fits, `${w} px wide: the effect select shows its longest name (${layout.selectWidth} >= ${Math.round(layout.longest)} + 20)`);
    check(layout.typeShown === `3: ${layout.typeName}`, `the type slider names the type (${layout.typeShown})`);
  }
  // On a touch screen: every control of the panel at least 24x24 CSS pixels, the durations' units
  // shown and a number field for each, no hints of keys.
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  await page.send("Emulation.setDeviceMetricsOverride", { width: 360, height: 640, deviceScaleFactor: 2, mobile: true });
  await page.open(base + "#Delay=20&Tweak=5");
  await page.evaluate(`document.getElementById("open-settings").click(), true`);
  const touchPanel = await page.evaluate(`(() => {
    const controls = [...document.querySelectorAll("#settings button, #settings select, #settings input")];
    const small = controls.map((e) => [e.name || e.id, e.getBoundingClientRect()]).filter(([, r]) => r.width < 24 || r.height < 24)
      .map(([n, r]) => n + " " + Math.round(r.width) + "x" + Math.round(r.height));
    const measured = [...document.querySelectorAll(".field")].filter((f) => f.innerText.includes("seconds")).map((f) => f.querySelector("input").name);
    return { small, measured, hint: document.querySelector(".key-hint").offsetParent !== null };
  })()`);
  check(touchPanel.small.length === 0, `on touch every control is at least 24x24 (${touchPanel.small.join(", ") || "all"})`);
  check(JSON.stringify(touchPanel.measured) === '["Delay","Tweak"]', `the durations show their unit (${touchPanel.measured})`);
  check(!touchPanel.hint, "on touch the panel names no keys");
  const setNumber = (key, value) => page.evaluate(`(() => { const n = document.querySelector('#fields [name="${key}"]').parentElement.querySelector('input[type="number"]');
    n.value = "${value}"; n.dispatchEvent(new Event("change")); return true; })()`);
  await setNumber("Delay", 300);
  await setNumber("Tweak", 5000);
  await page.waitFor("vorla.status().Delay === 300 && vorla.status().Tweak === 1000", 5000, "the number fields' values to run");
  check((await page.evaluate(`document.querySelector('#fields [name="Delay"]').value`)) === "300",
        "a duration's number field sets it (300), held in range (5000 -> 1000), the slider follows");
  await pressKey(page, "Tab", "Tab");
  check(await page.evaluate(`document.querySelector(".key-hint").offsetParent !== null`), "on touch, once a key is pressed, the panel names the keys");
  await page.send("Emulation.setTouchEmulationEnabled", { enabled: false });
  await page.setViewport(320, 200);
  await page.open(base + "#Delay=20&Tweak=5");
  await page.evaluate(`document.getElementById("open-settings").click(), true`);
  check(await page.evaluate(`document.querySelector(".key-hint").offsetParent !== null`), "without a touch screen the panel names the keys");

  await page.setViewport(320, 200);
  await page.evaluate(`document.getElementById("settings").hidden = true, true`);

  // Full screen by the key and by a click on the picture, as real input events.
  await key("f");
  await page.waitFor("document.fullscreenElement !== null", 3000, "full screen after F");
  await page.send("Input.dispatchMouseEvent", { type: "mousePressed", x: 50, y: 50, button: "left", clickCount: 1 });
  await page.send("Input.dispatchMouseEvent", { type: "mouseReleased", x: 50, y: 50, button: "left", clickCount: 1 });
  await page.waitFor("document.fullscreenElement === null", 3000, "the click to leave full screen");
  check(true, "F enters full screen, a click on the picture leaves it");
  await key("s");
  check(await page.evaluate("!document.getElementById('settings').hidden"), "S opens the settings");

  check(page.problems.length === 0, "live pages: no console error" + (page.problems.length ? ": " + page.problems.join("; ") : ""));
  await page.close();
}

// prefers-reduced-motion: the page holds still on its first whole image with an Animate button;
// the user's choice is kept and wins over the preference.
async function reducedMotion(browser, base) {
  const page = await browser.newPage();
  await page.setViewport(320, 200);
  await page.send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-reduced-motion", value: "reduce" }] });
  await page.open(base + "#Delay=1000&Type=1&Tweak=1");
  await page.evaluate(`localStorage.removeItem("vorla.motion"), true`);
  await page.open(base + "#Delay=1000&Type=1&Tweak=2");
  await page.waitFor("vorla.paused", 10000, "the page to hold still");
  const a = await page.evaluate("({ frames: vorla.stats.presents, status: vorla.status() })");
  const shotA = await page.screenshot();
  await sleep(500);
  const b = await page.evaluate(`({ frames: vorla.stats.presents, button: document.getElementById("motion").textContent,
    shown: Number(getComputedStyle(document.getElementById("motion")).opacity) })`);
  const shotB = await page.screenshot();
  check(a.status.imageComplete && a.frames === 1 && b.frames === 1 && shotA === shotB,
        `reduced motion: one whole image shown, and it holds still (${a.frames}, ${b.frames} frames)`);
  check(b.button === "Animate" && b.shown > 0.5, "reduced motion: a visible Animate button");
  await page.evaluate(`document.getElementById("motion").click(), true`);
  await page.waitFor("vorla.stats.presents > 3", 5000, "the colours to move after Animate");
  check(true, "Animate lets the colours move");
  await page.reload();
  await sleep(300);
  check((await page.evaluate("vorla.motion")) === "animate" && !(await page.evaluate("vorla.paused")),
        "the choice to animate is kept and wins over the preference");
  // Pause, then without the preference: the choice to hold still wins as well.
  await page.evaluate(`document.getElementById("motion").click(), true`);
  await page.send("Emulation.setEmulatedMedia", { features: [{ name: "prefers-reduced-motion", value: "no-preference" }] });
  await page.reload();
  await page.waitFor("vorla.paused", 10000, "the page to hold still again");
  check((await page.evaluate("vorla.motion")) === "still", "the choice to hold still is kept and wins");
  // Without the preference and without a choice: the notice, whose Hold still is kept.
  await page.evaluate(`localStorage.removeItem("vorla.motion"), true`);
  await page.reload();
  await page.waitFor(`!document.getElementById("flash-notice").hidden`, 5000, "the flash notice");
  await page.evaluate(`document.getElementById("notice-still").click(), true`);
  await page.reload();
  await page.waitFor("vorla.paused", 10000, "the page to hold still after Hold still");
  check((await page.evaluate(`document.getElementById("flash-notice").hidden && vorla.motion === "still" && localStorage.getItem("vorla.motion") === "still"`)),
        "the notice's Hold still is kept: the next visit holds still without asking");
  await page.evaluate(`localStorage.setItem("vorla.motion", "animate"), true`);
  check(page.problems.length === 0, "reduced motion: no console error" + (page.problems.length ? ": " + page.problems.join("; ") : ""));
  await page.close();
}

// The software-WebGL probe is made once a page load, whatever the saver's restarts.
async function oneProbe(browser, base) {
  const page = await browser.newPage();
  await page.setViewport(320, 200);
  await page.open(base + "#Type=1");
  for (const type of [2, 3, 4]) {
    await page.evaluate(`location.hash = '#Type=${type}', true`);
    await page.waitFor(`vorla.status().Type === ${type}`, 5000, "a restart");
  }
  const webgl = page.warnings.filter((w) => /WebGL|SwiftShader|GPU/i.test(w));
  check((await page.evaluate("vorla.sessions")) === 4 && webgl.length <= 1,
        `four sessions, at most one WebGL warning (${webgl.length}: ${webgl[0] || ""})`);
  await page.close();
}

// Offline: once the service worker has the files, a reload with the server gone runs the saver.
async function offline(browser, server) {
  const page = await browser.newPage();
  await page.setViewport(320, 200);
  await page.open(server.url + "#Type=2");
  await page.waitFor("navigator.serviceWorker.controller !== null || (navigator.serviceWorker.ready.then(() => location.reload()), false)",
                     15000, "the service worker to take the page");
  await page.waitFor("window.vorla && vorla.ready", 15000, "the page under its service worker");
  server.close();
  await page.reload();
  const state = await page.evaluate("({ mode: vorla.mode, error: vorla.error, rows: vorla.status().rows, sessions: vorla.sessions })");
  await page.waitFor("vorla.stats && vorla.stats.presents > 0", 5000, "frames offline");
  check(state.mode === "live" && !state.error && state.rows === 199, "with the server gone, a reload runs the saver (the service worker serves it)");
  const cached = await page.evaluate("caches.keys()");
  check(cached.length === 1 && /^vorla-\d+\.\d+\.\d+-[0-9a-f]{16}$/.test(cached[0]), `one cache, named for the build (${cached})`);
}

// A hidden page: the loop steps in batches (at most about ten a second), as the desktop saver does
// unseen, and shows a fresh frame when it is seen again. Chromium's own throttling of hidden pages
// is switched off here, so that the batches are the page's.
async function hiddenBatches(base) {
  const browser = await Browser.launch(chromium, ["--disable-background-timer-throttling",
                                                  "--disable-renderer-backgrounding", "--disable-backgrounding-occluded-windows"]);
  try {
    const page = await browser.newPage();
    await page.setViewport(320, 200);
    await page.open(base + "#Delay=1000&Type=1&Tweak=1");
    await page.evaluate(`document.getElementById("notice-animate").click(), true`); // a fresh profile asks first
    const rate = async (ms) => {
      const a = await page.evaluate("vorla.steps");
      await sleep(ms);
      return ((await page.evaluate("vorla.steps")) - a) * (1000 / ms);
    };
    const seen = await rate(1000);
    // A new tab in front hides the page.
    const { targetId } = await browser.send("Target.createTarget", { url: "about:blank" });
    await page.waitFor("document.hidden", 3000, "the page to be hidden");
    await sleep(200);
    const framesHidden = await page.evaluate("vorla.stats.presents");
    const unseen = await rate(2000);
    const framesAfter = await page.evaluate("vorla.stats.presents");
    await browser.send("Target.closeTarget", { targetId });
    await browser.send("Target.activateTarget", { targetId: page.targetId });
    await page.waitFor("!document.hidden", 3000, "the page to be seen again");
    await page.waitFor(`vorla.stats.presents > ${framesAfter}`, 3000, "a frame once seen again");
    check(seen > 30 && unseen >= 4 && unseen <= 12,
          `hidden, the loop steps in batches (${seen.toFixed(0)} steps/s seen, ${unseen.toFixed(1)} hidden), and presents again when seen`);
    check(framesAfter - framesHidden <= 1, `hidden, nothing is presented (${framesAfter - framesHidden} frames)`);
  } finally {
    await browser.close();
  }
}

// The page opened from disk: it says what to do.
async function fromDisk(browser, dist) {
  const page = await browser.newPage();
  await page.open("file://" + join(dist, "index.html"));
  const shown = await page.evaluate(`document.getElementById("message").hidden ? "" : document.getElementById("message").textContent`);
  check(/serve its folder.*python3 -m http\.server/.test(shown), `index.html from disk says to serve the folder (${shown})`);
  await page.close();
}

// The wallpaper package: its files, the hosts' properties made from the settings, and its page
// opened from disk, running and taking a property change through each host's callback.
async function wallpaper(browser, zip, work) {
  const dir = mkdtempSync(join(work, "wallpaper-"));
  execFileSync("unzip", ["-q", zip, "-d", dir]);
  const listed = execFileSync("unzip", ["-Z1", zip]).toString().trim().split("\n").sort();
  const expected = ["LICENSE.txt", "LivelyInfo.json", "LivelyProperties.json", "icons/vorla-192.png", "icons/vorla-512.png",
                    "index.html", "preview.png", "project.json", "vorla-core-simd.js", "vorla-core.js", "vorla.css", "vorla.js"];
  check(expected.every((f) => listed.includes(f)) && !listed.some((f) => f.endsWith(".wasm")),
        `the wallpaper zip holds the page, its modules inside their scripts and the hosts' files (${listed.join(" ")})`);
  const info = JSON.parse(readFileSync(join(dir, "LivelyInfo.json"), "utf8"));
  const lively = JSON.parse(readFileSync(join(dir, "LivelyProperties.json"), "utf8"));
  const project = JSON.parse(readFileSync(join(dir, "project.json"), "utf8"));
  check(info.Title === "Kel Vorla" && info.FileName === "index.html" && info.License === "MIT" && info.Author &&
        info.Preview === "preview.png" && project.title === "Kel Vorla" && project.type === "web" && project.file === "index.html" &&
        project.preview === "preview.png" && project.license === "MIT", "the hosts' descriptions name the title, author, licence, page and preview");
  check([info.Desc, project.description].every((d) => /flash more than three times a second/.test(d)),
        "the hosts' descriptions warn of the flashes");

  const page = await browser.newPage();
  await page.setViewport(320, 200);
  // A host that calls as soon as the document is loaded, before the module is.
  await page.send("Page.addScriptToEvaluateOnNewDocument", { source: `addEventListener("DOMContentLoaded", () =>
    window.wallpaperPropertyListener && window.wallpaperPropertyListener.applyUserProperties({ density: { value: 33 }, numpts: { value: 3 } }))` });
  await page.open("file://" + join(dir, "index.html"));
  await page.waitFor("vorla.status().Density === 33 && vorla.status().NumPts === 3", 5000, "the early property change");
  check(true, "a property change made before the module loaded runs once the saver starts");
  const description = await page.evaluate("vorla.description()");
  const keys = description.map((s) => s.key);
  check(JSON.stringify(Object.keys(lively)) === JSON.stringify(keys) &&
        JSON.stringify(Object.keys(project.general.properties)) === JSON.stringify(keys.map((k) => k.toLowerCase())) &&
        description.every((s) => s.kind === "slider" && !s.choices
          ? lively[s.key].min === s.min && lively[s.key].max === s.max && lively[s.key].value === s.default &&
            project.general.properties[s.key.toLowerCase()].max === s.max
          : true),
        "the hosts' properties are the page's settings, with their ranges and defaults");
  // A setting with named values is a list of its names in both hosts' panels.
  const named = description.filter((s) => s.choices);
  check(named.some((s) => s.key === "Type") &&
        named.every((s) => lively[s.key].type === "dropdown" && JSON.stringify(lively[s.key].items) === JSON.stringify(s.choices) &&
                           lively[s.key].value === s.default - s.min &&
                           project.general.properties[s.key.toLowerCase()].type === "combo" &&
                           JSON.stringify(project.general.properties[s.key.toLowerCase()].options) ===
                             JSON.stringify(s.choices.map((c, i) => ({ label: c, value: String(s.min + i) })))),
        `the hosts' panels name the values of ${named.map((s) => s.key).join(", ")} (${(lively.Type.items || []).join(", ")})`);
  // The preview is a still of the saver, not the icon.
  const preview = readFileSync(join(dir, "preview.png"));
  check(preview.subarray(1, 4).toString() === "PNG" && preview.readUInt32BE(16) === 640 && preview.readUInt32BE(20) === 360 &&
        !preview.equals(readFileSync(join(dir, "icons/vorla-512.png"))), "the preview is a 640x360 still of the saver");
  // No controls, keys or full screen of the page's own: the hosts pass the mouse and keys on.
  await page.send("Input.dispatchMouseEvent", { type: "mouseMoved", x: 200, y: 150 });
  await page.send("Input.dispatchMouseEvent", { type: "mousePressed", x: 300, y: 190, button: "left", clickCount: 1 });
  await page.send("Input.dispatchMouseEvent", { type: "mouseReleased", x: 300, y: 190, button: "left", clickCount: 1 });
  await pressKey(page, "f");
  await pressKey(page, "s");
  await sleep(200);
  const bare = await page.evaluate(`({ controls: getComputedStyle(document.getElementById("controls")).display,
    panel: document.getElementById("settings").hidden, full: document.fullscreenElement === null,
    form: document.documentElement.dataset.form })`);
  check(bare.form === "wallpaper" && bare.controls === "none" && bare.panel && bare.full,
        `the wallpaper has no controls, panel or full screen of its own (${JSON.stringify(bare)})`);
  const state = await page.evaluate("({ mode: vorla.mode, error: vorla.error, core: vorla.core })");
  check(state.mode === "live" && !state.error, `the wallpaper's page runs from disk (${state.core} module, ${state.error || "no error"})`);
  await page.evaluate(`livelyPropertyListener("Type", 2), livelyPropertyListener("Effect", 3), true`);
  await page.waitFor("vorla.status().Type === 2 && vorla.status().Effect === 3", 5000, "Lively's property change");
  check(true, "Lively's property callback changes what runs");
  await page.evaluate(`wallpaperPropertyListener.applyUserProperties({ type: { value: 5 }, effect: { value: "1" }, shifted: { value: true } }), true`);
  await page.waitFor("vorla.status().Type === 5 && vorla.status().Effect === 1 && vorla.status().Shifted === 1", 5000,
                     "Wallpaper Engine's property change");
  check(true, "Wallpaper Engine's property callback changes what runs");
  // What is not an object is ignored; a number, however large, is held in range as any other value.
  const sessions = await page.evaluate("vorla.sessions");
  await page.evaluate(`[wallpaperPropertyListener.applyUserProperties("x"), wallpaperPropertyListener.applyUserProperties(null),
    wallpaperPropertyListener.applyUserProperties([{ value: 1 }]), wallpaperPropertyListener.applyUserProperties({ type: "3" }),
    livelyPropertyListener("Type", NaN), livelyPropertyListener("Type", {}), true]`);
  await sleep(400);
  check((await page.evaluate("vorla.sessions")) === sessions && (await page.evaluate("vorla.status().Type")) === 5,
        "the hosts' callbacks ignore what is not an object or a number");
  await page.evaluate(`livelyPropertyListener("Effect", 1e308), livelyPropertyListener("NumPts", -Infinity), true`);
  await page.waitFor("vorla.status().Effect === 4 && vorla.status().NumPts === 2", 5000, "the hosts' large numbers");
  check(true, "a host's 1e308 is the maximum, -Infinity the minimum");
  check(page.problems.length === 0, "wallpaper page: no console error" + (page.problems.length ? ": " + page.problems.join("; ") : ""));
  await page.close();
}

// Updates through a server that lets the browser cache its files for ten minutes: a first visit
// fetches what the build script counts, each file once; a new build deployed under the visitor's
// feet runs on the next visit, and offline after it.
async function updates(dist, work) {
  const a = join(work, "build-a");
  const b = join(work, "build-b");
  cpSync(dist, a, { recursive: true });
  cpSync(dist, b, { recursive: true });
  appendFileSync(join(a, "vorla.js"), `\nwindow.vorlaTestBuild = "A";\n`);
  appendFileSync(join(b, "vorla.js"), `\nwindow.vorlaTestBuild = "B";\n`);
  const worker = join(b, "service-worker.js");
  writeFileSync(worker, readFileSync(worker, "utf8").replace(/^const Build = "([^"]*)";$/m, 'const Build = "$1-b";'));
  const firstVisit = readFileSync(join(dirname(dist), "web-first-visit.txt"), "utf8");
  const counted = /\(\d+ bytes: (.*)\)\./.exec(firstVisit)[1].split(" ").map((f) => "/" + f.replace(/^index\.html$/, ""));
  const server = await serveDirectory(a, { "Cache-Control": "max-age=600" });
  const browser = await Browser.launch(chromium);
  try {
    const page = await browser.newPage();
    await page.setViewport(320, 200);
    await page.open(server.url + "#Type=2");
    await page.waitFor("navigator.serviceWorker.controller !== null", 15000, "the service worker to take the page");
    await page.waitFor(`caches.keys().then(async (k) => k.length === 1 && (await (await caches.open(k[0])).keys()).length === ${counted.length - 1})`,
                       15000, "the worker's cache");
    const kept = await page.evaluate(`caches.keys().then(async (k) => (await (await caches.open(k[0])).keys()).map((r) => new URL(r.url).pathname))`);
    const sorted = (list) => [...list].sort().join(" ");
    check(sorted(kept) === sorted(counted.filter((f) => f !== "/service-worker.js")), `the worker keeps what the build script counts for a first visit (${sorted(kept)})`);
    check(sorted(server.served) === sorted(counted),
          `a first visit fetches each counted file once, nothing else (${server.served.join(" ")}; ${firstVisit.trim()})`);
    check(!(await page.evaluate("vorla.error")) && (await page.evaluate("window.vorlaTestBuild")) === "A", "build A runs");

    server.setRoot(b);
    server.served.length = 0;
    await page.open(server.url + "#Type=2");
    await page.waitFor(`window.vorlaTestBuild === "B" && vorla.ready`, 15000, "the page to run build B");
    const names = await page.evaluate("caches.keys()");
    check(names.length === 1 && names[0].endsWith("-b") && server.served.includes("/vorla.js"),
          `a revisit after a new build runs it, past the HTTP cache's max-age (cache ${names}; fetched ${server.served.join(" ")})`);
    server.close();
    await page.reload();
    check((await page.evaluate("window.vorlaTestBuild")) === "B" && (await page.evaluate("vorla.mode")) === "live" &&
          !(await page.evaluate("vorla.error")), "offline afterwards, build B runs");
    check(page.problems.length === 0, "updates: no console error" + (page.problems.length ? ": " + page.problems.join("; ") : ""));
  } finally {
    server.close();
    await browser.close();
  }
}

const work = mkdtempSync(join(tmpdir(), "vorla-web-test-"));
const server = await serveDirectory(dist);
const browser = await Browser.launch(chromium);
console.log(`${browser.version}, page at ${server.url}`);
// VORLA_WEB_CASES=live,updates runs only those (for work on one of them).
const only = process.env.VORLA_WEB_CASES ? process.env.VORLA_WEB_CASES.split(",") : null;
const run = async (name, fn) => {
  if (!only || only.includes(name)) await fn();
};
try {
  await run("deterministic", () => deterministicCases(browser, server.url, work));
  await run("live", () => liveCases(browser, server.url));
  await run("reduced-motion", () => reducedMotion(browser, server.url));
  await run("probe", () => oneProbe(browser, server.url));
  await run("hidden", () => hiddenBatches(server.url));
  await run("disk", () => fromDisk(browser, dist));
  await run("wallpaper", () => wallpaper(browser, join(dirname(dist), "vorla-web-wallpaper.zip"), work));
  await run("offline", () => offline(browser, server));
  await run("updates", () => updates(dist, work));
} catch (error) {
  check(false, String(error.stack || error));
} finally {
  await browser.close();
  try { server.close(); } catch { /* closed by the offline case */ }
  rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed` : "all checks passed");
process.exit(failures ? 1 : 0);
