// The page's first script: it checks that the program can run here, then
// loads it. Each way it cannot is said in a sentence on the page, never a
// black page without a word.
(function () {
  var me = document.currentScript;
  // The loading line is shown by a script, so that without JavaScript only
  // the word that it is needed stands on the page.
  var loading = document.getElementById('loading');
  if (loading) loading.hidden = false;
  var say = function (text) {
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
    var line = document.getElementById('message');
    line.textContent = text;
    line.hidden = false;
    document.documentElement.dataset.failed = text;
  };
  if (location.protocol === 'file:') {
    say('Chromaweave has to be served by a web server: opened as a file, the browser will not ' +
        'load its program. Serve the folder (for example with tools/serve-web.sh) and open its address.');
    return;
  }
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    say('This browser cannot run WebAssembly, which Chromaweave needs. A current browser can.');
    return;
  }
  // The program uses WebAssembly's SIMD instructions (a module of one
  // function returning a v128 tells whether the browser has them).
  var simd = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                             10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11]);
  if (me && me.dataset.simd === '1' && !WebAssembly.validate(simd)) {
    say('This browser cannot run WebAssembly SIMD, which this build of Chromaweave needs. A current browser can.');
    return;
  }
  // Threads need memory shared with the workers, which a browser gives
  // only a page served cross-origin isolated (COOP and COEP); elsewhere the
  // program of one thread runs.
  var program = me && me.dataset.program;
  var threads = !!(me && me.dataset.programThreads && window.crossOriginIsolated);
  if (threads) program = me.dataset.programThreads;
  var script = document.createElement('script');
  script.src = program;
  script.onerror = function () {
    say('This site is missing a file of Chromaweave (' + program + '). Reload the page; if this ' +
        'stays, the site needs its files again.');
  };
  document.body.appendChild(script);
  // Offline after the first visit, where the browser keeps a service worker;
  // each visit asks whether the site has a new version, whose worker then
  // replaces the kept files.
  if ('serviceWorker' in navigator && window.isSecureContext && me && me.dataset.worker) {
    navigator.serviceWorker.register(me.dataset.worker + (threads ? '?threads=1' : ''), {updateViaCache: 'none'})
      .then(function (registration) { return registration.update(); })
      .catch(function () {});
  }
})();
