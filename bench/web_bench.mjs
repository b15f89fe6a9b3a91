// The web page's figures for docs/performance.md, in Debian's chromium
// (headless, WebGL 2 over SwiftShader) on a copy of build/web served by
// Python's http.server, with the native software device as the anchor in the
// same run:
//   - the first frame after the page starts loading (a fresh browser
//     context each time, so nothing comes from a cache);
//   - a step at 1920x1080 in the page (the test page on its virtual clock,
//     FrameSkip = 0, so every step renders; steps run back to back), with
//     WebGL 2 and with the 2D canvas, against chromaweave-render's step of
//     the same seed and settings;
//   - the site's download size, plain and gzip.
//
//   node bench/web_bench.mjs [RUNS]     (default 5; medians)
// Environment: CW_WEB_BUILD_DIR (build/web), CW_RENDER (chromaweave-render of
// the linux build); CW_WEB_COMPARE_DIR, a second web build (one configured
// with -DCW_WASM_SIMD=OFF, say) whose 2D canvas step is measured in the same
// run beside the first's.
import { readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { spawnSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';
import * as h from '../tests/web/harness.mjs';

const root = resolve(new URL('..', import.meta.url).pathname);
const buildDir = resolve(process.env.CW_WEB_BUILD_DIR || join(root, 'build/web'));
// Named from here: the tool runs in a folder of its own.
const render = resolve(process.env.CW_RENDER || join(root, 'build/linux/tools/render/chromaweave-render'));
const runs = Number(process.argv[2] || 5);
const steps = 600;
const median = (a) => { const s = [...a].sort((x, y) => x - y); return s[Math.floor(s.length / 2)]; };

async function firstFrame(browser, base) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(`${base}/site/`, { waitUntil: 'load' });
  await h.waitFor(page, () => document.documentElement.dataset.firstFrame !== undefined, 30000);
  const ms = await page.evaluate(() => Number(document.documentElement.dataset.firstFrame));
  await context.close();
  return ms;
}

// Milliseconds per step in the page, from the first drawn frame to the end.
async function pageStep(browser, base, site = 'test') {
  const query = new URLSearchParams({ CHROMAWEAVE_TEST_SEED: 1, CHROMAWEAVE_TEST_VIRTUAL_CLOCK: 1,
    CHROMAWEAVE_TEST_CAPTURE: '/last.png', CHROMAWEAVE_TEST_CAPTURE_STEP: steps, Windowed: 0,
    Fullscreenwidth: 1920, Fullscreenheight: 1080, FrameSkip: 0 });
  const page = await browser.newPage();
  await page.goto(`${base}/${site}/?${query}`, { waitUntil: 'load' });
  await h.waitFor(page, () => document.documentElement.dataset.firstFrame !== undefined, 60000);
  const start = await page.evaluate(() => performance.now());
  await h.waitFor(page, () => document.documentElement.dataset.ended !== undefined, 600000);
  const end = await page.evaluate(() => Number(document.documentElement.dataset.endedAt));
  await page.close();
  return (end - start) / steps;
}

function nativeStep(dir, kernels) {
  writeFileSync(join(dir, 'settings.ini'), 'Windowed = 0\r\nFrameSkip = 0\r\n');
  const t0 = process.hrtime.bigint();
  // The tool draws only the frames it writes: every frame goes to /dev/null
  // as Y4M, which adds its conversion to Y'CbCr (about 1.3 ms a frame here),
  // drawn on one thread, as the page has no other.
  const args = ['--quiet', '--seed', '1', '--steps', String(steps), '--desktop', '1920x1080',
    '--every', '1', '--y4m', '/dev/null', '--jobs', '1'];
  const run = spawnSync(render, args,
    { cwd: dir, env: { ...process.env, CHROMAWEAVE_KERNELS: kernels, CHROMAWEAVE_THREADS: '1' } });
  const t1 = process.hrtime.bigint();
  if (run.status !== 0)
    throw new Error(`chromaweave-render ended with ${run.status ?? run.signal ?? run.error}: ${run.stderr}`);
  return Number(t1 - t0) / 1e6 / steps;
}

try {
  const served = h.servedRoot(buildDir);
  const base = await h.serve(served);
  const compareDir = process.env.CW_WEB_COMPARE_DIR;
  const compareBase = compareDir ? await h.serve(h.servedRoot(compareDir)) : null;
  const gl = await h.launch([], [1920, 1080], 1800000);
  const nogl = await h.launch(['--disable-3d-apis'], [1920, 1080], 1800000);
  const dir = h.scratch('native');
  const figures = { first: [], webgl: [], canvas: [], compare: [], native: [], sse2: [], baseline: [] };
  for (let i = 0; i < runs; i++) {
    figures.first.push(await firstFrame(gl, base));
    figures.webgl.push(await pageStep(gl, base));
    figures.canvas.push(await pageStep(nogl, base));
    if (compareBase) figures.compare.push(await pageStep(nogl, compareBase));
    figures.native.push(nativeStep(dir, ''));
    figures.sse2.push(nativeStep(dir, 'sse2'));
    figures.baseline.push(nativeStep(dir, 'baseline'));
  }
  const site = join(buildDir, 'site');
  let plain = 0, gzip = 0;
  const files = [];
  for (const name of readdirSync(site)) {
    const bytes = readFileSync(join(site, name));
    const z = gzipSync(bytes, { level: 9 }).length;
    plain += statSync(join(site, name)).size;
    gzip += z;
    files.push(`| ${name} | ${bytes.length} | ${z} |`);
  }
  console.log(`runs: ${runs}, medians; steps per run: ${steps}`);
  console.log(`first frame after the page starts loading: ${median(figures.first).toFixed(0)} ms (${figures.first.map((x) => x.toFixed(0)).join(', ')})`);
  console.log(`step at 1920x1080, WebGL 2 page: ${median(figures.webgl).toFixed(2)} ms`);
  console.log(`step at 1920x1080, 2D canvas page: ${median(figures.canvas).toFixed(2)} ms`);
  if (compareBase)
    console.log(`step at 1920x1080, 2D canvas page of ${compareDir}: ${median(figures.compare).toFixed(2)} ms`);
  console.log(`step at 1920x1080, native software device (chromaweave-render): ${median(figures.native).toFixed(2)} ms`);
  console.log(`step at 1920x1080, native software device, SSE2 kernels as in the page: ${median(figures.sse2).toFixed(2)} ms`);
  console.log(`step at 1920x1080, native software device, plain C++ kernels: ${median(figures.baseline).toFixed(2)} ms`);
  console.log('| file | bytes | gzip -9 |');
  for (const f of files) console.log(f);
  console.log(`| the site | ${plain} | ${gzip} |`);
} finally {
  await h.cleanUp();
}
