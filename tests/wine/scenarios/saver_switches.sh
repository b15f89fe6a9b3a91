#!/usr/bin/env bash
# Switches that run nothing: /p without a window ends with 1, at once and
# without a message box (which would wait for an answer); /a with 0; a
# switch it does not know with 2.
source "$(dirname "$0")/../lib.sh"

for args in "/p 0:1" "/p junk:1" "/p:0:1" "/p:1" "/a:0" "/A 1234:0" "/x:2" "/screen:2"; do
  want=${args##*:}
  args=${args%:*}
  start_program scr $args
  wait_exit 20
  [ "$exit_code" = "$want" ] || fail "chromaweave.scr $args ended with $exit_code, expected $want"
  say "chromaweave.scr $args: $exit_code"
done
say PASS
