#!/usr/bin/env bash
# Start-up to the shown window and peak memory of zorva beside a bare Qt window with a menu bar,
# measured alternately in one Xvfb. Usage: startup.sh BUILD_DIR [RUNS]
set -euo pipefail
build=$(readlink -f "$1")
runs=${2:-20}
if [[ -z "${ZORVA_BENCH_INNER:-}" ]]; then
  export ZORVA_BENCH_INNER=1
  # -noreset: the server must not restart between two runs, when no client is connected.
  exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" "$0" "$build" "$runs"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/src/zorva" "$work/zorva"
cp "$(dirname "$0")/../data/dico.txt" "$work/dico.txt"

measure() { # program title -> "milliseconds peak_kib"
  local start end pid
  start=$(date +%s%N)
  "$1" >/dev/null 2>&1 &
  pid=$!
  xdotool search --sync --onlyvisible --name "$2" >/dev/null
  end=$(date +%s%N)
  sleep 0.3
  local peak
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$(((end - start) / 1000000)) $peak"
}

for i in $(seq "$runs"); do
  echo "zorva $(measure "$work/zorva" 'LE JEU DU ZORVA v')"
  echo "minimal $(measure "$build/bench/zorva_minimal_window" '^minimal$')"
done | awk '{ t[$1] += $2; m[$1] += $3; n[$1]++ }
  END { for (k in t) printf "%-8s start-up %.1f ms  peak memory %.0f KiB  (%d runs)\n", k, t[k]/n[k], m[k]/n[k], n[k] }'
