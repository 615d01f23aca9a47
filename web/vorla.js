// The page of the browser form: runs the saver's core (vorla-core-simd.wasm, or vorla-core.wasm where
// the browser has no WebAssembly SIMD) on the browser's clock and shows its emulated palette display
// on the canvas. The timers run at their own period, frames are presented at most once per animation
// frame: a WebGL palette lookup (an 8-bit index texture and a 256-entry palette texture), or a 2D
// canvas whose pixels the module re-colours in its own memory. The settings form, its ranges and
// defaults come from the core's settings description; the current settings live in the address
// (#Key=Value&...) and in localStorage, presets in localStorage. A service worker keeps the page's
// files for use offline. With prefers-reduced-motion the saver holds still on its first whole image
// until the user asks it to animate (a choice kept on this device). Web-wallpaper hosts reach the
// settings through their property callbacks (livelyPropertyListener, wallpaperPropertyListener).
//
// With ?size=WxH&tick=T0&ms=M&timers=N (plus settings, e.g. &Type=3, and display=truecolor) the page
// renders on the virtual clock as vorla-render --defaults does and publishes the colour values, the
// palette entries, the frame and its SHA-256 (of the frame as a binary PPM) on window.vorla. A long
// run goes in slices that leave the page free, with its progress and a Stop button.
"use strict";

