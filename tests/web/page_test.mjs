// The web page as a visitor meets it, in Debian's chromium (headless), on a
// copy of build/web served by a small server of this script's own on
// 127.0.0.1 (which can hold a request, send a file slowly, stop, or send the
// headers of cross-origin isolation):
//
//   node page_test.mjs SCENARIO...    (all of them without one)
//
//   window    the picture is the page's: the largest window of its shape, at
//             device pixels, following a resize; a Windowwidth asks for a
//             fixed window, never beyond the page
//   ratios    at device pixel ratios 1, 1.25, 1.5, 2.625 and 3 every screen
//             pixel of the picture is the canvas's own; a new ratio without a
//             resize is followed
//   keys      the keys the page keeps from the browser: only the program's,
//             never with Ctrl or Meta, and none once it has ended
//   fullscreen  one click to the full screen from Windowed=0; the full
//             screen follows the screen turned; the hint goes for good
//   device    the 2D canvas where WebGL runs on the CPU, ?device= forces
//             either; a display beyond WebGL's limits draws on the 2D canvas
//             the software device's frame
//   loading   a line while loading, and a sentence for each failure: no
//             WebAssembly, a file missing, damaged or of another build,
//             file://, JavaScript off, a settings.ini that never comes; a
//             UTF-16 settings.ini read
//   offline   installable (the manifest parses, its icons load), loaded
//             offline after one visit, a new version replacing the kept one
//   threads   cross-origin isolated, the program with threads runs; without,
//             the one of one thread
//
// Environment: CW_WEB_BUILD_DIR (build/web), CW_FIDELITY (cw-wine-fidelity
// of the linux build), CW_CHROMIUM, CW_WEB_OUT (where pictures are kept).
import { createServer } from 'node:http';
import { cpSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { extname, join, normalize, resolve } from 'node:path';
import { spawnSync } from 'node:child_process';
import { inflateSync } from 'node:zlib';
import * as h from './harness.mjs';

const buildDir = h.buildDir();
const out = h.outDir();
const check = h.check;

const drawn = () => document.documentElement.dataset.firstFrame !== undefined;
const settledDown = () => document.documentElement.dataset.firstFrame !== undefined ||
  document.documentElement.dataset.ended !== undefined || document.documentElement.dataset.failed !== undefined;

// ---------------------------------------------------------------------------
// The server: static files from `root`, with what a test asks of it.
const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.ini': 'text/plain', '.css': 'text/css' };
async function serve(root) {
  const server = { hold: new Set(), slow: new Map(), isolated: false, csp: '', requests: [] };
  const held = [];
  const http = createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    server.requests.push(url.pathname);
    if (server.hold.has(url.pathname)) { held.push(res); return; }
    let path = normalize(join(root, decodeURIComponent(url.pathname)));
    if (!path.startsWith(root)) { res.writeHead(403).end(); return; }
    try { if (statSync(path).isDirectory()) path = join(path, 'index.html'); } catch { /* 404 below */ }
    let body;
    try { body = readFileSync(path); } catch { res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found'); return; }
    const headers = { 'Content-Type': kTypes[extname(path)] || 'application/octet-stream',
      'Content-Length': body.length, 'Cache-Control': 'no-cache' };
    if (server.csp) headers['Content-Security-Policy'] = server.csp;
    if (server.isolated) {
      headers['Cross-Origin-Opener-Policy'] = 'same-origin';
      headers['Cross-Origin-Embedder-Policy'] = 'require-corp';
    }
    res.writeHead(200, headers);
    const rate = server.slow.get(url.pathname);  // bytes a tenth of a second
    if (!rate) { res.end(body); return; }
    let at = 0;
    const timer = setInterval(() => {
      res.write(body.subarray(at, at + rate));
      at += rate;
      if (at >= body.length) { clearInterval(timer); res.end(); }
    }, 100);
    res.on('close', () => clearInterval(timer));
  });
  const sockets = new Set();
  http.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((r) => http.listen(0, '127.0.0.1', r));
  server.base = `http://127.0.0.1:${http.address().port}`;
  // Held requests answered at last, by a closed connection.
  server.release = () => {
    server.hold.clear();
    for (const res of held.splice(0)) res.destroy();
  };
  server.stop = () => new Promise((r) => {
    for (const res of held) res.destroy();
    for (const s of sockets) s.destroy();
    http.close(r);
  });
  h.onCleanup(server.stop);
  return server;
}

