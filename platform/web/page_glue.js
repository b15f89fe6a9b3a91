// The page's side of the web platform (web_platform.h): the canvas and the
// stage, the keys, the pointer and the buttons, full screen, the message
// line, settings.ini and the preferences. Emscripten puts it ahead of the
// program's own code in chromaweave.js.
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
  codes: null,            // KeyboardEvent.code -> scan code, from the program's table

  // The keys for the program: held, or pressed since it last asked.
  readKeys: function (into) {
    for (var i = 0; i < 256; ++i) into[i] = CW.keys[i] | CW.struck[i];
    CW.struck.fill(0);
  },

  dpr: function () { return window.devicePixelRatio || 1; },

  start: function (codes) {
    CW.codes = codes;
    CW.stage = document.getElementById('stage') || document.body;
    CW.message = document.getElementById('message');
    var key = function (down) {
      return function (e) {
        // In full screen, Escape belongs to the browser: it leaves the full
        // screen, which the program takes as its toggle back to the window.
        if (e.code === 'Escape' && document.fullscreenElement) {
          if (down) document.exitFullscreen().catch(function () {});
          return;
        }
        var dik = CW.codes[e.code];
        if (dik) {
          CW.keys[dik] = down ? 0x80 : 0;
          // A press shorter than a step still reaches the program once.
          if (down) CW.struck[dik] = 0x80;
          // Keys are the program's; the page scrolls nowhere and has no menu.
          e.preventDefault();
        }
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
      if (b) { CW.down[b] = true; CW.pressed[b] = true; }
    });
    window.addEventListener('pointerup', function (e) {
      where(e);
      var b = button(e);
      if (b) CW.down[b] = false;
    });
    window.addEventListener('pointercancel', function () { CW.down[1] = CW.down[2] = false; });
    window.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    document.addEventListener('fullscreenchange', function () {
      if (!document.fullscreenElement && CW.wantFullscreen) CW.leftFullscreen = true;
      CW.fit();
    });
    window.addEventListener('resize', function () { CW.fit(); });
  },

  // The screen in device pixels: the full screen's size.
  screenSize: function () {
    var r = CW.dpr();
    return [Math.round(screen.width * r), Math.round(screen.height * r)];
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
    // fitted to it.
    var gesture = !navigator.userActivation || navigator.userActivation.isActive;
    if (fullscreen && gesture && !document.fullscreenElement && CW.stage.requestFullscreen) {
      CW.stage.requestFullscreen({navigationUI: 'hide'}).catch(function () {});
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

  // The canvas at one canvas pixel to a device pixel, or smaller to fit the
  // stage, keeping its shape; the full screen fills the stage.
  fit: function () {
    var c = CW.canvas;
    if (!c) return;
    var r = CW.dpr();
    var w = c.width / r, h = c.height / r;
    var sw = CW.stage.clientWidth || window.innerWidth, sh = CW.stage.clientHeight || window.innerHeight;
    var scale = Math.min(sw / w, sh / h);
    if (!CW.wantFullscreen) scale = Math.min(scale, 1);
    c.style.width = (w * scale) + 'px';
    c.style.height = (h * scale) + 'px';
  },

  present2d: function (pixels, width, height) {
    var c = CW.canvas;
    if (!c) return;
    if (!CW.context2d) CW.context2d = c.getContext('2d', {alpha: false});
    if (!CW.context2d) return;
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    CW.context2d.putImageData(new ImageData(bytes, width, height), 0, 0);
  },

  can2d: function () {
    var c = CW.canvas;
    if (!c) return 0;
    CW.context2d = c.getContext('2d', {alpha: false});
    return CW.context2d ? 1 : 0;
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
    if (!CW.message) return;
    CW.message.textContent = text;
    CW.message.hidden = false;
  },

  // The program has ended: the picture goes, the page says how to start again.
  ended: function (code) {
    CW.closeCanvas();
    if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    CW.wantFullscreen = false;
    if (code === 0 || !CW.message || CW.message.hidden) CW.say('Chromaweave has ended. Reload the page to start it again.');
    document.documentElement.dataset.endedAt = String(performance.now());
    document.documentElement.dataset.ended = String(code);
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
};

// settings.ini beside the page, where there is one, before the program starts.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  if (typeof fetch !== 'function' || location.protocol === 'file:') return;
  addRunDependency('settings.ini');
  fetch('settings.ini', {cache: 'no-store'})
    .then(function (r) { return r.ok ? r.arrayBuffer() : null; })
    .then(function (b) { CW.settingsFile = b ? new Uint8Array(b) : null; },
          function () { CW.settingsFile = null; })
    .then(function () { removeRunDependency('settings.ini'); });
});