(() => {
  const StorageSettings = "vorla.settings";
  const StoragePresets = "vorla.presets";
  const StorageUnreadablePresets = "vorla.presets.unreadable";
  const StorageMotion = "vorla.motion";
  const RestartDelayMs = 200;
  const ControlsShownMs = 3000;
  const MessageShownMs = 8000;
  const MessageShownChars = 400;
  const RenderSliceMs = 25;
  // A module that uses one WebAssembly SIMD instruction: valid only where the browser has SIMD.
  const SimdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0,
                                    65, 0, 253, 15, 253, 98, 11]);

  const page = {
    core: null,
    description: [],
    values: {},
    presenter: null,
    canvas: document.getElementById("screen"),
    timer: 0,
    frameRequested: false,
    pending: { palette: false, firstRow: 0, lastRow: 0 }, // changes not yet presented
    sessions: 0,
    frames: 0,
    width: 0,
    height: 0,
    coreName: null,
    webGlUsable: null, // whether WebGL draws on a real GPU: probed once per page load
    motion: "animate", // or "still": hold on the first whole image
    paused: false,
    stopRender: false,
    steps: 0, // the live loop's steps, all sessions
  };

  // ---- the core ----

  function call(name, ...args) {
    return page.core["_" + name](...args);
  }
  // A pointer a function returns: the module's memory may grow past 2 GiB, where a 32-bit address
  // read as a signed number would be negative.
  function pointerFrom(name, ...args) {
    return call(name, ...args) >>> 0;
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
  // A text as the module's C string. A NUL cannot cross: it goes as the two characters \0, which no
  // value takes, so that a parameter holding one is refused as one with junk in it is.
  function encodeText(value) {
    return new TextEncoder().encode(String(value).replaceAll("\0", "\\0") + "\0");
  }
  // A text argument in the module's memory, for the duration of fn.
  function withText(value, fn) {
    const encoded = encodeText(value);
    const pointer = pointerFrom("malloc", encoded.length);
    heapU8().set(encoded, pointer);
    try {
      return fn(pointer);
    } finally {
      call("free", pointer);
    }
  }
  // A list of texts in the module's memory (argc, argv), for the duration of fn.
  function withTexts(values, fn) {
    const pointers = values.map((value) => {
      const encoded = encodeText(value);
      const pointer = pointerFrom("malloc", encoded.length);
      heapU8().set(encoded, pointer);
      return pointer;
    });
    const list = pointerFrom("malloc", 4 * Math.max(1, pointers.length));
    new Int32Array(heapU8().buffer, list, pointers.length).set(pointers);
    try {
      return fn(pointers.length, list);
    } finally {
      for (const pointer of pointers) call("free", pointer);
      call("free", list);
    }
  }
  function view() {
    const [width, height, mode, indices, pixels, palette] = ints(pointerFrom("vorla_view"), 6).map((n, i) => (i >= 3 ? n >>> 0 : n));
    return { width, height, trueColour: mode === 1, indices, pixels, palette };
  }
  function takeChanges() {
    const [palette, firstRow, lastRow] = ints(pointerFrom("vorla_take_changes"), 3);
    return { palette: palette !== 0, firstRow, lastRow };
  }
  // What runs, by the names the module gives its values (vorla_status_fields).
  function status() {
    page.statusFields ||= text(pointerFrom("vorla_status_fields")).split(",").map((f) => f.split(":"));
    const values = ints(pointerFrom("vorla_status"), page.statusFields.length);
    return Object.fromEntries(page.statusFields.map(([name, kind], i) => [name, kind === "flag" ? values[i] !== 0 : values[i]]));
  }

  // ---- presenters ----

  // The GPU presenter: the display's indices in a LUMINANCE texture, the system palette in a 256 x 1
  // RGBA texture (PALETTEENTRY is red, green, blue, flags: the shader ignores the fourth byte).
  // Null when WebGL or its shaders are not available, or for a true-colour display. A software
  // rasteriser does the lookup at several times the 2D presenter's CPU cost: it is used only when
  // asked for (?presenter=webgl).
  function createWebGlPresenter(canvas, width, height, trueColour, allowSoftware) {
    if (trueColour) return null;
    // The browser warns each time a context falls back to software: ask once a page load.
    if (!allowSoftware && page.webGlUsable === false) return null;
    const gl = canvas.getContext("webgl", { alpha: false, antialias: false, depth: false, stencil: false,
                                            failIfMajorPerformanceCaveat: !allowSoftware });
    const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    const renderer = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : "";
    if (!allowSoftware) page.webGlUsable = Boolean(gl) && !/SwiftShader|llvmpipe|softpipe|Software/i.test(renderer);
    if (!gl || (!allowSoftware && !page.webGlUsable)) return null;
    if (gl.getParameter(gl.MAX_TEXTURE_SIZE) < Math.max(width, height)) return null;
    const compile = (kind, source) => {
      const shader = gl.createShader(kind);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      return gl.getShaderParameter(shader, gl.COMPILE_STATUS) ? shader : null;
    };
    // The shaders of every OpenGL ES presenter, from the module.
    const vs = compile(gl.VERTEX_SHADER, text(pointerFrom("vorla_palette_shader", 0)));
    const fs = compile(gl.FRAGMENT_SHADER, text(pointerFrom("vorla_palette_shader", 1)));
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

  // The CPU presenter: the module re-colours the display into an RGBA frame in its own memory (a
  // palette change the whole frame, drawn rows only themselves), which the canvas takes as an
  // ImageData over that memory, rows changed only. A true-colour display gives its colours as they are.
  function create2dPresenter(canvas, width, height) {
    const context = canvas.getContext("2d", { alpha: false });
    if (!context) return null;
    const pointer = pointerFrom("vorla_rgba_frame", width, height);
    if (!pointer) return null;
    let image = null;
    // The module's memory is a new buffer after it grows: a new view of the frame then.
    const frameImage = () => {
      const buffer = heapU8().buffer;
      if (!image || image.data.buffer !== buffer)
        image = new ImageData(new Uint8ClampedArray(buffer, pointer, width * height * 4), width, height);
      return image;
    };
    let tableReady = false;
    const stats = { frames: 0, paletteUploads: 0, rowsUploaded: 0, bytesUploaded: 0 };
    return {
      name: "2d",
      stats,
      present(v, changes) {
        let first = changes.firstRow;
        let last = changes.lastRow;
        const palette = changes.palette || !tableReady;
        if (palette) {
          first = 0;
          last = height;
          tableReady = true;
          stats.paletteUploads += 1;
        }
        if (first < last) {
          call("vorla_present", palette ? 1 : 0, first, last);
          context.putImageData(frameImage(), 0, 0, 0, first, width, last - first);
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
      if (!WallpaperForm) canvas.addEventListener("click", toggleFullscreen); // a click on the picture
      return canvas;
    };
    const presenter = wanted === "2d" ? null : createWebGlPresenter(sized(), width, height, trueColour, wanted === "webgl");
    return presenter || create2dPresenter(sized(), width, height);
  }

  // ---- settings: the description, the address, storage and the form ----

  function findSetting(key) {
    return page.description.find((s) => s.key.toLowerCase() === String(key).toLowerCase());
  }

  // A setting's value from a text by the module's rule, vorla-render's for its numbers (decimal digits
  // only), held within the setting's range; a text that is no such number gives the module's one-line
  // reason instead ({ refused }).
  function settingValue(setting, value) {
    const out = pointerFrom("malloc", 4);
    try {
      const reason = withText(setting.key, (key) => withText(value, (textPointer) =>
        text(pointerFrom("vorla_setting_value", key, textPointer, out))));
      return reason ? { refused: reason } : new Int32Array(heapU8().buffer, out, 1)[0];
    } finally {
      call("free", out);
    }
  }

  // Settings from key=value pairs (keys in any case) over base's values (by default the defaults). A
  // refused value leaves its setting as it was, and a note says so.
  function settingsFrom(pairs, base = {}) {
    const values = {};
    for (const s of page.description) values[s.key] = Object.hasOwn(base, s.key) ? base[s.key] : s.default;
    const notes = [];
    for (const [key, value] of pairs) {
      const setting = findSetting(key);
      if (!setting) continue;
      const v = settingValue(setting, String(value));
      if (typeof v === "number") values[setting.key] = v;
      else notes.push(`${v.refused}: ${setting.key} stays ${values[setting.key]}`);
    }
    if (notes.length > 0) showMessage("vorla: " + notes.join("; "), MessageShownMs);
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
  // True when stored; false when storage is full or switched off (the caller tells the user).
  function writeStored(key, value) {
    try {
      localStorage.setItem(key, JSON.stringify(value));
      return true;
    } catch {
      return false;
    }
  }
  function storedText(key) {
    try {
      return localStorage.getItem(key);
    } catch {
      return null;
    }
  }

  // The address's settings (a value it gets wrong keeps the one of running, else the default), or
  // the stored ones.
  function initialSettings(running = {}) {
    const hash = new URLSearchParams(location.hash.slice(1));
    if ([...hash.keys()].length > 0) {
      const given = new Set([...hash.keys()].map((key) => findSetting(key)).filter(Boolean).map((s) => s.key));
      const base = Object.fromEntries(Object.entries(running).filter(([key]) => given.has(key)));
      return settingsFrom(hash.entries(), base);
    }
    const stored = readStored(StorageSettings, {});
    return settingsFrom(Object.entries(stored && typeof stored === "object" ? stored : {}));
  }

  function settingsChanged() {
    if (!writeStored(StorageSettings, page.values) && !page.toldStorageFull) {
      page.toldStorageFull = true;
      showMessage("vorla: the settings cannot be kept on this device (the browser's storage for this page " +
                  "is full or switched off); they hold until the page closes", MessageShownMs);
    }
    history.replaceState(null, "", hashOf(page.values));
    clearTimeout(page.restartTimer);
    page.restartTimer = setTimeout(startLive, RestartDelayMs);
  }

  // The form: a select for a choice, a check box for a flag, a slider for the others; a slider
  // whose values have names shows the name under it, one with a unit a number field and the unit
  // (the durations' sliders span 1,000 values). page.fields[key].show(value) shows a value.
  function buildForm() {
    const fields = document.getElementById("fields");
    fields.textContent = "";
    page.fields = {};
    for (const s of page.description) {
      const label = document.createElement("label");
      label.className = "field";
      const name = document.createElement("span");
      name.textContent = s.label;
      label.append(name);
      let input;
      if (s.kind === "choice") {
        input = document.createElement("select");
        s.choices.forEach((choice, i) => input.add(new Option(choice, String(s.min + i))));
        label.classList.add("choice");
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
      input.title = s.help;
      label.append(input);
      let shown = () => {};
      if (s.kind === "slider" && s.unit) {
        label.classList.add("measured");
        const amount = document.createElement("span");
        amount.className = "amount";
        const number = document.createElement("input");
        number.type = "number";
        number.min = String(s.min);
        number.max = String(s.max);
        number.step = "1";
        number.setAttribute("aria-label", `${s.label} in ${s.unit}`);
        amount.append(number, ` ${s.unit}`);
        label.append(amount);
        number.addEventListener("change", () => {
          page.values[s.key] = settingsFrom([[s.key, number.value]], page.values)[s.key];
          page.fields[s.key].show(page.values[s.key]);
          settingsChanged();
        });
        shown = (value) => { number.value = String(value); };
      } else if (s.kind === "slider") {
        const output = document.createElement("output");
        if (s.choices) label.classList.add("named");
        label.append(output);
        shown = (value) => {
          const named = s.choices ? s.choices[value - s.min] : null;
          output.value = named ? `${value}: ${named}` : String(value);
          if (named) input.setAttribute("aria-valuetext", named);
        };
      }
      fields.append(label);
      page.fields[s.key] = {
        show(value) {
          if (s.kind === "flag") input.checked = value !== 0;
          else input.value = String(value);
          shown(value);
        },
      };
      const read = () => (s.kind === "flag" ? (input.checked ? 1 : 0) : Number(input.value));
      input.addEventListener("input", () => shown(read()));
      input.addEventListener("change", () => {
        page.values[s.key] = read();
        settingsChanged();
      });
    }
    showValues();
  }

  function showValues() {
    for (const s of page.description) page.fields[s.key].show(page.values[s.key]);
  }

  function presets() {
    const list = readStored(StoragePresets, []);
    return Array.isArray(list) ? list.filter((p) => p && typeof p.name === "string" && p.values) : [];
  }

  // Stores the list of presets; what was stored and cannot be read is kept aside first, never
  // overwritten. False (and a message) when nothing could be stored.
  function storePresets(list) {
    const stored = storedText(StoragePresets);
    let readable = stored === null;
    try {
      readable = readable || Array.isArray(JSON.parse(stored));
    } catch {
      readable = false;
    }
    if (!readable) {
      const kept = storedText(StorageUnreadablePresets);
      let keptNow = false;
      if (kept === null) {
        try {
          localStorage.setItem(StorageUnreadablePresets, stored);
          keptNow = true;
        } catch {
          keptNow = false;
        }
      }
      if (!keptNow) {
        showMessage(`vorla: the stored presets cannot be read, and there is no room to keep them aside ` +
                    `(${StorageUnreadablePresets} is taken): nothing was saved`, MessageShownMs);
        return false;
      }
      showMessage(`vorla: the stored presets could not be read; they are kept as they were under ` +
                  `"${StorageUnreadablePresets}" in this page's storage`, MessageShownMs);
    }
    if (writeStored(StoragePresets, list)) return true;
    showMessage("vorla: the preset was not saved: the browser's storage for this page is full or " +
                "switched off (delete presets or this site's data)", MessageShownMs);
    return false;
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
      if (storePresets(list)) showPresets(title);
    });
    document.getElementById("delete-preset").addEventListener("click", () => {
      if (storePresets(presets().filter((p) => p.name !== select.value))) showPresets("");
    });
    showPresets("");
  }

  // The wallpaper build (<html data-form="wallpaper">): the hosts' panels hold the settings, and the
  // page has no controls, keys or full screen of its own.
  const WallpaperForm = document.documentElement.dataset.form === "wallpaper";

  function setUpSettingsPanel() {
    buildForm();
    if (WallpaperForm) {
      document.getElementById("controls").hidden = true;
      return;
    }
    const form = document.getElementById("settings");
    const open = document.getElementById("open-settings");
    // Closed, the panel hands the focus back to the Settings button (not to the page's body, from
    // where the next Tab would leave the page).
    const toggle = (show) => {
      form.hidden = !show;
      document.getElementById("controls").hidden = show;
      if (!show) open.focus();
    };
    open.addEventListener("click", () => toggle(true));
    document.getElementById("full-screen").addEventListener("click", toggleFullscreen);
    form.addEventListener("submit", (event) => {
      event.preventDefault();
      toggle(false);
    });
    document.getElementById("reset-settings").addEventListener("click", () => {
      page.values = settingsFrom([]);
      showValues();
      settingsChanged();
    });
    // Escape from anywhere; S and F from anywhere but a field that takes text (sliders, selects and
    // buttons do not: their own keys are the arrows, Space and Enter).
    document.addEventListener("keydown", (event) => {
      document.body.classList.add("keys-seen");
      if (event.key === "Escape") {
        if (!form.hidden) {
          event.preventDefault();
          toggle(false);
        }
        return;
      }
      if (event.ctrlKey || event.metaKey || event.altKey || takesText(event.target)) return;
      const key = event.key.toLowerCase();
      if (key === "f") toggleFullscreen();
      else if (key === "s") toggle(form.hidden);
      else return;
      event.preventDefault();
    });
    // The controls show while the mouse moves and for a while after a tap.
    let idle = 0;
    const showControls = () => {
      document.body.classList.add("controls-shown");
      clearTimeout(idle);
      idle = setTimeout(() => document.body.classList.remove("controls-shown"), ControlsShownMs);
    };
    document.addEventListener("pointermove", (event) => {
      if (event.pointerType === "mouse") showControls();
    });
    // On touch the first tap only brings the controls up: its click reaches neither the picture nor
    // the (then invisible) button under the finger.
    document.addEventListener("pointerdown", (event) => {
      page.tapShowedControls = event.pointerType !== "mouse" && !document.body.classList.contains("controls-shown");
      if (event.pointerType !== "mouse") showControls();
    });
    document.addEventListener("click", (event) => {
      const revealing = page.tapShowedControls;
      page.tapShowedControls = false;
      if (!revealing || !(event.target === page.canvas || document.getElementById("controls").contains(event.target))) return;
      event.preventDefault();
      event.stopPropagation();
    }, true);
    document.getElementById("motion").addEventListener("click", () => chooseMotion(page.motion === "still" ? "animate" : "still"));
    setUpPresets();
  }

  function takesText(element) {
    if (element instanceof HTMLTextAreaElement || (element && element.isContentEditable)) return true;
    if (!(element instanceof HTMLInputElement)) return false;
    return !["range", "checkbox", "radio", "button", "submit", "reset", "color", "file"].includes(element.type);
  }

  function toggleFullscreen() {
    if (!document.fullscreenEnabled) return;
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
  }

  // A message at the bottom left: an error stays, a notice goes after shownMs. One longer than
  // MessageShownChars shows its start and end (window.vorla.error has it whole).
  function showMessage(message, shownMs = 0) {
    const box = document.getElementById("message");
    const half = MessageShownChars / 2;
    box.textContent = message.length <= MessageShownChars ? message : `${message.slice(0, half)} … ${message.slice(-half)}`;
    box.hidden = false;
    clearTimeout(page.messageTimer);
    if (shownMs > 0) page.messageTimer = setTimeout(() => { box.hidden = true; }, shownMs);
  }

  // ---- motion: animate, or hold still on the first whole image ----

  // The user's choice on this device wins; without one, the system's reduced-motion preference; and
  // without that, the page holds still and asks first (null): some effects can flash more than three
  // times a second over a quarter of a 10-degree field (docs/photosensitivity.md). The wallpaper,
  // which has no controls, follows the preference alone.
  function initialMotion() {
    const chosen = storedText(StorageMotion);
    if (chosen === "animate" || chosen === "still") return chosen;
    if (window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches) return "still";
    return WallpaperForm ? "animate" : null;
  }

  // The one-time notice before the first animation: Animate or Hold still, kept as the choice.
  function askMotion() {
    const notice = document.getElementById("flash-notice");
    notice.hidden = false;
    const choose = (motion) => {
      notice.hidden = true;
      chooseMotion(motion);
      document.getElementById("open-settings").focus();
    };
    document.getElementById("notice-animate").onclick = () => choose("animate");
    document.getElementById("notice-still").onclick = () => choose("still");
    document.getElementById("notice-still").focus();
  }

  function showMotion() {
    if (WallpaperForm) return;
    const button = document.getElementById("motion");
    button.hidden = false;
    button.textContent = page.motion === "still" ? "Animate" : "Pause";
    button.title = page.motion === "still" ? "Let the colors move (the whole screen changes color several times a second)"
                                           : "Hold the picture still";
    document.body.classList.toggle("still", page.motion === "still");
  }

  function chooseMotion(motion) {
    page.motion = motion;
    try {
      localStorage.setItem(StorageMotion, motion);
    } catch {
      // kept for this page only
    }
    showMotion();
    if (motion === "animate" && page.paused) {
      page.paused = false;
      runTimers();
    }
  }

  // ---- live: the saver on the browser's clock ----

  // The window in device pixels; one larger than the largest display the module makes is drawn at
  // that display's size, scaled to the window.
  function displaySize() {
    const ratio = window.devicePixelRatio || 1;
    const [width, height] = [window.innerWidth * ratio, window.innerHeight * ratio];
    const scale = Math.min(1, call("vorla_max_screen_side") / Math.max(width, height));
    return [Math.max(1, Math.round(width * scale)), Math.max(1, Math.round(height * scale))];
  }

  function startLive() {
    clearTimeout(page.timer);
    const [width, height] = displaySize();
    const settingLines = page.description.map((s) => `${s.key}=${page.values[s.key]}`).join("\n");
    const result = withText(settingLines, (pointer) => call("vorla_live_start", width, height, pointer));
    page.width = width;
    page.height = height;
    page.sessions += 1;
    page.paused = false;
    page.pending = noChanges();
    page.presenter = createPresenter(width, height, false, new URLSearchParams(location.search).get("presenter"));
    if (!page.presenter) {
      call("vorla_end_session");
      showMessage(`vorla: not enough memory to show a ${width}x${height} picture`);
      return;
    }
    if (result !== 0) {
      if (result === 2) showMessage("vorla: " + text(pointerFrom("vorla_message")));
      return;
    }
    runTimers();
  }

  // The saver loop: each step delivers what fell due, each message at its own tick (in batches while
  // the page is hidden), and says when it wants the next step. Held still, the saver runs unseen
  // until its first image is whole, shows that and stops.
  function runTimers() {
    const wait = call("vorla_live_step", performance.now(), document.hidden ? 0 : 1);
    page.steps += 1;
    if (page.motion === "still" && status().imageComplete) {
      page.paused = true;
      requestPresent();
      return;
    }
    if (page.motion !== "still") requestPresent();
    else gatherChanges();
    if (wait >= 0) page.timer = setTimeout(runTimers, Math.max(1, wait));
  }

  // What changed on the display since the last present, gathered step by step: an animation frame
  // is asked for only when there is something to show (each one costs the browser a frame of its
  // own, changes or not).
  const noChanges = () => ({ palette: false, firstRow: 0, lastRow: 0 });
  function gatherChanges() {
    const c = takeChanges();
    const p = page.pending;
    p.palette = p.palette || c.palette;
    if (c.firstRow < c.lastRow) {
      const empty = p.firstRow >= p.lastRow;
      p.firstRow = empty ? c.firstRow : Math.min(p.firstRow, c.firstRow);
      p.lastRow = empty ? c.lastRow : Math.max(p.lastRow, c.lastRow);
    }
    return p.palette || p.firstRow < p.lastRow;
  }

  function requestPresent() {
    if (page.frameRequested || !gatherChanges()) return;
    page.frameRequested = true;
    requestAnimationFrame(() => {
      page.frameRequested = false;
      gatherChanges();
      const changes = page.pending;
      page.pending = noChanges();
      if (!changes.palette && changes.firstRow >= changes.lastRow) return;
      page.presenter.present(view(), changes);
      page.frames += 1;
    });
  }

  // An address entered into the running page (a shared look) runs its settings.
  function watchAddress() {
    window.addEventListener("hashchange", () => {
      if (location.hash === hashOf(page.values)) return;
      page.values = initialSettings(page.values);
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
      if (key === "presenter" || key === "core") continue;
      if (Object.hasOwn(RenderParameters, key)) { // not "constructor" and the other names every object has
        args.push(RenderParameters[key], value);
        continue;
      }
      const setting = page.description.find((s) => s.key.toLowerCase() === key.toLowerCase());
      if (!setting) throw new Error(`unknown parameter '${key.replaceAll("\0", "\\0")}': size, tick, ms, timers, seconds, display, ` +
                                    `presenter, core or a setting (${page.description.map((s) => s.key).join(", ")})`);
      args.push("--set", `${setting.key}=${value}`);
    }
    return args;
  }

  // The run's counts, exact (BigInt: a count may be any 64-bit number).
  function renderProgress() {
    const [done, total] = new BigUint64Array(heapU8().buffer, pointerFrom("vorla_render_progress"), 2);
    return { done, total };
  }

  // done of total as a percentage with two significant digits at least (0.0000000012%).
  function percentage(done, total) {
    if (total === 0n) return "100%";
    let decimals = 0;
    let scaled = (done * 100n) / total;
    while (done > 0n && scaled < 10n && decimals < 30) {
      decimals += 1;
      scaled = (done * 100n * 10n ** BigInt(decimals)) / total;
    }
    const digits = scaled.toString().padStart(decimals + 1, "0");
    return (decimals ? `${digits.slice(0, -decimals)}.${digits.slice(-decimals)}` : digits) + "%";
  }

  // "about 4 h 48 min left", from the pace so far.
  function timeLeft(left, messagesPerMs) {
    if (!(messagesPerMs > 0)) return "";
    const seconds = Number(left) / messagesPerMs / 1000;
    const years = seconds / (365.25 * 86400);
    const shown = years >= 1e6 ? `${years.toExponential(1)} years`
      : years >= 1 ? `${Math.round(years).toLocaleString("en")} years`
      : seconds >= 86400 ? `${Math.floor(seconds / 86400)} d ${Math.round((seconds % 86400) / 3600)} h`
      : seconds >= 3600 ? `${Math.floor(seconds / 3600)} h ${Math.round((seconds % 3600) / 60)} min`
      : seconds >= 60 ? `${Math.floor(seconds / 60)} min ${Math.round(seconds % 60)} s`
      : `${Math.ceil(seconds)} s`;
    return `, about ${shown} left`;
  }

  // The run's timer messages in slices of about RenderSliceMs, each followed by a return to the
  // page (its events, its progress line and the Stop button); rejects once Stop is pressed.
  async function runRenderSlices() {
    const box = document.getElementById("progress");
    const line = box.querySelector("span");
    document.getElementById("stop-render").onclick = () => { page.stopRender = true; };
    let count = 256;
    const started = performance.now();
    try {
      for (;;) {
        const start = performance.now();
        const more = call("vorla_render_step", count);
        if (more === 2) throw new Error(text(pointerFrom("vorla_message")));
        if (!more) return;
        const spent = performance.now() - start;
        if (spent < RenderSliceMs / 2) count = Math.min(count * 2, 0x40000000);
        else if (spent > RenderSliceMs * 2) count = Math.max(1, Math.floor(count / 2));
        const { done, total } = renderProgress();
        line.textContent = `Rendering: ${done.toLocaleString("en")} of ${total.toLocaleString("en")} timer messages ` +
                           `(${percentage(done, total)}${timeLeft(total - done, Number(done) / (performance.now() - started))})`;
        box.hidden = false;
        await new Promise((resolve) => setTimeout(resolve, 0));
        if (page.stopRender) {
          const at = renderProgress();
          throw new Error(`stopped after ${at.done.toLocaleString("en")} of ${at.total.toLocaleString("en")} timer messages`);
        }
      }
    } finally {
      box.hidden = true;
    }
  }

  async function sha256Hex(data) {
    if (!crypto.subtle) return null; // only in secure contexts (https, localhost)
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", data));
    return Array.from(digest, (b) => b.toString(16).padStart(2, "0")).join("");
  }

  // The display as it stands, on a presenter of its size, centred at its own size.
  function showDisplay(query) {
    const v = view();
    page.width = v.width;
    page.height = v.height;
    page.presenter = createPresenter(v.width, v.height, v.trueColour, query.get("presenter"));
    if (!page.presenter) throw new Error(`not enough memory to show the ${v.width}x${v.height} picture`);
    page.canvas.style.width = `${v.width / (window.devicePixelRatio || 1)}px`;
    page.canvas.style.height = `${v.height / (window.devicePixelRatio || 1)}px`;
    page.presenter.present(v, { palette: true, firstRow: 0, lastRow: v.height });
    takeChanges();
    return v;
  }

  async function runDeterministic(query) {
    document.body.classList.add("fixed-size");
    document.getElementById("controls").hidden = true;
    const args = renderArguments(query);
    const result = withTexts(args, (argc, argv) => call("vorla_render_begin", argc, argv));
    if (result !== 0) throw new Error(text(pointerFrom("vorla_message")));
    try {
      await runRenderSlices();
    } catch (error) {
      if (page.stopRender) showDisplay(query); // the picture as far as it got
      throw error;
    }
    const frame = bytes(pointerFrom("vorla_render_frame"), call("vorla_render_frame_size"));
    const colourValues = bytes(pointerFrom("vorla_render_colour_values"), call("vorla_render_colour_values_size"));
    const palette = bytes(pointerFrom("vorla_render_animated_entries"), call("vorla_render_animated_entries_size"));
    const v = showDisplay(query);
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
      get core() { return page.coreName; },
      get paused() { return page.paused; },
      get motion() { return page.motion; },
      get progress() { return page.core && window.vorla.mode === "deterministic" ? renderProgress() : null; },
      get stats() { return page.presenter ? { ...page.presenter.stats, presents: page.frames } : null; },
      get sessions() { return page.sessions; },
      get steps() { return page.steps; },
      get size() { return [page.width, page.height]; },
      settings: () => ({ ...page.values }),
      description: () => page.description,
      status: () => status(),
      colourValues: () => bytes(pointerFrom("vorla_colour_values"), page.width * page.height),
      readCanvas: () => page.presenter.readRgb(),
      // Bytes as base64, for a test driver that reads them through the DevTools protocol.
      base64(data) {
        let binary = "";
        for (let i = 0; i < data.length; i += 0x8000) binary += String.fromCharCode(...data.subarray(i, i + 0x8000));
        return btoa(binary);
      },
    };
  }

  // The core's script: with SIMD where the browser validates a SIMD module (?core=plain asks for
  // the plain one). The page's folder holds both; a wallpaper package has them with the module inside.
  function loadCore() {
    page.browserCore = typeof WebAssembly === "object" && WebAssembly.validate(SimdProbe) ? "simd" : "plain";
    const simd = new URLSearchParams(location.search).get("core") !== "plain" && page.browserCore === "simd";
    page.coreName = simd ? "simd" : "plain";
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = simd ? "vorla-core-simd.js" : "vorla-core.js";
      script.onload = resolve;
      script.onerror = () => reject(new Error(`cannot load ${script.src}`));
      document.head.append(script);
    });
  }

  // Offline: the service worker keeps the page's files (only where the page is served), with the
  // core this browser runs. Its script is always asked of the server (updateViaCache), so a new
  // build's worker comes with the next visit; once it takes over a page that an older build's worker
  // served, the live page loads again to run the new build (when the settings panel is closed).
  function registerServiceWorker() {
    if (!("serviceWorker" in navigator) || !/^https?:$/.test(location.protocol)) return;
    const updating = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      if (!updating || window.vorla.mode !== "live") return;
      const form = document.getElementById("settings");
      if (form.hidden) location.reload();
      else form.addEventListener("submit", () => location.reload(), { once: true });
    });
    navigator.serviceWorker.register(`service-worker.js?core=${page.browserCore}`, { updateViaCache: "none" }).catch(() => {});
  }

  // The web-wallpaper hosts' property callbacks: Lively Wallpaper calls livelyPropertyListener(name,
  // value) per property, Wallpaper Engine wallpaperPropertyListener.applyUserProperties(changed)
  // with { key: { value } }. Keys are the settings' (Wallpaper Engine's in lower case); a choice
  // comes as the index of its item (Lively) or its value (Wallpaper Engine), a flag as a boolean.
  // The hosts may call as soon as the page has loaded: what comes before the saver runs waits.
  function listenToWallpaperHosts() {
    const isObject = (value) => typeof value === "object" && value !== null && !Array.isArray(value);
    const pending = [];
    // A number is truncated and held in range (an infinity too); a text is read as the address's
    // values are; anything else (NaN, objects) is ignored.
    const apply = (host, key, value) => {
      const setting = findSetting(key);
      if (!setting) return false;
      let n = typeof value === "boolean" ? (value ? 1 : 0) : value;
      if (typeof n === "string") {
        n = settingsFrom([[setting.key, n]], page.values)[setting.key];
      } else if (typeof n === "number" && !Number.isNaN(n)) {
        if (setting.choices && host === "lively") n += setting.min; // a dropdown gives its item's index
        n = Math.min(setting.max, Math.max(setting.min, Math.trunc(n)));
      } else {
        return false;
      }
      page.values[setting.key] = n;
      return true;
    };
    const take = (changes) => {
      if (window.vorla.mode !== "live" || !page.formReady) {
        pending.push(...changes);
        return;
      }
      let any = false;
      for (const [host, key, value] of changes) any = apply(host, key, value) || any;
      if (!any) return;
      showValues();
      settingsChanged();
    };
    window.livelyPropertyListener = (name, value) => take([["lively", name, value]]);
    window.wallpaperPropertyListener = {
      applyUserProperties(properties) {
        if (!isObject(properties)) return;
        take(Object.entries(properties).filter(([, p]) => isObject(p) && "value" in p)
          .map(([key, p]) => ["wallpaper-engine", key, p.value]));
      },
    };
    return () => take(pending.splice(0));
  }

  async function main() {
    publish();
    const takeWaitingProperties = listenToWallpaperHosts();
    try {
      try {
        await loadCore();
        page.core = await VorlaCore();
      } catch (error) {
        if (location.protocol === "file:")
          throw new Error("this page is opened from disk, where the browser does not let it load its module: " +
                          "serve its folder instead (in the folder: python3 -m http.server 8000 --bind 127.0.0.1) " +
                          "and open http://127.0.0.1:8000/");
        throw error;
      }
      page.description = JSON.parse(text(pointerFrom("vorla_settings_description")));
      const query = new URLSearchParams(location.search);
      if (query.has("size")) {
        window.vorla.mode = "deterministic";
        await runDeterministic(query);
      } else {
        window.vorla.mode = "live";
        page.values = initialSettings();
        const motion = initialMotion();
        page.motion = motion || "still";
        history.replaceState(null, "", hashOf(page.values));
        setUpSettingsPanel();
        page.formReady = true;
        showMotion();
        if (!motion) askMotion();
        watchResize();
        watchAddress();
        startLive();
        takeWaitingProperties();
      }
      registerServiceWorker();
    } catch (error) {
      window.vorla.error = String(error && error.message ? error.message : error);
      showMessage("vorla: " + window.vorla.error);
    }
    window.vorla.ready = true;
  }

  main();
})();