// ---------------------------------------------------------------------------
// PNG to RGBA (8-bit RGB or RGBA, not interlaced: what chromium writes).
function decodePng(bytes) {
  let at = 8, width = 0, height = 0, type = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at), kind = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') { width = body.readUInt32BE(0); height = body.readUInt32BE(4); type = body[9]; }
    if (kind === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const channels = type === 6 ? 4 : 3, stride = width * channels;
  const raw = inflateSync(Buffer.concat(data));
  const px = Buffer.alloc(width * height * 4);
  const prev = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = line[i];
      if (f === 1) v += a; else if (f === 2) v += b; else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      row[i] = v & 0xFF;
    }
    for (let x = 0; x < width; x++) {
      px[(y * width + x) * 4] = row[x * channels]; px[(y * width + x) * 4 + 1] = row[x * channels + 1];
      px[(y * width + x) * 4 + 2] = row[x * channels + 2]; px[(y * width + x) * 4 + 3] = 255;
    }
    row.copy(prev);
  }
  return { width, height, px };
}

async function openPage(browser, url, setup = []) {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (m) => log.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => log.push({ type: 'pageerror', text: String(e) }));
  for (const fn of setup) await page.evaluateOnNewDocument(fn);
  await page.goto(url, { waitUntil: 'load' });
  return { page, log };
}
const complaints = (log) => log.filter((m) => ['error', 'warn', 'warning', 'pageerror'].includes(m.type));

async function metrics(page, width, height, ratio, extra = {}) {
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: ratio, mobile: false, ...extra });
  return cdp;
}

// The largest window of the picture's 20:11 shape in W x H, as the program
// rounds its height.
function fitted(W, H, aspect = 1.8181819) {
  let w = Math.min(W, Math.floor((H + 0.5) * aspect));
  while (w > 0 && Math.round(w / aspect) > H) w--;
  return [w, Math.round(w / aspect)];
}

async function canvasSize(page) {
  return page.evaluate(() => (CW.canvas ? [CW.canvas.width, CW.canvas.height] : null));
}

async function waitCanvas(page, want, timeout = 15000) {
  await h.waitFor(page, (w) => CW.canvas && CW.canvas.width === w[0] && CW.canvas.height === w[1], timeout, want).catch(() => {});
  return canvasSize(page);
}

// ---------------------------------------------------------------------------
async function scenarioWindow(server, browser) {
  const { page, log } = await openPage(browser, `${server.base}/site/`);
  await h.waitFor(page, drawn, 30000);
  const first = await canvasSize(page);
  const viewport = await page.evaluate(() => [innerWidth, innerHeight]);
  const start = fitted(viewport[0], viewport[1]);
  check(first && first[0] === start[0] && first[1] === start[1], `the picture fills the ${viewport.join('x')} page: a ${first} canvas (want ${start})`);
  const cdp = await metrics(page, 1000, 700, 1);
  const want = fitted(1000, 700);
  let size = await waitCanvas(page, want);
  check(size && size[0] === want[0] && size[1] === want[1], `the window is the page's: 1000x700 holds a ${size} canvas (want ${want})`);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 600, height: 900, deviceScaleFactor: 1, mobile: false });
  const narrow = fitted(600, 900);
  size = await waitCanvas(page, narrow);
  check(size && size[0] === narrow[0] && size[1] === narrow[1], `a resize to 600x900 is followed: ${size} (want ${narrow})`);
  check(complaints(log).length === 0, `no console error or warning${complaints(log).length ? ': ' + JSON.stringify(complaints(log)) : ''}`);
  await page.close();
  // A window the settings ask for stays that size, but never beyond the page.
  for (const [q, want] of [['?Windowwidth=400', [400, 220]], ['?Windowwidth=16384', fitted(1000, 700)],
    ['?Windowwidth=16384&InternalAspect=2', fitted(1000, 700, 1.3333334)]]) {
    const { page: p } = await openPage(browser, 'about:blank');
    const c = await metrics(p, 1000, 700, 1);
    await p.goto(`${server.base}/site/${q}`, { waitUntil: 'load' });
    await h.waitFor(p, drawn, 30000);
    const s = await canvasSize(p);
    check(s && s[0] === want[0] && s[1] === want[1], `${q} in a 1000x700 page: a ${s} canvas (want ${want})`);
    await c.detach();
    await p.close();
  }
}

