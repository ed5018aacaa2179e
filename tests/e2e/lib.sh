# Steps the end-to-end scripts share: a scratch folder with a private registry file and notice
# folder, a run under a private 1024x768 Xvfb, the wait for the saver's window and the check that
# a key ends it. Sourced by each script outside Xvfb and again by its inner script inside it.
E2E_LIB=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lib.sh
export E2E_LIB

# Makes $work (removed on exit) and points the registry and the window notices into it.
e2e_setup() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export ORMINDALE_REGISTRY=$work/registry.reg ORMINDALE_WINDOW_NOTICES=$work/notices
  mkdir -p "$ORMINDALE_WINDOW_NOTICES"
}

# Writes the saver's registry key with the given value lines, e.g. '"EnableRays"=dword:00000001'.
e2e_registry() {
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\VELMORAK Studio\\Ormindale 3D Screensaver]\r\n'
    printf '%s\r\n' "$@"
  } > "$ORMINDALE_REGISTRY"
}

# Runs an inner script with its arguments under its own Xvfb.
e2e_xvfb() {
  xvfb-run -a -s "-screen 0 1024x768x24" bash "$@"
}

# Sets $win to the saver's window, waiting up to ten seconds; fails when none appears.
e2e_wait_window() {
  win=""
  for _ in $(seq 100); do
    win=$(xdotool search --name '^D3D ORMIND3D$' 2>/dev/null | head -1 || true)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ]
}

# Presses a key in window $1 and waits up to $3 tenths of a second for process $2 to end;
# fails while it still runs.
e2e_key_stops() {
  xdotool windowfocus --sync "$1" key a
  for _ in $(seq "$3"); do
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  ! kill -0 "$2" 2>/dev/null
}

# Collects the ended saver $1, drops the inner script's kill-on-exit trap and checks status 0.
e2e_reap() {
  local status
  wait "$1"; status=$?
  trap - EXIT
  [ $status -eq 0 ] || { echo "FAIL: saver status $status"; exit 1; }
}
