#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test:
# the unit and scenario tests, the sanitizer build, the desktop program under
# Xvfb, the Windows program under Wine, the web page in headless chromium,
# and the release packages (label "package": the Debian package installed
# and purged on this machine as root, the Windows installer under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh

jobs=$(nproc)

cmake --preset linux >/dev/null
cmake --build --preset linux -j "$jobs"

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

# The program with threads first: the web site takes it in beside its own.
cmake --preset web-threads >/dev/null
cmake --build --preset web-threads -j "$jobs"
cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"

cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"

status=0
ctest --preset linux -j "$jobs" -LE wine || status=1
# The Windows program under Wine, one at a time. A scenario passes the first
# time or fails: its waits are on conditions with limits scaled to the
# machine's load (tests/wine/lib.sh), so a second chance would only hide a
# fault that shows now and then.
ctest --preset linux -j "$jobs" -L wine || status=1
ctest --preset sanitize -j "$jobs" -LE "wine|desktop" || status=1
exit $status