// Every screen pixel of the picture against the canvas's pixel: the canvas
// is frozen (no more animation frames), the page's screenshot taken in
// device pixels.
async function screenAgainstCanvas(page, cdp, name) {
  await page.evaluate(() => { window.requestAnimationFrame = () => 0; });
  await new Promise((r) => setTimeout(r, 200));
  const shot = await cdp.send('Page.captureScreenshot', { format: 'png' });
  const png = Buffer.from(shot.data, 'base64');
  writeFileSync(join(out, `${name}.png`), png);
  const screen = decodePng(png);
  const c = await page.evaluate(() => {
    const canvas = CW.canvas, r = devicePixelRatio;
    const copy = document.createElement('canvas');
    copy.width = canvas.width; copy.height = canvas.height;
    copy.getContext('2d').drawImage(canvas, 0, 0);
    const px = copy.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const box = canvas.getBoundingClientRect();
    return { w: canvas.width, h: canvas.height, x: box.left * r, y: box.top * r, bw: box.width * r, bh: box.height * r,
      px: Array.from(px) };
  });
  const x0 = Math.round(c.x), y0 = Math.round(c.y);
  let same = 0;
  for (let y = 0; y < c.h; y++) {
    for (let x = 0; x < c.w; x++) {
      const s = ((y0 + y) * screen.width + x0 + x) * 4, k = (y * c.w + x) * 4;
      if (screen.px[s] === c.px[k] && screen.px[s + 1] === c.px[k + 1] && screen.px[s + 2] === c.px[k + 2]) same++;
    }
  }
  return { share: same / (c.w * c.h), box: [c.x, c.y, c.bw, c.bh], size: [c.w, c.h], screen: [screen.width, screen.height] };
}

async function scenarioRatios(server, browser) {
  for (const ratio of [1, 1.25, 1.5, 2.625, 3]) {
    const { page } = await openPage(browser, 'about:blank');
    const cdp = await metrics(page, 800, 600, ratio);
    await page.goto(`${server.base}/site/?device=canvas`, { waitUntil: 'load' });
    await h.waitFor(page, drawn, 30000);
    const W = Math.floor(800 * ratio + 0.01), H = Math.floor(600 * ratio + 0.01);
    const want = fitted(W, H);
    const size = await waitCanvas(page, want);
    const r = await screenAgainstCanvas(page, cdp, `ratio-${ratio}`);
    check(size && size[0] === want[0] && size[1] === want[1] && r.share === 1,
      `ratio ${ratio}: a ${size} canvas (want ${want}) at ${r.box.map((v) => v.toFixed(2))}, ${(r.share * 100).toFixed(2)}% of its screen pixels its own`);
    await page.close();
  }
  // A new ratio with the page's size in CSS pixels unchanged.
  const { page } = await openPage(browser, 'about:blank');
  const cdp = await metrics(page, 800, 600, 1);
  await page.goto(`${server.base}/site/`, { waitUntil: 'load' });
  await h.waitFor(page, drawn, 30000);
  await waitCanvas(page, fitted(800, 600));
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 800, height: 600, deviceScaleFactor: 2, mobile: false });
  const want = fitted(1600, 1200);
  const size = await waitCanvas(page, want);
  const r = await screenAgainstCanvas(page, cdp, 'ratio-changed');
  check(size && size[0] === want[0] && size[1] === want[1] && r.share === 1,
    `the ratio from 1 to 2 without a resize: a ${size} canvas (want ${want}), ${(r.share * 100).toFixed(2)}% of its screen pixels its own`);
  await page.close();
}

// ---------------------------------------------------------------------------
// Whether the page cancels a key press: a keydown the test sends the page,
// its default prevented or not.
async function prevented(page, code, mods = {}) {
  return page.evaluate((code, mods) => {
    const key = { Escape: 'Escape', Enter: 'Enter', Tab: 'Tab', Space: ' ', Equal: '=' }[code] || code.replace(/^Key/, '').toLowerCase();
    const e = new KeyboardEvent('keydown', { code, key, bubbles: true, cancelable: true, ...mods });
    document.body.dispatchEvent(e);
    document.body.dispatchEvent(new KeyboardEvent('keyup', { code, key, bubbles: true, cancelable: true, ...mods }));
    return e.defaultPrevented;
  }, code, mods);
}

const kKeys = [
  // code, modifiers, kept from the browser while the program runs
  ['KeyX', {}, true],  // Key2's default binding
  ['ArrowLeft', {}, true], ['ArrowRight', {}, true], ['ArrowUp', {}, true], ['ArrowDown', {}, true],
  ['Enter', { altKey: true }, true], ['Tab', { altKey: true }, true], ['F4', { altKey: true }, true],
  ['F5', {}, false], ['KeyR', { ctrlKey: true }, false], ['Equal', { ctrlKey: true }, false],
  ['ArrowLeft', { altKey: true }, false], ['F11', {}, false], ['KeyF', { ctrlKey: true }, false],
  ['Space', {}, false], ['KeyX', { ctrlKey: true }, false], ['KeyX', { metaKey: true }, false],
  ['ArrowLeft', { metaKey: true }, false], ['Tab', {}, false], ['Enter', {}, false], ['F4', {}, false],
  ['KeyZ', { altKey: true }, false], ['Enter', { altKey: true, ctrlKey: true }, false],
];

