#!/usr/bin/env bash
# Serves the web build's site (build/web/site/, or the folder given) on
# 127.0.0.1 with Python's http.server, for a browser on this machine:
#   tools/serve-web.sh [FOLDER] [PORT]     (default port 8000)
# Builds the web preset first when the site is not there yet. It sends the
# types the site needs (application/wasm, application/manifest+json) and the
# headers that make the page cross-origin isolated (COOP and COEP), as a
# host of the site may; any static file server will do without them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
site=${1:-$root/build/web/site}
port=${2:-8000}
if [ ! -f "$site/index.html" ] && [ -z "${1:-}" ]; then
  (cd "$root" && cmake --preset web >/dev/null && cmake --build --preset web)
fi
[ -f "$site/index.html" ] || { echo "serve-web.sh: no index.html in $site" >&2; exit 1; }
echo "Chromaweave at http://127.0.0.1:$port/ (Ctrl+C ends)"
exec python3 - "$site" "$port" <<'PY'
import functools, http.server, sys

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.webmanifest': 'application/manifest+json', '.ini': 'text/plain'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-cache')
        super().end_headers()

site, port = sys.argv[1], int(sys.argv[2])
handler = functools.partial(Handler, directory=site)
http.server.ThreadingHTTPServer(('127.0.0.1', port), handler).serve_forever()
PY
