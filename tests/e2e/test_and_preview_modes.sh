#!/usr/bin/env bash
# Test mode and preview mode under a private Xvfb. Test mode keeps running through a key press
# and a click; preview mode opens its window inside the given X window and ignores the mouse;
# both end with status 0 on SIGTERM. A preview with a bad window id exits at once.
set -euo pipefail
exe=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup
cat > "$work/inner.sh" <<'INNER'
set -uo pipefail
source "$E2E_LIB"
[ -n "${E2E_TRACE:-}" ] && set -x
exe=$1 work=$2
pid=""
fail() { echo "FAIL: $*"; [ -n "$pid" ] && kill "$pid" 2>/dev/null; exit 1; }
children() { xwininfo -root -children | grep -c '^ *0x' || true; }

"$exe" /t & pid=$!
e2e_wait_window || fail "no test window"
xdotool windowfocus --sync "$win" key a
xdotool mousemove --window "$win" 20 20 click 1
sleep 0.5
kill -0 $pid 2>/dev/null || fail "test mode ended on a key or a click"
kill -TERM $pid; wait $pid; status=$?
[ $status -eq 0 ] || fail "test mode status $status after SIGTERM"

root=$(( $(xwininfo -root | awk '/Window id/ {print $4}') ))
before=$(children)
"$exe" /p $root & pid=$!
for _ in $(seq 100); do
  [ "$(children)" -gt "$before" ] && break
  sleep 0.1
done
[ "$(children)" -gt "$before" ] || fail "no preview window inside window $root"
# The preview shows bitmap 432 at its own size in the top-left corner.
bitmap=$(dirname "$exe")/media/resources/preview_432.bmp
if [ -f "$bitmap" ]; then
  sleep 0.7
  size=$(identify -format '%wx%h' "$bitmap")
  import -window root -crop "${size}+0+0" +repage "$work/screen.png"
  diff=$(compare -metric AE "$bitmap" "$work/screen.png" null: 2>&1 || true)
  [ "$diff" = "0" ] || fail "the preview differs from bitmap 432 in $diff pixels"
fi
xdotool mousemove 10 10 mousemove 300 300 click 1
sleep 0.3
kill -0 $pid 2>/dev/null || fail "preview ended on the mouse"
kill -TERM $pid; wait $pid; status=$?
[ $status -eq 0 ] || fail "preview status $status after SIGTERM"

pid=""
start=$(date +%s%N)
timeout 5 "$exe" /p 12345; status=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
[ $status -eq 0 ] || fail "bad preview handle: status $status"
[ $took -lt 4000 ] || fail "bad preview handle took ${took} ms"  # start-up alone, on a busy machine
echo PASS
INNER
e2e_xvfb "$work/inner.sh" "$exe" "$work"
