// The web page in a real browser: Debian's chromium, headless, on a copy of
// build/web served by Python's http.server.
//
//   node web_test.mjs SCENARIO...    (all of them without one)
//
//   load      the shipped page loads with no error or warning of ours and draws art
//   frames    the test page's frames against the software device's, in a window and
//             in full screen, with WebGL 2 and with the 2D canvas (no WebGL at all)
//   display   ?Windowwidth=800 is an 800x440 canvas; a click asks for the full screen,
//             the browser's Escape leaves it for the window, Escape there ends the program
//   settings  the settings torture's hostile values in the query string, a settings.ini
//             beside the page, and query strings that try to change the document's shape
//   faults    the WebGL context lost (WEBGL_lose_context), localStorage full and
//             disabled, the tab hidden and shown (CW_WEB_CYCLES times, 100)
//   torture   (long) each key of the settings torture alone at each of its values
//   random    (long) 1,000 random query strings (CW_WEB_RANDOM_RUNS)
//
// Environment: CW_WEB_BUILD_DIR (build/web), CW_FIDELITY (cw-wine-fidelity of
// the linux build), CW_CHROMIUM (else chromium on PATH), CW_WEB_OUT (where
// frames and screenshots are kept, else a scratch folder).
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { spawnSync } from 'node:child_process';
import * as h from './harness.mjs';

const buildDir = h.buildDir();
const out = h.outDir();
const check = h.check;

const ended = () => document.documentElement.dataset.ended !== undefined;
const drawnOrEnded = () => document.documentElement.dataset.firstFrame !== undefined ||
  document.documentElement.dataset.ended !== undefined;

// The canvas's share of coloured (neither black nor grey) and of lit pixels
// and how many colours it has; isArt: art, not a blank page or a message
// (the letterbox's bars are black, and the art is muted at times).
async function artIn(page, file) {
  await page.screenshot({ path: file });
  return page.evaluate(() => {
    const c = document.getElementById('cw-canvas');
    if (!c) return { lit: 0, colours: 0 };
    const copy = document.createElement('canvas');
    copy.width = c.width; copy.height = c.height;
    const g = copy.getContext('2d');
    g.drawImage(c, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const seen = new Set();
    let coloured = 0, lit = 0;
    for (let i = 0; i < px.length; i += 4 * 7) {
      const r = px[i], gg = px[i + 1], b = px[i + 2];
      if (Math.max(r, gg, b) - Math.min(r, gg, b) > 24) coloured++;
      if (Math.max(r, gg, b) > 16) lit++;
      seen.add((r >> 3) << 10 | (gg >> 3) << 5 | (b >> 3));
    }
    const n = px.length / 28;
    return { lit: lit / n, coloured: coloured / n, colours: seen.size };
  });
}
const isArt = (art) => art.lit > 0.4 && art.colours > 8;  // one layer of 16 colours, muted, is art
// The shipped page runs on its own seed and the real clock, so no frame of it
// can be known exactly: the canvas is looked at again, once a second, while
// the art moves on (a muted moment passes: the layers swell and fade over
// 45 to 54 s), for up to `ms`. Returns the last look.
async function artWithin(page, file, ms = 30000) {
  const until = Date.now() + ms;
  for (;;) {
    const art = await artIn(page, file);
    if (isArt(art) || Date.now() >= until) return art;
    await new Promise((r) => setTimeout(r, 1000));
  }
}
const describe = (art) => `${(art.lit * 100).toFixed(0)}% lit, ${(art.coloured * 100).toFixed(0)}% coloured, ${art.colours} colours`;

async function scenarioLoad(base, browser) {
  const { page, log } = await h.open(browser, `${base}/site/`);
  await h.waitFor(page, drawnOrEnded, 30000);
  await new Promise((r) => setTimeout(r, 1500));
  const art = await artIn(page, join(out, 'load.png'));
  const first = await page.evaluate(() => Number(document.documentElement.dataset.firstFrame));
  const title = await page.title();
  check(title === 'Chromaweave', `the page's title is Chromaweave (${title})`);
  check(first > 0, `the first frame was drawn ${first.toFixed(0)} ms after the page started loading`);
  check(isArt(art), `the page draws art (${describe(art)})`);
  const bad = h.complaints(log);
  check(bad.length === 0, `no console error or warning${bad.length ? ': ' + JSON.stringify(bad) : ''}`);
  const device = log.find((m) => /chromaweave: drawing with/.test(m.text));
  check(!!device, `the console says what draws (${device?.text})`);
  await page.close();
}

// The test page's capture of presentation `present` at `seed`, against the
// software device's frame of the same seed, settings and presentation.
async function frameCase(base, browser, engine, seed, present, fullscreen) {
  const name = `${engine === 'WebGL 2' ? 'webgl' : 'canvas2d'}-${fullscreen ? 'fullscreen' : 'window'}-${seed}-${present}`;
  const query = new URLSearchParams({ CHROMAWEAVE_TEST_SEED: seed, CHROMAWEAVE_TEST_VIRTUAL_CLOCK: 1,
    CHROMAWEAVE_TEST_CAPTURE: '/capture.png', CHROMAWEAVE_TEST_CAPTURE_STEP: present,
    device: engine === 'WebGL 2' ? 'webgl' : 'canvas' });
  if (fullscreen) query.set('Windowed', '0');
  const { page, log } = await h.open(browser, `${base}/test/?${query}`);
  await h.waitFor(page, ended, 180000);
  const result = await page.evaluate(() => ({
    code: document.documentElement.dataset.ended,
    png: Array.from(FS.readFile('/capture.png')),
    desktop: [Math.round(screen.width * devicePixelRatio), Math.round(screen.height * devicePixelRatio)],
  }));
  await page.close();
  check(result.code === '0', `${name}: the capture ended the program with status 0 (${result.code})`);
  check(log.some((m) => m.text.includes(`(${engine})`)), `${name}: drawn with ${engine}`);
  const dir = join(out, name);
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'capture.png'), Buffer.from(result.png));
  // The window is the page's: the software device's window is as wide as
  // the capture.
  const captured = Buffer.from(result.png).readUInt32BE(16);
  writeFileSync(join(dir, 'settings.ini'), fullscreen ? 'Windowed = 0\r\n' : `Windowwidth = ${captured}\r\n`);
  const run = spawnSync(resolve(process.env.CW_FIDELITY || 'cw-wine-fidelity'), ['--capture', 'capture.png', '--seed', String(seed),
    '--present', String(present), '--desktop', result.desktop.join('x'), '--min-share', '0.999',
    '--out', name], { cwd: dir, encoding: 'utf8' });
  const share = /within \+-2 per channel: [0-9.]+%/.exec(run.stdout || '');
  check(run.status === 0, `${name}: ${share ? share[0] : (run.stdout || '') + (run.stderr || '')} of the software device's frame (at least 99.9%)`);
}

