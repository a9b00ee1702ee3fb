#!/bin/sh
# Proves that the layout check refuses a build whose game fonts are DejaVu stand-ins: it stops
# before drawing anything, names each stand-in (and no real font) and says what to run.
check="$(dirname "$0")/../layout-check"
dejavu=/usr/share/fonts/truetype/dejavu
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/assets/fonts"
cp "$dejavu/DejaVuSans.ttf" "$work/assets/fonts/Rubik-Medium.ttf"
cp "$dejavu/DejaVuSans-Bold.ttf" "$work/assets/fonts/Rubik-SemiBold.ttf"
printf 'a font of its own' >"$work/assets/fonts/EncodeSansCondensed-SemiBold.ttf"
said="$("$check" "$work" 960x640 "$work/out" 2>&1)"
status=$?
failed=0
fail() {
  echo "layout-check-fonts-test: $1; it said: $said" >&2
  failed=1
}
[ "$status" -eq 1 ] || fail "exit status $status, not 1"
[ ! -e "$work/out" ] || fail "it went on to draw"
for name in Rubik-Medium.ttf Rubik-SemiBold.ttf "scripts/setup play"; do
  case "$said" in *"$name"*) ;; *) fail "'$name' not said" ;; esac
done
case "$said" in *EncodeSansCondensed*) fail "a fetched font was called a stand-in" ;; esac
exit "$failed"
