#!/usr/bin/env bash
# Serves the web build's site (build/web/site/, or the folder given) on
# 127.0.0.1 with Python's http.server, for a browser on this machine:
#   tools/serve-web.sh [FOLDER] [PORT]     (default port 8000)
# Builds the web preset first when the site is not there yet. Any static
# file server will do as well: the site needs no special headers.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
site=${1:-$root/build/web/site}
port=${2:-8000}
if [ ! -f "$site/index.html" ] && [ -z "${1:-}" ]; then
  (cd "$root" && cmake --preset web >/dev/null && cmake --build --preset web)
fi
[ -f "$site/index.html" ] || { echo "serve-web.sh: no index.html in $site" >&2; exit 1; }
echo "Chromaweave at http://127.0.0.1:$port/ (Ctrl+C ends)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