async function scenarioFrames(base, browser) {
  const nogl = await h.launch(['--disable-3d-apis']);
  // Window: the logo over young layers, then all three blend modes; full
  // screen: the letterbox (a window shows its n-th frame at presentation
  // n + 1, the full screen at n + 4, after its three clearing flips).
  const cases = [[7, 5, false], [13, 201, false], [10, 154, true]];
  for (const [seed, present, fullscreen] of cases) {
    await frameCase(base, browser, 'WebGL 2', seed, present, fullscreen);
    await frameCase(base, nogl, '2D canvas', seed, present, fullscreen);
  }
  await nogl.close();
}

async function scenarioDisplay(base, browser) {
  const { page, log } = await h.open(browser, `${base}/site/?Windowwidth=800`);
  await h.waitFor(page, drawnOrEnded, 30000);
  const size = await page.evaluate(() => [CW.canvas.width, CW.canvas.height]);
  check(size[0] === 800 && size[1] === 440, `?Windowwidth=800 gives an 800x440 canvas (${size.join('x')})`);
  await page.mouse.click(640, 360);
  await h.waitFor(page, () => document.fullscreenElement !== null, 10000).catch(() => {});
  const full = await page.evaluate(() => ({ fs: document.fullscreenElement?.id, w: CW.canvas?.width, h: CW.canvas?.height,
    screen: [Math.round(screen.width * devicePixelRatio), Math.round(screen.height * devicePixelRatio)] }));
  check(full.fs === 'stage', `a click asks for the full screen (${JSON.stringify(full)})`);
  check(full.w === full.screen[0] && full.h === full.screen[1], `the full screen is the screen's size (${full.w}x${full.h})`);
  await artIn(page, join(out, 'fullscreen.png'));
  await page.keyboard.press('Escape');
  await h.waitFor(page, () => document.fullscreenElement === null && CW.canvas && CW.canvas.width === 800, 10000).catch(() => {});
  const back = await page.evaluate(() => ({ fs: document.fullscreenElement, w: CW.canvas?.width, ended: document.documentElement.dataset.ended }));
  check(back.fs === null && back.w === 800 && back.ended === undefined, `Escape in full screen is the toggle back to the window (${JSON.stringify(back)})`);
  await page.keyboard.press('Escape');
  await h.waitFor(page, ended, 10000).catch(() => {});
  const end = await page.evaluate(() => ({ code: document.documentElement.dataset.ended, canvas: !!document.getElementById('cw-canvas'),
    message: document.getElementById('message').hidden ? '' : document.getElementById('message').textContent }));
  check(end.code === '0' && !end.canvas && /Reload/.test(end.message), `Escape in the window ends the program and the page says how to start again (${JSON.stringify(end)})`);
  await page.screenshot({ path: join(out, 'ended.png') });
  const bad = h.complaints(log);
  check(bad.length === 0, `no console error or warning${bad.length ? ': ' + JSON.stringify(bad) : ''}`);
  await page.close();
}