async function scenarioKeys(server, browser) {
  const { page, log } = await openPage(browser, `${server.base}/site/`);
  await h.waitFor(page, drawn, 30000);
  const wrong = [];
  for (const [code, mods, taken] of kKeys)
    if (await prevented(page, code, mods) !== taken) wrong.push(`${JSON.stringify(mods)} ${code}`);
  check(wrong.length === 0, `while it runs the page keeps only the program's keys from the browser${wrong.length ? ': wrong for ' + wrong.join(', ') : ''}`);
  // Escape is the program's: it ends it; then nothing is kept.
  const escape = await prevented(page, 'Escape');
  await h.waitFor(page, () => document.documentElement.dataset.ended !== undefined, 10000).catch(() => {});
  const kept = [];
  for (const [code, mods] of [...kKeys, ['Escape', {}]])
    if (await prevented(page, code, mods)) kept.push(`${JSON.stringify(mods)} ${code}`);
  const code = await page.evaluate(() => document.documentElement.dataset.ended);
  check(escape && code === '0' && kept.length === 0, `Escape is kept and ends the program (${code}); after it no key is kept${kept.length ? ': ' + kept.join(', ') : ''}`);
  check(complaints(log).length === 0, 'no console error or warning');
  await page.close();
  // A binding moved is the key kept: Key2 on Space.
  const { page: p } = await openPage(browser, `${server.base}/site/?Key2=57`);
  await h.waitFor(p, drawn, 30000);
  const space = await prevented(p, 'Space'), x = await prevented(p, 'KeyX');
  check(space && !x, `?Key2=57: Space is kept (${space}) and X no longer (${x})`);
  await p.close();
}

// ---------------------------------------------------------------------------
// Headless chromium grants the full screen to a page that starts in it; a
// browser in front of a visitor refuses it without a gesture (a click, a
// key), as this does.
function refuseFullscreenWithoutGesture() {
  let gesture = -1e9;
  for (const type of ['pointerdown', 'keydown'])
    window.addEventListener(type, (e) => { if (e.isTrusted) gesture = performance.now(); }, true);
  const request = Element.prototype.requestFullscreen;
  Element.prototype.requestFullscreen = function (...args) {
    if (performance.now() - gesture > 1000) return Promise.reject(new TypeError('Permissions check failed'));
    return request.apply(this, args);
  };
}

async function scenarioFullscreen(server, browser) {
  const { page, log } = await openPage(browser, 'about:blank', [refuseFullscreenWithoutGesture]);
  const cdp = await metrics(page, 900, 600, 1, { screenWidth: 1280, screenHeight: 800 });
  await page.goto(`${server.base}/site/?Windowed=0`, { waitUntil: 'load' });
  await h.waitFor(page, drawn, 30000);
  const before = await canvasSize(page);
  const hint = await page.evaluate(() => { const e = document.getElementById('hint'); return e.hidden ? '' : e.textContent; });
  check(hint === 'Click for full screen', `the first visit's hint: "${hint}"`);
  await page.mouse.click(450, 300);
  await h.waitFor(page, () => document.fullscreenElement !== null, 10000).catch(() => {});
  await new Promise((r) => setTimeout(r, 500));
  const after = await page.evaluate(() => ({ fs: document.fullscreenElement?.id, size: CW.canvas && [CW.canvas.width, CW.canvas.height],
    screen: [screen.width, screen.height], hint: document.getElementById('hint').hidden }));
  check(after.fs === 'stage' && before && after.size && after.size[0] === before[0] && after.size[1] === before[1] &&
    after.size[0] === after.screen[0], `Windowed=0: one click gives the full screen, the picture staying at the screen's size (${before} -> ${JSON.stringify(after)})`);
  check(after.hint, 'the hint is gone once the full screen was had');
  // The screen turned: the full screen takes its new size.
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 600, height: 900, deviceScaleFactor: 1, mobile: false,
    screenWidth: 800, screenHeight: 1280, screenOrientation: { type: 'portraitPrimary', angle: 0 } });
  const turned = await waitCanvas(page, [800, 1280]);
  check(turned && turned[0] === 800 && turned[1] === 1280, `the screen turned to 800x1280: the full screen follows (${turned})`);
  check(complaints(log).length === 0, `no console error or warning${complaints(log).length ? ': ' + JSON.stringify(complaints(log)) : ''}`);
  await page.close();
  // The next visit has no hint.
  const { page: again } = await openPage(browser, `${server.base}/site/`);
  await h.waitFor(again, drawn, 30000);
  const gone = await again.evaluate(() => document.getElementById('hint').hidden);
  check(gone, 'the next visit shows no hint');
  await again.close();
}

