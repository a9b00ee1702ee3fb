#!/bin/sh
# Proves smoke-run.sh: the pattern said and status 0 pass; a non-zero status after the pattern,
# a crash after it, or the pattern never said fail.
run="$(dirname "$0")/smoke-run.sh"
failed=0
expect() {
  want="$1"
  shift
  "$run" "$@" >/dev/null 2>&1
  got=$?
  if { [ "$want" = pass ] && [ "$got" -ne 0 ]; } || { [ "$want" = fail ] && [ "$got" -eq 0 ]; }; then
    echo "smoke-run-test: expected $want: $*" >&2
    failed=1
  fi
}
expect pass 'wrote .*done\.png' sh -c 'echo "wrote shots/done.png"'
expect fail 'wrote .*done\.png' sh -c 'echo "wrote shots/done.png"; exit 3'
expect fail 'wrote .*done\.png' sh -c 'echo "wrote shots/done.png"; kill -SEGV $$'
expect fail 'wrote .*done\.png' sh -c 'echo "wrote shots/other.png"'
expect fail 'wrote .*done\.png' sh -c 'echo "wrote shots/done.png" >&2; exit 1'
expect pass 'wrote .*done\.png' sh -c 'echo "wrote shots/done.png" >&2'
exit "$failed"