// Sound: the page draws, or it shows its message and the program has ended
// with status 1; nothing thrown, no error of ours.
async function loadsSoundly(browser, url, what) {
  const { page, log } = await h.open(browser, url);
  let state;
  try {
    await h.waitFor(page, drawnOrEnded, 30000);
    state = await page.evaluate(() => ({ drawn: document.documentElement.dataset.firstFrame !== undefined,
      code: document.documentElement.dataset.ended,
      message: document.getElementById('message').hidden ? '' : document.getElementById('message').textContent }));
  } catch (e) {
    state = { timeout: true };
  }
  await page.close();
  const bad = h.complaints(log);
  const ok = bad.length === 0 && !state.timeout &&
    (state.drawn || (state.code === '1' && state.message === "Can't initialize display."));
  return check(ok, `${what}: ${state.drawn ? 'draws' : JSON.stringify(state)}${bad.length ? ' ' + JSON.stringify(bad) : ''}`);
}

const kTortureKeys = ['Cursorspeed', 'SwapButtons', 'JoyCursor', 'Key1', 'Key2', 'KeyLeft', 'KeyRight',
  'KeyUp', 'KeyDown', 'WindowCursorScaling', 'Fullscreenwidth', 'Fullscreenheight', 'FullscreenAspect',
  'InternalAspect', 'Windowwidth', 'Windowed', 'Vsync', 'RefreshRate', 'FrameSkip', 'StoreUserDataLocally',
  'SavePrefsOnExit'];
const kTortureValues = ['0', '-1', '1', '255', '256', '2147483647', '-2147483648', '99999999999', '1e40',
  '-1e40', '', 'not a number'];

async function scenarioSettings(base, browser, root) {
  // Every key at each hostile value at once, then each key alone at the
  // values that reach the display; keys in any case, as the INI reader reads them.
  for (const value of kTortureValues) {
    const q = kTortureKeys.map((k) => `${k.toUpperCase()}=${encodeURIComponent(value)}`).join('&');
    await loadsSoundly(browser, `${base}/site/?${q}`, `every key = '${value}'`);
  }
  for (const key of ['Windowwidth', 'Fullscreenwidth', 'InternalAspect', 'FullscreenAspect']) {
    for (const value of ['-1', '2147483647', '-2147483648', '1e40', 'not a number']) {
      const q = `${key}=${encodeURIComponent(value)}${key.startsWith('Fullscreen') ? '&Windowed=0' : ''}`;
      await loadsSoundly(browser, `${base}/site/?${q}`, `${q}`);
    }
  }
  // A value cannot add a line, a section or a comment to the document.
  for (const q of ['Windowed=1%0AWindowwidth=99999', 'Windowwidth=%5Bx%5D', '%5Bsection%5D=1&Windowwidth=800',
    ';Windowwidth=1', 'Windowwidth%3D1=2', '=5', '&&&', '%', '%zz=%', 'Windowwidth=' + '9'.repeat(5000)]) {
    await loadsSoundly(browser, `${base}/site/?${q}`, `?${q.slice(0, 60)}`);
  }
  // settings.ini beside the page is read, and the query string wins over it.
  writeFileSync(join(root, 'site', 'settings.ini'), '\uFEFFWindowwidth = 320\r\nInternalAspect = 4\r\n');
  for (const [q, want] of [['', [320, 180]], ['?windowwidth=400', [400, 225]]]) {
    const { page, log } = await h.open(browser, `${base}/site/${q}`);
    await h.waitFor(page, drawnOrEnded, 30000);
    const size = await page.evaluate(() => [CW.canvas?.width, CW.canvas?.height]);
    check(size[0] === want[0] && size[1] === want[1], `settings.ini beside the page${q ? ' under ' + q : ''}: ${size.join('x')} canvas (want ${want.join('x')})`);
    check(h.complaints(log).length === 0, `settings.ini${q}: no console error or warning`);
    await page.close();
  }
}

