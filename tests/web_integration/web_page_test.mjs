// The browser form in headless chromium: the deterministic mode against vorla-render, byte for byte
// (colour values, palette entries, frame, the frame's hash and the canvas itself, through both
// presenters), then the live saver: a held image animates, a resize starts a new image of the new
// size, the settings form changes what runs and survives a reload, a preset is kept across page
// loads, and no page reports a console error.
//   node web_page_test.mjs DIST_DIR VORLA_RENDER [CHROMIUM]
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Browser, serveDirectory } from "./chromium.mjs";

const [dist, render, chromium = "/usr/bin/chromium"] = process.argv.slice(2);
let failures = 0;
function check(ok, what) {
  if (ok) {
    console.log(`ok: ${what}`);
  } else {
    console.log(`FAILED: ${what}`);
    failures += 1;
  }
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
    for (const presenter of ["webgl", "2d"]) {
      await page.open(base + queryOf(c, presenter));
      const error = await page.evaluate("vorla.error");
      const shown = await page.evaluate("vorla.presenter");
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
    }
  }
  check(page.problems.length === 0, "deterministic pages: no console error" + (page.problems.length ? ": " + page.problems.join("; ") : ""));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function liveCases(browser, base) {
  const page = await browser.newPage();
  await page.setViewport(320, 200);
  // A held image: the picture's colours move, its colour values do not.
  page.requests.length = 0;
  await page.open(base + "#Delay=1000&Type=1&Tweak=1");
  const files = page.requests.filter((u) => u.startsWith(base)).map((u) => new URL(u).pathname).sort();
  check(JSON.stringify(files) === JSON.stringify(["/", "/vorla-core.js", "/vorla-core.wasm", "/vorla.css", "/vorla.js"]),
        `the page loads its five files, each once (${files.join(" ")})`);
  check((await page.evaluate("vorla.mode")) === "live", "live mode starts without a query");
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

  // Full screen by the key and by a click on the picture, as real input events.
  const key = async (k) => {
    await page.send("Input.dispatchKeyEvent", { type: "keyDown", key: k, code: "Key" + k.toUpperCase(), text: k });
    await page.send("Input.dispatchKeyEvent", { type: "keyUp", key: k, code: "Key" + k.toUpperCase() });
  };
  await key("f");
  await page.waitFor("document.fullscreenElement !== null", 3000, "full screen after F");
  await page.send("Input.dispatchMouseEvent", { type: "mousePressed", x: 50, y: 50, button: "left", clickCount: 1 });
  await page.send("Input.dispatchMouseEvent", { type: "mouseReleased", x: 50, y: 50, button: "left", clickCount: 1 });
  await page.waitFor("document.fullscreenElement === null", 3000, "the click to leave full screen");
  check(true, "F enters full screen, a click on the picture leaves it");
  await key("s");
  check(await page.evaluate("!document.getElementById('settings').hidden"), "S opens the settings");

  check(page.problems.length === 0, "live pages: no console error" + (page.problems.length ? ": " + page.problems.join("; ") : ""));
}

const work = mkdtempSync(join(tmpdir(), "vorla-web-test-"));
const server = await serveDirectory(dist);
const browser = await Browser.launch(chromium);
console.log(`${browser.version}, page at ${server.url}`);
try {
  await deterministicCases(browser, server.url, work);
  await liveCases(browser, server.url);
} catch (error) {
  check(false, String(error.stack || error));
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(failures ? `${failures} check(s) failed` : "all checks passed");
process.exit(failures ? 1 : 0);
