#!/usr/bin/env bash
# Plays zorva as a blind player does, through the accessibility stack of a desktop: an X server,
# a private session bus, the AT-SPI bus with assistive technology enabled, and the game started
# with Qt's accessibility on. screen_reader.py plays and listens; this script brings the stack up
# and ends every process it started, by its id.
# Usage: screen_reader.sh PATH_TO_ZORVA [--orca | --braille]
#   --orca: Orca itself listens too (speech engine off), and what it said and put on its braille
#   line at each step of a won game and a word added is printed from its debug output
#   (tools/orca-transcript).
#   --braille: a deafblind player's games instead, read on a braille display (braille.py).
set -euo pipefail

program=$(readlink -f "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
started=() # every process started here, in order

# Ends the processes started here, the last first, and waits until each is gone.
cleanup() {
  local i pid
  for ((i = ${#started[@]} - 1; i >= 0; --i)); do
    kill "${started[i]}" 2>/dev/null || true
  done
  for pid in "${started[@]}"; do
    for _ in $(seq 100); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" INT TERM HUP

# The children of a process, by id: what the bus launchers started on their own.
children() { ps -o pid= --ppid "$1" 2>/dev/null | tr -d ' ' || true; }

# Per-user places of this run only; settings kept in memory.
mkdir -p "$work/home" "$work/data" "$work/config" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" GSETTINGS_BACKEND=memory
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

# The X server, on the first free display.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
started+=($!)
exec 3>&-
for _ in $(seq 200); do
  [[ -s "$work/display" ]] && break
  sleep 0.05
done
[[ -s "$work/display" ]] || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
display=":$(head -1 "$work/display")"

# The session bus, started without a display so that no helper stays behind it.
eval "$(env -u DISPLAY dbus-launch --sh-syntax)"
started+=("$DBUS_SESSION_BUS_PID")
export DISPLAY=$display

# The accessibility bus and its registry.
"${ZORVA_AT_SPI_BUS_LAUNCHER:-/usr/libexec/at-spi-bus-launcher}" --launch-immediately > "$work/at-spi.log" 2>&1 &
launcher=$!
started+=("$launcher")
for _ in $(seq 200); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
    > /dev/null 2>&1 && break
  sleep 0.05
done
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true > /dev/null

status=0
printf ' 10,JUIN,,,,,,,,,\r\n' > "$work/dico.txt"
# Debian's own interpreter: the one that has pyatspi and brlapi, whatever comes first on PATH.
case "${1:-}" in
  --orca)
    /usr/bin/python3 "$here/screen_reader.py" --program "$program" --dico "$work/dico.txt" \
      --orca "$work" || status=$? ;;
  --braille)
    /usr/bin/python3 "$here/braille.py" --program "$program" --dico "$work/dico.txt" \
      --work "$work" || status=$? ;;
  *)
    /usr/bin/python3 "$here/screen_reader.py" --program "$program" --dico "$work/dico.txt" ||
      status=$? ;;
esac

# Orca's whole debug output, kept where asked (a failure's post-mortem).
if [[ -n "${ZORVA_ORCA_DEBUG_KEEP:-}" && -f "$work/orca.debug" ]]; then
  cp "$work/orca.debug" "$ZORVA_ORCA_DEBUG_KEEP"
fi

# What the launchers started in the meantime (the AT-SPI bus, its registry) ends first.
for pid in $(children "$launcher") $(children "$DBUS_SESSION_BUS_PID"); do
  for grandchild in $(children "$pid"); do
    started+=("$grandchild")
  done
  started+=("$pid")
done
exit $status