async function scenarioTorture(base, browser) {
  let sound = 0, runs = 0;
  for (const key of kTortureKeys) {
    for (const value of kTortureValues) {
      runs++;
      if (await loadsSoundly(browser, `${base}/site/?${key}=${encodeURIComponent(value)}`, `${key}='${value}'`)) sound++;
    }
  }
  console.log(`settings torture: ${kTortureKeys.length} keys x ${kTortureValues.length} values = ${runs} runs, ${sound} sound`);
}

// A random query string: keys from the settings (any case) and junk, values
// from the torture set, numbers, and random bytes percent-encoded.
function randomQuery(rand) {
  const pick = (list) => list[Math.floor(rand() * list.length)];
  const parts = [];
  const n = 1 + Math.floor(rand() * 6);
  for (let i = 0; i < n; i++) {
    let key = pick([...kTortureKeys, 'junk', '', '[x]', ';c']);
    if (rand() < 0.3) key = key.toLowerCase();
    let value;
    const kind = rand();
    if (kind < 0.4) value = pick(kTortureValues);
    else if (kind < 0.7) value = String(Math.floor((rand() - 0.5) * 2 ** (1 + rand() * 40)));
    else {
      value = '';
      const len = Math.floor(rand() * 12);
      for (let j = 0; j < len; j++) value += String.fromCharCode(Math.floor(rand() * 256));
    }
    parts.push(`${encodeURIComponent(key)}=${encodeURIComponent(value)}`);
  }
  return parts.join('&');
}

async function scenarioRandom(base, browser) {
  let seed = 20240;
  const rand = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; };
  const runs = Number(process.env.CW_WEB_RANDOM_RUNS || 1000);
  let sound = 0;
  const before = h.tally.failures;
  for (let i = 0; i < runs; i++) {
    const q = randomQuery(rand);
    if (await loadsSoundly(browser, `${base}/site/?${q}`, `random ${i}: ?${q.slice(0, 50)}`)) sound++;
  }
  console.log(`random query strings: ${runs} runs, ${sound} sound, ${h.tally.failures - before} failed`);
}

// Counts the page's live WebGL textures, and lets the test hide the tab.
function instrument() {
  window.__textures = { made: 0, deleted: 0 };
  const proto = WebGL2RenderingContext.prototype;
  const create = proto.createTexture, remove = proto.deleteTexture;
  proto.createTexture = function () { window.__textures.made++; return create.call(this); };
  proto.deleteTexture = function (t) { if (t) window.__textures.deleted++; return remove.call(this, t); };
  let hidden = false;
  Object.defineProperty(Document.prototype, 'hidden', { get() { return hidden; }, configurable: true });
  window.__setHidden = (value) => { hidden = value; document.dispatchEvent(new Event('visibilitychange')); };
}

async function openInstrumented(browser, url, setup = []) {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (m) => log.push({ type: m.type(), text: m.text(), url: m.location()?.url || '' }));
  page.on('pageerror', (e) => log.push({ type: 'pageerror', text: String(e), url: '' }));
  await page.evaluateOnNewDocument(instrument);
  for (const fn of setup) await page.evaluateOnNewDocument(fn);
  await page.goto(url, { waitUntil: 'load' });
  await h.waitFor(page, drawnOrEnded, 30000);
  return { page, log };
}

const live = (page) => page.evaluate(() => window.__textures.made - window.__textures.deleted);

