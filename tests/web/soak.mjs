// The shipped page left running in headless chromium: sampled at an
// interval, the JS heap, the WebAssembly memory, the live WebGL objects of
// each kind and the page's DOM nodes and listeners stay flat after the
// warm-up, as do the renderer's resident memory, descriptors and threads
// when its process can be found.
//
//   node soak.mjs      (CW_SOAK_MINUTES, 3; CW_SOAK_INTERVAL, 10 s; an hour
//                      by hand with CW_SOAK_MINUTES=60 CW_SOAK_INTERVAL=60)
//
// The first third of the run, and at least a minute, is warm-up. After it:
// the WebAssembly memory does not grow at all (it only ever grows, so any
// growth is memory the program kept); the live WebGL objects of every kind
// stay within what the art needs (see the check); the DOM nodes
// and listeners do not change; the JS heap in use stays within
// CW_SOAK_HEAP_SLACK bytes (4 MiB unless set) of its warm-up peak, since the
// collector runs when it likes; the renderer's resident memory within
// CW_SOAK_RSS_SLACK KiB (32 MiB unless set: SwiftShader keeps each texture
// and its copies in the process) of its warm-up peak.
//
// Environment: CW_WEB_BUILD_DIR (build/web), CW_CHROMIUM, CW_SOAK_OUT (a
// file that keeps the samples).
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import * as h from './harness.mjs';

const buildDir = process.env.CW_WEB_BUILD_DIR || new URL('../../build/web', import.meta.url).pathname;
const minutes = Number(process.env.CW_SOAK_MINUTES || 3);
const interval = Number(process.env.CW_SOAK_INTERVAL || 10);
const heapSlack = Number(process.env.CW_SOAK_HEAP_SLACK || 4 * 1024 * 1024);
const rssSlack = Number(process.env.CW_SOAK_RSS_SLACK || 32 * 1024);

// Counts the live WebGL objects of each kind the page makes and deletes.
function instrument() {
  window.__gl = {};
  const kinds = ['Texture', 'Buffer', 'Framebuffer', 'Renderbuffer', 'Program', 'Shader', 'VertexArray'];
  for (const proto of [WebGL2RenderingContext.prototype, WebGLRenderingContext.prototype]) {
    for (const kind of kinds) {
      const create = proto[`create${kind}`], remove = proto[`delete${kind}`];
      if (!create || !remove) continue;
      proto[`create${kind}`] = function (...a) {
        const o = create.apply(this, a);
        if (o) window.__gl[kind] = (window.__gl[kind] || 0) + 1;
        return o;
      };
      proto[`delete${kind}`] = function (o) {
        if (o) window.__gl[kind] = (window.__gl[kind] || 0) - 1;
        return remove.call(this, o);
      };
    }
  }
}

// The renderer processes of this browser: chromium's renderer type, whose
// parent chain leads to the browser.
function rendererPids(browserPid) {
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmd = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (!cmd.includes('--type=renderer')) continue;
      let p = entry;
      for (let depth = 0; depth < 6 && p !== '1' && p !== '0'; depth++) {
        if (Number(p) === browserPid) { pids.push(Number(entry)); break; }
        p = /^PPid:\s+(\d+)/m.exec(readFileSync(`/proc/${p}/status`, 'utf8'))[1];
      }
    } catch { /* gone meanwhile */ }
  }
  return pids;
}

function processSample(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    return {
      rss: Number(/^VmRSS:\s+(\d+)/m.exec(status)[1]),
      threads: Number(/^Threads:\s+(\d+)/m.exec(status)[1]),
      fds: readdirSync(`/proc/${pid}/fd`).length,
    };
  } catch { return null; }
}

let failed = false;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failed = true;
}

