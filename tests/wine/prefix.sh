#!/usr/bin/env bash
# The Wine prefix the scenarios share (wineboot takes a while, so it is made
# once per test run; every scenario works in a copy of its own):
#   prefix.sh setup     makes it at CW_WINE_TEMPLATE
#   prefix.sh cleanup   removes it
# Exits 77 (skipped) when Wine is not installed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
template=${CW_WINE_TEMPLATE:?CW_WINE_TEMPLATE names the shared Wine prefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

case ${1:-} in
  setup)
    if ! command -v wine >/dev/null 2>&1; then
      echo "wine prefix: SKIP: wine is not installed (tools/install-deps.sh installs it)"
      exit 77
    fi
    rm -rf "$template"
    mkdir -p "$(dirname "$template")"
    echo "wine prefix: making $template"
    # wineserver -w waits until the prefix is written out, so copies of it
    # are complete.
    WINEPREFIX=$template "$here/../scripts/with-xvfb.sh" 640x480 \
      bash -c 'wineboot -i >/dev/null 2>&1; wineserver -w'
    [ -f "$template/system.reg" ] || { echo "wine prefix: FAIL: wineboot made no prefix"; exit 1; }
    ;;
  cleanup)
    rm -rf "$template"
    ;;
  *)
    echo "usage: prefix.sh setup|cleanup" >&2
    exit 2
    ;;
esac
