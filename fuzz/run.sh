#!/usr/bin/env bash
# Runs each fuzz target for a bounded time on a copy of its committed seed corpus.
# Usage: run.sh BUILD_DIR [SECONDS_PER_TARGET]
set -euo pipefail
build=$(readlink -f "$1")
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
# Scratch files on a memory file system where there is one: each rewrite is flushed to disk.
# The targets' own temporary folders go inside this one, so a crashed run leaves nothing behind.
if [[ -d /dev/shm && -w /dev/shm ]]; then
  work=$(mktemp -d -p /dev/shm)
else
  work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp"
export TMPDIR="$work/tmp"
for target in draw commands; do
  mkdir -p "$work/$target"
  cp "$here/corpus/$target/"* "$work/$target/"
  (cd "$work" && "$build/fuzz/zorva_${target}_fuzz" -max_total_time="$seconds" -max_len=8192 \
      -print_final_stats=1 "$work/$target" > "$work/$target.log" 2>&1) || {
    tail -40 "$work/$target.log"
    echo "fuzz target $target failed" >&2
    exit 1
  }
  echo "fuzz $target: $(grep -E 'stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}') executions in ${seconds} s, no failure"
done
