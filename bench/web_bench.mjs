// The web page's figures for docs/performance.md, in Debian's chromium
// (headless, WebGL 2 over SwiftShader) on copies of web builds served by
// Python's http.server, with the native program as the anchor in the same
// run:
//   - the first frame after the page starts loading (a fresh browser
//     context each time, so nothing comes from a cache), as the page chooses
//     its device and with WebGL 2;
//   - a step at 1920x1080 and at 640x352 in the page (the test page on its
//     virtual clock, FrameSkip = 0, so every step renders; steps run back to
//     back), with WebGL 2 and with the 2D canvas, for each build given,
//     against chromaweave-render's step of the same seed and settings on one
//     thread, with its widest kernels and with the portable ones;
//   - the CPU of the shipped page running for real (chromium's processes
//     together, in % of one core) and its animation frames a second, at
//     640x352 and 1920x1080, on each device, against the native desktop
//     program's window of 640x352 under Xvfb;
//   - the site's download size, plain and gzip.
//
//   node bench/web_bench.mjs [SECONDS]    (default 20: each CPU figure's span)
// Environment: CW_WEB_BUILD_DIR (build/web), CW_WEB_VARIANTS (more builds to
// step: name=folder,name=folder, e.g. "no SIMD=build/web-nosimd"; or
// CW_WEB_COMPARE_DIR, one such), CW_WEB_THREADS_DIR (build/web-threads,
// served cross-origin isolated),
// CW_RENDER (chromaweave-render of the linux build), CW_DESKTOP (the linux
// build's chromaweave), CW_BENCH_STEPS (600).
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';
import * as h from '../tests/web/harness.mjs';

const root = resolve(new URL('..', import.meta.url).pathname);
const buildDir = h.buildDir();
// Named from here: the tools run in a folder of their own.
const render = resolve(process.env.CW_RENDER || join(root, 'build/linux/tools/render/chromaweave-render'));
const desktop = resolve(process.env.CW_DESKTOP || join(root, 'build/linux/programs/desktop/chromaweave'));
const seconds = Number(process.argv[2] || 20);
const steps = Number(process.env.CW_BENCH_STEPS || 600);
// Each build stepped: [name, folder, served cross-origin isolated].
const threadsDir = process.env.CW_WEB_THREADS_DIR || join(root, 'build/web-threads');
const variants = [['SIMD', buildDir, false], ...(process.env.CW_WEB_VARIANTS || '').split(',').filter(Boolean)
  .map((v) => [v.split('=')[0], resolve(v.split('=')[1]), false])];
if (process.env.CW_WEB_COMPARE_DIR) variants.push(['compared', resolve(process.env.CW_WEB_COMPARE_DIR), false]);
if (existsSync(join(threadsDir, 'test-site'))) variants.push(['SIMD, threads', threadsDir, true]);
const sizes = { '1920x1080': { Windowed: 0, Fullscreenwidth: 1920, Fullscreenheight: 1080 },
  '640x352': { Windowed: 1, Windowwidth: 640 } };

async function firstFrame(browser, base, query) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(`${base}/site/${query}`, { waitUntil: 'load' });
  await h.waitFor(page, () => document.documentElement.dataset.firstFrame !== undefined, 60000);
  const ms = await page.evaluate(() => Number(document.documentElement.dataset.firstFrame));
  await context.close();
  return ms;
}

// Milliseconds per step in the test page, from the first drawn frame to the end.
async function pageStep(browser, base, site, device, size) {
  const query = new URLSearchParams({ CHROMAWEAVE_TEST_SEED: 1, CHROMAWEAVE_TEST_VIRTUAL_CLOCK: 1,
    CHROMAWEAVE_TEST_CAPTURE: '/last.png', CHROMAWEAVE_TEST_CAPTURE_STEP: steps, FrameSkip: 0,
    device, ...sizes[size] });
  const page = await browser.newPage();
  await page.goto(`${base}/${site}/?${query}`, { waitUntil: 'load' });
  await h.waitFor(page, () => document.documentElement.dataset.firstFrame !== undefined, 120000);
  const start = await page.evaluate(() => performance.now());
  await h.waitFor(page, () => document.documentElement.dataset.ended !== undefined, 1800000);
  const end = await page.evaluate(() => Number(document.documentElement.dataset.endedAt));
  await page.close();
  return (end - start) / steps;
}