// ---------------------------------------------------------------------------
async function engineOf(browser, url, setup = []) {
  const { page, log } = await openPage(browser, url, setup);
  await h.waitFor(page, settledDown, 30000).catch(() => {});
  await page.close();
  return log.filter((m) => /chromaweave: drawing with/.test(m.text)).map((m) => m.text).join(' | ');
}

// The test page's capture of `present` against the software device's frame
// of the same seed and settings.
async function exactFrame(server, browser, name, settings, present, setup = []) {
  const query = new URLSearchParams({ CHROMAWEAVE_TEST_SEED: 10, CHROMAWEAVE_TEST_VIRTUAL_CLOCK: 1,
    CHROMAWEAVE_TEST_CAPTURE: '/capture.png', CHROMAWEAVE_TEST_CAPTURE_STEP: present, ...settings });
  const { page, log } = await openPage(browser, `${server.base}/test/?${query}`, setup);
  await h.waitFor(page, () => document.documentElement.dataset.ended !== undefined, 300000);
  const result = await page.evaluate(() => ({ code: document.documentElement.dataset.ended,
    png: Array.from(FS.readFile('/capture.png')), widest: window.__widest || 0,
    desktop: [Math.round(screen.width * devicePixelRatio), Math.round(screen.height * devicePixelRatio)] }));
  await page.close();
  const dir = join(out, name);
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'capture.png'), Buffer.from(result.png));
  const ini = Object.entries(settings).filter(([k]) => k !== 'device').map(([k, v]) => `${k} = ${v}\r\n`).join('');
  writeFileSync(join(dir, 'settings.ini'), ini);
  const run = spawnSync(resolve(process.env.CW_FIDELITY || 'cw-wine-fidelity'), ['--capture', 'capture.png', '--seed', '10',
    '--present', String(present), '--desktop', result.desktop.join('x'), '--min-share', '0.999', '--out', name],
  { cwd: dir, encoding: 'utf8' });
  const share = /within \+-2 per channel: [0-9.]+%/.exec(run.stdout || '');
  const engine = log.filter((m) => /drawing with/.test(m.text)).map((m) => m.text.replace(/^.*drawing with /, '')).join(' | ');
  return { ok: result.code === '0' && run.status === 0, widest: result.widest,
    what: `${share ? share[0] : (run.stdout || '') + (run.stderr || '')} (${engine})` };
}