async function scenarioFaults(base, browser) {
  // The context lost: the display opens afresh on a new canvas and the art
  // makes its textures again; after the third loss the 2D canvas draws.
  {
    const { page, log } = await openInstrumented(browser, `${base}/site/?device=webgl`);
    await new Promise((r) => setTimeout(r, 1000));
    for (let loss = 1; loss <= 3; loss++) {
      const made = await page.evaluate(() => window.__textures.made);
      await page.evaluate(() => {
        window.__lostCanvas = document.getElementById('cw-canvas');
        window.__lostCanvas.getContext('webgl2').getExtension('WEBGL_lose_context').loseContext();
      });
      await h.waitFor(page, () => document.getElementById('cw-canvas') &&
        document.getElementById('cw-canvas') !== window.__lostCanvas, 10000).catch(() => {});
      await new Promise((r) => setTimeout(r, 1500));
      const after = await page.evaluate(() => window.__textures.made);
      const art = await artWithin(page, join(out, `context-lost-${loss}.png`));
      const engine = await page.evaluate(() => CW.context2d ? '2D canvas' : 'WebGL 2');
      const want = loss < 3 ? 'WebGL 2' : '2D canvas';
      check(isArt(art) && engine === want && (loss === 3 || after > made),
        `context lost ${loss}: the art resumes with ${engine}${loss < 3 ? `, ${after - made} textures made again` : ''} (${describe(art)})`);
    }
    const bad = h.complaints(log);
    check(bad.length === 0, `context lost: no console error or warning${bad.length ? ': ' + JSON.stringify(bad) : ''}`);
    await page.close();
  }
  // localStorage full, then disabled: the preferences are skipped without a word.
  const faults = {
    working: () => {},
    full: () => { Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); }; },
    disabled: () => { Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } }); },
  };
  for (const [name, fault] of Object.entries(faults)) {
    const { page, log } = await openInstrumented(browser, `${base}/site/?SavePrefsOnExit=1`, [fault]);
    await page.keyboard.press('Escape');
    await h.waitFor(page, ended, 10000).catch(() => {});
    const state = await page.evaluate(() => {
      let saved = null;
      try { saved = window.localStorage.getItem('chromaweave/preferences.ini'); } catch { saved = 'unreadable'; }
      return { code: document.documentElement.dataset.ended, saved };
    });
    const bad = h.complaints(log);
    check(state.code === '0' && bad.length === 0 && (name !== 'working' || state.saved === ''),
      `localStorage ${name}: the program ends with 0 and says nothing (${JSON.stringify(state)}${bad.length ? ' ' + JSON.stringify(bad) : ''})`);
    await page.close();
  }
  // The tab hidden and shown: the full screen's textures all go each time
  // and come back, as many each time.
  {
    const cycles = Number(process.env.CW_WEB_CYCLES || 100);
    const { page, log } = await openInstrumented(browser, `${base}/site/?Windowed=0&device=webgl`);
    await new Promise((r) => setTimeout(r, 1000));
    let hiddenLive = -1, unbalanced = 0, shownMin = Infinity, shownMax = 0;
    for (let i = 0; i < cycles; i++) {
      const before = await page.evaluate(() => window.__textures.deleted);
      await page.evaluate(() => window.__setHidden(true));
      await h.waitFor(page, (d) => window.__textures.deleted > d, 5000, before).catch(() => {});
      await new Promise((r) => setTimeout(r, 60));
      const now = await live(page);
      if (hiddenLive < 0) hiddenLive = now;
      if (now !== hiddenLive) unbalanced++;
      await page.evaluate(() => window.__setHidden(false));
      await h.waitFor(page, (n) => window.__textures.made - window.__textures.deleted > n, 5000, now).catch(() => {});
      const shown = await live(page);
      shownMin = Math.min(shownMin, shown);
      shownMax = Math.max(shownMax, shown);
    }
    await new Promise((r) => setTimeout(r, 500));
    const art = await artWithin(page, join(out, 'hidden-shown.png'));
    check(unbalanced === 0 && shownMin > hiddenLive && isArt(art),
      `hidden and shown ${cycles} times: ${hiddenLive} textures live each time hidden (${unbalanced} otherwise), ${shownMin}..${shownMax} shown, the art drawn after (${describe(art)})`);
    const bad = h.complaints(log);
    check(bad.length === 0, `hidden and shown: no console error or warning${bad.length ? ': ' + JSON.stringify(bad) : ''}`);
    await page.close();
  }
}

const scenarios = { faults: scenarioFaults, load: scenarioLoad, frames: scenarioFrames, display: scenarioDisplay,
  settings: scenarioSettings, torture: scenarioTorture, random: scenarioRandom };
const chosen = process.argv.slice(2).length ? process.argv.slice(2) : ['load', 'frames', 'display', 'settings', 'faults'];

try {
  const root = h.servedRoot(buildDir);
  const base = await h.serve(root);
  const browser = await h.launch();
  for (const name of chosen) {
    if (!scenarios[name]) throw new Error(`no such scenario: ${name}`);
    console.log(`--- ${name}`);
    await scenarios[name](base, browser, root);
  }
} catch (e) {
  check(false, `the run ended early: ${e.stack || e}`);
} finally {
  await h.cleanUp();
}
console.log(`${h.tally.passes} passed, ${h.tally.failures} failed`);
process.exit(h.tally.failures ? 1 : 0);
