#!/usr/bin/env bash
# Full-screen mode under a private Xvfb: after the scene has loaded and run for a few seconds the
# screen shows a picture (the background, the forest and the rays cover it, not one flat colour).
# The screenshot is kept in the build tree (screenshots/ormindale-s.png beside the executable).
set -euo pipefail
exe=$1
shots=$(dirname "$exe")/screenshots
mkdir -p "$shots"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup
# Background 2 (noon), chosen, not random; rays on.
e2e_registry '"Background"=dword:00000002' '"RondomBackground"=dword:00000001' '"EnableRays"=dword:00000002'
cat > "$work/inner.sh" <<'INNER'
set -uo pipefail
source "$E2E_LIB"
exe=$1 shot=$2
SDL_AUDIODRIVER=dummy "$exe" /s & saver=$!
trap 'kill $saver 2>/dev/null || true' EXIT
e2e_wait_window || { echo "FAIL: no saver window"; exit 1; }
sleep 6
kill -0 $saver 2>/dev/null || { echo "FAIL: the saver ended by itself"; exit 1; }
import -window root "$shot" || { echo "FAIL: no screenshot"; exit 1; }
# A picture, not a flat colour: many colours, spread in brightness, neither black nor white.
colours=$(identify -format '%k' "$shot")
stats=$(convert "$shot" -colorspace Gray -format '%[fx:mean] %[fx:standard_deviation]' info:)
mean=${stats% *} spread=${stats#* }
echo "screenshot $shot: $colours colours, mean $mean, spread $spread"
[ "$colours" -gt 3000 ] || { echo "FAIL: only $colours colours"; exit 1; }
awk -v m="$mean" -v s="$spread" 'BEGIN { exit !(m > 0.08 && m < 0.9 && s > 0.05) }' || { echo "FAIL: flat picture"; exit 1; }
# The whole screen is covered: no column of the left, middle or right stays black.
for x in 4 512 1019; do
  col=$(convert "$shot" -crop 1x768+$x+0 -colorspace Gray -format '%[fx:maxima]' info:)
  awk -v c="$col" 'BEGIN { exit !(c > 0.05) }' || { echo "FAIL: column $x is black"; exit 1; }
done
e2e_key_stops "$win" $saver 30 || { echo "FAIL: still running after the key"; exit 1; }
trap - EXIT
echo PASS
INNER
e2e_xvfb "$work/inner.sh" "$exe" "$shots/ormindale-s.png"
