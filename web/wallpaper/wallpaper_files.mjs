// Writes the web-wallpaper hosts' files for the page, from the settings description the module
// gives the page (print_settings_description's output), so that the hosts offer the settings the
// page's own form offers, with the same ranges and defaults:
//   LivelyInfo.json, LivelyProperties.json   Lively Wallpaper
//   project.json (general.properties)        Wallpaper Engine (its keys in lower case)
// The page takes the hosts' changes through livelyPropertyListener and
// wallpaperPropertyListener.applyUserProperties (web/vorla.js).
//   node wallpaper_files.mjs SETTINGS.json VERSION OUT_DIR
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";

const [settingsFile, version, out] = process.argv.slice(2);
if (!settingsFile || !version || !out) {
  console.error("usage: node wallpaper_files.mjs SETTINGS.json VERSION OUT_DIR");
  process.exit(2);
}
const settings = JSON.parse(readFileSync(settingsFile, "utf8"));

const Title = "Kel Vorla";
const Author = "The Vorla authors";
const Licence = "MIT";
const Description = "A palette-animation screen saver as a wallpaper: color waves move through a " +
                    "pattern drawn row by row. Photosensitivity: the whole screen changes color several times a second, and " +
                    "some effects flash more than three times a second over a large part of the screen.";
const Preview = "preview.png";

const label = (s) => (s.unit ? `${s.label} (${s.unit})` : s.label);

// A setting with named values (the effect's choice, the type's slider) is the hosts' list of names.
const named = (s) => s.kind === "choice" || Boolean(s.choices);

const lively = {};
for (const s of settings) {
  if (named(s)) {
    lively[s.key] = { type: "dropdown", value: s.default - s.min, text: label(s), items: s.choices };
  } else if (s.kind === "flag") {
    lively[s.key] = { type: "checkbox", value: s.default !== 0, text: label(s) };
  } else {
    lively[s.key] = { type: "slider", value: s.default, text: label(s), min: s.min, max: s.max, step: 1 };
  }
}

const engine = {};
settings.forEach((s, i) => {
  const common = { order: 100 + i, text: label(s) };
  if (named(s)) {
    engine[s.key.toLowerCase()] = { ...common, type: "combo", value: String(s.default),
                                    options: s.choices.map((c, j) => ({ label: c, value: String(s.min + j) })) };
  } else if (s.kind === "flag") {
    engine[s.key.toLowerCase()] = { ...common, type: "bool", value: s.default !== 0 };
  } else {
    engine[s.key.toLowerCase()] = { ...common, type: "slider", value: s.default, min: s.min, max: s.max, step: 1,
                                    fraction: false, precision: 0 };
  }
});

const write = (name, value) => writeFileSync(join(out, name), JSON.stringify(value, null, 2) + "\n");
write("LivelyInfo.json", {
  AppVersion: "1.0.0.0", Title, Thumbnail: Preview, Preview, Desc: Description, Author, License: Licence,
  Contact: "", Type: 1, FileName: "index.html", Arguments: null, IsAbsolutePath: false,
});
write("LivelyProperties.json", lively);
write("project.json", {
  title: Title, description: Description, type: "web", file: "index.html", preview: Preview,
  version, author: Author, license: Licence, tags: ["Abstract"], contentrating: "Everyone",
  general: { properties: engine },
});
