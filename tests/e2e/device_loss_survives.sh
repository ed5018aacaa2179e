#!/usr/bin/env bash
# Full-screen mode under a private Xvfb with the device made to lose itself after 20 frames:
# the saver resets it, goes on presenting frames (a black picture), and still ends on a key.
set -euo pipefail
exe=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup
export ORMINDALE_D3D_LOSE_AFTER=20 ORMINDALE_D3D_TRACE=1
# No background picture (number 9 names none), no random pick, no rays: the frame stays black.
e2e_registry '"Background"=dword:00000009' '"RondomBackground"=dword:00000001' '"EnableRays"=dword:00000001'
cat > "$work/inner.sh" <<'INNER'
set -uo pipefail
source "$E2E_LIB"
exe=$1 log=$2
"$exe" /s 2>"$log" & saver=$!
trap 'kill $saver 2>/dev/null || true' EXIT
e2e_wait_window || { echo "FAIL: no saver window"; exit 1; }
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
e2e_key_stops "$win" $saver 20 || { echo "FAIL: still running after the key"; exit 1; }
e2e_reap $saver
frames=$(grep -o 'frames presented [0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
[ "${frames:-0}" -gt 25 ] || { echo "FAIL: only ${frames:-0} frames presented"; cat "$log"; exit 1; }
echo "PASS ($frames frames)"
INNER
e2e_xvfb "$work/inner.sh" "$exe" "$work/stderr.txt"
