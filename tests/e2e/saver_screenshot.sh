#!/usr/bin/env bash
# Full-screen mode under a private Xvfb: after the scene has loaded and run for a few seconds the
# screen shows a picture (the background, the forest and the rays cover it, not one flat colour).
# The screenshot is kept in the build tree (screenshots/ormindale-s.png beside the executable).
set -euo pipefail
exe=$1
shots=$(dirname "$exe")/screenshots
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORMINDALE_REGISTRY=$work/registry.reg ORMINDALE_WINDOW_NOTICES=$work/notices
mkdir -p "$ORMINDALE_WINDOW_NOTICES"
# Background 2 (noon), chosen, not random; rays on.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\VELMORAK Studio\\Ormindale 3D Screensaver]\r\n"Background"=dword:00000002\r\n"RondomBackground"=dword:00000001\r\n"EnableRays"=dword:00000002\r\n' > "$ORMINDALE_REGISTRY"
cat > "$work/inner.sh" <<'INNER'
set -uo pipefail
exe=$1 shot=$2
SDL_AUDIODRIVER=dummy "$exe" /s & saver=$!
trap 'kill $saver 2>/dev/null || true' EXIT
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name '^D3D ORMIND3D$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "FAIL: no saver window"; exit 1; }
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
xdotool windowfocus --sync "$win" key a
for _ in $(seq 30); do
  kill -0 $saver 2>/dev/null || break
  sleep 0.1
done
kill -0 $saver 2>/dev/null && { echo "FAIL: still running after the key"; exit 1; }
trap - EXIT
echo PASS
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inner.sh" "$exe" "$shots/ormindale-s.png"