// A copy of a build served with the headers of cross-origin isolation,
// which a page needs for threads (as tools/serve-web.sh sends them).
async function serveIsolated(folder) {
  const served = h.servedRoot(folder);
  const code = `
import functools, http.server, sys
class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, '.wasm': 'application/wasm'}
    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        super().end_headers()
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Handler, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()
`;
  const server = spawn('python3', ['-c', code, served], { stdio: ['ignore', 'pipe', 'inherit'] });
  h.onCleanup(() => server.kill('SIGTERM'));
  const port = await new Promise((r) => server.stdout.once('data', (d) => r(String(d).trim())));
  return `http://127.0.0.1:${port}`;
}

function nativeStep(dir, size, kernels, threads = 1) {
  writeFileSync(join(dir, 'settings.ini'), 'Windowed = 0\r\nFrameSkip = 0\r\n');
  const t0 = process.hrtime.bigint();
  // The tool draws only the frames it writes: every frame goes to /dev/null
  // as Y4M, which adds its conversion to Y'CbCr (about 1.3 ms a frame at
  // 1920x1080 here), drawn on one thread, as the page has one.
  const run = spawnSync(render, ['--quiet', '--seed', '1', '--steps', String(steps), '--desktop', size,
    '--every', '1', '--y4m', '/dev/null', '--jobs', '1'],
  { cwd: dir, env: { ...process.env, CHROMAWEAVE_KERNELS: kernels, CHROMAWEAVE_THREADS: String(threads) } });
  const t1 = process.hrtime.bigint();
  if (run.status !== 0)
    throw new Error(`chromaweave-render ended with ${run.status ?? run.signal ?? run.error}: ${run.stderr}`);
  return Number(t1 - t0) / 1e6 / steps;
}

// CPU seconds of a process and all its descendants, from /proc.
function treeCpu(pid) {
  const children = new Map();
  const cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(fields[1]);
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / 100);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch { /* gone */ }
  }
  let total = 0;
  const visit = (p) => { total += cpu.get(p) || 0; for (const c of children.get(p) || []) visit(c); };
  visit(pid);
  return total;
}

// % of one core the page takes running for real, and its animation frames a second.
async function pageCpu(browser, base, device, size) {
  const query = new URLSearchParams({ device, ...sizes[size] });
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.__frames = 0;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => raf((t) => { window.__frames++; f(t); });
  });
  await page.goto(`${base}/site/?${query}`, { waitUntil: 'load' });
  await h.waitFor(page, () => document.documentElement.dataset.firstFrame !== undefined, 60000);
  await new Promise((r) => setTimeout(r, 2000));
  const pid = browser.process().pid;
  const c0 = treeCpu(pid), f0 = await page.evaluate(() => window.__frames), t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const c1 = treeCpu(pid), f1 = await page.evaluate(() => window.__frames), t1 = Date.now();
  const canvas = await page.evaluate(() => [CW.canvas.width, CW.canvas.height].join('x'));
  await page.close();
  const span = (t1 - t0) / 1000;
  return { cpu: (c1 - c0) / span * 100, fps: (f1 - f0) / span, canvas };
}

// The native desktop program in its 640x352 window on a private Xvfb.
async function nativeWindowCpu(dir) {
  writeFileSync(join(dir, 'settings.ini'), 'Windowed = 1\r\nWindowwidth = 640\r\n');
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  h.onCleanup(() => xvfb.kill('SIGTERM'));
  const display = await new Promise((r) => xvfb.stdio[3].once('data', (d) => r(String(d).trim())));
  const program = spawn(desktop, [], { cwd: dir, env: { ...process.env, DISPLAY: `:${display}` }, stdio: 'ignore' });
  h.onCleanup(() => program.kill('SIGTERM'));
  await new Promise((r) => setTimeout(r, 3000));
  const c0 = treeCpu(program.pid), t0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const c1 = treeCpu(program.pid), t1 = Date.now();
  program.kill('SIGTERM');
  xvfb.kill('SIGTERM');
  return (c1 - c0) / ((t1 - t0) / 1000) * 100;
}

