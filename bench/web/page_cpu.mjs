// The page's CPU use in headless chromium: the live saver on a 1920x1080 canvas (or $SIZE), measured
// as the user+sys time of every chromium process over $SECONDS_MEASURED seconds after $SETTLE seconds
// (the first image drawn), once per presenter ($PRESENTERS, default "webgl 2d"). Headless chromium
// without a GPU draws WebGL with its software rasteriser, so the WebGL figure includes the lookup done
// on the CPU. In the same run, the native saver for comparison: `vorla -w` ($VORLA, default
// build/release/src/app/vorla; VORLA=none skips it) in a window of the same size on a fresh
// Xvfb, the saver's and the X server's CPU time together; the page's figures are then also given as
// a multiple of it. `vorla -w` opens a window 2/3 of the screen's size: the screen is made 3/2 of
// SIZE, and the window's size is checked. PRESENTERS may also name "floor": bench/web/canvas_floor.html,
// a canvas that only puts a whole new frame every 30 ms, what chromium's own copies cost.
//   node bench/web/page_cpu.mjs dist/web [CHROMIUM]
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { execFileSync, spawn } from "node:child_process";
import { Browser, serveDirectory } from "../../tests/web_integration/chromium.mjs";

const [dist, chromium = "/usr/bin/chromium"] = process.argv.slice(2);
const [width, height] = (process.env.SIZE || "1920x1080").split("x").map(Number);
const settle = Number(process.env.SETTLE || 6);
const measured = Number(process.env.SECONDS_MEASURED || 20);
const hz = Number(execFileSync("getconf", ["CLK_TCK"]).toString());
const here = new URL("../..", import.meta.url).pathname;
const vorla = process.env.VORLA || `${here}build/release/src/app/vorla`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// user + sys ticks of pid and all its descendants, in all and by chromium's process type.
function treeTicks(root) {
  const stats = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const text = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = text.slice(text.lastIndexOf(")") + 2).split(" ");
      stats.set(Number(name), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const byType = {};
  let total = 0;
  const queue = [root];
  while (queue.length) {
    const pid = queue.pop();
    const ticks = stats.get(pid)?.ticks ?? 0;
    let type = "browser";
    try {
      type = /--type=([a-z-]+)/.exec(readFileSync(`/proc/${pid}/cmdline`, "utf8"))?.[1] ?? "browser";
    } catch {
      // gone meanwhile
    }
    byType[type] = (byType[type] ?? 0) + ticks;
    total += ticks;
    for (const [child, s] of stats) if (s.ppid === pid) queue.push(child);
  }
  return { total, byType };
}

// The native saver in a SIZE window under Xvfb: CPU of the saver and the X server, in % of a core.
async function nativeCpu() {
  if (vorla === "none") return null;
  if (!existsSync(vorla)) {
    console.log(`native: no vorla at ${vorla} (VORLA=path, or VORLA=none)`);
    return null;
  }
  const display = `:${100 + (process.pid % 400)}`;
  const screen = `${Math.round((width * 3) / 2)}x${Math.round((height * 3) / 2)}x24`;
  const xvfb = spawn("Xvfb", [display, "-screen", "0", screen, "-nolisten", "tcp"], { stdio: "ignore" });
  const env = { ...process.env, DISPLAY: display };
  let saver = null;
  try {
    for (let i = 0; i < 50; ++i) {
      try {
        execFileSync("xdpyinfo", [], { env, stdio: "ignore" });
        break;
      } catch {
        await sleep(100);
      }
    }
    saver = spawn(vorla, ["-w", "--stats"], { env, stdio: ["ignore", "pipe", "pipe"] });
    let log = "";
    saver.stdout.on("data", (d) => { log += d; });
    saver.stderr.on("data", (d) => { log += d; });
    // The presenter's frame counter, which --stats prints on SIGUSR1.
    const frames = async () => {
      const seen = log.length;
      saver.kill("SIGUSR1");
      for (let i = 0; i < 50 && !/vorla stats.* frames \d+/.test(log.slice(seen)); ++i) await sleep(20);
      return Number(/vorla stats.* frames (\d+)/.exec(log.slice(seen))?.[1] ?? NaN);
    };
    await sleep(settle * 1000);
    const tree = execFileSync("xwininfo", ["-root", "-tree"], { env }).toString();
    const size = /"Kel Vorla".*?(\d+x\d+)\+/.exec(tree)?.[1] ?? "?";
    const framesBefore = await frames();
    const start = treeTicks(saver.pid).total + treeTicks(xvfb.pid).total;
    await sleep(measured * 1000);
    const end = treeTicks(saver.pid).total + treeTicks(xvfb.pid).total;
    const shown = (await frames()) - framesBefore;
    const seconds = (end - start) / hz;
    const share = (100 * seconds) / measured;
    console.log(`native vorla -w, window ${size} on an Xvfb of ${screen}: saver + X server ${share.toFixed(1)}% of one core; ` +
                `${(shown / measured).toFixed(1)} frames/s, ${((1000 * seconds) / shown).toFixed(2)} ms a frame`);
    return { share, msPerFrame: (1000 * seconds) / shown };
  } finally {
    if (saver) saver.kill("SIGTERM");
    await sleep(300);
    xvfb.kill("SIGTERM");
  }
}

const native = await nativeCpu();
const server = await serveDirectory(dist);
const benchServer = await serveDirectory(new URL(".", import.meta.url).pathname.replace(/\/$/, ""));
for (const presenter of (process.env.PRESENTERS || "webgl 2d").split(" ")) {
  const browser = await Browser.launch(chromium, [`--window-size=${width},${height}`]);
  const page = await browser.newPage();
  await page.setViewport(width, height);
  await page.open(presenter === "floor" ? `${benchServer.url}canvas_floor.html` : `${server.url}?presenter=${presenter}`);
  await sleep(settle * 1000);
  const start = treeTicks(browser.child.pid);
  const before = await page.evaluate("vorla.stats");
  await sleep(measured * 1000);
  const end = treeTicks(browser.child.pid);
  const after = await page.evaluate("({ stats: vorla.stats, size: vorla.size, presenter: vorla.presenter, core: vorla.core })");
  const seconds = (end.total - start.total) / hz;
  const share = (100 * seconds) / measured;
  const parts = Object.keys(end.byType).map((t) => `${t} ${((100 * ((end.byType[t] - (start.byType[t] ?? 0)) / hz)) / measured).toFixed(1)}%`);
  const frames = after.stats.frames - before.frames;
  const msPerFrame = (1000 * seconds) / frames;
  // The palette's pace is random per run (a change every 20-49 ms): the fair ratio is per frame.
  console.log(`page ${after.size.join("x")}, presenter ${after.presenter} (core ${after.core}): cpu over ${measured} s: ` +
              `${seconds.toFixed(2)} s = ${share.toFixed(1)}% of one core (all chromium processes)` +
              `${native ? ` = ${(share / native.share).toFixed(1)} x the native saver's share` : ""}; ` +
              `${(frames / measured).toFixed(1)} frames/s, ${msPerFrame.toFixed(2)} ms a frame` +
              `${native ? ` = ${(msPerFrame / native.msPerFrame).toFixed(1)} x the native saver's` : ""}; ` +
              `palette uploads ${after.stats.paletteUploads - before.paletteUploads}; ` + parts.join(", "));
  await browser.close();
}
server.close();
benchServer.close();