async function scenarioDevice(server, browser) {
  const auto = await engineOf(browser, `${server.base}/site/`);
  check(/software renderer on a 2D canvas \(WebGL runs on the CPU: .*SwiftShader/.test(auto), `WebGL on SwiftShader: the 2D canvas draws, and the console says why (${auto})`);
  const webgl = await engineOf(browser, `${server.base}/site/?device=webgl`);
  check(/drawing with WebGL 2 \(.*SwiftShader/.test(webgl), `?device=webgl: WebGL 2 (${webgl})`);
  const canvas = await engineOf(browser, `${server.base}/site/?device=canvas`);
  check(/2D canvas \(\?device=canvas\)/.test(canvas), `?device=canvas: the 2D canvas (${canvas})`);
  const nogl = await h.launch(['--disable-3d-apis']);
  const none = await engineOf(nogl, `${server.base}/site/?device=webgl`);
  check(/2D canvas \(no WebGL 2\)/.test(none), `no WebGL at all: the 2D canvas (${none})`);
  await nogl.close();
  // A full screen wider than WebGL's drawing buffer (8192 here): the 2D
  // canvas draws it, exactly.
  const wide = await exactFrame(server, browser, 'wide-fullscreen',
    { device: 'webgl', Windowed: 0, Fullscreenwidth: 9000, Fullscreenheight: 1080 }, 154);
  check(wide.ok && /WebGL gives 8192x1080 of 9000x1080/.test(wide.what), `a 9000x1080 full screen: ${wide.what}`);
  // A GL whose texture limit is smaller than the picture: each quad drawn in
  // pieces, each with its table of texels, and the frame still exact.
  const limit = () => {
    const proto = WebGL2RenderingContext.prototype, get = proto.getParameter, upload = proto.texImage2D;
    proto.getParameter = function (name) { return name === this.MAX_TEXTURE_SIZE ? 1024 : get.call(this, name); };
    window.__widest = 0;
    proto.texImage2D = function (...args) {
      if (typeof args[3] === 'number') window.__widest = Math.max(window.__widest, args[3], args[4]);
      return upload.apply(this, args);
    };
  };
  const pieces = await exactFrame(server, browser, 'texture-limit',
    { device: 'webgl', Windowed: 0, Fullscreenwidth: 2400, Fullscreenheight: 1300 }, 154, [limit]);
  check(pieces.ok && /WebGL 2/.test(pieces.what) && pieces.widest > 0 && pieces.widest <= 1024,
    `WebGL with a texture limit of 1024 at 2400x1300: ${pieces.what}, no texture wider than ${pieces.widest}`);
}

// ---------------------------------------------------------------------------
async function stateOf(page) {
  return page.evaluate(() => ({
    drawn: document.documentElement.dataset.firstFrame !== undefined,
    message: document.getElementById('message')?.hidden === false ? document.getElementById('message').textContent : '',
    loading: document.getElementById('loading')?.hidden === false ? document.getElementById('loading').textContent : '',
  }));
}

async function scenarioLoading(server, browser, root) {
  const site = join(root, 'site');
  // The program the page loads where it is not cross-origin isolated.
  const js = readFileSync(join(site, 'index.html'), 'utf8').match(/data-program="([^"]*)"/)[1];
  const wasm = js.replace(/\.js$/, '.wasm');
  // A slow download: the loading line counts it, and goes with the picture.
  server.slow.set(`/site/${wasm}`, 400000);
  {
    const { page } = await openPage(browser, `${server.base}/site/`);
    await h.waitFor(page, () => /Loading Chromaweave… [0-9]+ %/.test(document.getElementById('loading').textContent), 20000).catch(() => {});
    const loading = await stateOf(page);
    await h.waitFor(page, drawn, 60000).catch(() => {});
    const done = await stateOf(page);
    check(/Loading Chromaweave… [0-9]+ %/.test(loading.loading) && done.drawn && done.loading === '',
      `a slow download: "${loading.loading}" while it comes, gone with the first picture (${JSON.stringify(done)})`);
    await page.close();
  }
  server.slow.clear();
  // The files gone, cut short, or of another build; the page opened as a file; no WebAssembly; no JavaScript.
  const damaged = join(root, 'damaged');
  const mixed = join(root, 'mixed');
  const missing = join(root, 'missing');
  const nojs = join(root, 'nojs');
  for (const d of [damaged, mixed, missing, nojs]) cpSync(site, d, { recursive: true });
  const whole = readFileSync(join(site, wasm));
  writeFileSync(join(damaged, wasm), whole.subarray(0, whole.length >> 1));
  // The test page's program under the site's name: another build's .wasm.
  const other = readdirSync(join(root, 'test')).find((f) => /\.wasm$/.test(f));
  cpSync(join(root, 'test', other), join(mixed, wasm));
  const { rmSync } = await import('node:fs');
  rmSync(join(missing, wasm));
  rmSync(join(nojs, js));
  const cases = [
    ['the .wasm missing', `${server.base}/missing/`, [], /missing a file of Chromaweave \(chromaweave-.*\.wasm\)/],
    ['the .js missing', `${server.base}/nojs/`, [], /missing a file of Chromaweave \(chromaweave-.*\.js\)/],
    ['the .wasm cut short', `${server.base}/damaged/`, [], /file of Chromaweave on this site is damaged/],
    ['a .wasm of another build', `${server.base}/mixed/`, [], /two versions of Chromaweave/],
    ['no WebAssembly', `${server.base}/site/`, [() => { delete window.WebAssembly; }], /cannot run WebAssembly/],
    ['opened as a file', `file://${site}/index.html`, [], /has to be served by a web server/],
    ['a Content-Security-Policy without wasm-unsafe-eval', `${server.base}/site/`, [],
      /Content-Security-Policy does not let the browser run Chromaweave: it needs 'wasm-unsafe-eval'/, "script-src 'self'"],
  ];
  for (const [what, url, setup, want, csp] of cases) {
    server.csp = csp || '';
    const { page } = await openPage(browser, url, setup);
    await h.waitFor(page, () => document.documentElement.dataset.failed !== undefined, 20000).catch(() => {});
    const s = await stateOf(page);
    check(want.test(s.message) && !s.loading && !s.drawn, `${what}: "${s.message}"`);
    await page.screenshot({ path: join(out, `failed-${what.replace(/[^a-z]+/g, '-')}.png`) });
    await page.close();
  }
  server.csp = '';
  // The policy the README gives lets it run.
  {
    server.csp = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
    const { page, log } = await openPage(browser, `${server.base}/site/`);
    await h.waitFor(page, drawn, 30000).catch(() => {});
    const s = await stateOf(page);
    check(s.drawn && complaints(log).length === 0, `under the README's Content-Security-Policy it draws${complaints(log).length ? ': ' + JSON.stringify(complaints(log)) : ''}`);
    await page.close();
    server.csp = '';
  }
  {
    const page = await browser.newPage();
    await page.setJavaScriptEnabled(false);
    await page.goto(`${server.base}/site/`, { waitUntil: 'load' });
    const text = await page.evaluate(() => document.body.innerText);
    check(/needs JavaScript/.test(text) && !/Loading/.test(text), `JavaScript off: "${text.trim()}"`);
    await page.close();
  }
  // settings.ini that never comes: the program starts without it, soon.
  server.hold.add('/site/settings.ini');
  {
    const started = Date.now();
    const { page, log } = await openPage(browser, `${server.base}/site/`);
    await h.waitFor(page, drawn, 30000).catch(() => {});
    const s = await stateOf(page);
    const waited = Date.now() - started;
    check(s.drawn && waited < 10000 && log.some((m) => /settings\.ini took too long/.test(m.text)),
      `a settings.ini that never comes: drawn after ${waited} ms, and the console says so`);
    await page.close();
  }
  server.release();
  // The site's own settings.ini: asked for and found (no 404); a UTF-16 one read.
  {
    const before = server.requests.length;
    const { page, log } = await openPage(browser, `${server.base}/site/`);
    await h.waitFor(page, drawn, 30000);
    check(server.requests.slice(before).includes('/site/settings.ini') && complaints(log).length === 0,
      `the site's settings.ini is there: no 404, no console error${complaints(log).length ? ': ' + JSON.stringify(complaints(log)) : ''} (${server.requests.slice(before).join(' ')})`);
    await page.close();
  }
  const utf16 = Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from('Windowwidth = 320\r\nInternalAspect = 4\r\n', 'utf16le')]);
  writeFileSync(join(site, 'settings.ini'), utf16);
  {
    const { page } = await openPage(browser, `${server.base}/site/`);
    await h.waitFor(page, drawn, 30000);
    const size = await canvasSize(page);
    check(size && size[0] === 320 && size[1] === 180, `a UTF-16 settings.ini is read: a ${size} canvas (want 320,180)`);
    await page.close();
  }
  cpSync(join(buildDir, 'site', 'settings.ini'), join(site, 'settings.ini'));
}