function siteSize(site) {
  let plain = 0, gzip = 0;
  const rows = [];
  for (const name of readdirSync(site).sort()) {
    const bytes = readFileSync(join(site, name));
    const z = gzipSync(bytes, { level: 9 }).length;
    plain += bytes.length;
    gzip += z;
    rows.push(`| ${name} | ${bytes.length} | ${z} |`);
  }
  return { plain, gzip, rows };
}

try {
  const dir = h.scratch('native');
  const browsers = [];
  const launch = async (extra) => { const b = await h.launch(extra, [1920, 1080], 1800000); browsers.push(b); return b; };
  const browser = await launch([]);
  const served = [];
  for (const [name, folder, isolated] of variants)
    served.push([name, isolated ? await serveIsolated(folder) : await h.serve(h.servedRoot(folder))]);
  const base = served[0][1];
  console.log(`one run of each figure; ${steps} steps per step figure, ${seconds} s per CPU figure`);
  console.log(`first frame after the page starts loading, as it chooses: ${(await firstFrame(browser, base, '')).toFixed(0)} ms`);
  console.log(`first frame after the page starts loading, ?device=webgl: ${(await firstFrame(browser, base, '?device=webgl')).toFixed(0)} ms`);
  console.log('| step | ms | steps a second |');
  console.log('|---|---|---|');
  for (const size of Object.keys(sizes)) {
    for (const [name, url] of served) {
      for (const device of ['canvas', 'webgl']) {
        if (device === 'webgl' && name !== 'SIMD') continue;  // WebGL does not run the software device
        const ms = await pageStep(browser, url, 'test', device, size);
        console.log(`| ${size}, the page, ${device === 'webgl' ? 'WebGL 2' : '2D canvas'}${device === 'canvas' ? ', ' + name : ''} | ${ms.toFixed(2)} | ${(1000 / ms).toFixed(1)} |`);
      }
    }
    for (const [kernels, what] of [['', 'widest kernels'], ['baseline', 'portable kernels'], ['sse2', 'SSE2 kernels']]) {
      const ms = nativeStep(dir, size, kernels);
      console.log(`| ${size}, native software device, one thread, ${what} | ${ms.toFixed(2)} | ${(1000 / ms).toFixed(1)} |`);
    }
    if (size === '1920x1080') {
      // The page's threads at 1920x1080: 4 (two million pixels, half a
      // million a thread), as the native device picks them.
      const ms = nativeStep(dir, size, 'sse2', 4);
      console.log(`| ${size}, native software device, 4 threads, SSE2 kernels | ${ms.toFixed(2)} | ${(1000 / ms).toFixed(1)} |`);
    }
  }
  console.log('| CPU, running for real | % of one core | animation frames a second | canvas |');
  console.log('|---|---|---|---|');
  for (const size of Object.keys(sizes)) {
    for (const device of ['canvas', 'webgl']) {
      const r = await pageCpu(browser, base, device, size);
      console.log(`| ${size}, the page, ${device === 'webgl' ? 'WebGL 2' : '2D canvas'} | ${r.cpu.toFixed(0)} | ${r.fps.toFixed(1)} | ${r.canvas} |`);
    }
  }
  console.log(`| 640x352, the native program's window (Xvfb, the software device) | ${(await nativeWindowCpu(dir)).toFixed(0)} | | 640x352 |`);
  for (const [name, folder] of variants.filter((v) => !v[2])) {
    const s = siteSize(join(folder, 'site'));
    console.log(`the site (${name}): ${s.plain} bytes, ${s.gzip} with gzip -9`);
    if (name === 'SIMD') { console.log('| file | bytes | gzip -9 |'); console.log('|---|---|---|'); for (const r of s.rows) console.log(r); }
  }
  for (const b of browsers) await b.close();
} finally {
  await h.cleanUp();
}
