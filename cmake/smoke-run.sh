#!/bin/sh
# Runs a smoke-test program and passes only when it exits 0 and its output holds the pattern
# (an extended regular expression). What it said is passed on, with its exit status when that
# is not 0: a program that writes its last line and then crashes fails.
#   smoke-run.sh PATTERN PROGRAM [ARGUMENT ...]
if [ "$#" -lt 2 ]; then
  echo "usage: smoke-run.sh PATTERN PROGRAM [ARGUMENT ...]" >&2
  exit 2
fi
pattern="$1"
shift
said="$("$@" 2>&1)"
status=$?
printf '%s\n' "$said"
if [ "$status" -ne 0 ]; then
  echo "smoke-run: $1 exited with status $status" >&2
  exit 1
fi
if ! printf '%s\n' "$said" | grep -Eq -- "$pattern"; then
  echo "smoke-run: $1 never said what it must: $pattern" >&2
  exit 1
fi
