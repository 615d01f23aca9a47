// The page's CPU use in headless chromium: the live saver on a 1920x1080 canvas (or $SIZE), measured
// as the user+sys time of every chromium process over $SECONDS_MEASURED seconds after $SETTLE seconds
// (the first image drawn), once per presenter. Headless chromium without a GPU draws WebGL with its
// software rasteriser, so the WebGL figure includes the lookup done on the CPU.
//   node bench/web/page_cpu.mjs dist/web [CHROMIUM]
import { readdirSync, readFileSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { Browser, serveDirectory } from "../../tests/web_integration/chromium.mjs";

const [dist, chromium = "/usr/bin/chromium"] = process.argv.slice(2);
const [width, height] = (process.env.SIZE || "1920x1080").split("x").map(Number);
const settle = Number(process.env.SETTLE || 6);
const measured = Number(process.env.SECONDS_MEASURED || 20);
const hz = Number(execFileSync("getconf", ["CLK_TCK"]).toString());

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

const server = await serveDirectory(dist);
for (const presenter of ["webgl", "2d"]) {
  const browser = await Browser.launch(chromium, [`--window-size=${width},${height}`]);
  const page = await browser.newPage();
  await page.setViewport(width, height);
  await page.open(`${server.url}?presenter=${presenter}`);
  await new Promise((r) => setTimeout(r, settle * 1000));
  const start = treeTicks(browser.child.pid);
  const before = await page.evaluate("vorla.stats");
  await new Promise((r) => setTimeout(r, measured * 1000));
  const end = treeTicks(browser.child.pid);
  const after = await page.evaluate("({ stats: vorla.stats, size: vorla.size, presenter: vorla.presenter })");
  const seconds = (end.total - start.total) / hz;
  const parts = Object.keys(end.byType).map((t) => `${t} ${((100 * ((end.byType[t] - (start.byType[t] ?? 0)) / hz)) / measured).toFixed(1)}%`);
  const frames = after.stats.frames - before.frames;
  console.log(`page ${after.size.join("x")}, presenter ${after.presenter}: cpu over ${measured} s: ${seconds.toFixed(2)} s = ` +
              `${((100 * seconds) / measured).toFixed(1)}% of one core (all chromium processes); ` +
              `${(frames / measured).toFixed(1)} frames/s, palette uploads ${after.stats.paletteUploads - before.paletteUploads}; ` +
              parts.join(", "));
  await browser.close();
}
server.close();
