// The page's side of the web platform (web_platform.h): the canvas and the
// stage, the keys, the pointer and the buttons, full screen, the page's
// lines of text, settings.ini and the preferences, and the loading of the
// program itself. Emscripten puts it ahead of the program's own code in the
// program's .js, after its `var Module`.
var CW = {
  stage: null,            // the element that goes full screen; the canvas lives in it
  canvas: null,
  message: null,          // the line of text under the picture
  keys: new Uint8Array(256),  // held now
  struck: new Uint8Array(256),  // pressed since the program last read the keys
  down: [false, false, false],
  pressed: [false, false, false],
  pointer: null,          // {x, y} in page pixels, or null before the first event
  wantFullscreen: false,  // the program's display is the full screen
  leftFullscreen: false,  // ...and the user left it with the browser's own means
  settingsFile: null,     // settings.ini beside the page, as fetched before the start
  codes: {},              // KeyboardEvent.code -> scan code, from the program's table
  running: false,         // between the program's start and its end
  taken: {},              // scan codes whose keys the page keeps from the browser
  takenWithAlt: {},       // ...and those it keeps with Alt held
  geometryChangedAt: 0,   // performance.now() of the last resize, rotation or ratio change
  renderer: null,         // WebGL's renderer, once asked

  // The keys for the program: held, or pressed since it last asked.
  readKeys: function (into) {
    for (var i = 0; i < 256; ++i) into[i] = CW.keys[i] | CW.struck[i];
    CW.struck.fill(0);
  },

  dpr: function () { return window.devicePixelRatio || 1; },

  // Whether the page keeps a key press from the browser: only while the
  // program runs, only the keys it acts on, and never with Ctrl or Meta, so
  // that the browser's own shortcuts (reload, zoom, find, back, full screen)
  // stay the browser's.
  takes: function (e) {
    if (!CW.running || e.ctrlKey || e.metaKey) return false;
    var dik = CW.codes[e.code];
    if (!dik) return false;
    return e.altKey ? !!CW.takenWithAlt[dik] : !!CW.taken[dik];
  },

  start: function () {
    CW.stage = document.getElementById('stage') || document.body;
    CW.message = document.getElementById('message');
    CW.running = true;
    var key = function (down) {
      return function (e) {
        // In full screen, Escape belongs to the browser: it leaves the full
        // screen, which the program takes as its toggle back to the window.
        if (e.code === 'Escape' && document.fullscreenElement) {
          if (down) document.exitFullscreen().catch(function () {});
          return;
        }
        var dik = CW.codes[e.code];
        if (dik && CW.running) {
          CW.keys[dik] = down ? 0x80 : 0;
          // A press shorter than a step still reaches the program once.
          if (down) CW.struck[dik] = 0x80;
        }
        if (CW.takes(e)) e.preventDefault();
      };
    };
    window.addEventListener('keydown', key(true));
    window.addEventListener('keyup', key(false));
    window.addEventListener('blur', function () { CW.keys.fill(0); CW.struck.fill(0); });
    var where = function (e) { CW.pointer = {x: e.clientX, y: e.clientY}; };
    // Pointer events cover the mouse, the pen and touch: a tap is button 1.
    var button = function (e) { return e.button === 0 ? 1 : e.button === 2 ? 2 : 0; };
    window.addEventListener('pointermove', where);
    window.addEventListener('pointerdown', function (e) {
      where(e);
      var b = button(e);
      if (!b || !CW.running) return;
      // The program is in full screen, but the browser would not give the
      // page its full screen without a gesture (a page that starts in full
      // screen): this click is that gesture, and the picture stays in full
      // screen rather than toggling to the window.
      if (b === 1 && CW.wantFullscreen && !document.fullscreenElement && CW.canvas) {
        CW.requestFullscreen();
        return;
      }
      CW.down[b] = true;
      CW.pressed[b] = true;
    });
    window.addEventListener('pointerup', function (e) {
      where(e);
      var b = button(e);
      if (b) CW.down[b] = false;
    });
    window.addEventListener('pointercancel', function () { CW.down[1] = CW.down[2] = false; });
    window.addEventListener('contextmenu', function (e) { if (CW.running) e.preventDefault(); });
    document.addEventListener('fullscreenchange', function () {
      if (!document.fullscreenElement && CW.wantFullscreen) CW.leftFullscreen = true;
      if (document.fullscreenElement) CW.hintDone();
      CW.geometryChanged();
    });
    window.addEventListener('resize', CW.geometryChanged);
    window.addEventListener('orientationchange', CW.geometryChanged);
    if (screen.orientation && screen.orientation.addEventListener)
      screen.orientation.addEventListener('change', CW.geometryChanged);
    CW.watchRatio();
    CW.hintStart();
  },

  // The keys the program acts on, as scan codes: alone (Escape, its
  // bindings, the arrows) and with Alt (Return, Tab, F4).
  takeKeys: function (alone, withAlt) {
    CW.taken = {};
    CW.takenWithAlt = {};
    alone.forEach(function (dik) { CW.taken[dik] = true; });
    withAlt.forEach(function (dik) { CW.takenWithAlt[dik] = true; });
  },

  // A device pixel ratio that changes without a resize (a window dragged to
  // another screen, the zoom) is a change of the page's pixels as well.
  watchRatio: function () {
    if (!window.matchMedia) return;
    var query = window.matchMedia('(resolution: ' + CW.dpr() + 'dppx)');
    var changed = function () {
      if (query.removeEventListener) query.removeEventListener('change', changed);
      CW.geometryChanged();
      CW.watchRatio();
    };
    if (query.addEventListener) query.addEventListener('change', changed);
  },

  geometryChanged: function () {
    CW.geometryChangedAt = performance.now();
    CW.fit();
  },

  // The page and the screen in device pixels, and the milliseconds since
  // either last changed.
  geometry: function () {
    var r = CW.dpr(), root = document.documentElement;
    var pw = root.clientWidth || window.innerWidth, ph = root.clientHeight || window.innerHeight;
    return [Math.floor(pw * r + 0.01), Math.floor(ph * r + 0.01),
            Math.round(screen.width * r), Math.round(screen.height * r),
            performance.now() - CW.geometryChangedAt];
  },

  // The screen in device pixels: the full screen's size.
  screenSize: function () {
    var r = CW.dpr();
    return [Math.round(screen.width * r), Math.round(screen.height * r)];
  },

  requestFullscreen: function () {
    if (document.fullscreenElement || !CW.stage.requestFullscreen) return;
    CW.stage.requestFullscreen({navigationUI: 'hide'}).catch(function () {});
  },

  // A new canvas for every display: a canvas that once had a WebGL context
  // can give no 2D one, and a lost context is not brought back here.
  openCanvas: function (width, height, fullscreen) {
    CW.closeCanvas();
    var canvas = document.createElement('canvas');
    canvas.id = 'cw-canvas';
    canvas.width = width;
    canvas.height = height;
    canvas.addEventListener('webglcontextlost', function (e) { e.preventDefault(); });
    CW.stage.appendChild(canvas);
    CW.canvas = canvas;
    CW.wantFullscreen = fullscreen;
    // Only a user's gesture (the click, Alt+Return) can have the full
    // screen; a page that starts in full screen is not asked (the browser
    // would refuse it with a warning) and its picture stays in the page,
    // fitted to it, until the first click.
    var gesture = !navigator.userActivation || navigator.userActivation.isActive;
    if (fullscreen && gesture) {
      CW.requestFullscreen();
    } else if (!fullscreen && document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    }
    CW.fit();
    return 1;
  },

  closeCanvas: function () {
    if (CW.canvas) CW.canvas.remove();
    CW.canvas = null;
    CW.context2d = null;
  },

  // The canvas on the stage, centred, at one canvas pixel to a device pixel
  // (or smaller to fit the stage, keeping its shape; the full screen fills
  // it), its size and place whole device pixels so that nothing is
  // resampled.
  fit: function () {
    var c = CW.canvas;
    if (!c) return;
    var r = CW.dpr();
    var sw = Math.floor((CW.stage.clientWidth || window.innerWidth) * r + 0.01);
    var sh = Math.floor((CW.stage.clientHeight || window.innerHeight) * r + 0.01);
    var scale = Math.min(sw / c.width, sh / c.height);
    if (!CW.wantFullscreen || !document.fullscreenElement) scale = Math.min(scale, 1);
    var w = Math.max(1, Math.round(c.width * scale)), h = Math.max(1, Math.round(c.height * scale));
    var x = Math.max(0, Math.floor((sw - w) / 2)), y = Math.max(0, Math.floor((sh - h) / 2));
    c.style.width = (w / r) + 'px';
    c.style.height = (h / r) + 'px';
    c.style.left = (x / r) + 'px';
    c.style.top = (y / r) + 'px';
  },

  present2d: function (pixels, width, height) {
    var c = CW.canvas;
    if (!c) return;
    if (!CW.context2d) CW.context2d = c.getContext('2d', {alpha: false});
    if (!CW.context2d) return;
    // ImageData takes no shared memory: a build with threads copies the
    // frame out into one kept for the purpose.
    var bytes = HEAPU8.subarray(pixels, pixels + width * height * 4);
    if (typeof SharedArrayBuffer === 'function' && HEAPU8.buffer instanceof SharedArrayBuffer) {
      if (!CW.image || CW.image.width !== width || CW.image.height !== height)
        CW.image = new ImageData(width, height);
      CW.image.data.set(bytes);
      CW.context2d.putImageData(CW.image, 0, 0);
      return;
    }
    var frame = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    CW.context2d.putImageData(new ImageData(frame, width, height), 0, 0);
  },

  can2d: function () {
    var c = CW.canvas;
    if (!c) return 0;
    CW.context2d = c.getContext('2d', {alpha: false});
    return CW.context2d ? 1 : 0;
  },

  // The size of the drawing buffer WebGL gave the canvas: a browser gives a
  // smaller one than asked for where the canvas is beyond its limits.
  drawingBuffer: function () {
    var g = CW.canvas && CW.canvas.getContext('webgl2');
    return g ? [g.drawingBufferWidth, g.drawingBufferHeight] : [0, 0];
  },

  // What rasterises WebGL here: the unmasked renderer where the browser
  // tells it, else the plain one; "" without WebGL 2. Asked once, of a
  // canvas of its own that is then let go.
  webglRenderer: function () {
    if (CW.renderer !== null) return CW.renderer;
    CW.renderer = '';
    try {
      var g = document.createElement('canvas').getContext('webgl2');
      if (g) {
        var info = g.getExtension('WEBGL_debug_renderer_info');
        CW.renderer = String(g.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : g.RENDERER) || '');
        var lose = g.getExtension('WEBGL_lose_context');
        if (lose) lose.loseContext();
      }
    } catch (e) {
      CW.renderer = '';
    }
    return CW.renderer;
  },

  // ?device=webgl or ?device=canvas: the device asked for by the page's
  // address; 0 for the automatic choice, 1 WebGL, 2 the 2D canvas.
  devicePreference: function () {
    var value = new URLSearchParams(location.search).get('device');
    return value === 'webgl' ? 1 : value === 'canvas' ? 2 : 0;
  },

  // The pointer in page pixels and inside the canvas in canvas pixels (-1
  // outside it).
  pointerAt: function (inCanvas) {
    var p = CW.pointer, c = CW.canvas, r = CW.dpr();
    if (!p) return inCanvas ? [-1, -1] : [0, 0];
    if (!inCanvas) return [Math.round(p.x * r), Math.round(p.y * r)];
    if (!c) return [-1, -1];
    var box = c.getBoundingClientRect();
    if (p.x < box.left || p.y < box.top || p.x >= box.right || p.y >= box.bottom) return [-1, -1];
    return [Math.floor((p.x - box.left) * c.width / box.width),
            Math.floor((p.y - box.top) * c.height / box.height)];
  },

  say: function (text) {
    if (!CW.message) CW.message = document.getElementById('message');
    if (!CW.message) return;
    CW.message.textContent = text;
    CW.message.hidden = false;
  },

  // The line shown while the page loads goes with the first picture.
  drawn: function () {
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
    document.documentElement.dataset.firstFrame = String(performance.now());
  },

  // The program has ended: the picture goes, the keys are the browser's
  // again, and the page says how to start again.
  ended: function (code) {
    CW.running = false;
    CW.keys.fill(0);
    CW.struck.fill(0);
    CW.closeCanvas();
    CW.hintHide();
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    CW.wantFullscreen = false;
    if (code === 0 || !CW.message || CW.message.hidden) CW.say('Chromaweave has ended. Reload the page to start it again.');
    document.documentElement.dataset.endedAt = String(performance.now());
    document.documentElement.dataset.ended = String(code);
  },

  // The page could not start the program: one plain sentence instead of a
  // black page.
  fail: function (text) {
    if (document.documentElement.dataset.failed !== undefined) return;
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
    CW.say(text);
    document.documentElement.dataset.failed = text;
  },

  // The first visit's hint: it fades in over the page and out again, and
  // once the full screen has been had it is never shown again.
  hintStart: function () {
    var hint = document.getElementById('hint');
    if (!hint || CW.storageGet('hinted') !== null) return;
    hint.textContent = 'Click for full screen';
    hint.hidden = false;
    requestAnimationFrame(function () { hint.classList.add('shown'); });
    CW.hintTimer = setTimeout(CW.hintHide, 5000);
  },
  hintHide: function () {
    var hint = document.getElementById('hint');
    if (!hint) return;
    clearTimeout(CW.hintTimer);
    hint.classList.remove('shown');
  },
  hintDone: function () {
    var hint = document.getElementById('hint');
    if (hint) hint.hidden = true;
    CW.hintHide();
    if (CW.storageGet('hinted') === null) CW.storageSet('hinted', new Uint8Array(0));
  },

  // Bytes for the program, in memory it frees; their count at `size` (-1
  // for none).
  copyOut: function (bytes, size) {
    HEAP32[size >> 2] = -1;
    if (!bytes) return 0;
    var p = _malloc(bytes.length + 1);
    if (!p) return 0;
    HEAPU8.set(bytes, p);
    HEAP32[size >> 2] = bytes.length;
    return p;
  },

  // Preferences: the bytes of a file, kept as a string of byte values.
  storageKey: function (path) { return 'chromaweave/' + path; },
  storageGet: function (path) {
    try {
      var text = window.localStorage.getItem(CW.storageKey(path));
      if (text === null) return null;
      var bytes = new Uint8Array(text.length);
      for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) & 0xFF;
      return bytes;
    } catch (e) {
      return null;  // storage disabled: there is nothing
    }
  },
  storageSet: function (path, bytes) {
    try {
      var text = '';
      for (var i = 0; i < bytes.length; i += 4096)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
      window.localStorage.setItem(CW.storageKey(path), text);
      return 1;
    } catch (e) {
      return 0;  // full or disabled: the preferences are skipped without a word
    }
  },

  // The program's .wasm, fetched with its progress on the loading line, and
  // each way it can fail said in a sentence.
  loadProgram: function (imports, receive) {
    var file = wasmBinaryFile;
    var name = file.replace(/^.*\//, '');
    var line = document.getElementById('loading');
    var progress = function (got, total) {
      if (line && total > 0) line.textContent = 'Loading Chromaweave\u2026 ' + Math.floor(got * 100 / total) + ' %';
    };
    fetch(file, {credentials: 'same-origin'}).then(function (response) {
      if (!response.ok) throw {missing: true};
      var total = Number(response.headers.get('Content-Length') || 0);
      if (!response.body || !response.body.getReader) return response.arrayBuffer();
      var reader = response.body.getReader(), parts = [], got = 0;
      var pump = function () {
        return reader.read().then(function (step) {
          if (step.done) {
            var bytes = new Uint8Array(got), at = 0;
            parts.forEach(function (part) { bytes.set(part, at); at += part.length; });
            return bytes.buffer;
          }
          parts.push(step.value);
          got += step.value.length;
          progress(got, total);
          return pump();
        });
      };
      return pump();
    }).then(function (bytes) {
      return WebAssembly.instantiate(bytes, imports);
    }).then(function (result) {
      receive(result.instance, result.module);
    }, function (e) {
      if (e && e.missing) {
        CW.fail('This site is missing a file of Chromaweave (' + name + '). Reload the page; if this stays, the site needs its files again.');
      } else if (e instanceof TypeError) {
        CW.fail('Chromaweave could not be downloaded (' + name + '): the connection failed. Reload the page to try again.');
      } else if (typeof WebAssembly.LinkError === 'function' && e instanceof WebAssembly.LinkError) {
        CW.fail('This site has files of two versions of Chromaweave. Reload the page; if this stays, the site needs its files again.');
      } else if (typeof WebAssembly.CompileError === 'function' && e instanceof WebAssembly.CompileError) {
        if (/wasm-unsafe-eval|Content.Security.Policy|CSP/i.test(String(e && e.message)))
          CW.fail("This site's Content-Security-Policy does not let the browser run Chromaweave: it needs 'wasm-unsafe-eval'.");
        else
          CW.fail('A file of Chromaweave on this site is damaged (' + name + '). Reload the page; if this stays, the site needs its files again.');
      } else {
        CW.fail('Chromaweave could not start: ' + String(e && e.message || e));
      }
      document.documentElement.dataset.ended = '1';
    });
    return {};
  },
};

