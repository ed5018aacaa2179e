#!/usr/bin/env bash
# Full-screen mode under a private Xvfb: runs until a key is pressed, then exits with status 0
# within a second; a second instance started meanwhile exits at once without a window.
set -euo pipefail
exe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORMINDALE_REGISTRY=$work/registry.reg ORMINDALE_WINDOW_NOTICES=$work/notices
mkdir -p "$ORMINDALE_WINDOW_NOTICES"
cat > "$work/inner.sh" <<'INNER'
set -uo pipefail
exe=$1
"$exe" /s & saver=$!
trap 'kill $saver 2>/dev/null || true' EXIT
win=""
for _ in $(seq 100); do
  win=$(xdotool search --name '^D3D ORMIND3D$' 2>/dev/null | head -1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "FAIL: no saver window"; exit 1; }
sleep 0.5
kill -0 $saver 2>/dev/null || { echo "FAIL: the saver ended before any key"; exit 1; }
start=$(date +%s%N)
timeout 5 "$exe" /s; second=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
[ $second -eq 0 ] || { echo "FAIL: second instance status $second"; exit 1; }
[ $took -lt 4000 ] || { echo "FAIL: second instance took ${took} ms"; exit 1; }  # start-up alone, on a busy machine
[ "$(xdotool search --name '^D3D ORMIND3D$' | wc -l)" -eq 1 ] || { echo "FAIL: second instance opened a window"; exit 1; }
kill -0 $saver 2>/dev/null || { echo "FAIL: the first saver ended"; exit 1; }
xdotool windowfocus --sync "$win" key a
for _ in $(seq 10); do
  kill -0 $saver 2>/dev/null || break
  sleep 0.1
done
kill -0 $saver 2>/dev/null && { echo "FAIL: still running a second after the key"; exit 1; }
wait $saver; status=$?
trap - EXIT
[ $status -eq 0 ] || { echo "FAIL: saver status $status"; exit 1; }
echo "PASS"
INNER
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inner.sh" "$exe"
