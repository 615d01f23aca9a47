// The page of the browser form: runs the saver's core (vorla-core.wasm) on the browser's clock and
// shows its emulated palette display on the canvas. The timers run at their own period, frames are
// presented at most once per animation frame: a WebGL palette lookup (an 8-bit index texture and a
// 256-entry palette texture), or a 2D canvas where WebGL is missing. The settings form, its ranges
// and defaults come from the core's settings description; the current settings live in the address
// (#Key=Value&...) and in localStorage, presets in localStorage.
//
// With ?size=WxH&tick=T0&ms=M&timers=N (plus settings, e.g. &Type=3, and display=truecolor) the page
// renders on the virtual clock as vorla-render --defaults does and publishes the colour values, the
// palette entries, the frame and its SHA-256 (of the frame as a binary PPM) on window.vorla.
"use strict";

(() => {
  const StorageSettings = "vorla.settings";
  const StoragePresets = "vorla.presets";
  const RestartDelayMs = 200;
  const PointerIdleMs = 2500;

  const page = {
    core: null,
    description: [],
    values: {},
    presenter: null,
    canvas: document.getElementById("screen"),
    timer: 0,
    frameRequested: false,
    sessions: 0,
    frames: 0,
    width: 0,
    height: 0,
  };

  // ---- the core ----

  function call(name, ...args) {
    return page.core["_" + name](...args);
  }
  function text(pointer) {
    return page.core.UTF8ToString(pointer);
  }
  function heapU8() {
    return page.core.HEAPU8;
  }
  function ints(pointer, count) {
    return Array.from(new Int32Array(heapU8().buffer, pointer, count));
  }
  function bytes(pointer, count) {
    return heapU8().slice(pointer, pointer + count);
  }
  // A text argument in the module's memory, for the duration of fn.
  function withText(value, fn) {
    const encoded = new TextEncoder().encode(value + "\0");
    const pointer = call("malloc", encoded.length);
    heapU8().set(encoded, pointer);
    try {
      return fn(pointer);
    } finally {
      call("free", pointer);
    }
  }
  function view() {
    const [width, height, mode, indices, pixels, palette] = ints(call("vorla_view"), 6);
    return { width, height, trueColour: mode === 1, indices, pixels, palette };
  }
  function takeChanges() {
    const [palette, firstRow, lastRow] = ints(call("vorla_take_changes"), 3);
    return { palette: palette !== 0, firstRow, lastRow };
  }
  function status() {
    const s = ints(call("vorla_status"), 12);
    return {
      images: s[0], imageComplete: s[1] !== 0, rowCursor: s[2], rows: s[3],
      NumPts: s[4], Density: s[5], Type: s[6], Delay: s[7], Effect: s[8], Tweak: s[9], Shifted: s[10],
      imageType: s[11],
    };
  }

  // ---- presenters ----

  const VertexShader = `
attribute vec2 position;
varying vec2 uv;
void main() {
    uv = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);
    gl_Position = vec4(position, 0.0, 1.0);
}`;
  const FragmentShader = `
precision mediump float;
uniform sampler2D indices;
uniform sampler2D palette;
varying vec2 uv;
void main() {
    float index = texture2D(indices, uv).r;
    gl_FragColor = vec4(texture2D(palette, vec2(index * (255.0 / 256.0) + 0.5 / 256.0, 0.5)).rgb, 1.0);
}`;

  // The GPU presenter: the display's indices in a LUMINANCE texture, the system palette in a 256 x 1
  // RGBA texture (PALETTEENTRY is red, green, blue, flags: the shader ignores the fourth byte).
  // Null when WebGL or its shaders are not available, or for a true-colour display. A software
  // rasteriser does the lookup at several times the 2D presenter's CPU cost: it is used only when
  // asked for (?presenter=webgl).
  function createWebGlPresenter(canvas, width, height, trueColour, allowSoftware) {
    if (trueColour) return null;
    const gl = canvas.getContext("webgl", { alpha: false, antialias: false, depth: false, stencil: false,
                                            failIfMajorPerformanceCaveat: !allowSoftware });
    if (!gl) return null;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const renderer = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    if (!allowSoftware && /SwiftShader|llvmpipe|softpipe|Software/i.test(renderer)) return null;
    if (gl.getParameter(gl.MAX_TEXTURE_SIZE) < Math.max(width, height)) return null;
    const compile = (kind, source) => {
      const shader = gl.createShader(kind);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      return gl.getShaderParameter(shader, gl.COMPILE_STATUS) ? shader : null;
    };
    const vs = compile(gl.VERTEX_SHADER, VertexShader);
    const fs = compile(gl.FRAGMENT_SHADER, FragmentShader);
    if (!vs || !fs) return null;
    const program = gl.createProgram();
    gl.attachShader(program, vs);
    gl.attachShader(program, fs);
    gl.bindAttribLocation(program, 0, "position");
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
    gl.useProgram(program);
    gl.uniform1i(gl.getUniformLocation(program, "indices"), 0);
    gl.uniform1i(gl.getUniformLocation(program, "palette"), 1);
    const textures = [gl.createTexture(), gl.createTexture()];
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    textures.forEach((texture, i) => {
      gl.activeTexture(gl.TEXTURE0 + i);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    });
    gl.activeTexture(gl.TEXTURE0);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, width, height, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, null);
    gl.activeTexture(gl.TEXTURE1);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
    gl.activeTexture(gl.TEXTURE0);
    const quad = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, quad);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.enableVertexAttribArray(0);
    if (gl.getError() !== gl.NO_ERROR) return null;

    // A lost context (a GPU reset, too many contexts) takes the textures with it: the live saver
    // starts again, with whichever presenter is to be had then.
    canvas.addEventListener("webglcontextlost", (event) => {
      event.preventDefault();
      if (window.vorla.mode === "live") setTimeout(startLive, RestartDelayMs);
    });
    const stats = { frames: 0, paletteUploads: 0, rowsUploaded: 0, bytesUploaded: 0 };
    return {
      name: "webgl",
      stats,
      present(v, changes) {
        const heap = heapU8();
        if (changes.firstRow < changes.lastRow) {
          const rows = changes.lastRow - changes.firstRow;
          const start = v.indices + changes.firstRow * width;
          gl.activeTexture(gl.TEXTURE0);
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, changes.firstRow, width, rows, gl.LUMINANCE,
                           gl.UNSIGNED_BYTE, heap.subarray(start, start + rows * width));
          stats.rowsUploaded += rows;
          stats.bytesUploaded += rows * width;
        }
        if (changes.palette) {
          gl.activeTexture(gl.TEXTURE1);
          gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGBA, gl.UNSIGNED_BYTE,
                           heap.subarray(v.palette, v.palette + 1024));
          gl.activeTexture(gl.TEXTURE0);
          stats.paletteUploads += 1;
          stats.bytesUploaded += 1024;
        }
        this.draw();
        stats.frames += 1;
      },
      draw() {
        gl.viewport(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight);
        gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
      },
      // The canvas as r, g, b bytes, rows from the top (drawn again first: the drawing buffer is
      // not kept once the frame is shown).
      readRgb() {
        this.draw();
        const rgba = new Uint8Array(width * height * 4);
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        const rgb = new Uint8Array(width * height * 3);
        for (let y = 0; y < height; ++y) {
          const from = (height - 1 - y) * width * 4;
          for (let x = 0; x < width; ++x) {
            rgb.set(rgba.subarray(from + 4 * x, from + 4 * x + 3), (y * width + x) * 3);
          }
        }
        return rgb;
      },
    };
  }

  // The CPU presenter: a 256-entry table of RGBA words turns the indices into the canvas's pixels;
  // a palette change re-colours the whole frame, drawn rows only themselves. A true-colour display
  // gives its colours as they are.
  function create2dPresenter(canvas, width, height, trueColour) {
    const context = canvas.getContext("2d", { alpha: false });
    if (!context) return null;
    const image = context.createImageData(width, height);
    const words = new Uint32Array(image.data.buffer);
    const table = new Uint32Array(256);
    const little = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;
    const word = (r, g, b) => (little ? (0xff000000 | (b << 16) | (g << 8) | r) >>> 0
                                      : ((r << 24) | (g << 16) | (b << 8) | 0xff) >>> 0);
    const stats = { frames: 0, paletteUploads: 0, rowsUploaded: 0, bytesUploaded: 0 };
    const recolour = (v, first, last) => {
      const heap = heapU8();
      if (trueColour) {
        const pixels = new Uint32Array(heap.buffer, v.pixels + first * width * 4, (last - first) * width);
        for (let i = 0; i < pixels.length; ++i) {
          const c = pixels[i];
          words[first * width + i] = word((c >>> 16) & 0xff, (c >>> 8) & 0xff, c & 0xff);
        }
        return;
      }
      const indices = heap.subarray(v.indices + first * width, v.indices + last * width);
      const offset = first * width;
      for (let i = 0; i < indices.length; ++i) words[offset + i] = table[indices[i]];
    };
    return {
      name: "2d",
      stats,
      present(v, changes) {
        let first = changes.firstRow;
        let last = changes.lastRow;
        if (changes.palette && !trueColour) {
          const heap = heapU8();
          for (let i = 0; i < 256; ++i) {
            const e = v.palette + 4 * i;
            table[i] = word(heap[e], heap[e + 1], heap[e + 2]);
          }
          first = 0;
          last = height;
          stats.paletteUploads += 1;
        }
        if (first < last) {
          recolour(v, first, last);
          context.putImageData(image, 0, 0, 0, first, width, last - first);
          stats.rowsUploaded += last - first;
          stats.bytesUploaded += (last - first) * width * 4;
        }
        stats.frames += 1;
      },
      readRgb() {
        const rgba = context.getImageData(0, 0, width, height).data;
        const rgb = new Uint8Array(width * height * 3);
        for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
          rgb[j] = rgba[i];
          rgb[j + 1] = rgba[i + 1];
          rgb[j + 2] = rgba[i + 2];
        }
        return rgb;
      },
    };
  }

  // A canvas keeps the kind of context it was first given: a new one for every presenter.
  function freshCanvas() {
    const canvas = document.createElement("canvas");
    canvas.id = "screen";
    canvas.setAttribute("aria-label", page.canvas.getAttribute("aria-label"));
    page.canvas.replaceWith(canvas);
    page.canvas = canvas;
    return canvas;
  }

  function createPresenter(width, height, trueColour, wanted) {
    const sized = () => {
      const canvas = freshCanvas();
      canvas.width = width;
      canvas.height = height;
      canvas.addEventListener("click", toggleFullscreen);
      return canvas;
    };
    const presenter = wanted === "2d" ? null : createWebGlPresenter(sized(), width, height, trueColour, wanted === "webgl");
    return presenter || create2dPresenter(sized(), width, height, trueColour);
  }

  // ---- settings: the description, the address, storage and the form ----

  function clampSetting(setting, value) {
    const n = Number.parseInt(value, 10);
    if (!Number.isFinite(n)) return setting.default;
    return Math.min(setting.max, Math.max(setting.min, n));
  }

  // Settings from key=value pairs (keys in any case); the others keep their defaults.
  function settingsFrom(pairs) {
    const values = {};
    for (const s of page.description) values[s.key] = s.default;
    for (const [key, value] of pairs) {
      const setting = page.description.find((s) => s.key.toLowerCase() === key.toLowerCase());
      if (setting) values[setting.key] = clampSetting(setting, value);
    }
    return values;
  }

  function hashOf(values) {
    return "#" + page.description.map((s) => `${s.key}=${values[s.key]}`).join("&");
  }

  function readStored(key, fallback) {
    try {
      const stored = localStorage.getItem(key);
      return stored === null ? fallback : JSON.parse(stored);
    } catch {
      return fallback;
    }
  }
  function writeStored(key, value) {
    try {
      localStorage.setItem(key, JSON.stringify(value));
    } catch {
      // Storage may be full or switched off: the settings still hold for this page.
    }
  }

  function initialSettings() {
    const hash = new URLSearchParams(location.hash.slice(1));
    if ([...hash.keys()].length > 0) return settingsFrom(hash.entries());
    const stored = readStored(StorageSettings, {});
    return settingsFrom(Object.entries(stored && typeof stored === "object" ? stored : {}));
  }

  function settingsChanged() {
    writeStored(StorageSettings, page.values);
    history.replaceState(null, "", hashOf(page.values));
    clearTimeout(page.restartTimer);
    page.restartTimer = setTimeout(startLive, RestartDelayMs);
  }

  function buildForm() {
    const fields = document.getElementById("fields");
    fields.textContent = "";
    for (const s of page.description) {
      const label = document.createElement("label");
      label.className = "field";
      const name = document.createElement("span");
      name.textContent = s.label;
      label.append(name);
      let input;
      const output = document.createElement("output");
      if (s.kind === "choice") {
        input = document.createElement("select");
        s.choices.forEach((choice, i) => input.add(new Option(choice, String(s.min + i))));
      } else if (s.kind === "flag") {
        input = document.createElement("input");
        input.type = "checkbox";
      } else {
        input = document.createElement("input");
        input.type = "range";
        input.min = String(s.min);
        input.max = String(s.max);
        input.step = "1";
      }
      input.name = s.key;
      label.append(input, output);
      fields.append(label);
      const read = () => (s.kind === "flag" ? (input.checked ? 1 : 0) : clampSetting(s, input.value));
      input.addEventListener("input", () => showValue(s, input, output, read()));
      input.addEventListener("change", () => {
        page.values[s.key] = read();
        settingsChanged();
      });
    }
    showValues();
  }

  // A slider's value beside it; a slider whose values have names also names it (in its tooltip).
  function showValue(s, input, output, value) {
    output.value = s.kind === "slider" ? String(value) : "";
    const name = s.kind === "slider" && s.choices ? s.choices[value - s.min] : null;
    const unit = s.unit ? ` (${s.unit})` : "";
    input.title = name ? `${name}: ${s.help}` : s.help + unit;
  }

  function showValues() {
    for (const s of page.description) {
      const input = document.querySelector(`#fields [name="${s.key}"]`);
      const output = input.parentElement.querySelector("output");
      if (s.kind === "flag") input.checked = page.values[s.key] !== 0;
      else input.value = String(page.values[s.key]);
      showValue(s, input, output, page.values[s.key]);
    }
  }

  function presets() {
    const list = readStored(StoragePresets, []);
    return Array.isArray(list) ? list.filter((p) => p && typeof p.name === "string" && p.values) : [];
  }

  function showPresets(selected) {
    const select = document.getElementById("preset-list");
    select.textContent = "";
    select.add(new Option("(choose a preset)", ""));
    for (const p of presets()) select.add(new Option(p.name, p.name, false, p.name === selected));
  }

  function setUpPresets() {
    const select = document.getElementById("preset-list");
    const name = document.getElementById("preset-name");
    select.addEventListener("change", () => {
      const chosen = presets().find((p) => p.name === select.value);
      if (!chosen) return;
      name.value = chosen.name;
      page.values = settingsFrom(Object.entries(chosen.values));
      showValues();
      settingsChanged();
    });
    document.getElementById("save-preset").addEventListener("click", () => {
      const title = name.value.trim();
      if (!title) {
        name.focus();
        return;
      }
      const list = presets().filter((p) => p.name !== title);
      list.push({ name: title, values: { ...page.values } });
      list.sort((a, b) => a.name.localeCompare(b.name));
      writeStored(StoragePresets, list);
      showPresets(title);
    });
    document.getElementById("delete-preset").addEventListener("click", () => {
      writeStored(StoragePresets, presets().filter((p) => p.name !== select.value));
      showPresets("");
    });
    showPresets("");
  }

  function setUpSettingsPanel() {
    const form = document.getElementById("settings");
    const open = document.getElementById("open-settings");
    const toggle = (show) => {
      form.hidden = !show;
      open.hidden = show;
    };
    open.addEventListener("click", () => toggle(true));
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      toggle(false);
    });
    document.getElementById("reset-settings").addEventListener("click", () => {
      page.values = settingsFrom([]);
      showValues();
      settingsChanged();
    });
    document.addEventListener("keydown", (event) => {
      if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
      if (event.key === "f" || event.key === "F") toggleFullscreen();
      else if (event.key === "s" || event.key === "S") toggle(form.hidden);
      else if (event.key === "Escape") toggle(false);
    });
    let idle = 0;
    document.addEventListener("pointermove", () => {
      document.body.classList.add("pointer-active");
      clearTimeout(idle);
      idle = setTimeout(() => document.body.classList.remove("pointer-active"), PointerIdleMs);
    });
    buildForm();
    setUpPresets();
  }

  function toggleFullscreen() {
    if (!document.fullscreenEnabled) return;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  function showMessage(message) {
    const box = document.getElementById("message");
    box.textContent = message;
    box.hidden = false;
  }

  // ---- live: the saver on the browser's clock ----

  function displaySize() {
    const ratio = window.devicePixelRatio || 1;
    return [Math.max(1, Math.round(window.innerWidth * ratio)), Math.max(1, Math.round(window.innerHeight * ratio))];
  }

  function startLive() {
    clearTimeout(page.timer);
    const [width, height] = displaySize();
    const settingLines = page.description.map((s) => `${s.key}=${page.values[s.key]}`).join("\n");
    const result = withText(settingLines, (pointer) => call("vorla_live_start", width, height, pointer));
    page.width = width;
    page.height = height;
    page.sessions += 1;
    page.presenter = createPresenter(width, height, false, new URLSearchParams(location.search).get("presenter"));
    if (result !== 0) {
      if (result === 2) showMessage("vorla: " + text(call("vorla_message")));
      return;
    }
    runTimers();
  }

  // The saver loop: each step delivers what fell due, each message at its own tick (in batches while
  // the page is hidden), and says when it wants the next step.
  function runTimers() {
    const wait = call("vorla_live_step", performance.now(), document.hidden ? 0 : 1);
    requestPresent();
    if (wait >= 0) page.timer = setTimeout(runTimers, Math.max(1, wait));
  }

  function requestPresent() {
    if (page.frameRequested) return;
    page.frameRequested = true;
    requestAnimationFrame(() => {
      page.frameRequested = false;
      const changes = takeChanges();
      if (!changes.palette && changes.firstRow >= changes.lastRow) return;
      page.presenter.present(view(), changes);
      page.frames += 1;
    });
  }

  // An address entered into the running page (a shared look) runs its settings.
  function watchAddress() {
    window.addEventListener("hashchange", () => {
      if (location.hash === hashOf(page.values)) return;
      page.values = initialSettings();
      showValues();
      settingsChanged();
    });
  }

  function watchResize() {
    let pending = 0;
    window.addEventListener("resize", () => {
      clearTimeout(pending);
      pending = setTimeout(() => {
        const [width, height] = displaySize();
        if (width !== page.width || height !== page.height) startLive();
      }, RestartDelayMs);
    });
  }

  // ---- deterministic: vorla-render's run on the virtual clock ----

  const RenderParameters = { size: "--size", tick: "--start-tick", ms: "--ms-per-timer", timers: "--timers",
                             seconds: "--seconds", display: "--display" };

  // vorla-render's arguments for the address's parameters; null (and a message) for an unknown one.
  function renderArguments(query) {
    const args = ["--defaults", "--out", "frame.ppm"];
    for (const [key, value] of query) {
      if (key === "presenter") continue;
      if (RenderParameters[key]) {
        args.push(RenderParameters[key], value);
        continue;
      }
      const setting = page.description.find((s) => s.key.toLowerCase() === key.toLowerCase());
      if (!setting) throw new Error(`unknown parameter '${key}': size, tick, ms, timers, seconds, display, ` +
                                    `presenter or a setting (${page.description.map((s) => s.key).join(", ")})`);
      args.push("--set", `${setting.key}=${value}`);
    }
    return args;
  }

  async function sha256Hex(data) {
    if (!crypto.subtle) return null; // only in secure contexts (https, localhost)
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", data));
    return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
  }

  async function runDeterministic(query) {
    document.body.classList.add("fixed-size");
    document.getElementById("open-settings").hidden = true;
    const args = renderArguments(query);
    const result = withText(args.join("\n"), (pointer) => call("vorla_render", pointer));
    if (result !== 0) throw new Error(text(call("vorla_message")));
    const v = view();
    page.width = v.width;
    page.height = v.height;
    const frame = bytes(call("vorla_render_frame"), call("vorla_render_frame_size"));
    const colourValues = bytes(call("vorla_render_colour_values"), call("vorla_render_colour_values_size"));
    const palette = bytes(call("vorla_render_animated_entries"), call("vorla_render_animated_entries_size"));
    page.presenter = createPresenter(v.width, v.height, v.trueColour, query.get("presenter"));
    page.canvas.style.width = `${v.width / (window.devicePixelRatio || 1)}px`;
    page.canvas.style.height = `${v.height / (window.devicePixelRatio || 1)}px`;
    page.presenter.present(v, { palette: true, firstRow: 0, lastRow: v.height });
    takeChanges();
    const header = new TextEncoder().encode(`P6\n${v.width} ${v.height}\n255\n`);
    const ppm = new Uint8Array(header.length + frame.length);
    ppm.set(header);
    ppm.set(frame, header.length);
    Object.assign(window.vorla, {
      width: v.width,
      height: v.height,
      arguments: args,
      frame,
      colourValues,
      palette,
      frameHash: await sha256Hex(ppm),
    });
  }

  // ---- start ----

  function publish() {
    window.vorla = {
      mode: "starting",
      ready: false,
      error: null,
      get presenter() { return page.presenter ? page.presenter.name : null; },
      get stats() { return page.presenter ? { ...page.presenter.stats, presents: page.frames } : null; },
      get sessions() { return page.sessions; },
      get size() { return [page.width, page.height]; },
      settings: () => ({ ...page.values }),
      description: () => page.description,
      status: () => status(),
      colourValues: () => bytes(call("vorla_colour_values"), page.width * page.height),
      readCanvas: () => page.presenter.readRgb(),
      // Bytes as base64, for a test driver that reads them through the DevTools protocol.
      base64(data) {
        let binary = "";
        for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
        return btoa(binary);
      },
    };
  }

  async function main() {
    publish();
    try {
      page.core = await VorlaCore();
      page.description = JSON.parse(text(call("vorla_settings_description")));
      const query = new URLSearchParams(location.search);
      if (query.has("size")) {
        window.vorla.mode = "deterministic";
        await runDeterministic(query);
      } else {
        window.vorla.mode = "live";
        page.values = initialSettings();
        history.replaceState(null, "", hashOf(page.values));
        setUpSettingsPanel();
        watchResize();
        watchAddress();
        startLive();
      }
    } catch (error) {
      window.vorla.error = String(error && error.message ? error.message : error);
      showMessage("vorla: " + window.vorla.error);
    }
    window.vorla.ready = true;
  }

  main();
})();