// The page loads the program; a build's thread workers (no document) load
// it their own way.
if (typeof document !== 'undefined') {
  Module['print'] = function (text) { console.log(text); };
  Module['printErr'] = function (text) { console.log(text); };
  Module['instantiateWasm'] = CW.loadProgram;
  Module['onAbort'] = function (what) {
    CW.fail('Chromaweave stopped: ' + String(what));
  };
}

// settings.ini beside the page, where there is one, before the program
// starts; a server that does not answer within a few seconds is taken as
// none, so that the picture is not held back. A page that has no such file
// says so (`Module.settingsFile = null` ahead of the program's script) and
// asks for nothing.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  var path = Module['settingsFile'] === undefined ? 'settings.ini' : Module['settingsFile'];
  if (!path || typeof fetch !== 'function' || location.protocol === 'file:') return;
  addRunDependency('settings.ini');
  var done = false;
  var finish = function (bytes) {
    if (done) return;
    done = true;
    clearTimeout(timer);
    CW.settingsFile = bytes;
    removeRunDependency('settings.ini');
  };
  var abort = typeof AbortController === 'function' ? new AbortController() : null;
  var timer = setTimeout(function () {
    console.log('chromaweave: ' + path + ' took too long to arrive; starting without it');
    if (abort) abort.abort();
    finish(null);
  }, 3000);
  fetch(path, abort ? {cache: 'no-cache', signal: abort.signal} : {cache: 'no-cache'})
    .then(function (r) { return r.ok ? r.arrayBuffer() : null; })
    .then(function (b) { finish(b ? new Uint8Array(b) : null); }, function () { finish(null); });
});
