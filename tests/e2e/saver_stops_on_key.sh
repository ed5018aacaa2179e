#!/usr/bin/env bash
# Full-screen mode under a private Xvfb: runs until a key is pressed, then exits with status 0
# within a second; a second instance started meanwhile exits at once without a window.
set -euo pipefail
exe=$1
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
e2e_setup
cat > "$work/inner.sh" <<'INNER'
set -uo pipefail
source "$E2E_LIB"
exe=$1
"$exe" /s & saver=$!
trap 'kill $saver 2>/dev/null || true' EXIT
e2e_wait_window || { echo "FAIL: no saver window"; exit 1; }
sleep 0.5
kill -0 $saver 2>/dev/null || { echo "FAIL: the saver ended before any key"; exit 1; }
start=$(date +%s%N)
timeout 5 "$exe" /s; second=$?
took=$(( ($(date +%s%N) - start) / 1000000 ))
[ $second -eq 0 ] || { echo "FAIL: second instance status $second"; exit 1; }
[ $took -lt 4000 ] || { echo "FAIL: second instance took ${took} ms"; exit 1; }  # start-up alone, on a busy machine
[ "$(xdotool search --name '^D3D ORMIND3D$' | wc -l)" -eq 1 ] || { echo "FAIL: second instance opened a window"; exit 1; }
kill -0 $saver 2>/dev/null || { echo "FAIL: the first saver ended"; exit 1; }
e2e_key_stops "$win" $saver 10 || { echo "FAIL: still running a second after the key"; exit 1; }
e2e_reap $saver
echo "PASS"
INNER
e2e_xvfb "$work/inner.sh" "$exe"