try {
  const root = h.servedRoot(buildDir);
  const base = await h.serve(root);
  const browser = await h.launch();
  const page = await browser.newPage();
  const log = [];
  page.on('console', (m) => log.push({ type: m.type(), text: m.text(), url: m.location()?.url || '' }));
  page.on('pageerror', (e) => log.push({ type: 'pageerror', text: String(e), url: '' }));
  await page.evaluateOnNewDocument(instrument);
  await page.goto(`${base}/site/`, { waitUntil: 'load' });
  await h.waitFor(page, () => document.documentElement.dataset.firstFrame !== undefined, 60000);
  // The page's renderer is the one that holds the program's WebAssembly
  // memory (64 MiB at least): the largest; chromium keeps a spare one or two
  // of a few MiB beside it.
  const renderers = rendererPids(browser.process().pid).map((pid) => ({ pid, s: processSample(pid) }))
    .filter((r) => r.s).sort((a, b) => b.s.rss - a.s.rss);
  const renderer = renderers.length ? renderers[0].pid : null;
  console.log(renderer ? `renderer process ${renderer} (${renderers[0].s.rss} KiB; ${renderers.length} renderers)` : 'no renderer process found: not sampled');

  const samples = [];
  const began = Date.now();
  for (;;) {
    const t = (Date.now() - began) / 60000;
    const m = await page.metrics();
    const inPage = await page.evaluate(() => ({
      wasm: HEAPU8.buffer.byteLength,
      gl: { ...window.__gl },
      ended: document.documentElement.dataset.ended,
    }));
    const proc = renderer ? processSample(renderer) : null;
    const s = { t, heap: m.JSHeapUsedSize, nodes: m.Nodes, listeners: m.JSEventListeners, ...inPage, proc };
    samples.push(s);
    console.log(`${t.toFixed(2)} min: JS heap ${m.JSHeapUsedSize}, wasm ${s.wasm}, GL ${JSON.stringify(s.gl)}, nodes ${s.nodes}, listeners ${s.listeners}` +
      (proc ? `, renderer ${proc.rss} KiB, ${proc.fds} fds, ${proc.threads} threads` : ''));
    if (s.ended !== undefined) { check(false, `the program ended during the soak with ${s.ended}`); break; }
    if (t >= minutes) break;
    await new Promise((r) => setTimeout(r, interval * 1000));
  }
  if (process.env.CW_SOAK_OUT) writeFileSync(process.env.CW_SOAK_OUT, samples.map((s) => JSON.stringify(s)).join('\n') + '\n');

  const warm = Math.max(1, minutes / 3);
  const before = samples.filter((s) => s.t < warm), after = samples.filter((s) => s.t >= warm);
  check(after.length >= 2, `${samples.length} samples over ${samples.at(-1).t.toFixed(1)} minutes, ${after.length} after the warm-up`);
  if (after.length >= 2) {
    const max = (list, f) => Math.max(...list.map(f));
    const min = (list, f) => Math.min(...list.map(f));
    check(min(after, (s) => s.wasm) === max(after, (s) => s.wasm) && after[0].wasm === max(before, (s) => s.wasm),
      `the WebAssembly memory stays at ${after[0].wasm} bytes`);
    // Textures come and go with the layers: at most six of the art's and
    // the device's two. Programs and buffers are caches that fill as the
    // art first needs a kind of draw (a shader variant for a blend mode,
    // keyed or filtered; a vertex buffer of a new size class in
    // emscripten's GL layer), so a few may come after the warm-up (the
    // hour-long run shows where they stop); a leak of one a layer would
    // pass that within minutes.
    const kinds = new Set(samples.flatMap((s) => Object.keys(s.gl)));
    for (const kind of kinds) {
      const live = (s) => s.gl[kind] || 0;
      const bound = kind === 'Texture' ? Math.max(max(before, live), 8) : max(before, live) + 4;
      check(max(after, live) <= bound,
        `live WebGL ${kind} objects ${min(after, live)}..${max(after, live)} after the warm-up (${max(before, live)} at most before; at most ${bound})`);
    }
    check(min(after, (s) => s.nodes) === max(after, (s) => s.nodes) && min(after, (s) => s.listeners) === max(after, (s) => s.listeners),
      `DOM nodes ${after[0].nodes} and listeners ${after[0].listeners}, constant`);
    const heapPeak = max(before, (s) => s.heap), heapTop = max(after, (s) => s.heap);
    check(heapTop <= heapPeak + heapSlack, `JS heap in use at most ${heapTop} after the warm-up, ${heapPeak} at its peak before (slack ${heapSlack})`);
    if (renderer && after.every((s) => s.proc) && before.every((s) => s.proc)) {
      const rssPeak = max(before, (s) => s.proc.rss), rssTop = max(after, (s) => s.proc.rss);
      check(rssTop <= rssPeak + rssSlack, `renderer resident at most ${rssTop} KiB after the warm-up, ${rssPeak} at its peak before (slack ${rssSlack})`);
      check(min(after, (s) => s.proc.fds) === max(after, (s) => s.proc.fds),
        `renderer descriptors ${min(after, (s) => s.proc.fds)}..${max(after, (s) => s.proc.fds)}`);
      check(max(after, (s) => s.proc.threads) <= max(before, (s) => s.proc.threads),
        `renderer threads ${min(after, (s) => s.proc.threads)}..${max(after, (s) => s.proc.threads)} (${max(before, (s) => s.proc.threads)} at most before)`);
    }
  }
  const bad = h.complaints(log);
  check(bad.length === 0, `no console error or warning${bad.length ? ': ' + JSON.stringify(bad) : ''}`);
} catch (e) {
  check(false, `the run ended early: ${e.stack || e}`);
} finally {
  await h.cleanUp();
}
process.exit(failed ? 1 : 0);