// ---------------------------------------------------------------------------
async function scenarioOffline(server, browser, root) {
  const { page } = await openPage(browser, `${server.base}/site/`);
  await h.waitFor(page, drawn, 30000);
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send('Page.getAppManifest');
  const parsed = JSON.parse(manifest.data || '{}');
  const errors = (manifest.errors || []).filter((e) => e.critical);
  const icons = await page.evaluate(async (icons) => Promise.all(icons.map(async (icon) => {
    const r = await fetch(icon.src);
    const bitmap = await createImageBitmap(await r.blob());
    return `${icon.sizes}:${bitmap.width}x${bitmap.height}`;
  })), parsed.icons || []);
  const sized = icons.every((s) => { const [want, got] = s.split(':'); return want === got; });
  check(parsed.name === 'Chromaweave' && parsed.display === 'fullscreen' && parsed.theme_color === '#000000' &&
    errors.length === 0 && icons.length >= 3 && sized, `the manifest parses (${parsed.name}, ${parsed.display}, ${parsed.theme_color}) and its icons load at their sizes (${icons.join(', ')})`);
  const install = await cdp.send('Page.getInstallabilityErrors').catch((e) => ({ installabilityErrors: [{ errorId: String(e) }] }));
  check(install.installabilityErrors.length === 0, `installable: ${JSON.stringify(install.installabilityErrors)}`);
  await h.waitFor(page, async () => (await navigator.serviceWorker.ready) && navigator.serviceWorker.controller !== null, 20000).catch(() => {});
  const kept = await page.evaluate(async () => {
    const keys = await caches.keys();
    return { keys, files: keys.length ? (await (await caches.open(keys[0])).keys()).length : 0, controlled: !!navigator.serviceWorker.controller };
  });
  check(kept.keys.length === 1 && kept.files >= 8, `after one visit the site's files are kept: ${JSON.stringify(kept)}`);
  // A new version of the site: a new build's worker and page.
  const site = join(root, 'site');
  const worker = readFileSync(join(site, 'service-worker.js'), 'utf8');
  writeFileSync(join(site, 'service-worker.js'), worker.replace(/var CACHE = '[^']*'/, "var CACHE = 'chromaweave-next'"));
  writeFileSync(join(site, 'index.html'), readFileSync(join(site, 'index.html'), 'utf8').replace('<title>', '<meta name="next" content="1"><title>'));
  await page.reload({ waitUntil: 'load' });
  await h.waitFor(page, drawn, 30000);
  // Headless chromium holds a worker's update back while the page draws
  // frames back to back (a trivial page drawing 14 ms a frame does the
  // same); the program ended, the page idles.
  const nextPage = await page.evaluate(() => !!document.querySelector('meta[name=next]'));
  await page.keyboard.press('Escape');
  await h.waitFor(page, async () => (await caches.keys()).join() === 'chromaweave-next', 30000).catch(() => {});
  const next = await page.evaluate(async () => ({ keys: await caches.keys() }));
  next.next = nextPage;
  check(next.next && next.keys.length === 1 && next.keys[0] === 'chromaweave-next', `a new version: its page at once, its cache in place of the old (${JSON.stringify(next)})`);
  // The server gone: the page still comes, and draws.
  await server.stop();
  await page.reload({ waitUntil: 'load' }).catch(() => {});
  await h.waitFor(page, drawn, 30000).catch(() => {});
  const offline = await page.evaluate(() => ({ drawn: document.documentElement.dataset.firstFrame !== undefined,
    next: !!document.querySelector('meta[name=next]'), message: document.getElementById('message').textContent }));
  check(offline.drawn && offline.next, `offline: the kept page of the new version loads and draws (${JSON.stringify(offline)})`);
  await page.close();
}

// ---------------------------------------------------------------------------
// Served cross-origin isolated, the page runs the program with threads (the
// web-threads preset's, where the site has it); without, the one of one thread.
async function scenarioThreads(server, browser) {
  const threaded = readFileSync(join(buildDir, 'site', 'index.html'), 'utf8').match(/data-program-threads="([^"]*)"/)?.[1];
  if (!threaded) {
    console.log('skipped: the site has no program with threads (build the web-threads preset before web)');
    return;
  }
  for (const isolated of [true, false]) {
    server.isolated = isolated;
    const { page, log } = await openPage(browser, `${server.base}/site/?Windowed=0&Fullscreenwidth=1920&Fullscreenheight=1080&device=canvas`);
    await h.waitFor(page, drawn, 60000).catch(() => {});
    await new Promise((r) => setTimeout(r, 1000));
    const state = await page.evaluate(() => ({ isolated: window.crossOriginIsolated, drawn: document.documentElement.dataset.firstFrame !== undefined,
      scripts: performance.getEntriesByType('resource').map((e) => e.name.replace(/^.*\//, '')).filter((n) => /^chromaweave-.*\.js$/.test(n)) }));
    const workers = state.scripts.filter((n) => /\.worker\.js$/.test(n)).length;
    const ran = state.scripts.includes(threaded);
    check(state.isolated === isolated && state.drawn && ran === isolated && (workers > 0) === isolated && complaints(log).length === 0,
      `${isolated ? 'cross-origin isolated: the program with threads' : 'not isolated: the program of one thread'} draws (${JSON.stringify(state)})${complaints(log).length ? ' ' + JSON.stringify(complaints(log)) : ''}`);
    await page.close();
  }
}

const scenarios = { threads: scenarioThreads, window: scenarioWindow, ratios: scenarioRatios, keys: scenarioKeys, fullscreen: scenarioFullscreen,
  device: scenarioDevice, loading: scenarioLoading, offline: scenarioOffline };
const chosen = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(scenarios);

try {
  for (const name of chosen) {
    if (!scenarios[name]) throw new Error(`no such scenario: ${name}`);
    console.log(`--- ${name}`);
    // Each scenario its own served copy and browser: a service worker or a
    // stopped server stays with its scenario.
    const root = h.servedRoot(buildDir);
    const server = await serve(root);
    const browser = await h.launch();
    await scenarios[name](server, browser, root);
    await browser.close();
    await server.stop();
  }
} catch (e) {
  check(false, `the run ended early: ${e.stack || e}`);
} finally {
  await h.cleanUp();
}
console.log(`${h.tally.passes} passed, ${h.tally.failures} failed`);
process.exit(h.tally.failures ? 1 : 0);
