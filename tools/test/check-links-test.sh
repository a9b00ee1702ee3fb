#!/bin/sh
# Proves tools/check-links on small trees: a library that includes another's header passes only
# when it links that library itself, a test passes when it reaches it through what it links, a
# header without a .cpp belongs to its folder's library, and two libraries linking each other
# are a cycle.
check="$(dirname "$0")/../check-links"
work="$(mktemp -d "${TMPDIR:-/tmp}/check-links-XXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
failed=0

# tree NAME: engine/base (Base.cpp, Types.h) and engine/draw (Draw.cpp), draw's link line and
# includes given by the case.
tree() {
  root="$work/$1"
  mkdir -p "$root/engine/base" "$root/engine/draw/test"
  printf '#pragma once\n' >"$root/engine/base/Base.h"
  printf '#pragma once\n' >"$root/engine/base/Types.h"
  printf '#include "engine/base/Base.h"\n' >"$root/engine/base/Base.cpp"
  printf 'add_library(engine_base Base.cpp)\n%s\n' "$3" >"$root/engine/base/CMakeLists.txt"
  printf '#pragma once\n' >"$root/engine/draw/Draw.h"
  printf '#include "engine/draw/Draw.h"\n%s\n' "$2" >"$root/engine/draw/Draw.cpp"
  printf '#include "engine/base/Base.h"\n' >"$root/engine/draw/test/DrawTest.cpp"
  printf 'add_library(engine_draw Draw.cpp)\n%s\nadd_library(engine_ui Ui.cpp)\n%s\n%s\n' \
    "target_link_libraries(engine_draw PUBLIC $4)" \
    "target_link_libraries(engine_ui PUBLIC engine_draw)" \
    "ovantis_test(NAME draw_test SOURCES test/DrawTest.cpp LIBS engine_ui)" \
    >"$root/engine/draw/CMakeLists.txt"
  printf '#include "engine/base/Base.h"\n' >"$root/engine/draw/Ui.cpp"
}

# expect pass|fail NAME [TEXT]: the check's verdict on tree NAME, and a line it must print.
expect() {
  out="$("$check" "$work/$2" 2>/dev/null)"
  got=$?
  if { [ "$1" = pass ] && [ "$got" -ne 0 ]; } || { [ "$1" = fail ] && [ "$got" -eq 0 ]; }; then
    echo "check-links-test: $2: expected $1, got:" >&2
    echo "$out" >&2
    failed=1
  elif [ -n "$3" ] && ! printf '%s\n' "$out" | grep -qF -- "$3"; then
    echo "check-links-test: $2: expected a line with \"$3\", got:" >&2
    echo "$out" >&2
    failed=1
  fi
}

# engine_ui includes engine/base through engine_draw only: a library must link it itself.
tree linked '#include "engine/base/Base.h"' '' 'engine_base'
expect fail linked 'engine_ui: engine/draw/Ui.cpp includes engine/base/Base.h of engine_base, and engine_ui reaches it only through another library'
printf 'target_link_libraries(engine_ui PUBLIC engine_base)\n' >>"$work/linked/engine/draw/CMakeLists.txt"
expect pass linked

tree unlinked '#include "engine/base/Types.h"' '' ''
expect fail unlinked 'engine_draw: engine/draw/Draw.cpp includes engine/base/Types.h of engine_base, and engine_draw does not link it'

tree cycle '' 'target_link_libraries(engine_base PUBLIC engine_draw)' 'engine_base'
expect fail cycle 'cycle: engine_base -> engine_draw -> engine_base'
exit "$failed"
