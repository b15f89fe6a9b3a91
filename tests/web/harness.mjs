// What the web tests share: a copy of the site served by Python's
// http.server on 127.0.0.1 (a free port), and Debian's chromium, headless,
// driven by puppeteer-core. Both are ended when the run ends, failed or not.
import { spawn } from 'node:child_process';
import { accessSync, constants, cpSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const cleanups = [];
export function onCleanup(fn) { cleanups.push(fn); }
export async function cleanUp() {
  while (cleanups.length) {
    try { await cleanups.pop()(); } catch { /* already gone */ }
  }
}
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, async () => { await cleanUp(); process.exit(1); });
}

// The build whose site is tested (CW_WEB_BUILD_DIR, else build/web) and the
// folder where pictures are kept (CW_WEB_OUT, else a scratch folder).
export function buildDir() {
  return process.env.CW_WEB_BUILD_DIR || new URL('../../build/web', import.meta.url).pathname;
}
export function outDir() {
  const out = process.env.CW_WEB_OUT || scratch('out');
  mkdirSync(out, { recursive: true });
  return out;
}

// The checks of a run: each printed as it is made, counted for the end.
export const tally = { passes: 0, failures: 0 };
export function check(ok, what) {
  if (ok) { tally.passes++; console.log(`ok: ${what}`); } else { tally.failures++; console.log(`FAILED: ${what}`); }
  return ok;
}

export function scratch(name) {
  const dir = mkdtempSync(join(tmpdir(), `cw-web-${name}-`));
  onCleanup(() => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// The served root: build/web's site/ and test-site/ copied side by side, so
// that a test may put a settings.ini beside a page.
export function servedRoot(buildDir) {
  const root = scratch('root');
  cpSync(join(buildDir, 'site'), join(root, 'site'), { recursive: true });
  cpSync(join(buildDir, 'test-site'), join(root, 'test'), { recursive: true });
  return root;
}

export async function serve(root) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
    '--directory', root], { stdio: ['ignore', 'pipe', 'pipe'] });
  onCleanup(() => server.kill('SIGTERM'));
  const port = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('http.server did not start')), 10000);
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /port (\d+)/.exec(text);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    server.on('exit', (code) => reject(new Error(`http.server ended with ${code}`)));
  });
  server.stderr.resume();  // the request log
  return `http://127.0.0.1:${port}`;
}

// CW_CHROMIUM, else chromium on PATH.
export function chromiumPath() {
  if (process.env.CW_CHROMIUM) return process.env.CW_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const path = join(dir, name);
      try {
        accessSync(path, constants.X_OK);
        return path;
      } catch { /* the next one */ }
    }
  }
  throw new Error('no chromium on PATH (tools/install-deps.sh installs it); or set CW_CHROMIUM');
}

// Debian's chromium, headless, WebGL 2 over SwiftShader; `extra` adds flags
// (--disable-3d-apis: no WebGL at all).
export async function launch(extra = [], size = [1280, 720], protocolTimeout = 120000) {
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-quic', `--window-size=${size[0]},${size[1]}`, ...extra];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(), headless: true, args,
    userDataDir: scratch('profile'), defaultViewport: null,
    protocolTimeout,
  });
  onCleanup(() => browser.close());
  return browser;
}

// A page with its console and errors collected.
export async function open(browser, url) {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (m) => log.push({ type: m.type(), text: m.text(), url: m.location()?.url || '' }));
  page.on('pageerror', (e) => log.push({ type: 'pageerror', text: String(e), url: '' }));
  await page.goto(url, { waitUntil: 'load' });
  return { page, log };
}

// Console lines that are errors or warnings: the site has its own
// settings.ini, so not even a 404 is expected.
export function complaints(log) {
  return log.filter((m) => m.type === 'error' || m.type === 'warn' || m.type === 'warning' ||
      m.type === 'pageerror');
}

// How many times slower than a quiet machine this one runs now, by the rule
// of tests/scripts/time-scale.sh: a fixed piece of work (about 0.15 s on
// one quiet core of the machine these tests were written on), at least 1
// and at most 8; CW_TIME_SCALE, when set, is taken instead. Measured once,
// as the tests start.
export const timeScale = (() => {
  const fixed = Number(process.env.CW_TIME_SCALE);
  if (fixed > 0) return fixed;
  const began = process.hrtime.bigint();
  let x = 1;
  for (let i = 0; i < 22_000_000; i++) x = (x * 1103515245 + 12345) >>> 0;
  const ms = Number(process.hrtime.bigint() - began) / 1e6;
  globalThis.__cwCalibration = x;  // kept, so that the loop is run
  return Math.min(8, Math.max(1, Math.round(ms / 150)));
})();

// Waits until fn is true in the page. The limit is written for a quiet
// machine and multiplied by timeScale, so a loaded one gets the time it
// needs and a hang is still found.
export async function waitFor(page, fn, timeout = 30000, ...args) {
  await page.waitForFunction(fn, { timeout: timeout * timeScale, polling: 50 }, ...args);
}
