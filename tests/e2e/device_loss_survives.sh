#!/usr/bin/env bash
# Full-screen mode under a private Xvfb with the device made to lose itself after 20 frames:
# the saver resets it, goes on presenting frames (a black picture), and still ends on a key.
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORMINDALE_REGISTRY=$work/registry.reg ORMINDALE_WINDOW_NOTICES=$work/notices
export ORMINDALE_D3D_LOSE_AFTER=20 ORMINDALE_D3D_TRACE=1
mkdir -p "$ORMINDALE_WINDOW_NOTICES"
# No background picture (number 9 names none), no random pick, no rays: the frame stays black.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\VELMORAK Studio\\Ormindale 3D Screensaver]\r\n"Background"=dword:00000009\r\n"RondomBackground"=dword:00000001\r\n"EnableRays"=dword:00000001\r\n' > "$ORMINDALE_REGISTRY"
cat > "$work/inner.sh" <<'INNER'
set -uo pipefail
exe=$1 log=$2
"$exe" /s 2>"$log" & saver=$!
trap 'kill $saver 2>/dev/null || true' EXIT
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name '^D3D ORMIND3D$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "FAIL: no saver window"; exit 1; }
for _ in $(seq 100); do
  grep -q 'device reset' "$log" && break
  sleep 0.1
done
grep -q 'device lost' "$log" || { echo "FAIL: the device was never lost"; cat "$log"; exit 1; }
grep -q 'device reset' "$log" || { echo "FAIL: no reset after the loss"; cat "$log"; exit 1; }
sleep 1
kill -0 $saver 2>/dev/null || { echo "FAIL: the saver ended after the reset"; exit 1; }
colour=$(import -window root -crop 1x1+512+384 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}')
[ "$colour" = "#000000" ] || { echo "FAIL: the frame is $colour, not black"; exit 1; }
xdotool windowfocus --sync "$win" key a
for _ in $(seq 20); do
  kill -0 $saver 2>/dev/null || break
  sleep 0.1
done
kill -0 $saver 2>/dev/null && { echo "FAIL: still running after the key"; exit 1; }
wait $saver; status=$?
trap - EXIT
[ $status -eq 0 ] || { echo "FAIL: saver status $status"; exit 1; }
frames=$(grep -o 'frames presented [0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
[ "${frames:-0}" -gt 25 ] || { echo "FAIL: only ${frames:-0} frames presented"; cat "$log"; exit 1; }
echo "PASS ($frames frames)"
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inner.sh" "$exe" "$work/stderr.txt"
