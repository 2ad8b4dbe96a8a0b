#!/usr/bin/env bash
# Start-up to the mapped window and peak memory of zorva beside a bare Qt window with a menu bar,
# run alternately in one Xvfb, timed from the X server's MapNotify by zorva_window_probe. The
# processor time used until the map is printed too: on a shared machine it varies far less than
# the elapsed time.
# Usage: startup.sh BUILD_DIR [RUNS]   (a Release build; RUNS of each program, 15 at least)
set -euo pipefail
build=$(readlink -f "$1")
runs=${2:-15}
if [[ -z "${ZORVA_BENCH_INNER:-}" ]]; then
  export ZORVA_BENCH_INNER=1
  # -noreset: the server must not restart between two runs, when no client is connected.
  exec xvfb-run -a -s "-noreset -screen 0 1024x768x24" "$0" "$build" "$runs"
fi
probe=$build/bench/zorva_window_probe
[[ -x $probe ]] || { echo "startup.sh: $probe missing (libx11-dev)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# zorva with its list already beside it, as a player has it.
cp "$build/src/zorva" "$work/zorva"
cp "$(dirname "$0")/../data/dico.txt" "$work/dico.txt"

# One warm-up each: the first start reads the libraries and fonts from the disk.
"$probe" "$work/zorva" >/dev/null
"$probe" "$build/bench/zorva_minimal_window" >/dev/null
for _ in $(seq "$runs"); do
  echo "zorva $("$probe" "$work/zorva")"
  echo "minimal $("$probe" "$build/bench/zorva_minimal_window")"
done | awk '
  function median(a, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  $1 == "zorva" { zt[++nz] = $2; zm[nz] = $3; zc[nz] = $4 }
  $1 == "minimal" {
    mt[++nm] = $2; mm[nm] = $3; mc[nm] = $4
    rt[nm] = zt[nm] / $2; rm[nm] = zm[nm] / $3; rc[nm] = zc[nm] / $4
  }
  END {
    t1 = median(zt, nz); t2 = median(mt, nm); m1 = median(zm, nz); m2 = median(mm, nm)
    c1 = median(zc, nz); c2 = median(mc, nm)
    printf "zorva    mapped after %6.1f ms (processor %5.1f ms)   peak memory %6d KiB   (median of %d)\n", t1, c1, m1, nz
    printf "minimal  mapped after %6.1f ms (processor %5.1f ms)   peak memory %6d KiB   (median of %d)\n", t2, c2, m2, nm
    printf "ratio    time %.3f (paired runs %.3f)   processor %.3f (paired %.3f)   memory %.3f (paired %.3f)\n", t1 / t2, median(rt, nm), c1 / c2, median(rc, nm), m1 / m2, median(rm, nm)
  }'
